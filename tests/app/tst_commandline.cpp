// The window program's command line, parsed and as a whole process.

#include "app/startup/QtTranslations.h"
#include "app/startup/StartUp.h"
#include "app/startup/WindowCommandLine.h"
#include "lang/TranslationTable.h"

#include <QProcess>
#include <QTest>

using namespace Qt::StringLiterals;

// The parsing tests call ParseCommandLine, IsToolkitOption and StandInLocale directly, while the
// two display tests start the built program as a child process and judge its exit code and its
// output streams. Each slot ending in _data fills a table, and Qt Test runs the slot named without
// that ending once per row. The tests' own process makes no graphical application, so it runs
// where there is no display.
class TestCommandLine : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void options_data();
    void options();
    void beaconOptionGivesTheEndpoint();
    void answersWithoutADisplay_data();
    void answersWithoutADisplay();
    void startWithoutADisplaySaysWhatIsNeeded();
    void toolkitOptions_data();
    void toolkitOptions();
    void qtsDialogsFormatInTheWindowsLanguage_data();
    void qtsDialogsFormatInTheWindowsLanguage();
};

namespace {

// The program as started over SSH or on a console: no display of any kind.
QProcessEnvironment WithoutDisplay() {
    // This is a copy, so taking variables out leaves the tests' own environment alone, and the
    // child still gets the rest of it, such as its search paths.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // QT_QPA_PLATFORM goes too: a test run often sets it to offscreen, and the program would then
    // start without a display instead of reporting that it has none.
    for (const QString &name : {u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s, u"QT_QPA_PLATFORM"_s})
        environment.remove(name);
    return environment;
}

} // namespace

void TestCommandLine::options_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("exitNow");
    QTest::addColumn<int>("exitCode");
    // In these rows 1 is English and 2 is French, and French is what comes out when --lang is
    // absent.
    QTest::addColumn<int>("language");
    QTest::addColumn<bool>("demo");

    QTest::newRow("nothing: French, the beacon's own endpoint") << QStringList{} << false << 0 << 2 << false;
    QTest::newRow("English") << QStringList{u"--lang"_s, u"en"_s} << false << 0 << 1 << false;
    QTest::newRow("French") << QStringList{u"--lang=fr"_s} << false << 0 << 2 << false;
    QTest::newRow("demo") << QStringList{u"--demo"_s} << false << 0 << 2 << true;
    QTest::newRow("help") << QStringList{u"--help"_s} << true << 0 << 2 << false;
    QTest::newRow("version") << QStringList{u"--version"_s} << true << 0 << 2 << false;
    // In rows that exit, the language and demo values only fill their columns, as options() does
    // not compare them. Code 2 marks a command line that was refused, against 0 for help and
    // version.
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
    // The program's name comes first, as in QCoreApplication::arguments(), so the row's own
    // arguments start at index 1.
    const TCommandLine parsed = ParseCommandLine(QStringList{u"zybeaconcfg"_s} + arguments);
    QCOMPARE(parsed.ExitNow, exitNow);
    QCOMPARE(parsed.ExitCode, exitCode);
    if (!exitNow) {
        QCOMPARE(parsed.Language, language);
        QCOMPARE(parsed.Demo, demo);
        // None of the rows that continue gives --beacon, so the endpoint must stay unset. An unset
        // endpoint is how the caller learns that no beacon was named.
        QVERIFY(!parsed.Endpoint);
    } else {
        // Whoever acts on ExitNow needs something to print, for an error as much as for help or
        // version. The wording itself is checked on the real process below.
        QVERIFY(!parsed.Output.isEmpty());
    }
}

void TestCommandLine::beaconOptionGivesTheEndpoint() {
    const TCommandLine parsed = ParseCommandLine({u"zybeaconcfg"_s, u"--beacon"_s, u"localhost:7"_s});
    QVERIFY(!parsed.ExitNow);
    QVERIFY(parsed.Endpoint);
    QCOMPARE(EndpointText(*parsed.Endpoint), u"127.0.0.1:7"_s);
}

