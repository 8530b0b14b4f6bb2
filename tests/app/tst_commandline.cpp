// The window program's command line, parsed and as a whole process.

#include "CommandLine.h"

#include <QProcess>
#include <QTest>

using namespace Qt::StringLiterals;

class TestCommandLine : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void options_data();
    void options();
    void beaconOptionGivesTheEndpoint();
    void badValueStopsTheProgramBeforeAnyWindow_data();
    void badValueStopsTheProgramBeforeAnyWindow();
};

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

void TestCommandLine::beaconOptionGivesTheEndpoint() {
    const TCommandLine parsed = ParseCommandLine({u"zybeaconcfg"_s, u"--beacon"_s, u"localhost:7"_s});
    QVERIFY(!parsed.ExitNow);
    QVERIFY(parsed.Endpoint);
    QCOMPARE(EndpointText(*parsed.Endpoint), u"127.0.0.1:7"_s);
}

void TestCommandLine::badValueStopsTheProgramBeforeAnyWindow_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("output");
    QTest::newRow("bad endpoint") << QStringList{u"--beacon"_s, u"nowhere:99999"_s} << 2 << u"--beacon"_s;
    QTest::newRow("a name the client refuses too")
        << QStringList{u"--beacon"_s, u"localhost6:1"_s} << 2
        << u"invalid --beacon 'localhost6:1': the host must be an IPv4 address"_s;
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
