// The window as screen readers and AT-SPI tools see it: walked through its accessibility tree, from the
// window's interface down through each interface's children, every control the technician presses or reads
// is found by a name in the window's language, a schedule page built later included; a value label reads
// its text as value and a list its chosen item; the names follow a change of language; and no pressable or
// readable control of the window or its history and report dialogs is left without a name.

#include "app/controls/ClickableImage.h"
#include "app/history/HistoryDialog.h"
#include "app/history/HistoryFeature.h"
#include "app/lang/TsiLang.h"
#include "app/networks/BeaconNetworks.h"
#include "app/networks/BeaconNetworksDialog.h"
#include "app/report/ReportButton.h"
#include "tests/app/AccessibleTree.h"
#include "tests/app/WindowFixture.h"

#include <QAccessible>
#include <QLabel>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

// Tabs count from 1 here and from 0 in the tab widget, so 3 selects index 2; 0 leaves the window
// as it opened. The cast picks the Find that only searches: the one for the main window builds
// every schedule page when a control is missing, which would spoil tests that depend on which
// pages exist.
void ChooseTab(TfrmMain &window, int tab) {
    if (tab > 0)
        Find<QTabWidget>(static_cast<const QWidget &>(window), u"TabControl1"_s)->setCurrentIndex(tab - 1);
}

// Two networks in range and nothing else: the dialog's list without a NetworkManager.
class TNetworksInRange final : public TWifi {
public:
    // An empty text means that networks can be joined here.
    QString Unavailable() override { return {}; }
    TNetworkList Networks(int, std::stop_token) override {
        // One open and one secured network, strongest first as the interface promises. The empty
        // braces inside each are the Bssid, unknown here; Problem is left at its default, None, so
        // the list counts as present.
        return {QList<TWifiNetwork>{{u"BALISE-1"_s, 80, false, {}, TWifiSecurity::Open},
                                    {u"BALISE-2"_s, 60, true, {}, TWifiSecurity::WpaPersonal}},
                {}};
    }
    // The tests that use this class only look at the list, so a join has nothing to imitate and
    // simply fails.
    TJoinResult Join(const TJoinRequest &) override { return {TJoinOutcome::Failed, {}}; }
    void Leave() override {}
    QString Restore(int, std::stop_token) override { return {}; }
};

// Language 2 is French, which is also the default of TWindowSetup, and 1 is English.
TWindowSetup InLanguage(int language) {
    TWindowSetup setup;
    setup.Language = language;
    return setup;
}

// The history dialog the window's button opens.
THistoryDialog *OpenHistory(TfrmMain &window) {
    // click() runs the button's directly connected slots before it returns, so the dialog is
    // looked for at once among the window's children. The result is null when there is none, which
    // callers check before using it.
    window.Features().History.Button().click();
    return window.findChild<THistoryDialog *>();
}

} // namespace

// Lets a role be a column of the data tables: addColumn and QFETCH need the type declared to Qt's
// meta-type system. The macro has to stand outside any namespace and before the first use.
Q_DECLARE_METATYPE(QAccessible::Role)

