// zybeacon-sim as the operator runs it: help and version, the line it prints when it listens, bad
// arguments, a busy port, a state file that survives a restart, and Ctrl+C.

#include "BeaconState.h"
#include "ZyCommUnit.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace Qt::StringLiterals;

namespace {

const QString Program = QStringLiteral(ZYBEACON_SIM_PROGRAM);

QByteArray Bytes(const auto &record) {
    return QByteArray(reinterpret_cast<const char *>(&record), sizeof record);
}

// Starts the simulator on a free loopback port and returns that port once it says it listens.
quint16 StartListening(QProcess &process, const QStringList &arguments) {
    process.start(Program, QStringList{u"--listen"_s, u"127.0.0.1:0"_s} + arguments);
    QByteArray output;
    static const QRegularExpression listening(u"listening on 127\\.0\\.0\\.1:(\\d+)"_s);
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 10000 && process.state() != QProcess::NotRunning) {
        process.waitForReadyRead(100);
        output.append(process.readAllStandardOutput());
        const QRegularExpressionMatch match = listening.match(QString::fromUtf8(output));
        if (match.hasMatch())
            return quint16(match.captured(1).toUInt());
    }
    return 0;
}

// Ctrl+C, as the terminal sends it.
void Interrupt(QProcess &process) {
    ::kill(pid_t(process.processId()), SIGINT);
}

TRunnerSettings Quick() {
    TRunnerSettings settings;
    settings.ReadTimeoutMs = 1000;
    settings.RetryPauseMs = 10;
    return settings;
}

} // namespace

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
};

void TestSimulatorProgram::helpAndVersion_data() {
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("expected");
    QTest::newRow("--help") << u"--help"_s << u"Usage: zybeacon-sim"_s;
    QTest::newRow("-h") << u"-h"_s << u"--fault FAULT"_s;
    QTest::newRow("--version") << u"--version"_s << u"zybeacon-sim 1."_s;
}

void TestSimulatorProgram::helpAndVersion() {
    QFETCH(QString, option);
    QFETCH(QString, expected);
    QProcess process;
    process.start(Program, {option});
    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(process.exitCode(), 0);
    QVERIFY(QString::fromUtf8(process.readAllStandardOutput()).contains(expected));
}

void TestSimulatorProgram::badArgumentsEndWithCode2_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("errorPart");
    QTest::newRow("unknown fault") << QStringList{u"--fault"_s, u"melt"_s} << u"unknown fault \"melt\""_s;
    QTest::newRow("bad address") << QStringList{u"--listen"_s, u"nowhere"_s} << u"--listen \"nowhere\""_s;
    QTest::newRow("unknown option") << QStringList{u"--colour"_s} << u"colour"_s;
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
    QVERIFY(process.readAllStandardOutput().isEmpty());
}

void TestSimulatorProgram::busyPortEndsWithCode1() {
    QTcpServer occupant;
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
    std::memset(&written, 0x3C, sizeof written);

    {
        QProcess process;
        const quint16 port = StartListening(process, {u"--state"_s, stateFile});
        QVERIFY(port != 0);
        QVERIFY(QFile::exists(stateFile));
        QVERIFY(WriteConfig({u"127.0.0.1"_s, port}, written, Quick()));
        Interrupt(process);
        QVERIFY(process.waitForFinished(5000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        QVERIFY(process.readAllStandardOutput().contains("zybeacon-sim: stopped"));
    }
    {
        QProcess process;
        const quint16 port = StartListening(process, {u"--state"_s, stateFile});
        QVERIFY(port != 0);
        TBeaconConfig read{};
        QVERIFY(ReadConfig({u"127.0.0.1"_s, port}, read, Quick()));
        QCOMPARE(Bytes(read), Bytes(written));
        Interrupt(process);
        QVERIFY(process.waitForFinished(5000));
        QCOMPARE(process.exitCode(), 0);
    }
}

void TestSimulatorProgram::badStateFileIsNamed() {
    QTemporaryDir directory;
    const QString stateFile = directory.filePath(u"beacon.json"_s);
    QFile file(stateFile);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(R"({"batteryRaw": -1})");
    file.close();

    QProcess process;
    process.start(Program, {u"--listen"_s, u"127.0.0.1:0"_s, u"--state"_s, stateFile});
    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(process.exitCode(), 2);
    const QString errors = QString::fromUtf8(process.readAllStandardError());
    QVERIFY2(errors.contains(stateFile + u": batteryRaw:"_s), qPrintable(errors));
}

QTEST_GUILESS_MAIN(TestSimulatorProgram)
#include "tst_simprogram.moc"
