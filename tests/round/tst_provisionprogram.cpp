// zybeacon provision as a technician runs it: the real program against the loopback simulator, which
// plays one beacon after the other (gone from the network in between), with its backups and log in a
// temporary folder, stopped by --count or by Ctrl+C (SIGINT).

#include "link/BeaconFrame.h"
#include "profile/CsvField.h"
#include "sim/SimulatorThread.h"
#include "tests/support/ExampleProfile.h"
#include "tests/support/TestBeacon.h"
#include "tests/support/TestFiles.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstring>

using namespace Qt::StringLiterals;

namespace {

// ZYBEACON_PROGRAM has to be a string literal, because QStringLiteral accepts nothing else; Start
// hands it to QProcess as the executable to run.
const QString Program = QStringLiteral(ZYBEACON_PROGRAM);

// The text written to profile.json for each run. ProfileConfig gives the record it is compared
// with, so the two must describe the same profile.
const QByteArray Profile = AlwaysOnProfile;

TBeaconConfig ProfileConfig() {
    return AlwaysOnProfileConfig();
}

// Changes only the node number and the configuration. The version 1.0.0 and the 12 V that the log
// rows are checked for come from the default state.
TBeaconState Beacon(quint16 node, const TBeaconConfig &config) {
    TBeaconState state = DefaultBeaconState();
    state.Node.NodeAddress = node;
    state.Config = config;
    return state;
}

// Fills the whole record with one byte value, so a backup shows at once which beacon it came from:
// Config(0x11) is saved as a run of "11" pairs.
TBeaconConfig Config(std::uint8_t fill) {
    TBeaconConfig config;
    std::memset(&config, fill, sizeof config);
    return config;
}

// One run of "zybeacon provision" with its data folder (backups, default log) in a temporary folder.
class TProvisionRun {
public:
    // The profile must be on disk before Start, which passes its path on the command line.
    TProvisionRun() { WriteFile(ProfilePath(), Profile); }

    QString ProfilePath() const { return FDirectory.filePath(u"profile.json"_s); }
    QString LogPath() const { return FDirectory.filePath(u"fleet.csv"_s); }
    // Has to agree with the data folder that Start sets through XDG_DATA_HOME; the part after
    // "data" is the program's own layout.
    QString BackupRoot() const { return FDirectory.filePath(u"data/zybeaconcfg/backups"_s); }

    void Start(quint16 port, const QStringList &options) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Moves the program's data folder into the temporary one, so a run leaves the backups of
        // the user's account alone. It must be set before start(), as a running process keeps the
        // environment it was given.
        environment.insert(u"XDG_DATA_HOME"_s, FDirectory.filePath(u"data"_s));
        FProcess.setProcessEnvironment(environment);
        FProcess.start(Program, QStringList{u"provision"_s, ProfilePath(), u"--log"_s, LogPath(),
                                            u"--beacon"_s, u"127.0.0.1:%1"_s.arg(port)} +
                                    options);
    }

    // Waits until standard output holds text at least count times.
    bool WaitForOutput(const QString &text, int count = 1, int timeoutMs = 20000) {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < timeoutMs) {
            // FOutput grows over the whole run and is not cleared between calls, so count means
            // occurrences since the start, not since the last wait. Reading comes before the state
            // check so that text printed just before the program ended is still found.
            FOutput.append(QString::fromUtf8(FProcess.readAllStandardOutput()));
            if (FOutput.count(text) >= count)
                return true;
            if (FProcess.state() == QProcess::NotRunning)
                return false;
            // Returns early when output arrives; otherwise the 50 ms slice lets the loop look at
            // the time-out again. It also keeps QProcess up to date without an event loop.
            FProcess.waitForReadyRead(50);
        }
        return false;
    }

    // Ctrl+C, as the terminal sends it; or another signal.
    void Interrupt(int signal = SIGINT) { ::kill(pid_t(FProcess.processId()), signal); }

    // The exit code, or -1 when it did not end normally in time.
    int Finish(int timeoutMs = 20000) {
        // waitForFinished also returns false for a process already seen to have ended, so call
        // Finish once, while the program is still taken to be running.
        if (!FProcess.waitForFinished(timeoutMs)) {
            // Kills and reaps the program so that a hung run does not outlive its test. Output
            // then holds only what earlier waits read, and Errors stays empty.
            FProcess.kill();
            FProcess.waitForFinished();
            return -1;
        }
        FOutput.append(QString::fromUtf8(FProcess.readAllStandardOutput()));
        FErrors = QString::fromUtf8(FProcess.readAllStandardError());
        // A program killed by a signal counts as a crash exit and gives -1. An expected 130
        // therefore shows that the program caught SIGINT and ended by itself.
        return FProcess.exitStatus() == QProcess::NormalExit ? FProcess.exitCode() : -1;
    }

    QString Output() const { return FOutput; }
    // Filled by Finish when the program ended in time; empty before that.
    QString Errors() const { return FErrors; }

    // The log's rows, read as CSV.
    QList<QStringList> LogRows() const { return CsvRows(QString::fromUtf8(FileBytes(LogPath()))); }

