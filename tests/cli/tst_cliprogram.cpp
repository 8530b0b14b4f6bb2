// The zybeacon program itself: its standard streams and exit codes as a script sees them.

#include "FakeBeacon.h"
#include "SimulatorThread.h"

#include <QProcess>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString Program = QStringLiteral(ZYBEACON_PROGRAM);

struct TRun {
    int Code = -1;
    QByteArray Output;
    QByteArray Errors;
};

TRun Run(const QStringList &arguments, const QByteArray &input = {}) {
    QProcess process;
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
    QCOMPARE(json.Output, QByteArray("{\n  \"mode\": \"always-on\",\n  \"flashPattern\": 3,\n"
                                     "  \"sendScheduleTo\": [1, 2, 3]\n}\n"));
}

void TestCommandLineProgram::exitCodes() {
    FakeBeacon beacon;
    const QString at = u"--beacon=127.0.0.1:%1"_s.arg(beacon.port());
    const TRun bad = Run({at, u"write"_s, u"-"_s},
                         R"({"mode": "scheduled", "sendScheduleTo": [0, 0, 0], "schedules": []})");
    QCOMPARE(bad.Code, 3);
    QVERIFY(bad.Errors.contains("schedules: mode \"scheduled\" needs at least one schedule"));
    QCOMPARE(beacon.connectionCount(), 0);

    const TRun refused = Run({u"--beacon=127.0.0.1:%1"_s.arg(RefusingPort()), u"node"_s});
    QCOMPARE(refused.Code, 2);
    QCOMPARE(refused.Output, QByteArray());

    const TRun usage = Run({at, u"nod"_s});
    QCOMPARE(usage.Code, 4);
}

QTEST_GUILESS_MAIN(TestCommandLineProgram)
#include "tst_cliprogram.moc"