class TestAccessibility : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this before the test of the same name without "_data", then runs that test once
    // per row. Each control makes two rows, one per language, so a name missing in one of them
    // fails on a row of its own. The object name tells whether the control found is the intended
    // one and not another that happens to carry the same words.
    void eachControlIsFoundByItsName_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<int>("tab"); // the schedule tab chosen first; 0 none
        QTest::addColumn<QString>("name");
        QTest::addColumn<QAccessible::Role>("role");
        QTest::addColumn<QString>("objectName");
        // Role is what the accessible interface reports, not the widget's class: the time editors
        // report SpinBox, while a schedule page and the busy indicator report Client, Qt's plain
        // widget role. The names are kept as UTF-16 literals and become QString only when the rows
        // are added.
        const struct {
            const char *Row;
            int Tab;
            const char16_t *French, *English;
            QAccessible::Role Role;
            const char16_t *ObjectName;
        } controls[] = {
            {"refresh button", 0, u"Actualiser les détails de la connexion",
             u"Refresh the connection details", QAccessible::Button, u"btnRefreshConnectionDetails"},
            {"connection picture", 0, u"Détecter le point d'accès Wifi", u"Detect the Wi-Fi access point",
             QAccessible::Graphic, u"imgConnection"},
            {"node address", 0, u"Adresse du nœud", u"Node address", QAccessible::StaticText,
             u"LabelNodeAddress"},
            {"version", 0, u"Version de la balise", u"Beacon version", QAccessible::StaticText,
             u"LabelDeviceVersion"},
            {"time", 0, u"Heure de la balise", u"Beacon time", QAccessible::StaticText, u"LabelDeviceTime"},
            {"voltage", 0, u"Tension de la batterie", u"Battery voltage", QAccessible::StaticText,
             u"LabelDeviceVBatt"},
            {"mode list", 0, u"Mode", u"Mode", QAccessible::ComboBox, u"cbMode"},
            {"second device", 0, u"Envoyer la cédule à l'appareil 2", u"Send schedule to device 2",
             QAccessible::SpinBox, u"editSlave2"},
            {"flashing of always on", 0, u"Clignotement (toujours en fonction)", u"Flashing (always on)",
             QAccessible::ComboBox, u"cbFlashMode0"},
            {"status line", 0, u"État", u"Status", QAccessible::StaticText, u"ProfileStatus"},
            {"busy indicator", 0, u"Opération en cours", u"Operation running", QAccessible::Client,
             u"AniIndicator1"},
            {"public network's beacon", 0, u"Balise du réseau public", u"Beacon on the public network",
             QAccessible::ComboBox, u"cbConnectLightID"},
            {"apply", 0, u"Appliquer les paramètres", u"Apply parameters", QAccessible::Button,
             u"btnApplyConfig"},
            {"open profile", 0, u"Ouvrir un profil…", u"Open profile…", QAccessible::Button,
             u"btnOpenProfile"},
            {"backups", 0, u"Sauvegardes…", u"Backups…", QAccessible::Button, u"btnBackups"},
            {"history", 0, u"Historique…", u"History…", QAccessible::Button, u"btnHistory"},
            {"schedule 1 page", 0, u"Cédule 1", u"Schedule 1", QAccessible::Client, u"TabSchedule1"},
            {"schedule 1 in use", 0, u"Cédule 1 en fonction", u"Schedule 1 Enabled", QAccessible::CheckBox,
             u"cbEnabled1"},
            {"schedule 1 start day", 0, u"Cédule 1 : jour de début", u"Schedule 1: start day",
             QAccessible::SpinBox, u"sbFromDay1"},
            {"schedule 1 end time", 0, u"Cédule 1 : heure de fin", u"Schedule 1: end time",
             QAccessible::SpinBox, u"teToTime1"},
            {"schedule 1 start month", 0, u"Cédule 1 : mois de début", u"Schedule 1: start month",
             QAccessible::ComboBox, u"cbFromMonth1"},
            {"schedule 1 Wednesday", 0, u"Cédule 1 : mercredi", u"Schedule 1: Wednesday",
             QAccessible::CheckBox, u"cbWednesday1"},
            {"schedule 3 start day, page built later", 3, u"Cédule 3 : jour de début",
             u"Schedule 3: start day", QAccessible::SpinBox, u"sbFromDay3"},
            {"schedule 3 end month, page built later", 3, u"Cédule 3 : mois de fin", u"Schedule 3: end month",
             QAccessible::ComboBox, u"cbToMonth3"},
            {"schedule 3 start time, page built later", 3, u"Cédule 3 : heure de début",
             u"Schedule 3: start time", QAccessible::SpinBox, u"teFromTime3"},
            {"schedule 7 flashing, page built later", 7, u"Cédule 7 : clignotement", u"Schedule 7: flashing",
             QAccessible::ComboBox, u"cbFlashMode7"},
            {"schedule 7 Saturday, page built later", 7, u"Cédule 7 : samedi", u"Schedule 7: Saturday",
             QAccessible::CheckBox, u"cbSaturday7"},
        };
        // The values are streamed in the order of the addColumn calls above, and each must have
        // exactly its column's type, or the test program aborts. "refresh button" thus becomes the
        // rows "refresh button, French" with language 2 and "refresh button, English" with
        // language 1.
        for (const auto &control : controls) {
            QTest::addRow("%s, French", control.Row)
                << 2 << control.Tab << QString::fromUtf16(control.French) << control.Role
                << QString::fromUtf16(control.ObjectName);
            QTest::addRow("%s, English", control.Row)
                << 1 << control.Tab << QString::fromUtf16(control.English) << control.Role
                << QString::fromUtf16(control.ObjectName);
        }
    }

    void eachControlIsFoundByItsName() {
        QFETCH(int, language);
        QFETCH(int, tab);
        QFETCH(QString, name);
        QFETCH(QAccessible::Role, role);
        QFETCH(QString, objectName);
        const auto window = MakeWindow(InLanguage(language));
        window->show();
        // Chosen before the tree is walked: the controls of a later schedule page exist only once
        // its page has been built.
        ChooseTab(*window, tab);
        // Null when there is no match and also when there are several, so this proves the name
        // unique for its role as well as present.
        QAccessibleInterface *found = TheNamed(*window, name, role);
        QVERIFY(found);
        QCOMPARE(ObjectNameOf(found), objectName);
    }

    void aPageNotShownHasNoControlsYet() {
        // Naming the controls builds no page: the window starts as cheaply as before.
        const auto window = MakeWindow();
        window->show();
        // Named is used and not TheNamed, because finding nothing is the expected result here and
        // TheNamed would log a warning for it.
        QCOMPARE(Named(*window, u"Cédule 3 : jour de début"_s, QAccessible::SpinBox).size(), 0);
        // Asked after the search, so it also shows that walking the accessibility tree did not
        // build the page.
        QVERIFY(!window->SchedulePageBuilt(3));
    }

    // These labels show a value without saying what it is, so their accessible name has to come
    // from elsewhere than their text.
    void aValueLabelReadsItsTextAsValue_data() {
        QTest::addColumn<QString>("objectName");
        QTest::addColumn<QString>("name");
        QTest::newRow("node address") << u"LabelNodeAddress"_s << u"Adresse du nœud"_s;
        QTest::newRow("version") << u"LabelDeviceVersion"_s << u"Version de la balise"_s;
        QTest::newRow("time") << u"LabelDeviceTime"_s << u"Heure de la balise"_s;
        QTest::newRow("voltage") << u"LabelDeviceVBatt"_s << u"Tension de la batterie"_s;
        QTest::newRow("status line") << u"ProfileStatus"_s << u"État"_s;
    }

    void aValueLabelReadsItsTextAsValue() {
        QFETCH(QString, objectName);
        QFETCH(QString, name);
        const auto window = MakeWindow();
        window->show();
        auto *label = Find<QLabel>(*window, objectName);
        QAccessibleInterface *found = TheNamed(*window, name, QAccessible::StaticText);
        QVERIFY(found);
        // Compared with whatever the label shows at the moment, so the test does not depend on the
        // window's starting texts.
        QCOMPARE(found->text(QAccessible::Value), label->text());

        // Written later, as a refresh writes it: the name stays, the value is the new text, and an AT-SPI
        // client reading the label's text reads it too.
        label->setText(u"04711 — N/D"_s);
        // Looked up by name again instead of reusing the interface, which proves that the new text
        // has not replaced the name.
        found = TheNamed(*window, name, QAccessible::StaticText);
        QVERIFY(found);
        QCOMPARE(found->text(QAccessible::Value), u"04711 — N/D"_s);
        QAccessibleTextInterface *text = found->textInterface();
        QVERIFY(text);
        // The end offset is exclusive, so 0 to characterCount() covers the whole text.
        QCOMPARE(text->text(0, text->characterCount()), u"04711 — N/D"_s);
    }

    // The counterpart of the value labels: a caption's own text is its name, and its value stays
    // empty so that the same words are not given twice.
    void aCaptionLabelIsNamedByItsText() {
        const auto window = MakeWindow();
        QAccessibleInterface *found = TheNamed(*window, u"Adresse:"_s, QAccessible::StaticText);
        QVERIFY(found);
        QCOMPARE(ObjectNameOf(found), u"Label35"_s);
        QCOMPARE(found->text(QAccessible::Value), QString());
    }

    // The chosen item is an index from 0, so 7 in the month list is the eighth month, "Août". The
    // expected value is the item's text in French, the language the window has by default.
    void aListSaysItsNameAndItsChosenItemAsValue_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("objectName");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("chosen");
        QTest::addColumn<QString>("value");
        QTest::newRow("mode") << 0 << u"cbMode"_s << u"Mode"_s << 2 << u"Cédulé"_s;
        QTest::newRow("schedule 3 start month, page built later")
            << 3 << u"cbFromMonth3"_s << u"Cédule 3 : mois de début"_s << 7 << u"Août"_s;
        QTest::newRow("schedule 1 flashing")
            << 0 << u"cbFlashMode1"_s << u"Cédule 1 : clignotement"_s << 3 << u"Alternance 200/200"_s;
    }

    void aListSaysItsNameAndItsChosenItemAsValue() {
        QFETCH(int, tab);
        QFETCH(QString, objectName);
        QFETCH(QString, name);
        QFETCH(int, chosen);
        QFETCH(QString, value);
        const auto window = MakeWindow();
        window->show();
        ChooseTab(*window, tab);
        // Set after the tab is chosen, so that the page of schedule 3 is built by its tab, as for
        // an operator, and not by Find's fallback of building all pages.
        Find<QComboBox>(*window, objectName)->setCurrentIndex(chosen);
        QAccessibleInterface *found = TheNamed(*window, name, QAccessible::ComboBox);
        QVERIFY(found);
        QCOMPARE(ObjectNameOf(found), objectName);
        QCOMPARE(found->text(QAccessible::Value), value);
        // Its items are still its child, as the list that opens.
        QCOMPARE(found->childCount(), 1);
        // The single child is the list itself and the items are one level further down, hence the
        // count is compared there, with the number of items the combo box holds.
        QCOMPARE(found->child(0)->role(), QAccessible::List);
        QCOMPARE(found->child(0)->childCount(), Find<QComboBox>(*window, objectName)->count());
    }

    void theConnectionPictureIsPressedLikeAClick_data() {
        QTest::addColumn<bool>("hitTest");
        QTest::newRow("picture taking clicks") << true;
        QTest::newRow("picture ignoring clicks") << false;
    }

    void theConnectionPictureIsPressedLikeAClick() {
        // Pressed, it runs the access point detection as a click does, which writes the radio button's
        // text anew (nothing is sent: the detection looks at the computer's addresses alone); while the
        // picture ignores clicks, it offers no press.
        QFETCH(bool, hitTest);
        const auto window = MakeWindow();
        window->show();
        auto *picture = Find<TImage>(*window, u"imgConnection"_s);
        auto *accessPoint = Find<QRadioButton>(*window, u"rbConnectionAP"_s);
        // Kept as the expected result: the window's addresses are fixed by the test setup, so a
        // new detection has to write the same text again.
        const QString detected = accessPoint->text();
        // A marker the detection would never write. Without it, a press that did nothing would
        // look the same as one that wrote the old text once more.
        accessPoint->setText(u"not detected yet"_s);
        picture->SetHitTest(hitTest);
        QAccessibleInterface *found =
            TheNamed(*window, u"Détecter le point d'accès Wifi"_s, QAccessible::Graphic);
        QVERIFY(found);
        QAccessibleActionInterface *actions = found->actionInterface();
        QVERIFY(actions);
        // Compared with hitTest and not just checked for true, so the second row proves that the
        // press action is missing from the list.
        QCOMPARE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()), hitTest);
        // Called in both rows on purpose: with clicks ignored, a client that asks for the press
        // anyway must change nothing, and the marker has to survive.
        actions->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(accessPoint->text(), hitTest ? detected : u"not detected yet"_s);
    }

    // Covers both ways a page can meet a change of language: schedule 2 is built before the change
    // and has to be renamed, schedule 5 is built after it and has to start with the new names.
    void namesFollowTheLanguage() {
        const auto window = MakeWindow(InLanguage(2));
        window->show();
        ChooseTab(*window, 2); // built in French
        window->siLangDispatcher->SetActiveLanguage(1);
        ChooseTab(*window, 5); // built in English
        // Controls outside the schedule pages stand beside one from each of the two pages, so the
        // loop fails with the name of the first one that did not follow.
        for (const auto &[name, role] : QList<QPair<QString, QAccessible::Role>>{
                 {u"Refresh the connection details"_s, QAccessible::Button},
                 {u"Node address"_s, QAccessible::StaticText},
                 {u"Schedule 2: start day"_s, QAccessible::SpinBox},
                 {u"Schedule 5: end time"_s, QAccessible::SpinBox},
                 {u"Status"_s, QAccessible::StaticText}})
            QVERIFY2(TheNamed(*window, name, role), qPrintable(name));
        // The old name must be gone too; finding the English one alone would not show that.
        QCOMPARE(Named(*window, u"Cédule 2 : jour de début"_s, QAccessible::SpinBox).size(), 0);

        // Back to French, which the page of schedule 5 has never shown: its French names must come
        // from the change itself and not from the time it was built.
        window->siLangDispatcher->SetActiveLanguage(2);
        QVERIFY(TheNamed(*window, u"Cédule 5 : heure de fin"_s, QAccessible::SpinBox));
        QVERIFY(TheNamed(*window, u"Adresse du nœud"_s, QAccessible::StaticText));
        QCOMPARE(Named(*window, u"Schedule 5: end time"_s, QAccessible::SpinBox).size(), 0);
    }

    void noControlOfTheWindowIsLeftWithoutAName_data() {
        QTest::addColumn<int>("language");
        QTest::newRow("French") << 2;
        QTest::newRow("English") << 1;
    }

    void noControlOfTheWindowIsLeftWithoutAName() {
        QFETCH(int, language);
        const auto window = MakeWindow(InLanguage(language));
        window->show();
        // Without this the check would pass over six of the seven schedules, as a page not yet
        // built has no controls to report.
        WithEverySchedulePage(*window);
        QCOMPARE(UnnamedControls(*window), QStringList());
    }

    // Guards the check itself: if UnnamedControls stopped seeing controls, the tests that expect
    // an empty list would still pass, and only this one would fail.
    void aControlAddedWithoutANameIsReported() {
        // What the check above catches: a control a later change adds and forgets to name.
        const auto window = MakeWindow();
        // The three widgets belong to their parents, which delete them with the window. They are
        // added before show(), as a child given to a parent already visible stays hidden until it
        // is shown itself.
        auto *spin = new QSpinBox(window->findChild<QWidget *>(u"Panel3"_s));
        spin->setObjectName(u"editSlave4"_s); // no row names a fourth device
        auto *icon = new QToolButton(window.get());
        icon->setObjectName(u"btnIconOnly"_s);
        // Only an icon and no text, so the button has no words from which a name could be taken.
        icon->setIcon(window->findChild<QToolButton *>(u"btnRefreshConnectionDetails"_s)->icon());
        // A label is normally named by its text; this one has none, so it must be reported as
        // well.
        auto *line = new QLabel(window->findChild<QWidget *>(u"Footer"_s));
        line->setObjectName(u"LabelEmptyLine"_s);
        window->show();
        const QStringList unnamed = UnnamedControls(*window);
        // Exactly the three added above, which also means that none of the window's own controls
        // is in the list.
        QCOMPARE(unnamed.size(), 3);
        // The entries read "objectName (role)", so the object name is looked for as a part of the
        // entry. One match for each name rules out a control listed twice.
        for (const QString &objectName : {u"editSlave4"_s, u"btnIconOnly"_s, u"LabelEmptyLine"_s})
            QVERIFY2(unnamed.filter(objectName).size() == 1, qPrintable(unnamed.join(u", "_s)));
    }

    // Same layout as the table for the main window, less the tab: each control again makes one row
    // per language.
    void eachHistoryControlIsFoundByItsName_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QAccessible::Role>("role");
        QTest::addColumn<QString>("objectName");
        const struct {
            const char *Row;
            const char16_t *French, *English;
            QAccessible::Role Role;
            const char16_t *ObjectName;
        } controls[] = {
            {"beacon list", u"Balise", u"Beacon", QAccessible::ComboBox, u"cbHistoryNode"},
            {"visits", u"Visites", u"Visits", QAccessible::Table, u"tblVisits"},
            {"changes", u"Changements de la configuration", u"Changes in the configuration",
             QAccessible::List, u"lstDifferences"},
            {"message", u"Message de l'historique", u"History message", QAccessible::StaticText,
             u"LabelHistoryMessage"},
            {"sync result", u"Résultat de la synchronisation", u"Synchronization result",
             QAccessible::StaticText, u"LabelSyncResult"},
            {"sync button", u"Synchroniser", u"Synchronize", QAccessible::Button, u"btnSyncHistory"},
            {"report button", u"Rapport…", u"Report…", QAccessible::Button, u"btnHistoryReport"},
            {"load a visit", u"Charger dans l'éditeur", u"Load into the editor", QAccessible::Button,
             u"btnRestoreVisit"},
        };
        for (const auto &control : controls) {
            QTest::addRow("%s, French", control.Row)
                << 2 << QString::fromUtf16(control.French) << control.Role
                << QString::fromUtf16(control.ObjectName);
            QTest::addRow("%s, English", control.Row)
                << 1 << QString::fromUtf16(control.English) << control.Role
                << QString::fromUtf16(control.ObjectName);
        }
    }

    void eachHistoryControlIsFoundByItsName() {
        QFETCH(int, language);
        QFETCH(QString, name);
        QFETCH(QAccessible::Role, role);
        QFETCH(QString, objectName);
        const auto window = MakeWindow(InLanguage(language));
        window->show();
        // Opened through the window's own button, so the dialog gets its language and history file
        // the way it does in use.
        THistoryDialog *dialog = OpenHistory(*window);
        QVERIFY(dialog);
        QAccessibleInterface *found = TheNamed(*dialog, name, role);
        QVERIFY(found);
        QCOMPARE(ObjectNameOf(found), objectName);
        // Deleted here, while the window still lives; a child removes itself from its parent, so
        // the window does not delete it again. When a check above fails, the test returns early
        // and the window deletes the dialog.
        delete dialog;
    }

    void theBatteryChartIsNamed() {
        const auto window = MakeWindow();
        window->show();
        THistoryDialog *dialog = OpenHistory(*window);
        QVERIFY(dialog);
        // The chart is present only when its module could be loaded, so its absence skips the test
        // instead of failing it.
        if (!dialog->findChild<QWidget *>(u"chartBattery"_s))
            QSKIP("the chart's module is not beside the test program");
        // Reads the widget's own property and not the accessibility tree, so the result does not
        // depend on the role or the children the chart reports.
        QCOMPARE(dialog->findChild<QWidget *>(u"chartBattery"_s)->accessibleName(),
                 u"Tension de la batterie au fil des visites"_s);
        delete dialog;
    }

    void noControlOfTheBeaconNetworksIsLeftWithoutAName_data() {
        QTest::addColumn<int>("language");
        QTest::newRow("French") << 2;
        QTest::newRow("English") << 1;
    }

    void noControlOfTheBeaconNetworksIsLeftWithoutAName() {
        QFETCH(int, language);
        TWindowSetup setup = InLanguage(language);
        // Replaces the default Wi-Fi of the test window, which answers that joining is not
        // available and so gives no list. It is a factory because the window makes and owns its
        // Wi-Fi object itself.
        setup.Wifi = [] { return std::make_unique<TNetworksInRange>(); };
        const auto window = MakeWindow(setup);
        window->show();
        // Waits up to five seconds for the first list and gives null when none came, so the checks
        // below never look at a dialog still waiting.
        TBeaconNetworksDialog *dialog = OpenBeaconNetworks(*window);
        QVERIFY(dialog);
        // Makes sure that the table really has rows; an empty one could pass the check for names
        // without proving much.
        QCOMPARE(dialog->ShownNetworks().size(), 2);
        QCOMPARE(UnnamedControls(*dialog), QStringList());
        // An empty result from UnnamedControls does not tell whether the names are the right ones,
        // so the table and the state line are also looked up by their words in the chosen
        // language.
        QVERIFY(TheNamed(*dialog,
                         language == 2 ? u"Réseaux de balises à portée"_s : u"Beacon networks in range"_s,
                         QAccessible::Table));
        QVERIFY(TheNamed(*dialog, language == 2 ? u"État de la liste"_s : u"State of the list"_s,
                         QAccessible::StaticText));
    }

    void noControlOfTheHistoryIsLeftWithoutAName_data() {
        QTest::addColumn<int>("language");
        QTest::newRow("French") << 2;
        QTest::newRow("English") << 1;
    }

    void noControlOfTheHistoryIsLeftWithoutAName() {
        QFETCH(int, language);
        const auto window = MakeWindow(InLanguage(language));
        window->show();
        THistoryDialog *dialog = OpenHistory(*window);
        QVERIFY(dialog);
        QCOMPARE(UnnamedControls(*dialog), QStringList());
        // A local object declared after the window, so it is destroyed first, before the window
        // and the translations it was given.
        TReportDialog report(TestHistoryFile(), *window->siLang, window.get());
        report.show();
        QCOMPARE(UnnamedControls(report), QStringList());
        // One name is checked by its words as well, to show that the report follows the window's
        // language.
        QVERIFY(TheNamed(report, language == 2 ? u"Profil standard"_s : u"Standard profile"_s,
                         QAccessible::StaticText));
        delete dialog;
    }
};

// Supplies main(): it creates the application object the widgets need and runs every private slot
// as a test. The moc file is included below because the Q_OBJECT class is defined in this source
// file and not in a header.
QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
