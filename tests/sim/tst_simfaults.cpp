// The simulated beacon on loopback, driven by the beacon link itself: the four exchanges, one test per
// fault family, faults for one command and every Nth time, several peers at once, the state file, and
// what tests use it for: per-connection scripts, the log of requests and connections, a still clock.

#include "link/LinkErrors.h"
#include "link/ZyCommUnit.h"
#include "sim/BeaconState.h"
#include "sim/SimulatorThread.h"
#include "tests/support/TestBeacon.h"
#include "tests/support/TestRecords.h"

#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>

using namespace Qt::StringLiterals;

namespace {

// Waits until the simulator has seen the given number of requests (they are counted on its thread).
bool WaitForRequests(const TSimulatorThread &simulator, int count) {
    QElapsedTimer timer;
    timer.start();
    // qWait keeps this thread's events running while the simulator's thread does the counting.
    while (simulator.RequestCount() < count && timer.elapsed() < 5000)
        QTest::qWait(5);
    // Asks again after the loop, which may also have ended by the 5 s limit.
    return simulator.RequestCount() >= count;
}

} // namespace

// Most tests start a simulator with fault texts and call the link's functions against it.
// QuickRunner takes the read time-out in ms first and the number of tries third; without arguments
// it makes three tries. Each try opens its own connection, so ConnectionCount shows how many tries
// an operation took, while RequestCount shows how many requests arrived.
class TestSimulatorFaults : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void listensOnLoopbackWithAPortOfItsOwn();
    void answersTheFourExchangesAndKeepsAWrite();
    void silentPeerRunsIntoTheReadTimeOut();
    void closeAfterKBytesFailsTheRead();
    void corruptByteFailsTheCheckOrReachesTheData();
    void nakFailsTheWriteAndKeepsTheConfiguration();
    void extraBytesAreIgnoredByTheLink();
    void delayWithinAndBeyondTheReadTimeOut();
    void dripArrivesWithinEachWait();
    void refusedConnectionsAreClosedBeforeAnyRequest();
    void faultForOneCommandEveryNthTime();
    void silentPeerHoldsUpNoOtherPeer();
    void answersRequestsSentBackToBackOnOneConnection();
    void writeIsSavedToTheStateFile();
    void busyPortIsReported();
    void scriptGivesEachConnectionItsFaultsThenTheStandingOnesApply();
    void logHoldsEachRequestAndWhenEachConnectionCame();
    void logKeepsOnlyTheNewestEntries();
    void stillClockReadsBackExactly();
    void stoppingAfterAConnectionRefusesTheNextUntilBack();
    void waitIdleWaitsUntilTheLastPeerHasLeft();
};

void TestSimulatorFaults::listensOnLoopbackWithAPortOfItsOwn() {
    TSimulatorThread simulator;
    QVERIFY2(simulator.IsListening(), qPrintable(simulator.ErrorText()));
    // No port is asked for, so the system picks a free one; this lets several simulators run side
    // by side.
    QVERIFY(simulator.Port() != 0);
    QCOMPARE(simulator.Endpoint().Host, QStringLiteral("127.0.0.1"));
    QCOMPARE(simulator.Endpoint().Port, simulator.Port());
}

void TestSimulatorFaults::answersTheFourExchangesAndKeepsAWrite() {
    TSimulatorOptions options;
    // Different values in each place, so swapped or shifted bytes show up in the comparison.
    options.State.Node = TNodeIdent{42, {9, 8, 7}};
    options.State.Info.Version[0] = 2;
    options.State.Info.Version[1] = 15;
    options.State.Info.BatteryRaw = 710;
    // One day behind, far more than the time the test takes, so an ignored offset cannot pass.
    options.State.ClockOffsetSeconds = -86400;
    TSimulatorThread simulator(options);

    TNodeIdent node{};
    QVERIFY(ReadNode(simulator.Endpoint(), node));
    QCOMPARE(RecordBytes(node), RecordBytes(options.State.Node));

    TBeaconInfo info{};
    // Taken before the read, so the beacon's clock must lie between this second and the one after
    // the read, both less 86400.
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    QVERIFY(ReadInfo(simulator.Endpoint(), info));
    QVERIFY(info.Clock >= before - 86400 && info.Clock <= QDateTime::currentSecsSinceEpoch() - 86400);
    // Leaves out the first four bytes, the clock, which moves on with real time.
    QCOMPARE(RecordBytes(info).mid(4), RecordBytes(options.State.Info).mid(4));

    const TBeaconConfig written = PatternConfig(3);
    QVERIFY(WriteConfig(simulator.Endpoint(), written));
    TBeaconConfig read{};
    QVERIFY(ReadConfig(simulator.Endpoint(), read));
    QCOMPARE(RecordBytes(read), RecordBytes(written));
    QCOMPARE(RecordBytes(simulator.State().Config), RecordBytes(written));
    // One connection for each exchange, so none of them needed a second try.
    QCOMPARE(simulator.ConnectionCount(), 4);
}

