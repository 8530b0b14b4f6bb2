// The runner against the simulated beacon on loopback: exact frames on the wire, attempts, connections,
// pauses, the read and connect time-outs, and the failed connect that leaves at once.

#include "link/LinkErrors.h"
#include "link/ZyCommUnit.h"
#include "sim/UnreachablePorts.h"
#include "tests/support/PlatformTexts.h"
#include "tests/support/TestBeacon.h"
#include "tests/support/TestRecords.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <cstring>
#include <functional>
#include <utility>

namespace {

// Wrong STX: a reply that fails its check.
const QString Bad = QStringLiteral("corrupt=0");

// Slack for scheduling on a loaded machine; every bound below is also a lower bound.
constexpr qint64 Slack = 600;

// The runner's fixed settings, written out here so that a changed constant in the link is caught.
constexpr qint64 ConnectTimeoutMs = 3000;
constexpr qint64 ReadTimeoutMs = 2000;
// Follows every attempt whose reply fails, the last one included: three bad replies cost 3 * 500 =
// 1500 ms. A failed connect has no pause after it.
constexpr qint64 PauseMs = 500;
constexpr int Attempts = 3;

// A reply sent whole, then the connection closed at once by the beacon.
QString WholeReplyThenClose(int replySize) {
    // The count must be the full size of the reply: close-after=8 lets an 8-byte reply through
    // whole, while a smaller count cuts it, as close-after=20 does to the 36 bytes of an info
    // reply.
    return QStringLiteral("close-after=%1").arg(replySize);
}

// Runs an action at every pass of the event loop: it re-posts itself each time it runs, so while the
// runner waits it runs once per pause. Its context object ends with the test and takes any event still
// pending with it.
class TAtEveryEventPass {
public:
    explicit TAtEveryEventPass(std::function<void()> action) : FAction(std::move(action)) { Post(); }

private:
    void Post() {
        // Posting again from inside the callback leaves the new event for the next pass.
        // Processing events once therefore runs the action once, which lets the tests count the
        // passes.
        QTimer::singleShot(0, &FContext, [this] {
            FAction();
            Post();
        });
    }

    // A QObject cannot be copied, so this class cannot either, and the captured this stays valid
    // as long as the timer can fire.
    QObject FContext;
    std::function<void()> FAction;
};

int WaitHookCalls = 0;
void CountWaitHookCall() {
    ++WaitHookCalls;
}

} // namespace

// Qt Test calls every slot as a test of its own; a slot whose name ends in _data fills the rows
// for its namesake first. The class has no data members, so nothing carries over through it from
// one test to the next.
class TestRunner : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void settingsAreTheFixedOnes();
    void eachOperationSucceedsAtOnceWithOneConnection();
    void writeSendsTheExactFrameAndTheBeaconKeepsIt();
    void attemptsConnectionsAndPauses_data();
    void attemptsConnectionsAndPauses();
    void pendingEventsRunAfterEveryFailedAttempt();
    void pendingEventsRunBeforeThePauseNotAfterIt();
    void replyFollowedByAnImmediateCloseIsTaken();
    void silentPeerCostsThreeReadTimeOutsAndThreePauses();
    void peerClosingEarlyFailsEveryAttempt();
    void extraBytesAreIgnored();
    void slowDripWithinTheReadTimeOutIsReadToTheEnd();
    void refusedConnectLeavesAtOnceWithTheSystemsText();
    void connectFailingOnALaterAttemptLeavesAtOnce_data();
    void connectFailingOnALaterAttemptLeavesAtOnce();
    void unansweredConnectTimesOutAfterThreeSeconds();
    void waitHookRunsBetweenTheSlicesOfEachWait_data();
    void waitHookRunsBetweenTheSlicesOfEachWait();
};

void TestRunner::settingsAreTheFixedOnes() {
    QCOMPARE(CONNECT_TIMEOUT_MS, int(ConnectTimeoutMs));
    QCOMPARE(READ_TIMEOUT_MS, int(ReadTimeoutMs));
    QCOMPARE(RETRY_PAUSE_MS, int(PauseMs));
    QCOMPARE(MAX_ATTEMPTS, Attempts);
    // Checks the defaults as well as the constants: a default that no longer followed its constant
    // would otherwise go unnoticed.
    const TRunnerSettings settings;
    QCOMPARE(settings.ConnectTimeoutMs, int(ConnectTimeoutMs));
    QCOMPARE(settings.ReadTimeoutMs, int(ReadTimeoutMs));
    QCOMPARE(settings.RetryPauseMs, int(PauseMs));
    QCOMPARE(settings.MaxAttempts, Attempts);
}