void TestCommandLine::answersWithoutADisplay_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("output"); // on standard output when the code is 0, else on standard error

    // The expected text is a fragment looked for anywhere in the stream, so the help around it can
    // change without breaking the row.
    QTest::newRow("help lists the options") << QStringList{u"--help"_s} << 0 << u"--beacon <HOST[:PORT]>"_s;
    QTest::newRow("-h") << QStringList{u"-h"_s} << 0 << u"--lang <en|fr>"_s;
    // The default address is only read in the help text here: --help prints and exits, nothing connects.
    QTest::newRow("help names the default beacon")
        << QStringList{u"--help"_s} << 0 << u"192.168.12.1:40020."_s;
    QTest::newRow("version") << QStringList{u"--version"_s} << 0
                             << u"zybeaconcfg %1"_s.arg(QStringLiteral(ZY_VERSION));
    QTest::newRow("unknown language") << QStringList{u"--lang"_s, u"de"_s} << 2 << u"invalid --lang 'de'"_s;
    QTest::newRow("short address") << QStringList{u"--beacon"_s, u"1.2.3"_s} << 2
                                   << u"invalid --beacon '1.2.3'"_s;
    // Port 99999 is above 65535, the highest a port can be. Only the option's name is expected
    // here, which leaves the reason given in the message open.
    QTest::newRow("bad endpoint") << QStringList{u"--beacon"_s, u"nowhere:99999"_s} << 2 << u"--beacon"_s;
    QTest::newRow("unknown option") << QStringList{u"--bogus"_s} << 2 << u"Unknown option 'bogus'"_s;
    QTest::newRow("value missing") << QStringList{u"--beacon"_s} << 2 << u"Missing value after '--beacon'"_s;
    QTest::newRow("stray argument") << QStringList{u"beacon"_s} << 2 << u"unexpected argument 'beacon'"_s;
    QTest::newRow("demo and beacon") << QStringList{u"--demo"_s, u"--beacon"_s, u"127.0.0.1"_s} << 2
                                     << u"cannot be used together"_s;
    // Qt's own options are taken out by the graphical application before the program's options are read.
    QTest::newRow("Qt's -platform, then a bad value")
        << QStringList{u"-platform"_s, u"offscreen"_s, u"--lang"_s, u"de"_s} << 2 << u"invalid --lang 'de'"_s;
    QTest::newRow("Qt's --style, then version")
        << QStringList{u"--style"_s, u"fusion"_s, u"-platform"_s, u"offscreen"_s, u"--version"_s} << 0
        << u"zybeaconcfg "_s;
    // The error wins although --help follows it: the code is 2 and the text goes to standard
    // error, with a hint on how to get the help.
    QTest::newRow("an error, then help") << QStringList{u"--bogus"_s, u"--help"_s} << 2 << u"Try --help."_s;
    // localhost is accepted as a host but localhost6 is not, so a name is no guarantee of being
    // refused or taken. The message repeats the whole value as typed.
    QTest::newRow("a name the client refuses too")
        << QStringList{u"--beacon"_s, u"localhost6:1"_s} << 2
        << u"invalid --beacon 'localhost6:1': the host must be an IPv4 address"_s;
}

void TestCommandLine::answersWithoutADisplay() {
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, output);
    QProcess program;
    program.setProcessEnvironment(WithoutDisplay());
    program.start(QStringLiteral(ZYBEACONCFG_PATH), arguments);
    // A window would keep it running; wine may take seconds to start a program on a busy machine.
    QVERIFY(program.waitForFinished(30000));
    // This comes before the exit code, which means nothing for a process that crashed.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), exitCode);
    const QString standardOutput = QString::fromUtf8(program.readAllStandardOutput());
    const QString standardError = QString::fromUtf8(program.readAllStandardError());
    // The row's code picks the stream, so help sent to standard error fails even if its words are
    // right. Both streams are printed on failure to show where the text went.
    QVERIFY2((exitCode == 0 ? standardOutput : standardError).contains(output),
             qPrintable(standardOutput + standardError));
    // Qt mentions its platform plugin when it cannot open a display. Finding no such words shows
    // that the answer came before a display was asked for.
    QVERIFY2(!standardError.contains(u"platform plugin"_s), qPrintable(standardError));
}