void TestSimulatorFaults::silentPeerRunsIntoTheReadTimeOut() {
    TSimulatorThread simulator(WithFaults({u"silent"_s}));
    TNodeIdent node{};
    QElapsedTimer timer;
    timer.start();
    QVERIFY(!ReadNode(simulator.Endpoint(), node, QuickRunner(200, 10, 2)));
    // Two tries that each wait out the 200 ms take at least 400 ms.
    QVERIFY(timer.elapsed() >= 2 * 200);
    QCOMPARE(simulator.ConnectionCount(), 2);
    // A request is counted when it arrives, even if it gets no reply.
    QCOMPARE(simulator.RequestCount(), 2);
}

void TestSimulatorFaults::closeAfterKBytesFailsTheRead() {
    // The information record alone has 33 bytes, so a reply cut off after 20 is incomplete.
    TSimulatorThread simulator(WithFaults({u"close-after=20"_s}));
    TBeaconInfo info;
    // Filled with something other than zero, so the check below can tell a cleared record from an
    // untouched one.
    std::memset(&info, 0x5A, sizeof info);
    QElapsedTimer timer;
    timer.start();
    QVERIFY(!ReadInfo(simulator.Endpoint(), info, QuickRunner(2000)));
    // The peer closing is noticed at once, long before the read time-out.
    QVERIFY(timer.elapsed() < 1500);
    // A failed read leaves the record zeroed, not half filled.
    QCOMPARE(RecordBytes(info), QByteArray(33, '\0'));
    QCOMPARE(simulator.ConnectionCount(), 3);
}

void TestSimulatorFaults::corruptByteFailsTheCheckOrReachesTheData() {
    // Byte 0 belongs to the frame around the data, so the link rejects the reply.
    TSimulatorOptions options = WithFaults({u"corrupt=0"_s});
    options.State.Config = PatternConfig(1);
    TSimulatorThread framing(options);
    TBeaconConfig config{};
    QVERIFY(!ReadConfig(framing.Endpoint(), config, QuickRunner()));

    // A corrupt data byte passes the link's checks: the record shows it.
    options.Faults = Faults({u"corrupt=2"_s});
    TSimulatorThread data(options);
    QVERIFY(ReadConfig(data.Endpoint(), config, QuickRunner()));
    QByteArray expected = RecordBytes(options.State.Config);
    // Two bytes come before the data, so reply byte 2 is the record's byte 0. The fault inverts
    // all its bits: 0x01, for example, would arrive as 0xFE.
    expected[0] = char(~quint8(expected[0]));
    QCOMPARE(RecordBytes(config), expected);
}

void TestSimulatorFaults::nakFailsTheWriteAndKeepsTheConfiguration() {
    TSimulatorThread simulator(WithFaults({u"nak"_s}));
    const QByteArray before = RecordBytes(simulator.State().Config);
    QVERIFY(!WriteConfig(simulator.Endpoint(), PatternConfig(9), QuickRunner()));
    // A NAK is retried like a missing reply: three tries, three requests.
    QCOMPARE(simulator.RequestCount(), 3);
    QCOMPARE(RecordBytes(simulator.State().Config), before);
    TNodeIdent node{};
    // The fault concerns writes only; the node can still be read.
    QVERIFY(ReadNode(simulator.Endpoint(), node, QuickRunner()));
}

void TestSimulatorFaults::extraBytesAreIgnoredByTheLink() {
    TSimulatorThread simulator(WithFaults({u"extra=300"_s}));
    TBeaconConfig config{};
    QVERIFY(ReadConfig(simulator.Endpoint(), config, QuickRunner()));
    QCOMPARE(RecordBytes(config), RecordBytes(simulator.State().Config));
    QVERIFY(WriteConfig(simulator.Endpoint(), PatternConfig(4), QuickRunner()));
    // Both exchanges worked at the first try. Each had a connection of its own, so the surplus
    // bytes of the first could not be taken for the reply to the second.
    QCOMPARE(simulator.ConnectionCount(), 2);
}