void TestRunner::eachOperationSucceedsAtOnceWithOneConnection() {
    const TNodeIdent node{42, {1, 2, 3}};
    TBeaconInfo info{};
    // A clock of -1 has all its bits set, so a byte lost or altered on the way would show in the
    // comparison of the raw records.
    info.Clock = -1;
    info.BatteryRaw = 600;
    TSimulatorThread beacon(StillBeacon(node, PatternConfig(), info));

    QElapsedTimer timer;
    timer.start();
    TNodeIdent nodeRead{};
    TBeaconConfig configRead{};
    TBeaconInfo infoRead{};
    QVERIFY(ReadNode(beacon.Endpoint(), nodeRead));
    QVERIFY(ReadConfig(beacon.Endpoint(), configRead));
    QVERIFY(ReadInfo(beacon.Endpoint(), infoRead));
    // Three reads in under 600 ms leave no room for a 2000 ms read time-out. That none of them
    // needed a second attempt is shown by the connection count of 3.
    QVERIFY(timer.elapsed() < Slack);

    QCOMPARE(RecordBytes(nodeRead), RecordBytes(node));
    QCOMPARE(RecordBytes(configRead), RecordBytes(PatternConfig()));
    QCOMPARE(RecordBytes(infoRead), RecordBytes(info));
    QVERIFY(beacon.WaitIdle());
    QCOMPARE(beacon.ConnectionCount(), 3);
    // In the order of the calls above. The requests share their first byte 02 and their last two,
    // 00 and 03; the second byte selects the record: 14 for the node, 28 for the configuration, 32
    // for the info.
    const QList<QByteArray> requests{QByteArray::fromHex("02140003"), QByteArray::fromHex("02280003"),
                                     QByteArray::fromHex("02320003")};
    QCOMPARE(beacon.Requests(), requests);
}

void TestRunner::writeSendsTheExactFrameAndTheBeaconKeepsIt() {
    TSimulatorThread beacon(StillBeacon());
    const TBeaconConfig config = PatternConfig();

    QVERIFY(WriteConfig(beacon.Endpoint(), config));

    QVERIFY(beacon.WaitIdle());
    QCOMPARE(beacon.Requests().size(), 1);
    const QByteArray frame = beacon.Requests().first();
    // Two leading bytes, the 86 bytes of the record and one closing byte: 2 + 86 + 1 = 89. The
    // three comparisons below cover the frame without a gap.
    QCOMPARE(frame.size(), 89);
    QCOMPARE(frame.left(2).toHex(), QByteArray("0229"));
    QCOMPARE(frame.mid(2, 86), RecordBytes(config));
    QCOMPARE(frame.right(1).toHex(), QByteArray("03"));
    QCOMPARE(RecordBytes(beacon.State().Config), RecordBytes(config));
}

void TestRunner::attemptsConnectionsAndPauses_data() {
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<bool>("result");
    QTest::addColumn<int>("connections");
    QTest::addColumn<int>("pauses");

    const QString good;
    QTest::newRow("first right") << QStringList{good} << true << 1 << 0;
    QTest::newRow("second right") << QStringList{Bad, good} << true << 2 << 1;
    QTest::newRow("third right") << QStringList{Bad, Bad, good} << true << 3 << 2;
    // The fourth entry is never reached, since the runner gives up after three attempts. There are
    // three pauses, not two, because the last failure is followed by one as well.
    QTest::newRow("never right") << QStringList{Bad, Bad, Bad, good} << false << 3 << 3;
}

void TestRunner::attemptsConnectionsAndPauses() {
    QFETCH(QStringList, script);
    QFETCH(bool, result);
    QFETCH(int, connections);
    QFETCH(int, pauses);

    TSimulatorThread beacon(StillBeacon());
    beacon.SetConnectionScript(Script(script));
    TNodeIdent node{};

    QElapsedTimer timer;
    timer.start();
    QCOMPARE(ReadNode(beacon.Endpoint(), node), result);
    // Taken before WaitIdle, so that time spent waiting for the beacon is not charged to the
    // runner. For "third right" the accepted range is 1000 to below 1600 ms.
    const qint64 elapsed = timer.elapsed();

    QVERIFY(beacon.WaitIdle());
    QCOMPARE(beacon.ConnectionCount(), connections);
    QVERIFY2(elapsed >= pauses * PauseMs && elapsed < pauses * PauseMs + Slack,
             qPrintable(QStringLiteral("took %1 ms").arg(elapsed)));
    // Each new connection follows a full pause.
    const QList<qint64> accepted = beacon.AcceptTimes();
    // Starts at the second connection, as the first has none before it. The 5 ms allow for the
    // accept times being noted by the beacon, not by the runner.
    for (int i = 1; i < accepted.size(); ++i)
        QVERIFY(accepted[i] - accepted[i - 1] >= PauseMs - 5);
}

