// zybeacon-sim as the operator runs it: help and version, the line it prints when it listens, bad
// arguments, a busy port, a state file that survives a restart, and Ctrl+C.

#include "link/BeaconFrame.h"
#include "link/ZyCommUnit.h"
#include "sim/BeaconState.h"
#include "tests/support/TestBeacon.h"
#include "tests/support/TestFiles.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace Qt::StringLiterals;

namespace {

// Runs the built simulator as a child process and judges it from outside, by its exit code, its
// two output streams and its replies on a loopback port. StartListening starts it on port 0 and
// learns the real port from the line it prints; NodeAt and NodesUntil then watch which beacon
// answers there. The exit codes expected are 0 for help, version and a stop by SIGINT, 1 for a
// port in use, and 2 for bad arguments or a bad file. The macro ZYBEACON_SIM_PROGRAM must expand
// to a string literal, because QStringLiteral accepts nothing else.
const QString Program = QStringLiteral(ZYBEACON_SIM_PROGRAM);

// Starts the simulator on a free loopback port and returns that port once it says it listens.
quint16 StartListening(QProcess &process, const QStringList &arguments) {
    // Port 0 lets the system pick a free port, so tests running side by side do not collide.
    process.start(Program, QStringList{u"--listen"_s, u"127.0.0.1:0"_s} + arguments);
    QByteArray output;
    static const QRegularExpression listening(u"listening on 127\\.0\\.0\\.1:(\\d+)"_s);
    QElapsedTimer timer;
    timer.start();
    // Ends early when the program exits, so a start that fails does not cost the full 10 seconds.
    // The wait inside is cut into slices of 100 ms so that both conditions are looked at again.
    while (timer.elapsed() < 10000 && process.state() != QProcess::NotRunning) {
        process.waitForReadyRead(100);
        // Collected over the rounds, since the line may arrive in pieces. What is read here is
        // gone from the process, so a later readAllStandardOutput returns just what was printed
        // afterwards.
        output.append(process.readAllStandardOutput());
        const QRegularExpressionMatch match = listening.match(QString::fromUtf8(output));
        if (match.hasMatch())
            return quint16(match.captured(1).toUInt());
    }
    // 0 stands for failure. It cannot be mistaken for a result, as a listening socket has a port
    // other than 0.
    return 0;
}

// Ctrl+C, as the terminal sends it.
void Interrupt(QProcess &process) {
    ::kill(pid_t(process.processId()), SIGINT);
}

// The node address that answers on the port, or -1 while the simulator is away.
int NodeAt(quint16 port) {
    TNodeIdent node{};
    try {
        // A read that returns false and a refused connection both end in -1; callers cannot tell
        // them apart.
        if (ReadNode({u"127.0.0.1"_s, port}, node, QuickRunner(1000)))
            return node.NodeAddress;
    } catch (const TConnectError &) {
    }
    return -1;
}

// The node addresses seen on the port, each change once, until the last one is expected (or 10 s).
QList<int> NodesUntil(quint16 port, int last) {
    QList<int> seen;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 10000 && (seen.isEmpty() || seen.last() != last)) {
        const int node = NodeAt(port);
        // Repeats are dropped: answers of 1001, 1001, -1, -1, 1002 become {1001, -1, 1002}, so the
        // result does not depend on how many polls fit into a stay.
        if (seen.isEmpty() || seen.last() != node)
            seen.append(node);
        QTest::qWait(20);
    }
    // After a timeout the list is returned as it stands, and the caller's QCOMPARE fails on it.
    return seen;
}

// Gives just the addresses that tell the two beacons apart. Their order in the list is the order
// of play.
const QByteArray TwoBeacons = R"({"beacons": [{"nodeAddress": 1001}, {"nodeAddress": 1002}]})";

} // namespace

// The tests share no state: each starts its own processes. Where a temporary folder is used, it is
// declared before the process, so the process is destroyed first, and QProcess kills a child that
// still runs when a check has failed early.
class TestSimulatorProgram : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void helpAndVersion_data();
    void helpAndVersion();
    void badArgumentsEndWithCode2_data();
    void badArgumentsEndWithCode2();
    void busyPortEndsWithCode1();
    void writtenConfigurationSurvivesARestart();
    void badStateFileIsNamed();
    void fleetPlaysEachBeaconInTurnAndKeepsWhatWasWritten();
    void fleetMovesOnAtSigusr1();
    void badFleetFileIsNamed();
};

void TestSimulatorProgram::helpAndVersion_data() {
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("expected");
    QTest::newRow("--help") << u"--help"_s << u"Usage: zybeacon-sim"_s;
    QTest::newRow("-h") << u"-h"_s << u"--fault FAULT"_s;
    QTest::newRow("--help names the default port") << u"--help"_s << u"(default 127.0.0.1:40020)"_s;
    // Stops after the major version, so new minor versions pass.
    QTest::newRow("--version") << u"--version"_s << u"zybeacon-sim 1."_s;
}

