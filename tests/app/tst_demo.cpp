// Demo mode: the simulated beacon inside the program, and the window marked as a demo.

#include "app/lang/TsiLang.h"
#include "app/networks/BeaconNetworks.h"
#include "app/networks/BeaconNetworksDialog.h"
#include "app/startup/DemoMode.h"
#include "lang/TranslationTable.h"
#include "tests/app/WindowFixture.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

// The tests start the simulated beacon inside their own process and point a window at its loopback
// endpoint, or only mark a window as a demo and read the texts back. The networks test gives the
// window the demo's own Wi-Fi object and opens the dialog from it. The last test runs a copy of
// the whole program, since a missing module can only be seen from outside. Each test builds its
// own window, and nothing is shared between them.
class TestDemo : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void refreshShowsTheSimulatedBeacon();
    void demoIsMarkedInTheWindowsLanguage_data();
    void demoIsMarkedInTheWindowsLanguage();
    void demoTextsAreTakenFromTheWindowsTable();
    void theDemoJoinsNoNetworkAndKeepsItsLogToItself();
    void withoutItsModuleTheProgramSaysWhyAndStops();
};

void TestDemo::refreshShowsTheSimulatedBeacon() {
    // Declared before the window, so it is destroyed after it and the beacon is there for as long
    // as the window may use its endpoint.
    TDemoBeacon demo;
    // A beacon that failed to start would make the checks below fail for no visible reason, so its
    // own error text is printed here.
    QVERIFY2(demo.IsListening(), qPrintable(demo.ErrorText()));
    QVERIFY(QHostAddress(demo.Endpoint().Host).isLoopback());
    TMessageCapture boxes;
    const auto window = MakeWindow({.Endpoint = demo.Endpoint()});

    window->RefreshConnectionDetails();

    // Comparing with an empty list, instead of testing for emptiness, puts the captured message in
    // the failure report.
    QCOMPARE(boxes.Errors, QStringList{});
    // The values are read straight after the call with no waiting, so the refresh must be complete
    // when it returns. The address is text and keeps its leading zero.
    QCOMPARE(Find<QLabel>(*window, u"LabelNodeAddress"_s)->text(), u"04711"_s);
    QCOMPARE(Find<QLabel>(*window, u"LabelDeviceVersion"_s)->text(), u"2.4.1"_s);
    // Only the leading 12 is fixed, so the decimals of the simulated voltage are free to differ.
    QVERIFY(Find<QLabel>(*window, u"LabelDeviceVBatt"_s)->text().startsWith(u"12"_s));
    QCOMPARE(Find<QComboBox>(*window, u"cbMode"_s)->currentIndex(), 2);
    QVERIFY(FindSlot<QCheckBox>(*window, "cbEnabled", 3)->isChecked());
}

void TestDemo::demoIsMarkedInTheWindowsLanguage_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("notice");
    QTest::newRow("French") << 2 << u"Corvane Services - Signaux lumineux — DÉMO"_s
                            << u"DÉMO : balise simulée sur cet ordinateur"_s;
    QTest::newRow("English") << 1 << u"Corvane Services - Beacon — DEMO"_s
                             << u"DEMO: simulated beacon on this computer"_s;
}

void TestDemo::demoIsMarkedInTheWindowsLanguage() {
    QFETCH(int, language);
    QFETCH(QString, title);
    QFETCH(QString, notice);
    const auto window = MakeWindow({.Language = language});
    // The language is passed separately from the window, which was built with the same one. A
    // later test gives two different languages.
    MarkAsDemo(*window, language);
    QCOMPARE(window->windowTitle(), title);
    const auto *label = Find<QLabel>(*window, u"DemoNotice"_s);
    QCOMPARE(label->text(), notice);
    // The notice has to sit in the footer and not merely exist somewhere in the window.
    QCOMPARE(label->parentWidget()->objectName(), u"Footer"_s);
    // Both texts come from the translation table.
    const TTranslationTable &table = TTranslationTable::Builtin();
    // The two parts are joined with nothing between them, so the added text must bring its own
    // leading space and dash.
    QCOMPARE(title, table.Text(SECTION_CAPTIONS, u"TfrmMain", language) +
                        table.Text(SECTION_ADDED_TEXTS, u"IDS_DEMO_TITLE", language));
    QCOMPARE(notice, table.Text(SECTION_ADDED_TEXTS, u"IDS_DEMO_NOTICE", language));
}