void TestRunner::pendingEventsRunAfterEveryFailedAttempt() {
    TSimulatorThread beacon(WithFaults({Bad}, StillBeacon()));
    QList<int> connectionsSeen;
    // Declared after the list and the beacon because its action refers to both; it is destroyed
    // first, and its pending event with it.
    const TAtEveryEventPass watch([&] { connectionsSeen.append(beacon.ConnectionCount()); });

    TBeaconConfig config{};
    QVERIFY(!ReadConfig(beacon.Endpoint(), config));

    // One pass after each failed attempt and no other: a pass before the first connection would
    // add a 0, a second pass in the same pause would repeat a number.
    QCOMPARE(connectionsSeen, (QList<int>{1, 2, 3}));
}

void TestRunner::pendingEventsRunBeforeThePauseNotAfterIt() {
    TSimulatorThread beacon(WithFaults({Bad}, StillBeacon()));
    QList<qint64> eventTimes;
    // Read from the beacon's own clock, so that these times can be compared directly with its
    // accept times.
    const TAtEveryEventPass watch([&] { eventTimes.append(beacon.Elapsed()); });

    TNodeIdent node{};
    QVERIFY(!ReadNode(beacon.Endpoint(), node));

    QVERIFY(beacon.WaitIdle());
    const QList<qint64> accepted = beacon.AcceptTimes();
    QCOMPARE(accepted.size(), 3);
    QCOMPARE(eventTimes.size(), 3);
    // The third attempt has no later connection to measure against, so it is checked for the first
    // half only: its events ran within 250 ms of its connection.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Right after the failed attempt, well before its pause is over ...
        QVERIFY2(eventTimes[attempt] - accepted[attempt] < PauseMs / 2,
                 qPrintable(QStringLiteral("attempt %1: events %2 ms after its connection")
                                .arg(attempt + 1)
                                .arg(eventTimes[attempt] - accepted[attempt])));
        // ... and the whole pause still to come before the next attempt.
        if (attempt < 2)
            QVERIFY2(accepted[attempt + 1] - eventTimes[attempt] >= PauseMs - 5,
                     qPrintable(QStringLiteral("attempt %1: next connection %2 ms after the events")
                                    .arg(attempt + 1)
                                    .arg(accepted[attempt + 1] - eventTimes[attempt])));
    }
}

void TestRunner::replyFollowedByAnImmediateCloseIsTaken() {
    const TNodeIdent node{4242, {7, 8, 9}};
    TBeaconInfo info{};
    info.Clock = 123456789;
    info.BatteryRaw = 710;
    TSimulatorThread beacon(StillBeacon(node, PatternConfig(), info));
    // The sizes follow the order of the calls below: node, configuration, info and the 4-byte
    // answer to a write. Reply and end of connection may both be waiting when the runner looks,
    // and the complete reply has to win.
    beacon.SetConnectionScript(Script(
        {WholeReplyThenClose(8), WholeReplyThenClose(89), WholeReplyThenClose(36), WholeReplyThenClose(4)}));

    TNodeIdent nodeRead{};
    TBeaconConfig configRead{};
    TBeaconInfo infoRead{};
    QVERIFY(ReadNode(beacon.Endpoint(), nodeRead));
    QVERIFY(ReadConfig(beacon.Endpoint(), configRead));
    QVERIFY(ReadInfo(beacon.Endpoint(), infoRead));
    QVERIFY(WriteConfig(beacon.Endpoint(), PatternConfig()));

    QCOMPARE(RecordBytes(nodeRead), RecordBytes(node));
    QCOMPARE(RecordBytes(configRead), RecordBytes(PatternConfig()));
    QCOMPARE(RecordBytes(infoRead), RecordBytes(info));
    QVERIFY(beacon.WaitIdle());
    QCOMPARE(beacon.ConnectionCount(), 4); // each taken at the first attempt
}

void TestRunner::silentPeerCostsThreeReadTimeOutsAndThreePauses() {
    TSimulatorThread beacon(WithFaults({QStringLiteral("silent")}, StillBeacon()));
    TBeaconInfo info{};

    QElapsedTimer timer;
    timer.start();
    QVERIFY(!ReadInfo(beacon.Endpoint(), info));
    const qint64 elapsed = timer.elapsed();

    // The pause after the third attempt counts too. Leaving right after that attempt would take 3
    // * 2000 + 2 * 500 = 7000 ms and fall below the lower bound.
    const qint64 expected = Attempts * (ReadTimeoutMs + PauseMs); // 7.5 s
    QVERIFY2(elapsed >= expected && elapsed < expected + Slack, qPrintable(QString::number(elapsed)));
    QVERIFY(beacon.WaitIdle());
    QCOMPARE(beacon.ConnectionCount(), 3);
}

