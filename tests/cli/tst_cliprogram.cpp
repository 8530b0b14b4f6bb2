// The zybeacon program itself: its standard streams and exit codes as a script sees them.

#include "sim/SimulatorThread.h"
#include "sim/UnreachablePorts.h"
#include "tests/support/PlatformTexts.h"
#include "tests/support/TestBeacon.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString Program = QStringLiteral(ZYBEACON_PROGRAM);

struct TRun {
    int Code = -1;
    QByteArray Output;
    QByteArray Errors;
};

TRun Run(const QStringList &arguments, const QByteArray &input = {},
         const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment()) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(Program, arguments);
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(30000))
        return {};
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput(), process.readAllStandardError()};
}

} // namespace

class TestCommandLineProgram : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void helpAndVersion();
    void writeThenReadThroughTheStandardStreams();
    void exitCodes();
    void infoInTheComputersLocalTimeAndRegionalSettings_data();
    void infoInTheComputersLocalTimeAndRegionalSettings();
    void diffAndBackupInTheUsersDataFolder();
};

void TestCommandLineProgram::helpAndVersion() {
    const TRun help = Run({u"--help"_s});
    QCOMPARE(help.Code, 0);
    QVERIFY(help.Output.startsWith("Usage: zybeacon COMMAND"));
    const TRun version = Run({u"--version"_s});
    QCOMPARE(version.Code, 0);
    QVERIFY(version.Output.startsWith("zybeacon 1."));
}

void TestCommandLineProgram::writeThenReadThroughTheStandardStreams() {
    TSimulatorThread simulator;
    const QString beacon = u"--beacon=127.0.0.1:%1"_s.arg(simulator.Port());
    const QByteArray profile = R"({"mode": "always-on", "flashPattern": 3, "sendScheduleTo": [1, 2, 3]})";

    const TRun write = Run({beacon, u"write"_s, u"-"_s}, profile);
    QCOMPARE(write.Code, 0);
    QCOMPARE(write.Errors, QByteArray());
    const TRun hex = Run({beacon, u"read"_s, u"--format"_s, u"hex"_s});
    QCOMPARE(hex.Code, 0);
    QCOMPARE(hex.Output.left(6), QByteArray("300100"));
    const TRun json = Run({beacon, u"read"_s});
    QCOMPARE(json.Code, 0);
    QCOMPARE(WithUnixLineEnds(json.Output),
             QByteArray("{\n  \"mode\": \"always-on\",\n  \"flashPattern\": 3,\n"
                        "  \"sendScheduleTo\": [1, 2, 3]\n}\n"));
}

void TestCommandLineProgram::exitCodes() {
    TSimulatorThread beacon(StillBeacon());
    const QString at = u"--beacon=127.0.0.1:%1"_s.arg(beacon.Port());
    const TRun bad = Run({at, u"write"_s, u"-"_s},
                         R"({"mode": "scheduled", "sendScheduleTo": [0, 0, 0], "schedules": []})");
    QCOMPARE(bad.Code, 3);
    QVERIFY(bad.Errors.contains("schedules: mode \"scheduled\" needs at least one schedule"));
    QCOMPARE(beacon.ConnectionCount(), 0);

    const TRun refused = Run({u"--beacon=127.0.0.1:%1"_s.arg(RefusingPort()), u"node"_s});
    QCOMPARE(refused.Code, 2);
    QCOMPARE(refused.Output, QByteArray());

    const TRun usage = Run({at, u"nod"_s});
    QCOMPARE(usage.Code, 4);
}

