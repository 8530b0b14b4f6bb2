/*
 * Accepts TCP connections and gives each its own object, which collects bytes into requests, has
 * the simulator answer them and sends the replies by timer. A connection handles one request at a
 * time: reading stops at a complete request, and sending its last byte starts the next read. All
 * of it runs on one event loop, so delays and drips are timers, never waits. The server owns the
 * connections through a parent object, which lets Suspend drop them all together while
 * StopListening leaves them running.
 */
#include "sim/SimulatorServer.h"

#include "link/BeaconFrame.h"
#include "link/ZyCommUnit.h"
#include "sim/BeaconRequests.h"
#include "sim/BeaconSimulator.h"
#include "sim/SimulatorLog.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <optional>
#include <utility>

namespace {

// A peer that sends nothing for this long is let go, so forgotten connections do not pile up.
constexpr int IdleLimitMs = 60000;

// One accepted connection: reads requests as they come, answers them one after the other as their
// reply plans say, and deletes itself when the peer has gone.
class TSimulatorConnection : public QObject {
public:
    TSimulatorConnection(QTcpSocket *socket, TBeaconSimulator &simulator,
                         std::optional<TFaultSchedule> ownFaults, QObject *parent)
        : QObject(parent), FSocket(socket), FSimulator(simulator), FOwnFaults(std::move(ownFaults)) {
        // Paired with ConnectionClosed in the destructor, so the simulator's count of open
        // connections stays right however this object ends.
        FSimulator.ConnectionOpened();
        FPeer = socket->peerAddress().toString() + QLatin1Char(':') + QString::number(socket->peerPort());
        // The socket came as a child of the server; as a child of this object it goes when the
        // connection is deleted.
        FSocket->setParent(this);
        // Each write goes out at once: a dripped byte must not wait for the peer's acknowledgement.
        FSocket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        QObject::connect(FSocket, &QTcpSocket::readyRead, this, [this] { ReadRequests(); });
        QObject::connect(FSocket, &QTcpSocket::disconnected, this, [this] {
            qCDebug(lcSimulator).noquote() << FPeer << "closed";
            deleteLater();
        });
        // Restarted by each read but not by sending, so it measures the peer's silence only.
        FIdle.setSingleShot(true);
        QObject::connect(&FIdle, &QTimer::timeout, this, [this] { Close(); });
        FIdle.start(IdleLimitMs);
        qCDebug(lcSimulator).noquote() << FPeer << "connected";
        // Bytes that arrived before readyRead was connected may not raise it again, so they are
        // read from the event loop.
        if (FSocket->bytesAvailable() > 0)
            QTimer::singleShot(0, this, [this] { ReadRequests(); });
    }

    ~TSimulatorConnection() override { FSimulator.ConnectionClosed(); }
    TSimulatorConnection(const TSimulatorConnection &) = delete;
    TSimulatorConnection &operator=(const TSimulatorConnection &) = delete;

private:
    // Takes at most one request per call. Later bytes stay in FReceived until SendNext calls again
    // or more data comes.
    void ReadRequests() {
        FIdle.start(IdleLimitMs);
        FReceived.append(FSocket->readAll());
        // Input is still read and thrown away, so it does not pile up while the connection stays
        // silent or is closing.
        if (FSilent) {
            FReceived.clear();
            return;
        }
        // The command byte decides the request's length, so nothing can be judged before it has
        // arrived.
        if (FBusy || FReceived.size() <= FrameCommandIndex)
            return;
        const int length = RequestLength(static_cast<std::uint8_t>(FReceived[FrameCommandIndex]));
        if (static_cast<std::uint8_t>(FReceived[0]) != STX || length == 0) {
            qCDebug(lcSimulator).noquote()
                << FPeer << "sent bytes that are no request:" << FReceived.toHex(' ') << "- closing";
            FReceived.clear();
            Close();
            return;
        }
        // A request may come in several pieces; the next readyRead adds to what is kept here.
        if (FReceived.size() < length)
            return;
        // A copy of its own: a slice of everything read would keep the whole read buffer alive in the
        // simulator's request log.
        const QByteArray request(FReceived.constData(), length);
        FReceived.remove(0, length);
        qCDebug(lcSimulator).noquote() << FPeer << "request" << request.toHex(' ');
        // The schedule passed is the member itself, not a copy, so its match counts can carry over
        // from one request to the next. Null means this connection has none of its own.
        Execute(FSimulator.Answer(request, FOwnFaults ? &*FOwnFaults : nullptr));
    }

    void Execute(const TReplyPlan &plan) {
        if (!plan.FaultsApplied.isEmpty())
            qCDebug(lcSimulator).noquote()
                << FPeer << "faults:" << plan.FaultsApplied.join(QLatin1String(", "));
        // Silence wins over everything else in the plan: no delay is started and CloseAfterReply
        // is ignored. The connection then lasts until the peer leaves, the idle limit passes or
        // the server drops it.
        if (plan.Silent) {
            qCDebug(lcSimulator).noquote() << FPeer << "stays silent";
            FSilent = true;
            FReceived.clear();
            return;
        }
        // Set before the delay starts, so requests arriving meanwhile are only stored and replies
        // cannot mix.
        FBusy = true;
        FSending = plan.Reply;
        FDripMs = plan.DripMs;
        FCloseAfterReply = plan.CloseAfterReply;
        if (!FSending.isEmpty())
            qCDebug(lcSimulator).noquote() << FPeer << "reply" << FSending.toHex(' ');
        QTimer::singleShot(plan.DelayMs, Qt::PreciseTimer, this, [this] { SendNext(); });
    }

