/*
 * Answers beacon requests over loopback TCP from a worker thread, one connection at a time. The
 * constructor starts the thread and waits for its port; serve() then accepts a peer, takes its
 * behaviour and lets handle() read one request, shape the reply and send it, before the socket is
 * aborted. Tests change the records and read the logs under FMutex, which the worker takes as
 * well, while the flags and the connection count are atomics. Waits on the worker are cut into
 * short slices, so that it notices FStop soon.
 */
#include "FakeBeacon.h"

#include "BeaconFrame.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

constexpr int SliceMs = 20;
// Bounds how long a peer that neither completes its request nor leaves can hold up the single
// worker.
constexpr int PeerPatienceMs = 10000;

} // namespace

FakeBeacon::FakeBeacon() {
    // Started before the thread, which reads this clock for the accept times.
    FClock.start();
    std::promise<quint16> ready;
    auto port = ready.get_future();
    FThread = std::thread([this, &ready] { serve(ready); });
    // Blocks until serve() has published the port, so port() and endpoint() are valid as soon as
    // the constructor returns.
    FPort = port.get();
}

FakeBeacon::~FakeBeacon() {
    // Has to come before the join: the loop in serve() ends only on this flag.
    FStop = true;
    FThread.join();
}

void FakeBeacon::setNode(const TNodeIdent &node) {
    std::lock_guard lock(FMutex);
    FNode = node;
}

void FakeBeacon::setConfig(const TBeaconConfig &config) {
    std::lock_guard lock(FMutex);
    FConfig = config;
}

void FakeBeacon::setInfo(const TBeaconInfo &info) {
    std::lock_guard lock(FMutex);
    FInfo = info;
}

// Includes what a peer has written, since replyFor() stores a complete write request in the same
// record.
TBeaconConfig FakeBeacon::config() const {
    std::lock_guard lock(FMutex);
    return FConfig;
}

void FakeBeacon::setScript(const QList<FakeBehaviour> &perConnection) {
    std::lock_guard lock(FMutex);
    FScript = perConnection;
}

void FakeBeacon::setDefaultBehaviour(const FakeBehaviour &behaviour) {
    std::lock_guard lock(FMutex);
    FDefault = behaviour;
}

int FakeBeacon::connectionCount() const {
    return FConnections;
}

QList<QByteArray> FakeBeacon::requests() const {
    std::lock_guard lock(FMutex);
    return FRequests;
}

QList<qint64> FakeBeacon::acceptTimes() const {
    std::lock_guard lock(FMutex);
    return FAcceptTimes;
}

bool FakeBeacon::waitIdle(int timeoutMs) const {
    QElapsedTimer timer;
    timer.start();
    while (FBusy) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QThread::msleep(5);
    }
    return true;
}

FakeBehaviour FakeBeacon::nextBehaviour() {
    std::lock_guard lock(FMutex);
    // Each connection uses up one entry: with a script of two, the third connection gets the
    // default.
    return FScript.isEmpty() ? FDefault : FScript.takeFirst();
}

QByteArray FakeBeacon::replyFor(const QByteArray &request) {
    std::lock_guard lock(FMutex);
    if (request.size() < 2)
        return {};
    switch (quint8(request[1])) {
    case CMD_READ_NODE:
        return RecordFrame(CMD_READ_NODE, FNode);
    case CMD_READ_CONFIG:
        return RecordFrame(CMD_READ_CONFIG, FConfig);
    case CMD_READ_INFO:
        return RecordFrame(CMD_READ_INFO, FInfo);
    case CMD_WRITE_CONFIG:
        // The record follows the two leading bytes. A request of another size leaves the
        // configuration as it was.
        if (request.size() == WRITE_CONFIG_REQUEST_SIZE)
            std::memcpy(&FConfig, request.constData() + 2, sizeof(TBeaconConfig));
        return QByteArray::fromHex("02290603");
    default:
        return {};
    }
}