void TestSimulatorProgram::helpAndVersion() {
    QFETCH(QString, option);
    QFETCH(QString, expected);
    QProcess process;
    process.start(Program, {option});
    // Also proves that the program ends by itself with these options instead of starting to
    // listen.
    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(process.exitCode(), 0);
    QVERIFY(QString::fromUtf8(process.readAllStandardOutput()).contains(expected));
}

void TestSimulatorProgram::badArgumentsEndWithCode2_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("errorPart");
    QTest::newRow("unknown fault") << QStringList{u"--fault"_s, u"melt"_s} << u"unknown fault \"melt\""_s;
    QTest::newRow("bad address") << QStringList{u"--listen"_s, u"nowhere"_s} << u"--listen \"nowhere\""_s;
    // The operator's text is shown as given, never read as a placeholder of the message.
    QTest::newRow("bad address with a percent sign")
        << QStringList{u"--listen"_s, u"%2x"_s}
        << u"--listen \"%2x\": expected ADDRESS or ADDRESS:PORT, such as 127.0.0.1:40020"_s;
    QTest::newRow("unknown option") << QStringList{u"--colour"_s} << u"colour"_s;
    QTest::newRow("stay without a fleet")
        << QStringList{u"--stay"_s, u"100"_s} << u"--stay and --away apply to --fleet"_s;
    // The test creates neither file. The message wanted is about the clash of the two options, not
    // about a file that cannot be read.
    QTest::newRow("fleet and state") << QStringList{u"--fleet"_s, u"f.json"_s, u"--state"_s, u"s.json"_s}
                                     << u"--fleet and --state exclude"_s;
    // The "-1" must be taken as the value of --away, not as an option of its own; the message
    // quotes it as that value.
    QTest::newRow("bad away") << QStringList{u"--fleet"_s, u"f.json"_s, u"--away"_s, u"-1"_s}
                              << u"--away \"-1\": expected milliseconds"_s;
}

void TestSimulatorProgram::badArgumentsEndWithCode2() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, errorPart);
    QProcess process;
    process.start(Program, arguments);
    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(process.exitCode(), 2);
    const QString errors = QString::fromUtf8(process.readAllStandardError());
    QVERIFY2(errors.contains(errorPart), qPrintable(errors));
    // Errors belong on the error stream alone, so a script reading the standard output sees
    // nothing.
    QVERIFY(process.readAllStandardOutput().isEmpty());
}

void TestSimulatorProgram::busyPortEndsWithCode1() {
    QTcpServer occupant;
    // The server lives until the end of the function, which keeps the port taken while the
    // simulator tries it.
    QVERIFY(occupant.listen(QHostAddress::LocalHost, 0));
    QProcess process;
    process.start(Program, {u"--listen"_s, u"127.0.0.1:%1"_s.arg(occupant.serverPort())});
    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(process.exitCode(), 1);
    QVERIFY(QString::fromUtf8(process.readAllStandardError()).contains(u"cannot listen on 127.0.0.1:"_s));
}

void TestSimulatorProgram::writtenConfigurationSurvivesARestart() {
    QTemporaryDir directory;
    const QString stateFile = directory.filePath(u"beacon.json"_s);
    TBeaconConfig written;
    // Gives all bytes of the record a known value, so the comparison after the restart covers the
    // whole record.
    std::memset(&written, 0x3C, sizeof written);

    {
        QProcess process;
        const quint16 port = StartListening(process, {u"--state"_s, stateFile});
        QVERIFY(port != 0);
        // The test did not create this file: the simulator does so by the time it listens, before
        // anything is written to the beacon.
        QVERIFY(QFile::exists(stateFile));
        QVERIFY(WriteConfig({u"127.0.0.1"_s, port}, written, QuickRunner(1000)));
        Interrupt(process);
        QVERIFY(process.waitForFinished(5000));
        // A process that dies of the signal is reported as CrashExit. NormalExit shows that the
        // program handled SIGINT and shut down in order.
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        QVERIFY(process.readAllStandardOutput().contains("zybeacon-sim: stopped"));
    }
    {
        // Starts after the first process has ended. It may get another port, and the state file is
        // the one thing that links the two runs.
        QProcess process;
        const quint16 port = StartListening(process, {u"--state"_s, stateFile});
        QVERIFY(port != 0);
        TBeaconConfig read{};
        QVERIFY(ReadConfig({u"127.0.0.1"_s, port}, read, QuickRunner(1000)));
        QCOMPARE(RecordBytes(read), RecordBytes(written));
        Interrupt(process);
        QVERIFY(process.waitForFinished(5000));
        QCOMPARE(process.exitCode(), 0);
    }
}