void TestCommandLine::startWithoutADisplaySaysWhatIsNeeded() {
#if defined(Q_OS_WIN)
    QSKIP("a Windows program always has its desktop to show on");
#endif
    QProcess program;
    program.setProcessEnvironment(WithoutDisplay());
    // A valid option that does not exit makes the program go on to its window, which is where the
    // missing display must stop it. English is chosen to match the sentences expected below.
    program.start(QStringLiteral(ZYBEACONCFG_PATH), QStringList{u"--lang"_s, u"en"_s});
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit); // not Qt's abort
    // Code 1 keeps a failed start apart from a refused command line, which gives 2.
    QCOMPARE(program.exitCode(), 1);
    const QString standardError = QString::fromUtf8(program.readAllStandardError());
    QVERIFY2(standardError.contains(u"platform plugin"_s), qPrintable(standardError)); // Qt's own message
    // The program's advice must come after Qt's message, as the last thing the user reads.
    // Trimming drops the final line break, which would otherwise defeat endsWith.
    QVERIFY2(standardError.trimmed().endsWith(
                 u"zybeacon reads and writes a beacon's configuration without one."_s),
             qPrintable(standardError));
    QVERIFY(standardError.contains(u"needs a graphical session"_s));
}

void TestCommandLine::toolkitOptions_data() {
    QTest::addColumn<QString>("argument");
    QTest::addColumn<bool>("toolkit");
    QTest::newRow("-platform") << u"-platform"_s << true;
    QTest::newRow("--platform") << u"--platform"_s << true;
    QTest::newRow("-style") << u"-style"_s << true;
    // An option with its value attached by an equals sign must be recognised by the part before
    // the sign.
    QTest::newRow("-qmljsdebugger=port:1234") << u"-qmljsdebugger=port:1234"_s << true;
    QTest::newRow("-reverse") << u"-reverse"_s << true;
    QTest::newRow("ours: --lang") << u"--lang"_s << false;
    QTest::newRow("unknown") << u"--bogus"_s << false;
    QTest::newRow("a value") << u"platform"_s << false;
    // The whole name has to match: -platforms begins with -platform but is not Qt's option.
    QTest::newRow("a longer word") << u"-platforms"_s << false;
}

void TestCommandLine::toolkitOptions() {
    QFETCH(QString, argument);
    QFETCH(bool, toolkit);
    QCOMPARE(IsToolkitOption(argument), toolkit);
}

void TestCommandLine::qtsDialogsFormatInTheWindowsLanguage_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QList<QByteArray>>("variables");
    QTest::addColumn<QByteArray>("standIn");
    const int french = LANGUAGE_FRENCH;
    const int english = LANGUAGE_ENGLISH;
    QTest::newRow("French, nothing set")
        << french << QList<QByteArray>{"", "", ""} << QByteArray("fr_FR.UTF-8");
    QTest::newRow("French, C") << french << QList<QByteArray>{"", "", "C"} << QByteArray("fr_FR.UTF-8");
    // C, POSIX and C.UTF-8 name no human language, so they count the same as a variable that is
    // empty.
    QTest::newRow("French, C.UTF-8 and POSIX")
        << french << QList<QByteArray>{"C.UTF-8", "", "POSIX"} << QByteArray("fr_FR.UTF-8");
    QTest::newRow("English, nothing set") << english << QList<QByteArray>{} << QByteArray("en_US.UTF-8");
    QTest::newRow("French, the system's own French kept")
        << french << QList<QByteArray>{"", "", "fr_CA.UTF-8"} << QByteArray();
    // A real locale is kept even when its language differs from the window's: en_GB.UTF-8 stays
    // under a French window, and the C after it does not change that.
    QTest::newRow("French, the system's English kept")
        << french << QList<QByteArray>{"", "en_GB.UTF-8", "C"} << QByteArray();
}

void TestCommandLine::qtsDialogsFormatInTheWindowsLanguage() {
    QFETCH(int, language);
    QFETCH(QList<QByteArray>, variables);
    QFETCH(QByteArray, standIn);
    QCOMPARE(StandInLocale(language, variables), standIn);
    if (standIn.isEmpty())
        return;
    // What Qt's file dialog then shows of a file's size.
    const QString size = QLocale(QString::fromLatin1(standIn)).formattedDataSize(1536);
    // 1536 bytes are 1.5 times 1024. The decimal sign and the unit both differ between the two
    // languages, so a locale that was not applied shows at once.
    QCOMPARE(size, language == LANGUAGE_FRENCH ? u"1,50 Kio"_s : u"1.50 KiB"_s);
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