void TestDemo::theDemoJoinsNoNetworkAndKeepsItsLogToItself() {
    // A demo never changes the computer's network, and what it provisions stays in its own folder.
    TDemoBeacon demo;
    // The log's path must begin with the folder of the demo's history file, which ties both to the
    // same place.
    QVERIFY(demo.ProvisioningLog().startsWith(QFileInfo(demo.HistoryFile()).path()));
    TWindowSetup setup;
    setup.Wifi = DemoWifi(2);
    const auto window = MakeWindow(setup);
    window->show();
    TBeaconNetworksDialog *dialog = OpenBeaconNetworks(*window);
    QVERIFY(dialog);
    QCOMPARE(
        dialog->findChild<QLabel *>(u"NetworksUnavailable"_s)->text(),
        u"Impossible de rejoindre des réseaux sur cet ordinateur : la démo ne parle qu'à sa balise simulée."_s);
    QVERIFY(!dialog->JoinButton()->isVisible());
}

void TestDemo::demoTextsAreTakenFromTheWindowsTable() {
    const auto window = MakeWindow({.Language = 1});
    // Each line holds a key, the English text and the French text, separated by tabs. The wording
    // differs from the built-in table, so a text taken from there would be noticed.
    const TTranslationTable other =
        TTranslationTable::Parse(u"[stAddedTexts_Unicode]\n"
                                 "IDS_DEMO_TITLE\t (other title)\t (autre titre)\n"
                                 "IDS_DEMO_NOTICE\tother notice\tautre avis\n"_s);
    // The replacement must be in place before MarkAsDemo runs, as that call reads its texts
    // through the window's current siLang.
    window->siLang = new TsiLang(window.get(), other, window.get());
    MarkAsDemo(*window, 2);
    // The window was built in English and marked in French, so its English caption stays and the
    // French ending is added. MarkAsDemo extends the title it finds and does not write a new one.
    QCOMPARE(window->windowTitle(), u"Corvane Services - Beacon (autre titre)"_s);
    QCOMPARE(Find<QLabel>(*window, u"DemoNotice"_s)->text(), u"autre avis"_s);
}

void TestDemo::withoutItsModuleTheProgramSaysWhyAndStops() {
    // A copy of the program in a folder of its own: no module beside it, none installed next to it.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString program = folder.filePath(u"zybeaconcfg"_s);
    QVERIFY(QFile::copy(QStringLiteral(ZYBEACONCFG_PATH), program));
    QProcess run;
    // The offscreen platform takes the display out of the question, so the module is what the
    // start can fail on.
    run.start(program, {u"-platform"_s, u"offscreen"_s, u"--demo"_s});
    // A demo that did start would keep its window open, and the wait would then run out.
    QVERIFY(run.waitForFinished(30000));
    QCOMPARE(run.exitStatus(), QProcess::NormalExit);
    // Any code but 0 will do. It is read after the exit status, so a crash cannot pass as a
    // refusal.
    QVERIFY(run.exitCode() != 0);
    const QString said = QString::fromLocal8Bit(run.readAllStandardError());
    QVERIFY2(said.contains(u"Cannot start the simulated beacon: "_s), qPrintable(said));
    // The message must name the module, so that the user knows what to install.
    QVERIFY2(said.contains(u"zydemobeacon"_s), qPrintable(said));
}

QTEST_MAIN(TestDemo)
#include "tst_demo.moc"