void FakeBeacon::serve(std::promise<quint16> &ready) {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    ready.set_value(server.serverPort());
    while (!FStop) {
        // After a lastConnection close the thread stays alive until FStop; the sleep keeps this
        // loop from spinning meanwhile.
        if (!server.isListening()) {
            QThread::msleep(SliceMs);
            continue;
        }
        if (!server.waitForNewConnection(SliceMs))
            continue;
        std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
        if (!socket)
            continue;
        // Raised before the count goes up, so a test that has seen the new count and then calls
        // waitIdle() waits for this connection to be finished.
        FBusy = true;
        {
            std::lock_guard lock(FMutex);
            FAcceptTimes.append(FClock.elapsed());
        }
        ++FConnections;
        const FakeBehaviour behaviour = nextBehaviour();
        // Closed before the request is handled, so a peer that reconnects right after its answer
        // is already refused.
        if (behaviour.lastConnection)
            server.close();
        handle(*socket, behaviour);
        socket->abort();
        FBusy = false;
    }
}

namespace {

// Reads until count bytes are in, the peer leaves, or the beacon is stopped.
bool ReadUpTo(QTcpSocket &socket, QByteArray &into, int count, const std::atomic<bool> &stop) {
    QElapsedTimer timer;
    timer.start();
    while (into.size() < count) {
        if (stop || timer.elapsed() > PeerPatienceMs)
            return false;
        // Bytes already buffered are taken first, even from a peer that has gone;
        // waitForReadyRead() reports only new arrivals.
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(SliceMs)) {
            if (socket.state() != QAbstractSocket::ConnectedState && socket.bytesAvailable() == 0)
                return false;
            continue;
        }
        // Asks only for what is missing, so into never grows past count.
        into.append(socket.read(count - into.size()));
    }
    return true;
}

void WaitForPeerToLeave(QTcpSocket &socket, const std::atomic<bool> &stop) {
    QElapsedTimer timer;
    timer.start();
    // This thread runs no event loop, so the wait is also what lets the socket notice that the
    // peer has left.
    while (!stop && timer.elapsed() < PeerPatienceMs && socket.state() == QAbstractSocket::ConnectedState) {
        if (socket.waitForReadyRead(SliceMs))
            socket.readAll();
    }
}

void Pause(int ms, const std::atomic<bool> &stop) {
    QElapsedTimer timer;
    timer.start();
    while (!stop && timer.elapsed() < ms)
        QThread::msleep(std::min<qint64>(5, ms - timer.elapsed()));
}

} // namespace

void FakeBeacon::handle(QTcpSocket &socket, const FakeBehaviour &behaviour) {
    if (behaviour.closeAtOnce)
        return;

    QByteArray request;
    // Two bytes are enough to show the command, which decides how long the whole request is.
    const bool head = ReadUpTo(socket, request, 2, FStop);
    const int length =
        head && quint8(request[1]) == CMD_WRITE_CONFIG ? WRITE_CONFIG_REQUEST_SIZE : READ_REQUEST_SIZE;
    if (head)
        ReadUpTo(socket, request, length, FStop);
    {
        // Incomplete requests are recorded too; a closeAtOnce connection adds no entry.
        std::lock_guard lock(FMutex);
        FRequests.append(request);
    }
    if (request.size() < length)
        return;

    // The order of these steps matters: corruptIndex counts within the reply before extra is
    // added, and sendOnly cuts the sum of both. A 4-byte reply with 2 extra bytes and sendOnly 5
    // sends one extra byte.
    QByteArray reply = behaviour.replyOverride.isEmpty() ? replyFor(request) : behaviour.replyOverride;
    if (behaviour.corruptIndex >= 0 && behaviour.corruptIndex < reply.size())
        reply[behaviour.corruptIndex] = char(behaviour.corruptValue);
    reply.append(behaviour.extra);
    if (behaviour.sendOnly >= 0)
        reply.truncate(behaviour.sendOnly);

    if (behaviour.silent) {
        WaitForPeerToLeave(socket, FStop);
        return;
    }
    Pause(behaviour.delayMs, FStop);
    if (behaviour.dripMs > 0) {
        for (int i = 0; i < reply.size() && !FStop; ++i) {
            if (i > 0)
                Pause(behaviour.dripMs, FStop);
            // Each byte is flushed by itself so that it leaves separately. The first one waits
            // only for delayMs.
            socket.write(reply.constData() + i, 1);
            socket.waitForBytesWritten(SliceMs);
        }
    } else {
        socket.write(reply);
    }
    // The abort() in serve() would throw away bytes still unsent.
    while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(SliceMs)) {
    }
    // A cut reply ends with the connection closed from this side; after a full one the peer is
    // given time to leave first.
    if (behaviour.sendOnly >= 0)
        return;
    WaitForPeerToLeave(socket, FStop);
}