void TestSimulatorFaults::delayWithinAndBeyondTheReadTimeOut() {
    TSimulatorThread simulator(WithFaults({u"delay=300"_s}));
    TNodeIdent node{};
    QElapsedTimer timer;
    timer.start();
    // A single try, so the result depends only on 300 ms of delay against a limit of 1000 ms.
    QVERIFY(ReadNode(simulator.Endpoint(), node, QuickRunner(1000, 10, 1)));
    QVERIFY(timer.elapsed() >= 300);

    // The same delay against a limit of 100 ms now fails.
    QVERIFY(!ReadNode(simulator.Endpoint(), node, QuickRunner(100, 10, 1)));
}

void TestSimulatorFaults::dripArrivesWithinEachWait() {
    // 8 bytes 80 ms apart: longer in all than the read time-out, but each wait sees a byte in time.
    TSimulatorThread simulator(WithFaults({u"drip=80,command=node"_s}));
    TNodeIdent node{};
    QElapsedTimer timer;
    timer.start();
    QVERIFY(ReadNode(simulator.Endpoint(), node, QuickRunner(400, 10, 1)));
    // Eight bytes have seven gaps between them: 7 * 80 = 560 ms, more than the 400 ms allowed for
    // one wait.
    QVERIFY(timer.elapsed() >= 7 * 80);
    QCOMPARE(int(node.NodeAddress), int(DefaultBeaconState().Node.NodeAddress));
}

void TestSimulatorFaults::refusedConnectionsAreClosedBeforeAnyRequest() {
    TSimulatorThread simulator(WithFaults({u"refuse"_s}));
    TNodeIdent node{};
    QVERIFY(!ReadNode(simulator.Endpoint(), node, QuickRunner()));
    // The simulator accepts the connection and then closes it, so each of the three tries counts.
    // A beacon that is away differs: there the connect itself fails and nothing is counted.
    QCOMPARE(simulator.ConnectionCount(), 3);
    QCOMPARE(simulator.RequestCount(), 0);
}

void TestSimulatorFaults::faultForOneCommandEveryNthTime() {
    // Every 2nd node request is corrupt; the runner's retry gets past it.
    TSimulatorThread simulator(WithFaults({u"corrupt=1,command=node,every=2"_s}));
    TNodeIdent node{};
    TBeaconConfig config{};
    QVERIFY(ReadNode(simulator.Endpoint(), node, QuickRunner()));
    QCOMPARE(simulator.ConnectionCount(), 1);
    // A configuration read does not advance the count for node requests. The next node request is
    // therefore the second and gets corrupted, and its retry is the third: 2 + 2 = 4 connections.
    QVERIFY(ReadConfig(simulator.Endpoint(), config, QuickRunner()));
    QCOMPARE(simulator.ConnectionCount(), 2);
    QVERIFY(ReadNode(simulator.Endpoint(), node, QuickRunner()));
    QCOMPARE(simulator.ConnectionCount(), 4);
}

void TestSimulatorFaults::silentPeerHoldsUpNoOtherPeer() {
    TSimulatorThread simulator(WithFaults({u"silent,command=node"_s}));
    // A plain socket, because ReadNode would block this thread until its time-out.
    QTcpSocket waiting;
    waiting.connectToHost(QHostAddress::LocalHost, simulator.Port());
    QVERIFY(waiting.waitForConnected(1000));
    waiting.write(QByteArray::fromHex("02140003"));
    QVERIFY(waiting.waitForBytesWritten(1000));
    // Without this the configuration could be read before the silent request had arrived, and the
    // test would prove nothing.
    QVERIFY(WaitForRequests(simulator, 1));

    TBeaconConfig config{};
    // Only one try, so a peer held up by the silent one could not be rescued by a retry.
    QVERIFY(ReadConfig(simulator.Endpoint(), config, QuickRunner(1000, 10, 1)));
    QCOMPARE(waiting.bytesAvailable(), 0);
}

void TestSimulatorFaults::answersRequestsSentBackToBackOnOneConnection() {
    // Only the first of the two requests is delayed, so a reply sent out of turn would arrive
    // first.
    TSimulatorThread simulator(WithFaults({u"delay=50,command=node"_s}));
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, simulator.Port());
    QVERIFY(socket.waitForConnected(1000));
    // The second request arrives while the first is still being answered.
    socket.write(QByteArray::fromHex("02140003") + QByteArray::fromHex("02320003"));
    QByteArray received;
    QElapsedTimer timer;
    timer.start();
    // The replies may come in pieces or together, so they are collected until both sizes are
    // reached.
    while (received.size() < NODE_REPLY_SIZE + INFO_REPLY_SIZE && timer.elapsed() < 3000) {
        if (socket.waitForReadyRead(100))
            received.append(socket.readAll());
    }
    QCOMPARE(received.size(), NODE_REPLY_SIZE + INFO_REPLY_SIZE);
    QCOMPARE(received.left(2).toHex(), QByteArray("0214"));
    QCOMPARE(received.mid(NODE_REPLY_SIZE, 2).toHex(), QByteArray("0232"));

    // Bytes that are no request end the connection.
    socket.write(QByteArray::fromHex("55aa55aa"));
    // The state is looked at first because waitForDisconnected fails on a socket that is already
    // closed.
    QVERIFY(socket.state() == QAbstractSocket::UnconnectedState || socket.waitForDisconnected(3000));
}

