// Every exchange against every fault the simulated beacon can make, and the two connect failures: the
// runner's result, how many connections it made and how long it took. Short time-outs keep this about
// the logic; the real time-outs have their own cases in the runner's tests.

#include "link/ZyCommUnit.h"
#include "sim/SimulatorThread.h"
#include "sim/UnreachablePorts.h"

#include <QElapsedTimer>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Builds a table of test rows, one for each pairing of an exchange with a fault or a failed
// connect, and runs each row against a freshly made peer. The data function works out the expected
// outcome, connection count and minimum time from the reply length and the shortened settings. The
// test function then sets up the peer, times one call through Run and compares. Because the
// expected times come from the same settings the calls use, the two stay in step when a time-out
// is changed.
enum class TExchange { Node, ReadConfig, WriteConfig, Info };
// Failed stands for a call that returned false, ConnectError for one that threw TConnectError.
enum class TOutcome { Accepted, Failed, ConnectError };
enum class TPeer { Simulator, RefusingPort, FullBacklog };

// The drip intervals chosen in the table, 4 and 60 ms, have to stay below ReadTimeoutMs, or the
// slow drip rows would run into the time-out.
constexpr TRunnerSettings Quick{
    .ConnectTimeoutMs = 300, .ReadTimeoutMs = 150, .MaxAttempts = 3, .RetryPauseMs = 40};
constexpr qint64 Slack = 1000; // generous: attempts are counted by connections, not by the clock

// ReplyLength places the faults that hit the end of a reply: its last byte has index ReplyLength -
// 1.
struct TExchangeInfo {
    const char *Name;
    TExchange Exchange;
    std::uint8_t Command;
    int ReplyLength;
};
constexpr TExchangeInfo Exchanges[] = {
    {"node", TExchange::Node, CMD_READ_NODE, NODE_REPLY_SIZE},
    {"read config", TExchange::ReadConfig, CMD_READ_CONFIG, CONFIG_REPLY_SIZE},
    {"write config", TExchange::WriteConfig, CMD_WRITE_CONFIG, WRITE_CONFIG_REPLY_SIZE},
    {"info", TExchange::Info, CMD_READ_INFO, INFO_REPLY_SIZE},
};

// Only success or failure comes back: what was read is dropped, and a TConnectError passes through
// to the caller.
bool Run(TExchange exchange, const TServerInfo &server) {
    switch (exchange) {
    case TExchange::Node: {
        TNodeIdent node{};
        return ReadNode(server, node, Quick);
    }
    case TExchange::ReadConfig: {
        TBeaconConfig config{};
        return ReadConfig(server, config, Quick);
    }
    case TExchange::WriteConfig:
        return WriteConfig(server, TBeaconConfig{}, Quick);
    case TExchange::Info: {
        TBeaconInfo info{};
        return ReadInfo(server, info, Quick);
    }
    }
    return false;
}

TFault Fault(TFaultKind kind, int value = 0) {
    return {kind, value, std::nullopt, 1};
}

// A failed attempt costs its wait plus the pause; three of them make a failed call.
qint64 FailedCall(qint64 waitPerAttempt) {
    // The pause counts after the last attempt too: a silent peer gives 3 * (150 + 40) = 570 ms, an
    // immediate failure 3 * (0 + 40) = 120 ms.
    return Quick.MaxAttempts * (waitPerAttempt + Quick.RetryPauseMs);
}

} // namespace

// QTest carries the columns as QVariant, so their types are declared as metatypes, which has to
// happen outside any namespace.
Q_DECLARE_METATYPE(TExchange)
Q_DECLARE_METATYPE(TOutcome)
Q_DECLARE_METATYPE(TPeer)
Q_DECLARE_METATYPE(TFault)

class TestFaultMatrix : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs the two by the _data suffix and runs the test once for each row.
    void exchangeAgainstFault_data();
    void exchangeAgainstFault();
};