void TestRunner::peerClosingEarlyFailsEveryAttempt() {
    TSimulatorThread beacon(WithFaults({QStringLiteral("close-after=20")}, StillBeacon()));
    TBeaconInfo info;
    // Filled with a value other than zero, so that the zeros found afterwards must have been
    // written by ReadInfo. A failed read hands back a cleared record, neither the old contents nor
    // a part of the 20 bytes that came. The record has 33 bytes, the 36-byte reply without its 3
    // framing bytes.
    std::memset(&info, 0x5A, sizeof info);

    QVERIFY(!ReadInfo(beacon.Endpoint(), info));

    QCOMPARE(RecordBytes(info), QByteArray(33, '\0'));
    QVERIFY(beacon.WaitIdle());
    QCOMPARE(beacon.ConnectionCount(), 3);
}

void TestRunner::extraBytesAreIgnored() {
    if (UnderWine())
        QSKIP("under wine the simulator's socket never hears that the client ended a connection it left "
              "bytes unread on");
    TSimulatorThread beacon(WithFaults({QStringLiteral("extra=200")}, StillBeacon({7, {0, 0, 0}})));

    TNodeIdent node{};
    QVERIFY(ReadNode(beacon.Endpoint(), node));
    QCOMPARE(node.NodeAddress, quint16(7));
    // The surplus of the first reply ends with its connection, so it cannot be mistaken for the
    // answer to this write. Two connections in all mean that both operations succeeded at their
    // first attempt.
    QVERIFY(WriteConfig(beacon.Endpoint(), PatternConfig()));
    QVERIFY(beacon.WaitIdle());
    QCOMPARE(beacon.ConnectionCount(), 2);
}

void TestRunner::slowDripWithinTheReadTimeOutIsReadToTheEnd() {
    TSimulatorThread beacon(StillBeacon({513, {0, 0, 0}}));
    // 8 bytes: about 2.8 s in all, longer than one read time-out
    beacon.SetFaults(Faults({QStringLiteral("drip=400")}));

    QElapsedTimer timer;
    timer.start();
    TNodeIdent node{};
    QVERIFY(ReadNode(beacon.Endpoint(), node));
    // Eight bytes have seven gaps of 400 ms, 2800 ms in all. More than 2000 ms shows that the
    // time-out starts anew with each wait instead of covering the whole reply.
    QVERIFY(timer.elapsed() > ReadTimeoutMs);

    // 513 is 0x0201, two different bytes, so swapped bytes would be caught: they would read as
    // 258.
    QCOMPARE(node.NodeAddress, quint16(513));
    QCOMPARE(beacon.ConnectionCount(), 1);
}

void TestRunner::refusedConnectLeavesAtOnceWithTheSystemsText() {
    const TServerInfo nowhere{QStringLiteral("127.0.0.1"), RefusingPort()};
    TNodeIdent node{};

    QElapsedTimer timer;
    timer.start();
    try {
        // The result is not looked at. False stands for attempts that ended in bad replies; a
        // failed connect has to arrive as an exception instead.
        ReadNode(nowhere, node);
        QFAIL("a refused connect must leave as an error");
    } catch (const TConnectError &error) {
        QCOMPARE(QString::fromUtf8(error.what()), RefusedConnectionText());
    }
    QVERIFY(timer.elapsed() < PauseMs); // no pause, so no further attempt
}

void TestRunner::connectFailingOnALaterAttemptLeavesAtOnce_data() {
    // Bad replies; the beacon leaves the network once it has accepted the last of these connections.
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<int>("connections");

    // The number counts accepted connections. The refused one is never accepted, so it equals the
    // length of the script.
    QTest::newRow("second attempt") << QStringList{Bad} << 1;
    QTest::newRow("third attempt") << QStringList{Bad, Bad} << 2;
}

