// The window program's command line, parsed and as a whole process.

#include "CommandLine.h"

#include <QProcess>
#include <QTest>

using namespace Qt::StringLiterals;

class TestCommandLine : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void beaconEndpoint_data();
    void beaconEndpoint();
    void options_data();
    void options();
    void badValueStopsTheProgramBeforeAnyWindow_data();
    void badValueStopsTheProgramBeforeAnyWindow();
};

void TestCommandLine::beaconEndpoint_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port"); // 0: rejected

    QTest::newRow("address only: the beacon's port") << u"127.0.0.1"_s << u"127.0.0.1"_s << 40020;
    QTest::newRow("address and port") << u"127.0.0.1:5000"_s << u"127.0.0.1"_s << 5000;
    QTest::newRow("localhost") << u"localhost:1"_s << u"127.0.0.1"_s << 1;
    QTest::newRow("highest port") << u"127.0.0.2:65535"_s << u"127.0.0.2"_s << 65535;
    QTest::newRow("port 0") << u"127.0.0.1:0"_s << QString() << 0;
    QTest::newRow("port too large") << u"127.0.0.1:65536"_s << QString() << 0;
    QTest::newRow("port not a number") << u"127.0.0.1:abc"_s << QString() << 0;
    QTest::newRow("empty port") << u"127.0.0.1:"_s << QString() << 0;
    QTest::newRow("incomplete address") << u"127.0.1"_s << QString() << 0;
    QTest::newRow("a name") << u"beacon.example"_s << QString() << 0;
    QTest::newRow("empty") << QString() << QString() << 0;
}

void TestCommandLine::beaconEndpoint() {
    QFETCH(QString, text);
    QFETCH(QString, host);
    QFETCH(int, port);
    QString error;
    const auto endpoint = ParseBeaconEndpoint(text, error);
    QCOMPARE(endpoint.has_value(), port != 0);
    if (endpoint) {
        QCOMPARE(endpoint->Host, host);
        QCOMPARE(int(endpoint->Port), port);
    } else {
        QVERIFY(error.contains(u"--beacon"_s));
    }
}

void TestCommandLine::options_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("exitNow");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<int>("language");
    QTest::addColumn<bool>("demo");

    QTest::newRow("nothing: French, the beacon's own endpoint") << QStringList{} << false << 0 << 2 << false;
    QTest::newRow("English") << QStringList{u"--lang"_s, u"en"_s} << false << 0 << 1 << false;
    QTest::newRow("French") << QStringList{u"--lang=fr"_s} << false << 0 << 2 << false;
    QTest::newRow("demo") << QStringList{u"--demo"_s} << false << 0 << 2 << true;
    QTest::newRow("help") << QStringList{u"--help"_s} << true << 0 << 2 << false;
    QTest::newRow("version") << QStringList{u"--version"_s} << true << 0 << 2 << false;
    QTest::newRow("unknown language") << QStringList{u"--lang"_s, u"de"_s} << true << 2 << 2 << false;
    QTest::newRow("demo and beacon") << QStringList{u"--demo"_s, u"--beacon"_s, u"127.0.0.1"_s} << true << 2
                                     << 2 << false;
    QTest::newRow("unknown option") << QStringList{u"--fast"_s} << true << 2 << 2 << false;
    QTest::newRow("stray argument") << QStringList{u"beacon"_s} << true << 2 << 2 << false;
}

void TestCommandLine::options() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, exitNow);
    QFETCH(int, exitCode);
    QFETCH(int, language);
    QFETCH(bool, demo);
    const TCommandLine parsed = ParseCommandLine(QStringList{u"zybeaconcfg"_s} + arguments);
    QCOMPARE(parsed.ExitNow, exitNow);
    QCOMPARE(parsed.ExitCode, exitCode);
    if (!exitNow) {
        QCOMPARE(parsed.Language, language);
        QCOMPARE(parsed.Demo, demo);
        QVERIFY(!parsed.Endpoint);
    } else {
        QVERIFY(!parsed.Output.isEmpty());
    }
}

void TestCommandLine::badValueStopsTheProgramBeforeAnyWindow_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("output");
    QTest::newRow("bad endpoint") << QStringList{u"--beacon"_s, u"nowhere:99999"_s} << 2 << u"--beacon"_s;
    QTest::newRow("help lists the option") << QStringList{u"--help"_s} << 0 << u"--beacon <HOST[:PORT]>"_s;
}

void TestCommandLine::badValueStopsTheProgramBeforeAnyWindow() {
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, output);
    QProcess program;
    program.start(QStringLiteral(ZYBEACONCFG_PATH), arguments);
    QVERIFY(program.waitForFinished(10000)); // a window would keep it running
    QCOMPARE(program.exitCode(), exitCode);
    QVERIFY(
        QString::fromUtf8(program.readAllStandardError() + program.readAllStandardOutput()).contains(output));
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