private:
    // Declared before FProcess, so it is destroyed after it: the QProcess destructor ends a
    // program still running before its folder is removed.
    QTemporaryDir FDirectory;
    QProcess FProcess;
    QString FOutput;
    QString FErrors;
};

// The order matters: the tests pick the columns by index, such as row[4] for the outcome and
// row[5] for the backup file.
const QStringList LogHeader{u"time_utc"_s, u"node_address"_s,  u"version"_s, u"battery_volts"_s,
                            u"outcome"_s,  u"backup_file"_s,   u"network"_s, u"bssid"_s,
                            u"profile"_s,  u"profile_sha256"_s};

} // namespace

// Each test creates its own simulator first and its run second, so the program is gone before the
// beacon it talks to. The tests follow the program through its output or the simulator's counters,
// act on the beacon or send a signal, then call Finish before checking the exit code, the summary
// and the log.
class TestProvisionProgram : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void threeBeaconsOneAfterTheOther();
    void aBeaconThatStaysOnIsProvisionedOnce();
    void ctrlCWhileWaitingEndsWithTheSummary_data();
    void ctrlCWhileWaitingEndsWithTheSummary();
    void ctrlCBetweenTheWriteAndItsReadBackWaitsForTheReadBack();
    void verboseShowsTheTraffic();
};

void TestProvisionProgram::threeBeaconsOneAfterTheOther() {
    const TBeaconConfig secondBefore = Config(0x11);
    const TBeaconConfig thirdBefore = Config(0x22);
    TSimulatorOptions options;
    options.State = Beacon(1001, ProfileConfig());
    TSimulatorThread simulator(options);
    // Checked before Port() is used, since a simulator that could not listen has port 0.
    QVERIFY(simulator.IsListening());

    TProvisionRun run;
    run.Start(simulator.Port(), {u"--count"_s, u"3"_s, u"--probe-interval"_s, u"100"_s});
    // Counted rather than just looked for: it appears once at the start and again after each
    // beacon has gone, so counts of 2 and 3 show that the program noticed the absence.
    const QString waiting = u"Waiting for a beacon at "_s;

    // The first beacon already holds the profile; then the technician leaves its Wi-Fi ...
    QVERIFY2(run.WaitForOutput(u"node 01001"_s), qPrintable(run.Output()));
    // Copied now because SetState below replaces the state; the copy is compared at the end.
    const TBeaconState first = simulator.State();
    QVERIFY(simulator.SetAway(true));
    // Without this wait the next beacon could appear between two probes, and the program would not
    // see the first one leave.
    QVERIFY2(run.WaitForOutput(waiting, 2), qPrintable(run.Output()));
    // ... and joins the second one's, which takes the profile ...
    simulator.SetState(Beacon(1002, secondBefore));
    // Back on the network only after the state was swapped, so no probe can meet the previous node
    // again.
    QVERIFY(simulator.SetAway(false));
    QVERIFY2(run.WaitForOutput(u"node 01002"_s), qPrintable(run.Output()));
    const TBeaconState second = simulator.State();
    QVERIFY(simulator.SetAway(true));
    QVERIFY2(run.WaitForOutput(waiting, 3), qPrintable(run.Output()));
    // ... and the third's, which refuses every write with NAK.
    simulator.SetState(Beacon(1003, thirdBefore));
    // Set while the beacon is away, so its first write already meets the fault. Reads still work,
    // which is why the failed beacon also gets a backup and a log row.
    simulator.SetFaults(Faults({u"nak"_s}));
    QVERIFY(simulator.SetAway(false));

    // One failed beacon makes the exit code 1, even though the run reached its count.
    QCOMPARE(run.Finish(), 1);
    const TBeaconState third = simulator.State();
    QVERIFY2(run.Output().contains(u"Done. 1 configured, 1 already configured, 1 failed (01003)."_s),
             qPrintable(run.Output()));

    const QList<QStringList> rows = run.LogRows();
    // The header and one row for each of the three beacons, the failed one included.
    QCOMPARE(rows.size(), 4);
    QCOMPARE(rows[0], LogHeader);
    const QStringList nodes{u"01001"_s, u"01002"_s, u"01003"_s};
    const QStringList outcomes{u"already configured"_s, u"configured"_s, u"failed: no acknowledgement"_s};
    const QList<TBeaconConfig> before{ProfileConfig(), secondBefore, thirdBefore};
    for (int i = 0; i < 3; ++i) {
        const QStringList &row = rows[i + 1];
        QCOMPARE(row.size(), LogHeader.size());
        QVERIFY2(QDateTime::fromString(row[0], Qt::ISODate).isValid(), qPrintable(row[0]));
        // Checked separately, because an ISO date without the Z also parses, but as local time.
        QVERIFY(row[0].endsWith(u'Z'));
        QCOMPARE(row[1], nodes[i]);
        QCOMPARE(row[2], u"1.0.0"_s);
        QCOMPARE(row[3], u"12"_s);
        QCOMPARE(row[4], outcomes[i]);
        // Each backup holds what that beacon had before, in the folder of its node.
        QVERIFY2(row[5].startsWith(run.BackupRoot() + u'/' + nodes[i] + u'/'), qPrintable(row[5]));
        // A backup is the record as hex text; trimmed() drops the line end.
        QCOMPARE(FileBytes(row[5]).trimmed(), RecordBytes(before[i]).toHex());
        // The terminal shows the same line.
        QVERIFY2(run.Output().contains(u"%1  node %2  version 1.0.0  battery 12 V  %3  backup %4"_s.arg(
                     row[0], nodes[i], outcomes[i], row[5])),
                 qPrintable(run.Output()));
    }
    QCOMPARE(RecordBytes(first.Config), RecordBytes(ProfileConfig()));
    QCOMPARE(RecordBytes(second.Config), RecordBytes(ProfileConfig()));
    // The refused write left the third beacon as it was.
    QCOMPARE(RecordBytes(third.Config), RecordBytes(thirdBefore));
}