void TestRunner::connectFailingOnALaterAttemptLeavesAtOnce() {
    QFETCH(QStringList, script);
    QFETCH(int, connections);

    TSimulatorThread beacon(StillBeacon());
    QList<TScriptedConnection> thenGone = Script(script);
    // By the time the pause after the last bad reply is over, the port has no listener and the
    // next connect is refused. Both rows have at least one entry, which last() requires.
    thenGone.last().StopListening = true;
    beacon.SetConnectionScript(thenGone);
    TBeaconConfig config{};
    qint64 thrownAt = -1;
    try {
        ReadConfig(beacon.Endpoint(), config);
        QFAIL("a refused connect must leave as an error, whichever attempt it ends");
    } catch (const TConnectError &error) {
        // Taken first in the handler and on the beacon's clock, since it is compared with an
        // accept time below.
        thrownAt = beacon.Elapsed();
        QCOMPARE(QString::fromUtf8(error.what()), RefusedConnectionText());
    }

    QVERIFY(beacon.WaitIdle());
    QCOMPARE(beacon.ConnectionCount(), connections);
    // The last bad reply is followed by its pause and the refused connect, and by nothing else: no
    // further pause and no further attempt.
    const qint64 sinceLastConnection = thrownAt - beacon.AcceptTimes().last();
    // One pause of 500 ms belongs in this span, so it must be at least 500 and below 2 * 500 - 100
    // = 900 ms. A second pause would bring it to 1000.
    QVERIFY2(sinceLastConnection >= PauseMs && sinceLastConnection < 2 * PauseMs - 100,
             qPrintable(QStringLiteral("left %1 ms after the last connection").arg(sinceLastConnection)));
}

void TestRunner::unansweredConnectTimesOutAfterThreeSeconds() {
    TFullBacklogListener listener;
    TBeaconConfig config = PatternConfig();

    QElapsedTimer timer;
    timer.start();
    try {
        WriteConfig(listener.Endpoint(), config);
        QFAIL("a connect time-out must leave as an error");
    } catch (const TConnectError &error) {
        QCOMPARE(QString::fromUtf8(error.what()), QStringLiteral("Connect timed out."));
    }
    const qint64 elapsed = timer.elapsed();
    // Room for a single connect time-out: repeating the connect for all three attempts would take
    // at least 9000 ms.
    QVERIFY2(elapsed >= ConnectTimeoutMs && elapsed < ConnectTimeoutMs + Slack,
             qPrintable(QString::number(elapsed)));
}

void TestRunner::waitHookRunsBetweenTheSlicesOfEachWait_data() {
    QTest::addColumn<bool>("connectWait");
    QTest::newRow("waiting for the reply") << false;
    QTest::newRow("waiting for the connect") << true;
}

void TestRunner::waitHookRunsBetweenTheSlicesOfEachWait() {
    QFETCH(bool, connectWait);
    TSimulatorThread beacon(WithFaults({QStringLiteral("silent")}, StillBeacon()));
    TFullBacklogListener listener;
    // Both peers exist in either row and the row picks one: the full listener leaves the connect
    // unanswered, the silent beacon accepts and then never replies.
    const TServerInfo server = connectWait ? listener.Endpoint() : beacon.Endpoint();
    constexpr int WaitMs = 400;
    // With no pause between attempts, the elapsed time consists of the waits alone. Two attempts
    // make 800 ms of waiting for a reply; a connect that times out leaves at the first attempt,
    // after 400 ms.
    const TRunnerSettings settings{.ConnectTimeoutMs = WaitMs,
                                   .ReadTimeoutMs = WaitMs,
                                   .MaxAttempts = 2,
                                   .RetryPauseMs = 0,
                                   .WaitHook = CountWaitHookCall};
    // Counted from zero for each row, as the counter outlives a single run. The accepted range is
    // 4 to 10 calls for the one connect wait and 8 to 20 for the two read waits.
    WaitHookCalls = 0;
    TNodeIdent node{};

    QElapsedTimer timer;
    timer.start();
    bool connectFailed = false;
    try {
        QVERIFY(!ReadNode(server, node, settings));
    } catch (const TConnectError &) {
        connectFailed = true;
    }
    const qint64 elapsed = timer.elapsed();

    QCOMPARE(connectFailed, connectWait);
    // A time-out still holds with a hook: one 400 ms wait, or one per attempt.
    const int waits = connectWait ? 1 : 2;
    QVERIFY2(elapsed >= waits * WaitMs && elapsed < waits * WaitMs + Slack,
             qPrintable(QString::number(elapsed)));
    // A slice is 40 ms: about ten calls per wait, fewer when slices run long on a loaded machine.
    QVERIFY2(WaitHookCalls >= waits * 4 && WaitHookCalls <= waits * (WaitMs / WAIT_SLICE_MS),
             qPrintable(QString::number(WaitHookCalls)));
}

// Runs the tests under a QCoreApplication: the zero timers above need an event loop, but nothing
// here needs a window.
QTEST_GUILESS_MAIN(TestRunner)
#include "tst_runner.moc"