void TestFaultMatrix::exchangeAgainstFault_data() {
    QTest::addColumn<TExchange>("exchange");
    QTest::addColumn<TPeer>("peer");
    QTest::addColumn<TFault>("fault");
    QTest::addColumn<TOutcome>("outcome");
    QTest::addColumn<int>("connections"); // -1: not observable
    QTest::addColumn<qint64>("minimumMs");

    for (const TExchangeInfo &e : Exchanges) {
        const bool write = e.Exchange == TExchange::WriteConfig;
        const bool checked = e.Exchange != TExchange::Info; // the info reply's frame bytes are not examined
        // Fills in the first column; the values streamed after it must follow the order of the
        // addColumn calls.
        const auto row = [&e](const char *fault) -> QTestData & {
            return QTest::addRow("%s / %s", e.Name, fault) << e.Exchange;
        };
        const auto sim = TPeer::Simulator;

        row("silent") << sim << Fault(TFaultKind::Silent) << TOutcome::Failed << 3
                      << FailedCall(Quick.ReadTimeoutMs);
        row("closes after 1 byte") << sim << Fault(TFaultKind::CloseAfter, 1) << TOutcome::Failed << 3
                                   << FailedCall(0);
        row("closes one byte short") << sim << Fault(TFaultKind::CloseAfter, e.ReplyLength - 1)
                                     << TOutcome::Failed << 3 << FailedCall(0);
        const TOutcome badFrame = checked ? TOutcome::Failed : TOutcome::Accepted;
        const int badFrameConnections = checked ? 3 : 1;
        const qint64 badFrameTime = checked ? FailedCall(0) : 0;
        row("wrong STX") << sim << Fault(TFaultKind::Corrupt, 0) << badFrame << badFrameConnections
                         << badFrameTime;
        row("wrong command") << sim << Fault(TFaultKind::Corrupt, 1) << badFrame << badFrameConnections
                             << badFrameTime;
        row("wrong ETX") << sim << Fault(TFaultKind::Corrupt, e.ReplyLength - 1) << badFrame
                         << badFrameConnections << badFrameTime;
        // Byte 2 is the write's acknowledgement, and data in every other reply.
        row("byte 2 corrupt") << sim << Fault(TFaultKind::Corrupt, 2)
                              << (write ? TOutcome::Failed : TOutcome::Accepted) << (write ? 3 : 1)
                              << (write ? FailedCall(0) : 0);
        row("NAK") << sim << Fault(TFaultKind::Nak) << (write ? TOutcome::Failed : TOutcome::Accepted)
                   << (write ? 3 : 1) << (write ? FailedCall(0) : 0);
        // The column holds qint64 and QTest checks the type of each streamed value, so a plain 0
        // would not do.
        row("extra bytes") << sim << Fault(TFaultKind::Extra, 40) << TOutcome::Accepted << 1 << qint64(0);
        // Each byte comes well within the read time-out, the whole reply may not.
        const int drip = e.ReplyLength > 40 ? 4 : 60;
        row("slow drip within the time-out") << sim << Fault(TFaultKind::Drip, drip) << TOutcome::Accepted
                                             << 1 << qint64(drip * (e.ReplyLength - 1));
        row("delay past the time-out") << sim << Fault(TFaultKind::Delay, 2 * Quick.ReadTimeoutMs)
                                       << TOutcome::Failed << 3 << FailedCall(Quick.ReadTimeoutMs);
        // Here the connection is made before it closes, so the call fails after three counted
        // attempts instead of throwing.
        row("closes on accept") << sim << Fault(TFaultKind::Refuse) << TOutcome::Failed << 3 << FailedCall(0);
        row("connection refused") << TPeer::RefusingPort << TFault{} << TOutcome::ConnectError << -1
                                  << qint64(0);
        row("connect unanswered") << TPeer::FullBacklog << TFault{} << TOutcome::ConnectError << -1
                                  << qint64(Quick.ConnectTimeoutMs);
    }
}

void TestFaultMatrix::exchangeAgainstFault() {
    QFETCH(TExchange, exchange);
    QFETCH(TPeer, peer);
    QFETCH(TFault, fault);
    QFETCH(TOutcome, outcome);
    QFETCH(int, connections);
    QFETCH(qint64, minimumMs);

    // Both peers are held outside the switch so that they live through the call and the connection
    // check.
    std::unique_ptr<TSimulatorThread> simulator;
    std::unique_ptr<TFullBacklogListener> backlog;
    TServerInfo server{u"127.0.0.1"_s, 0};
    switch (peer) {
    case TPeer::Simulator: {
        TSimulatorOptions options;
        options.Faults = {fault};
        simulator = std::make_unique<TSimulatorThread>(options);
        QVERIFY2(simulator->IsListening(), qPrintable(simulator->ErrorText()));
        server = simulator->Endpoint();
        break;
    }
    case TPeer::RefusingPort:
        server.Port = RefusingPort();
        break;
    case TPeer::FullBacklog:
        backlog = std::make_unique<TFullBacklogListener>();
        server = backlog->Endpoint();
        break;
    }

    QElapsedTimer timer;
    // Started once the peer is ready, so its setup does not count.
    timer.start();
    TOutcome actual = TOutcome::Failed;
    try {
        actual = Run(exchange, server) ? TOutcome::Accepted : TOutcome::Failed;
    } catch (const TConnectError &) {
        actual = TOutcome::ConnectError;
    }
    const qint64 elapsed = timer.elapsed();

    QCOMPARE(actual, outcome);
    QVERIFY2(elapsed >= minimumMs && elapsed < minimumMs + Slack,
             qPrintable(u"took %1 ms, expected %2 ms"_s.arg(elapsed).arg(minimumMs)));
    // Rows without a simulator carry -1, which keeps the null pointer from being used. The count
    // is polled because it may still be catching up when the call returns.
    if (connections >= 0)
        QTRY_COMPARE(simulator->ConnectionCount(), connections);
}

QTEST_GUILESS_MAIN(TestFaultMatrix)
#include "tst_fault_matrix.moc"