void TestCommandLineProgram::infoInTheComputersLocalTimeAndRegionalSettings_data() {
    QTest::addColumn<QString>("zone");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QByteArray>("clock");
    QTest::addColumn<QByteArray>("battery");

    // The beacon's clock is 2023-11-14 22:13:20 UTC.
    QTest::newRow("POSIX string, 3 h east")
        << u"UTC-3"_s << u"C"_s << QByteArray("2023-11-15 01:13:20") << QByteArray("12.2 V");
    QTest::newRow("POSIX string with summer time, in winter")
        << u"EST5EDT,M3.2.0,M11.1.0"_s << u"C"_s << QByteArray("2023-11-14 17:13:20") << QByteArray("12.2 V");
    QTest::newRow("unknown zone name: UTC, as the system takes it")
        << u"Nowhere/Atlantis"_s << u"C"_s << QByteArray("2023-11-14 22:13:20") << QByteArray("12.2 V");
    QTest::newRow("Finnish: H.mm and a decimal comma")
        << u"UTC-3"_s << u"fi_FI.UTF-8"_s << QByteArray("2023-11-15 01.13.20") << QByteArray("12,2 V");
    QTest::newRow("French, Canada: HH 'h' mm gives a colon")
        << u"UTC0"_s << u"fr_CA.UTF-8"_s << QByteArray("2023-11-14 22:13:20") << QByteArray("12,2 V");
}

void TestCommandLineProgram::infoInTheComputersLocalTimeAndRegionalSettings() {
#if defined(Q_OS_WIN)
    QSKIP("Windows takes the time zone and the regional settings from its own settings, not TZ and LC_ALL");
#endif
    QFETCH(QString, zone);
    QFETCH(QString, locale);
    QFETCH(QByteArray, clock);
    QFETCH(QByteArray, battery);

    TBeaconInfo info{};
    info.Clock = 1700000000;
    info.Version[0] = 1;
    info.BatteryRaw = 710;
    TSimulatorThread beacon(StillBeacon({}, {}, info));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"TZ"_s, zone);
    environment.insert(u"LC_ALL"_s, locale);

    const TRun run = Run({u"--beacon=127.0.0.1:%1"_s.arg(beacon.Port()), u"info"_s}, {}, environment);
    QCOMPARE(run.Code, 0);
    const QByteArray expected = "Version: 1.0.0\nClock: " + clock + "\nBattery: " + battery + "\n";
    QVERIFY2(run.Output.startsWith(expected), run.Output.constData());
    // Then the drift against this computer's clock, which the test does not set.
    const QByteArray drift = run.Output.sliced(expected.size());
    QVERIFY2(drift.startsWith("Clock drift: ") && drift.endsWith(" slow (more than 2 min)\n"),
             drift.constData());
}

void TestCommandLineProgram::diffAndBackupInTheUsersDataFolder() {
#if defined(Q_OS_WIN)
    QSKIP("Windows' data folder is the user's profile's (%LOCALAPPDATA%), not XDG_DATA_HOME: the installed "
          "program's check looks there");
#endif
    TSimulatorOptions options;
    options.State.Node.NodeAddress = 321;
    TSimulatorThread simulator(options);
    const QString beacon = u"--beacon=127.0.0.1:%1"_s.arg(simulator.Port());
    // The user's data folder is a temporary one: nothing is written under the real home folder.
    QTemporaryDir data;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"XDG_DATA_HOME"_s, data.path());

    const QByteArray profile = R"({"mode": "off", "sendScheduleTo": [5, 0, 0]})";
    const TRun differs = Run({beacon, u"diff"_s, u"-"_s}, profile, environment);
    QCOMPARE(differs.Code, 5);
    QVERIFY(differs.Output.startsWith("mode: always-on on the beacon, off in the profile"));
    QCOMPARE(Run({beacon, u"write"_s, u"--verify"_s, u"-"_s}, profile, environment).Code, 0);
    QCOMPARE(Run({beacon, u"diff"_s, u"-"_s}, profile, environment).Code, 0);

    const TRun read = Run({beacon, u"read"_s, u"--backup"_s}, {}, environment);
    QCOMPARE(read.Code, 0);
    const QDir node(data.filePath(u"zybeaconcfg/backups/00321"_s));
    QCOMPARE(node.entryList(QDir::Files).size(), 1);
    const QByteArray kept = "zybeacon: backup kept in " + data.path().toUtf8();
    QVERIFY2(read.Errors.startsWith(kept), read.Errors.constData());
}

QTEST_GUILESS_MAIN(TestCommandLineProgram)
#include "tst_cliprogram.moc"