void TestSimulatorProgram::badStateFileIsNamed() {
    QTemporaryDir directory;
    const QString stateFile = directory.filePath(u"beacon.json"_s);
    QVERIFY(WriteFile(stateFile, R"({"batteryRaw": -1})"));

    QProcess process;
    process.start(Program, {u"--listen"_s, u"127.0.0.1:0"_s, u"--state"_s, stateFile});
    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(process.exitCode(), 2);
    const QString errors = QString::fromUtf8(process.readAllStandardError());
    // The message starts at the file's path and goes on to the field, so the operator knows which
    // file to open and where to look.
    QVERIFY2(errors.contains(stateFile + u": batteryRaw:"_s), qPrintable(errors));
}

void TestSimulatorProgram::fleetPlaysEachBeaconInTurnAndKeepsWhatWasWritten() {
    QTemporaryDir directory;
    const QString fleet = directory.filePath(u"fleet.json"_s);
    QVERIFY(WriteFile(fleet, TwoBeacons));
    QProcess process;
    const quint16 port =
        StartListening(process, {u"--fleet"_s, fleet, u"--stay"_s, u"700"_s, u"--away"_s, u"500"_s});
    QVERIFY(port != 0);
    // Must happen within the first stay of 700 ms, as must the write below, which is meant for
    // beacon 1001.
    QCOMPARE(NodeAt(port), 1001);
    TBeaconConfig written;
    std::memset(&written, 0x5A, sizeof written);
    QVERIFY(WriteConfig({u"127.0.0.1"_s, port}, written, QuickRunner(1000)));

    // Gone between two beacons, then the next one; after the last comes the first again.
    QCOMPARE(NodesUntil(port, 1002), (QList<int>{1001, -1, 1002}));
    // Starts with 1002 because the previous call stopped there. One turn takes 700 + 500 = 1200
    // ms, far below the 10 seconds NodesUntil allows.
    QCOMPARE(NodesUntil(port, 1001), (QList<int>{1002, -1, 1001}));
    TBeaconConfig read{};
    QVERIFY(ReadConfig({u"127.0.0.1"_s, port}, read, QuickRunner(1000)));
    // The first beacon is on its second turn here, so its configuration outlasted the turn of the
    // other one.
    QCOMPARE(RecordBytes(read), RecordBytes(written));

    Interrupt(process);
    QVERIFY(process.waitForFinished(5000));
    QCOMPARE(process.exitCode(), 0);
    const QByteArray output = process.readAllStandardOutput();
    // The program pads node addresses to five digits: 1002 is printed as 01002.
    QVERIFY2(output.contains("zybeacon-sim: playing beacon 2 of 2, node address 01002"), output.constData());
    QVERIFY2(output.contains("zybeacon-sim: gone; back in 500 ms as beacon 1 of 2, node address 01001"),
             output.constData());
}

void TestSimulatorProgram::fleetMovesOnAtSigusr1() {
    QTemporaryDir directory;
    const QString fleet = directory.filePath(u"fleet.json"_s);
    QVERIFY(WriteFile(fleet, TwoBeacons));
    QProcess process;
    const quint16 port = StartListening(process, {u"--fleet"_s, fleet, u"--away"_s, u"0"_s});
    QVERIFY(port != 0);
    QCOMPARE(NodeAt(port), 1001);
    // Without --stay a beacon stays until told to move on.
    QTest::qWait(300);
    // The same beacon after a pause of 300 ms, so the change seen later comes from the signal and
    // not from a timer.
    QCOMPARE(NodeAt(port), 1001);

    ::kill(pid_t(process.processId()), SIGUSR1);
    // --away 0: the next one answers at once, the simulator is never gone.
    QCOMPARE(NodesUntil(port, 1002), (QList<int>{1001, 1002}));
    Interrupt(process);
    QVERIFY(process.waitForFinished(5000));
    QCOMPARE(process.exitCode(), 0);
}

void TestSimulatorProgram::badFleetFileIsNamed() {
    QTemporaryDir directory;
    const QString fleet = directory.filePath(u"fleet.json"_s);
    // The fault nak takes no value, so "nak=3" is refused. The expected text joins the file's path
    // with the place inside the file.
    QVERIFY(WriteFile(fleet, R"({"beacons": [{"faults": ["nak=3"]}]})"));
    QProcess process;
    process.start(Program, {u"--listen"_s, u"127.0.0.1:0"_s, u"--fleet"_s, fleet});
    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(process.exitCode(), 2);
    const QString errors = QString::fromUtf8(process.readAllStandardError());
    QVERIFY2(errors.contains(fleet + u": beacons[0].faults[0]: "_s), qPrintable(errors));
}

QTEST_GUILESS_MAIN(TestSimulatorProgram)
#include "tst_simprogram.moc"