void TestSimulatorFaults::writeIsSavedToTheStateFile() {
    QTemporaryDir directory;
    TSimulatorOptions options;
    options.StateFile = directory.filePath(QStringLiteral("beacon.json"));
    const TBeaconConfig written = PatternConfig(21);
    {
        // The inner scope ends the simulator before the file is read back.
        TSimulatorThread simulator(options);
        QVERIFY(WriteConfig(simulator.Endpoint(), written, QuickRunner()));
    }
    const TBeaconStateParseResult saved = LoadBeaconState(options.StateFile);
    // State is empty when loading failed; Error then says why, so check it before following the
    // pointer.
    QVERIFY2(saved.State, qPrintable(saved.Error));
    QCOMPARE(RecordBytes(saved.State->Config), RecordBytes(written));
}

void TestSimulatorFaults::busyPortIsReported() {
    TSimulatorThread first;
    TSimulatorOptions options;
    options.Port = first.Port();
    TSimulatorThread second(options);
    QVERIFY(!second.IsListening());
    QVERIFY(!second.ErrorText().isEmpty());
    // A simulator that could not listen reports port 0, not the port it asked for.
    QCOMPARE(second.Port(), quint16(0));
}

void TestSimulatorFaults::scriptGivesEachConnectionItsFaultsThenTheStandingOnesApply() {
    TSimulatorThread simulator(WithFaults({u"close-after=10,command=info"_s}));
    // One entry is used up by each connection. The reads below make a single try each, as a retry
    // would consume the entry meant for the next read.
    simulator.SetConnectionScript(Script({u"silent"_s, u"corrupt=0"_s, u""_s}));
    TNodeIdent node{};
    QVERIFY(!ReadNode(simulator.Endpoint(), node, QuickRunner(200, 10, 1)));
    QVERIFY(!ReadNode(simulator.Endpoint(), node, QuickRunner(200, 10, 1)));
    // A normal script entry stands in for the standing faults, too.
    TBeaconInfo info{};
    QVERIFY(ReadInfo(simulator.Endpoint(), info, QuickRunner(200, 10, 1)));
    // The script is used up: the standing fault is back.
    QVERIFY(!ReadInfo(simulator.Endpoint(), info, QuickRunner(200, 10, 1)));
    // The standing fault names the info command, so a node read gets through.
    QVERIFY(ReadNode(simulator.Endpoint(), node, QuickRunner(200, 10, 1)));
    QCOMPARE(simulator.ConnectionCount(), 5);
}

void TestSimulatorFaults::logHoldsEachRequestAndWhenEachConnectionCame() {
    TSimulatorThread simulator;
    TNodeIdent node{};
    // Read from the simulator's own clock, the one the accept times are measured with.
    const qint64 start = simulator.Elapsed();
    QVERIFY(ReadNode(simulator.Endpoint(), node, QuickRunner()));
    QTest::qWait(50);
    QVERIFY(WriteConfig(simulator.Endpoint(), PatternConfig(5), QuickRunner()));
    // The link returns once it has its reply; waiting here lets the simulator's thread finish with
    // both peers before the log is read.
    QVERIFY(simulator.WaitIdle());

    const QByteArray write =
        QByteArray::fromHex("0229") + RecordBytes(PatternConfig(5)) + QByteArray::fromHex("03");
    QCOMPARE(simulator.Requests(), (QList<QByteArray>{QByteArray::fromHex("02140003"), write}));
    // Each entry holds its own bytes, not the whole buffer the request was read into: a full log of 4096
    // requests stays small.
    for (const QByteArray &request : simulator.Requests())
        QVERIFY2(request.capacity() < 1024, qPrintable(QString::number(request.capacity())));
    const QList<qint64> accepted = simulator.AcceptTimes();
    QCOMPARE(accepted.size(), 2);
    QVERIFY(accepted[0] >= start);
    // The 50 ms pause lies between the two connections, so their accept times are at least that
    // far apart.
    QVERIFY(accepted[1] - accepted[0] >= 50);
    QVERIFY(accepted[1] <= simulator.Elapsed());
}