void TestProvisionProgram::aBeaconThatStaysOnIsProvisionedOnce() {
    TSimulatorOptions options;
    options.State = Beacon(2001, Config(0x44));
    TSimulatorThread simulator(options);

    TProvisionRun run;
    // Without --count the program goes on probing until the signal comes.
    run.Start(simulator.Port(), {u"--probe-interval"_s, u"50"_s});
    QVERIFY2(run.WaitForOutput(u"node 02001"_s), qPrintable(run.Output()));
    // The beacon stays on and keeps answering the probes for a while.
    const int connections = simulator.ConnectionCount();
    QElapsedTimer timer;
    timer.start();
    // Each probe opens a connection, so 15 more at 50 ms apart take about 0.75 s, enough to show a
    // second provisioning if there were one.
    while (simulator.ConnectionCount() < connections + 15 && timer.elapsed() < 10000)
        QTest::qWait(20);
    QVERIFY(simulator.ConnectionCount() >= connections + 15);

    run.Interrupt();
    QCOMPARE(run.Finish(), 130);
    QVERIFY2(run.Output().contains(u"Stopped. 1 configured, 0 already configured, 0 failed."_s),
             qPrintable(run.Output()));
    // The two spaces after the number match only the result line, not a message such as "Waiting
    // for node 02001 to go away".
    QCOMPARE(run.Output().count(u"node 02001  "_s), 1);
    QCOMPARE(run.LogRows().size(), 2);
    QCOMPARE(RecordBytes(simulator.State().Config), RecordBytes(ProfileConfig()));
}

void TestProvisionProgram::ctrlCWhileWaitingEndsWithTheSummary_data() {
    QTest::addColumn<bool>("failedBeaconFirst");
    QTest::addColumn<int>("signal");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("summary");

    const QString none = u"Stopped. 0 configured, 0 already configured, 0 failed."_s;
    // The exit codes follow the shell's rule of 128 plus the signal number: SIGINT 2 gives 130,
    // SIGTERM 15 gives 143, SIGHUP 1 gives 129.
    QTest::newRow("no beacon yet, Ctrl+C") << false << SIGINT << 130 << none;
    QTest::newRow("no beacon yet, SIGTERM") << false << SIGTERM << 143 << none;
    QTest::newRow("no beacon yet, the terminal closed") << false << SIGHUP << 129 << none;
    QTest::newRow("after a failed beacon")
        << true << SIGINT << 130 << u"Stopped. 0 configured, 0 already configured, 1 failed (01234)."_s;
}