    // Sends the whole reply at once, or one byte per call when dripping: three bytes with a drip
    // of 100 go out 0, 100 and 200 ms after the delay. The last byte falls through to the end of
    // the method without another wait.
    void SendNext() {
        if (FDripMs > 0 && !FSending.isEmpty()) {
            FSocket->write(FSending.left(1));
            // Hands the byte to the system now, so that two dripped bytes do not leave together.
            FSocket->flush();
            FSending.remove(0, 1);
            if (!FSending.isEmpty()) {
                QTimer::singleShot(FDripMs, Qt::PreciseTimer, this, [this] { SendNext(); });
                return;
            }
        } else if (!FSending.isEmpty()) {
            FSocket->write(FSending);
            FSending.clear();
        }
        FBusy = false;
        if (FCloseAfterReply) {
            Close();
            return;
        }
        // Requests that came while this one was being answered.
        if (!FReceived.isEmpty())
            QTimer::singleShot(0, this, [this] { ReadRequests(); });
    }

    void Close() {
        // Sends what is still queued, then closes; "disconnected" deletes this connection.
        FSilent = true;
        FSocket->disconnectFromHost();
        // A socket that is already unconnected emits no further "disconnected", so deletion is
        // requested here. A second deleteLater on the same object does no harm.
        if (FSocket->state() == QAbstractSocket::UnconnectedState)
            deleteLater();
    }

    QTcpSocket *FSocket;
    TBeaconSimulator &FSimulator;
    std::optional<TFaultSchedule> FOwnFaults;
    QString FPeer;
    QTimer FIdle;
    QByteArray FReceived;
    QByteArray FSending;
    int FDripMs = 0;
    bool FBusy = false;
    bool FSilent = false;
    bool FCloseAfterReply = false;
};

} // namespace

TSimulatorServer::TSimulatorServer(TBeaconSimulator &simulator)
    : FSimulator(simulator), FServer(std::make_unique<QTcpServer>()),
      FConnections(std::make_unique<QObject>()) {
    QObject::connect(FServer.get(), &QTcpServer::newConnection, FServer.get(), [this] { AcceptPending(); });
}

TSimulatorServer::~TSimulatorServer() = default;

bool TSimulatorServer::Listen(const QHostAddress &address, quint16 port) {
    if (!FServer->listen(address, port))
        return false;
    // Kept because closing the server forgets them, and Resume needs the real port when 0 was
    // asked for.
    FAddress = FServer->serverAddress();
    FPort = FServer->serverPort();
    return true;
}

void TSimulatorServer::Suspend() {
    FSuspended = true;
    FServer->close();
    // Deleting the parent ends every connection at once; their sockets go with them.
    FConnections = std::make_unique<QObject>();
    qCDebug(lcSimulator).noquote() << "gone: no longer listening, connections dropped";
}

void TSimulatorServer::StopListening() {
    FSuspended = true;
    FServer->close();
    qCDebug(lcSimulator).noquote() << "gone after this connection: no longer listening";
}

// Does nothing when already listening. After a failed listen FSuspended stays set, so the call can
// be repeated.
bool TSimulatorServer::Resume() {
    if (!FSuspended)
        return true;
    if (!FServer->listen(FAddress, FPort))
        return false;
    FSuspended = false;
    qCDebug(lcSimulator).noquote() << "back: listening again";
    return true;
}

// The timeout of 0 makes this a check without waiting.
void TSimulatorServer::AcceptWaiting() {
    // Takes the waiting connections and emits newConnection, which accepts them.
    if (FServer->isListening())
        FServer->waitForNewConnection(0);
}

QString TSimulatorServer::ErrorText() const {
    return FServer->errorString();
}

QHostAddress TSimulatorServer::Address() const {
    return FAddress;
}

quint16 TSimulatorServer::Port() const {
    return FPort;
}

void TSimulatorServer::AcceptPending() {
    // One newConnection signal may stand for several connections, so all pending ones are taken.
    while (QTcpSocket *socket = FServer->nextPendingConnection()) {
        TAcceptedConnection accepted = FSimulator.AcceptConnection();
        // This socket has already been taken from the server, so it is still served or refused
        // below after listening stops.
        if (accepted.StopListening)
            StopListening();
        if (accepted.Refused) {
            qCDebug(lcSimulator).noquote() << "refused a connection from" << socket->peerAddress().toString();
            // Drops the connection at once instead of closing it in order. The socket is still the
            // server's child and would otherwise stay until the server is deleted.
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // Owned by FConnections, though it normally deletes itself earlier, once its peer has
        // gone.
        new TSimulatorConnection(socket, FSimulator, std::move(accepted.OwnFaults), FConnections.get());
    }
}