void TestSimulatorFaults::logKeepsOnlyTheNewestEntries() {
    // Used directly, without thread or sockets, so that filling the log takes little time.
    TBeaconSimulator simulator(DefaultBeaconState());
    // With <= the loop runs once more than the log can hold, so exactly one entry has to go.
    for (int i = 0; i <= TBeaconSimulator::LogLimit; ++i) {
        simulator.AcceptConnection();
        QByteArray request = QByteArray::fromHex("02140003");
        // Marks each request with the low byte of its number, so the oldest one left can be
        // recognised: 0 was dropped, 1 is now first.
        request[2] = char(i & 0xFF);
        simulator.Answer(request);
    }
    QCOMPARE(simulator.AcceptTimes().size(), TBeaconSimulator::LogLimit);
    QCOMPARE(simulator.Requests().size(), TBeaconSimulator::LogLimit);
    QCOMPARE(int(quint8(simulator.Requests().first()[2])), 1); // the very first request is gone
    // The counter goes on past the limit; only the stored entries are capped.
    QCOMPARE(simulator.RequestCount(), TBeaconSimulator::LogLimit + 1);
}

void TestSimulatorFaults::stillClockReadsBackExactly() {
    TBeaconInfo info{};
    // A negative time shows that the clock value comes back bit for bit.
    info.Clock = -1;
    info.Version[1] = 7;
    info.BatteryRaw = 600;
    TSimulatorThread simulator(StillBeacon(TNodeIdent{}, TBeaconConfig{}, info));
    // The second read comes 1.1 s after the first, so a running clock would have moved on by at
    // least a second.
    for (int read = 0; read < 2; ++read) {
        TBeaconInfo got{};
        QVERIFY(ReadInfo(simulator.Endpoint(), got, QuickRunner()));
        QCOMPARE(RecordBytes(got).toHex(' '), RecordBytes(info).toHex(' '));
        QTest::qWait(read == 0 ? 1100 : 0); // a second later it still says the same
    }
    info.Clock = 1700000000;
    // Changes the information while the simulator runs; the new time must stand still too.
    SetInfo(simulator, info);
    TBeaconInfo got{};
    QVERIFY(ReadInfo(simulator.Endpoint(), got, QuickRunner()));
    QCOMPARE(RecordBytes(got).toHex(' '), RecordBytes(info).toHex(' '));
}

void TestSimulatorFaults::stoppingAfterAConnectionRefusesTheNextUntilBack() {
    TSimulatorThread simulator;
    // The flag set to true makes the simulator stop listening after this one connection.
    simulator.SetConnectionScript({TScriptedConnection{Faults({u"corrupt=0"_s}), true}});
    TNodeIdent node{};
    // The bad reply, one pause, then a refused connect ends the operation.
    QVERIFY_THROWS_EXCEPTION(TConnectError, ReadNode(simulator.Endpoint(), node, QuickRunner(1000, 10, 3)));
    // Three tries were allowed, but the refused connect ended the operation with an exception
    // instead of a false result. It never reached the simulator, so it is not counted.
    QCOMPARE(simulator.ConnectionCount(), 1);

    // Listens again. The script's only entry is used up, so the next reply is a good one.
    QVERIFY(simulator.SetAway(false));
    QVERIFY(ReadNode(simulator.Endpoint(), node, QuickRunner()));
    QCOMPARE(simulator.ConnectionCount(), 2);
}

void TestSimulatorFaults::waitIdleWaitsUntilTheLastPeerHasLeft() {
    TSimulatorThread simulator(WithFaults({u"silent"_s}));
    // With no peer connected it succeeds even without time to wait.
    QVERIFY(simulator.WaitIdle(0));
    QTcpSocket peer;
    peer.connectToHost(QHostAddress::LocalHost, simulator.Port());
    QVERIFY(peer.waitForConnected(1000));
    peer.write(QByteArray::fromHex("02140003"));
    QVERIFY(peer.waitForBytesWritten(1000));
    // The peer got no reply and is still connected, so the wait runs out after 200 ms.
    QVERIFY(!simulator.WaitIdle(200));
    peer.disconnectFromHost();
    QVERIFY(simulator.WaitIdle());
    // The log also holds a request that was not answered.
    QCOMPARE(simulator.Requests(), QList<QByteArray>{QByteArray::fromHex("02140003")});
}

// The sockets and qWait need the application object that this main creates, but no GUI.
QTEST_GUILESS_MAIN(TestSimulatorFaults)
#include "tst_simfaults.moc"