void TestProvisionProgram::ctrlCWhileWaitingEndsWithTheSummary() {
    QFETCH(bool, failedBeaconFirst);
    QFETCH(int, signal);
    QFETCH(int, exitCode);
    QFETCH(QString, summary);

    TSimulatorOptions options;
    options.Faults = Faults({u"nak"_s});
    TSimulatorThread simulator(options);
    if (!failedBeaconFirst)
        QVERIFY(simulator.SetAway(true));

    TProvisionRun run;
    // Probes far apart: the pause between them must not hold up the Ctrl+C.
    run.Start(simulator.Port(), {u"--probe-interval"_s, u"5000"_s});
    QVERIFY2(run.WaitForOutput(u"Waiting for a beacon"_s), qPrintable(run.Output()));
    // Waits until the failure has been dealt with, so the signal falls into the wait for the
    // beacon to leave, not into the failing write.
    if (failedBeaconFirst)
        QVERIFY2(run.WaitForOutput(u"Waiting for node 01234 to go away"_s), qPrintable(run.Output()));
    // Lets the program get from printing the message into its pause between probes.
    QTest::qWait(200);

    QElapsedTimer sinceInterrupt;
    sinceInterrupt.start();
    run.Interrupt(signal);
    QCOMPARE(run.Finish(), exitCode);
    // Half the probe interval: a program that slept out its 5000 ms pause would need about 4800 ms
    // more and fail here.
    QVERIFY2(sinceInterrupt.elapsed() < 2500, qPrintable(QString::number(sinceInterrupt.elapsed())));
    QVERIFY2(run.Output().trimmed().endsWith(summary), qPrintable(run.Output()));
    // The log has its header even when no beacon came; a failed beacon adds one row.
    QCOMPARE(run.LogRows().size(), failedBeaconFirst ? 2 : 1);
}

void TestProvisionProgram::ctrlCBetweenTheWriteAndItsReadBackWaitsForTheReadBack() {
    TSimulatorOptions options;
    options.State = Beacon(3001, Config(0x55));
    // The write's acknowledgement comes late, so the Ctrl+C arrives while the write is under way.
    options.Faults = Faults({u"delay=1200,command=write-config"_s});
    TSimulatorThread simulator(options);

    TProvisionRun run;
    run.Start(simulator.Port(), {u"--probe-interval"_s, u"100"_s});
    // Probe, information, configuration, the node again, then the write.
    QElapsedTimer timer;
    timer.start();
    // Polls every 5 ms, so the signal goes out well inside the 1200 ms that the write's reply is
    // held back.
    while (simulator.RequestCount() < 5 && timer.elapsed() < 20000)
        QTest::qWait(5);
    // Exactly 5 means that the write has arrived and nothing has followed it yet.
    QCOMPARE(simulator.RequestCount(), 5);
    run.Interrupt();

    // The exit code still reports the interrupt, although the beacon was finished and counts as
    // configured.
    QCOMPARE(run.Finish(), 130);
    QVERIFY2(run.Output().contains(u"Stopped. 1 configured, 0 already configured, 0 failed."_s),
             qPrintable(run.Output()));
    QCOMPARE(simulator.RequestCount(), 7); // the read-back and the node after it
    QCOMPARE(RecordBytes(simulator.State().Config), RecordBytes(ProfileConfig()));
}

void TestProvisionProgram::verboseShowsTheTraffic() {
    TSimulatorThread simulator;
    TProvisionRun run;
    run.Start(simulator.Port(), {u"--count"_s, u"1"_s, u"--verbose"_s});
    // Must come before Errors() is read, as Finish collects standard error. The count of 1 ends
    // the run without a signal.
    QCOMPARE(run.Finish(), 0);
    for (const QString &operation : {u"ReadNode"_s, u"ReadInfo"_s, u"ReadConfig"_s, u"WriteConfig"_s})
        QVERIFY2(run.Errors().contains(operation), qPrintable(run.Errors()));
    QVERIFY(run.Output().contains(u"Done. 1 configured, 0 already configured, 0 failed."_s));
}

// The tests need an event loop but no GUI. The moc file is included below because the Q_OBJECT
// class is declared in this source file.
QTEST_GUILESS_MAIN(TestProvisionProgram)
#include "tst_provisionprogram.moc"
