// The translation components on a small window whose controls carry the names of the real ones: switching
// the language rewrites texts and lists, keeps what has no text in the new language, keeps selections and
// values, and fires no change signal; messages by key.

#include "app/lang/TsiLang.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// These spellings must equal the English column of the translation table, character for character.
// The round trip in listsTakeTheNewItemsAndKeepTheirSelection reads the items before the first
// switch and expects the same ones after switching to French and back, so a name respelled here
// alone fails there.
const QStringList EnglishMonths = {u"January"_s,   u"Febuary"_s, u"March"_s,    u"April"_s,
                                   u"Mai"_s,       u"June"_s,    u"Jully"_s,    u"August"_s,
                                   u"September"_s, u"October"_s, u"November"_s, u"December"_s};
// Shared by the always-on flash box and the seven slot boxes. The order matters because selections
// are checked by index: index 2 is "Alternate 300/300" here and has to read "Alternance 300/300"
// in French.
const QStringList EnglishFlash = {u"Alternate 500/500"_s, u"Alternate 400/400"_s, u"Alternate 300/300"_s,
                                  u"Alternate 200/200"_s};

} // namespace

// The window's controls, named and filled as the form has them (language 1).
class TfrmMain : public QWidget {
    Q_OBJECT

public:
    // Builds the window in its English state. Controls are looked up by object name later, so a
    // name changed here must change in the test rows too. Everything ends up below the window in
    // the object tree, which lets findChild reach it and frees it with the window.
    TfrmMain() {
        setWindowTitle(u"Corvane Services - Beacon"_s);
        auto *layout = new QVBoxLayout(this);
        Label(this, u"HeaderLabel"_s, u"Corvane Services - Beacon"_s);
        auto *radio = new QRadioButton(u"Local Wifi access point"_s, this);
        radio->setObjectName(u"rbConnectionAP"_s);
        radio = new QRadioButton(u"Public Network"_s, this);
        radio->setObjectName(u"rbConnectNetwork"_s);
        // The box holds one item but starts with nothing selected, the case in which a rewrite
        // could select "None" by accident.
        auto *lightId = Combo(this, u"cbConnectLightID"_s, {u"None"_s}, -1);
        Q_UNUSED(lightId);

        auto *group = new QGroupBox(u"Connection details"_s, this);
        group->setObjectName(u"GroupBox1"_s);
        layout->addWidget(group);
        Label(group, u"Label35"_s, u"Address:"_s);
        Label(group, u"LabelNodeAddress"_s, u"00000"_s);
        Label(group, u"Label24"_s, u"Version:"_s);
        Label(group, u"LabelDeviceVersion"_s, u"0.0.0"_s);
        Label(group, u"Label25"_s, u"Time:"_s);
        Label(group, u"LabelDeviceTime"_s, u"2017-01-01 22:44"_s);
        Label(group, u"Label27"_s, u"Voltage:"_s);
        Label(group, u"LabelDeviceVBatt"_s, u"0 V"_s);

        auto *modeArea = new QWidget(this);
        modeArea->setObjectName(u"Panel3"_s);
        Combo(modeArea, u"cbMode"_s, {u"OFF"_s, u"Always ON"_s, u"Scheduled"_s}, 0);
        Label(modeArea, u"Label3"_s, u"Mode"_s);
        // Gives editSlave1 to editSlave3. Their values belong to the operator, and
        // valuesAndFormatsTheOperatorSeesAreNotTexts checks that a switch leaves them alone.
        for (int device = 1; device <= 3; ++device)
            SpinBox(modeArea, u"editSlave%1"_s.arg(device), 0, 30000, 0);
        Label(modeArea, u"Label23"_s, u"Send schedule to these devices"_s);
        Label(modeArea, u"LabelFlashing0"_s, u"Flashing"_s);
        Combo(modeArea, u"cbFlashMode0"_s, EnglishFlash, 0);

        auto *tabs = new QTabWidget(this);
        tabs->setObjectName(u"TabControl1"_s);
        layout->addWidget(tabs);
        // Label numbers per slot, in the order From, To, Flashing. The numbering is irregular, so
        // it cannot be computed: slot 1 uses Label1, Label2 and Label17, while slot 7 uses
        // Label14, Label15 and Label16. Number 3 is left out because Label3 is the "Mode" label.
        static const int labelNumbers[7][3] = {{1, 2, 17},   {4, 5, 18},   {6, 7, 19},  {8, 9, 20},
                                               {10, 11, 21}, {12, 13, 22}, {14, 15, 16}};
        for (int slot = 1; slot <= 7; ++slot) {
            const QString n = QString::number(slot);
            auto *page = new QWidget;
            page->setObjectName(u"TabSchedule"_s + n);
            // The page is created without a parent; addTab places it below the tab widget, which
            // then owns it. The caption belongs to the tab widget and not to the page, so TextOf
            // has to ask the tab widget for it.
            tabs->addTab(page, n);
            auto *panel = new QWidget(page);
            auto *time = new QTimeEdit(panel);
            time->setObjectName(u"teFromTime"_s + n);
            time->setDisplayFormat(u"HH:mm"_s);
            time = new QTimeEdit(panel);
            time->setObjectName(u"teToTime"_s + n);
            time->setDisplayFormat(u"HH:mm"_s);
            const QStringList days = {u"Sunday"_s,   u"Monday"_s, u"Tuesday"_s, u"Wednesday"_s,
                                      u"Thursday"_s, u"Friday"_s, u"Saturday"_s};
            for (const QString &day : days) {
                // The caption is the first three letters, while the object name keeps the full
                // day: "Wednesday" in slot 2 becomes the caption "Wed" on cbWednesday2.
                auto *box = new QCheckBox(day.first(3), panel);
                box->setObjectName(u"cb"_s + day + n);
            }
            auto *enabled = new QCheckBox(u"Schedule "_s + n + u" Enabled"_s, panel);
            enabled->setObjectName(u"cbEnabled"_s + n);
            Label(panel, u"Label%1"_s.arg(labelNumbers[slot - 1][0]), u"From"_s);
            Label(panel, u"Label%1"_s.arg(labelNumbers[slot - 1][1]), u"To"_s);
            SpinBox(panel, u"sbFromDay"_s + n, 1, 31, 1);
            SpinBox(panel, u"sbToDay"_s + n, 1, 31, 31);
            // The two month boxes start at opposite ends, January (0) and December (11), and the
            // day boxes above at 1 and 31, so a fresh slot spans the whole year.
            Combo(panel, u"cbFromMonth"_s + n, EnglishMonths, 0);
            Combo(panel, u"cbToMonth"_s + n, EnglishMonths, 11);
            Combo(panel, u"cbFlashMode"_s + n, EnglishFlash, 0);
            Label(panel, u"Label%1"_s.arg(labelNumbers[slot - 1][2]), u"Flashing"_s);
        }

        auto *apply = new QPushButton(u"Apply parameters"_s, this);
        apply->setObjectName(u"btnApplyConfig"_s);
    }

    template <typename T>
    T *Find(const QString &name) const {
        // The search goes through the whole object tree and matches both name and type, so a
        // control of the right name but another class counts as absent. Stopping the run at once
        // names the missing control, where a null result would crash later in the test body.
        T *control = findChild<T *>(name);
        if (!control)
            qFatal("fixture has no control %s", qPrintable(name));
        return control;
    }

    // The text a row of the table writes: window title, label, button, group title or tab caption.
    QString TextOf(const QString &name) const {
        // The window has no object name in this fixture, so its row goes by the class name and
        // must be handled before the search among the children.
        if (name == u"TfrmMain")
            return windowTitle();
        QObject *control = findChild<QObject *>(name);
        if (auto *label = qobject_cast<QLabel *>(control))
            return label->text();
        // QAbstractButton covers push buttons, radio buttons and check boxes with one cast.
        if (auto *button = qobject_cast<QAbstractButton *>(control))
            return button->text();
        if (auto *group = qobject_cast<QGroupBox *>(control))
            return group->title();
        auto *tabs = Find<QTabWidget>(u"TabControl1"_s);
        // A tab page is a plain QWidget, so the cast alone proves nothing, as it would succeed for
        // a spin box too. indexOf gives -1 for a widget that is not a page, and such a name falls
        // through to the fatal error.
        if (auto *page = qobject_cast<QWidget *>(control); page && tabs->indexOf(page) >= 0)
            return tabs->tabText(tabs->indexOf(page));
        qFatal("fixture has no text control %s", qPrintable(name));
    }

    // Copies the texts out, so a list taken before a switch stays as it was and can be compared
    // with the box afterwards.
    QStringList ItemsOf(const QString &name) const {
        auto *combo = Find<QComboBox>(name);
        QStringList items;
        for (int index = 0; index < combo->count(); ++index)
            items.append(combo->itemText(index));
        return items;
    }

private:
    static QLabel *Label(QWidget *parent, const QString &name, const QString &text) {
        auto *label = new QLabel(text, parent);
        label->setObjectName(name);
        return label;
    }

    static QComboBox *Combo(QWidget *parent, const QString &name, const QStringList &items, int index) {
        auto *combo = new QComboBox(parent);
        combo->setObjectName(name);
        combo->addItems(items);
        // Has to follow addItems: filling an empty combo box selects its first item, so an index
        // of -1 set earlier would be lost.
        combo->setCurrentIndex(index);
        return combo;
    }

    static QSpinBox *SpinBox(QWidget *parent, const QString &name, int minimum, int maximum, int value) {
        auto *box = new QSpinBox(parent);
        box->setObjectName(name);
        // The range comes first because setValue clamps to the current range, which is 0 to 99 on
        // a new spin box. A start value above 99 would be cut if the order were reversed.
        box->setRange(minimum, maximum);
        box->setValue(value);
        return box;
    }
};

// A window of the same controls but another class: its title is no row of the table.
class TOtherWindow : public QWidget {
    Q_OBJECT
};

namespace {

// The window with its two components, linked as when the window is created.
struct TWindowFixture {
    // The member order is needed. Translator takes the address of Form, so Form must be built
    // before it, and destruction runs backwards: Translator goes while its window and its
    // dispatcher still exist. The other orders are tried in componentsAndWindowsMayGoInAnyOrder.
    TfrmMain Form;
    TsiLangDispatcher Dispatcher;
    TsiLang Translator{&Form};

    TWindowFixture() { Translator.SetLangDispatcher(&Dispatcher); }
};

} // namespace

// Qt Test runs each private slot as a test, except that a slot ending in _data fills the table for
// the test of the same name, which then runs once per row. The tests build their own windows and
// dispatchers, so no language carries over from one to the next.
class TestTsiLang : public QObject {
    Q_OBJECT

private slots:
    void startsInEnglishAndLinkingRewritesNothing() {
        TfrmMain form;
        // The label gets a text that is in neither language before the component is linked. If
        // linking rewrote the window, this text would be replaced by the English one and the last
        // comparison would fail.
        form.Find<QLabel>(u"HeaderLabel"_s)->setText(u"own text"_s);
        TsiLangDispatcher dispatcher;
        QCOMPARE(dispatcher.ActiveLanguage(), 1);
        QCOMPARE(dispatcher.Language(), u"English"_s);
        QCOMPARE(dispatcher.NumOfLanguages(), 2);
        QCOMPARE(dispatcher.LangNames(), (QStringList{u"English"_s, u"Français"_s}));

        TsiLang translator(&form);
        translator.SetLangDispatcher(&dispatcher);
        QCOMPARE(translator.ActiveLanguage(), 1);
        QCOMPARE(translator.Language(), u"English"_s);
        QCOMPARE(translator.NumOfLanguages(), 2);
        QCOMPARE(translator.LangDispatcher(), &dispatcher);
        QCOMPARE(form.TextOf(u"HeaderLabel"_s), u"own text"_s);
    }

    // Each row names a control and the text expected in both languages. The names are resolved by
    // TextOf, so one table covers captions, labels, buttons, group titles and tabs.
    void switchingRewritesTextsThatHaveOne_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("french");

        QTest::newRow("window caption")
            << u"TfrmMain"_s << u"Corvane Services - Beacon"_s << u"Corvane Services - Signaux lumineux"_s;
        QTest::newRow("header") << u"HeaderLabel"_s << u"Corvane Services - Beacon"_s
                                << u"Corvane Services - Signaux lumineux"_s;
        QTest::newRow("radio button")
            << u"rbConnectionAP"_s << u"Local Wifi access point"_s << u"Connexion Point d'accès Wifi"_s;
        QTest::newRow("second radio button")
            << u"rbConnectNetwork"_s << u"Public Network"_s << u"Réseau publique"_s;
        QTest::newRow("group box title")
            << u"GroupBox1"_s << u"Connection details"_s << u"Détails de la connexion"_s;
        QTest::newRow("label in group") << u"Label35"_s << u"Address:"_s << u"Adresse:"_s;
        QTest::newRow("push button") << u"btnApplyConfig"_s << u"Apply parameters"_s
                                     << u"Appliquer les paramètres"_s;
        QTest::newRow("devices label")
            << u"Label23"_s << u"Send schedule to these devices"_s << u"Envoyer la cédule aux appareils"_s;
        QTest::newRow("always-on flashing") << u"LabelFlashing0"_s << u"Flashing"_s << u"Clignotement"_s;
        QTest::newRow("time label") << u"Label25"_s << u"Time:"_s << u"Heure:"_s;
        QTest::newRow("voltage label") << u"Label27"_s << u"Voltage:"_s << u"Tension:"_s;
        // Both languages have the same word here, so this row cannot show that a rewrite took
        // place; it shows that the text comes through unchanged.
        QTest::newRow("version label, same text") << u"Label24"_s << u"Version:"_s << u"Version:"_s;
        QTest::newRow("enabled box slot 1")
            << u"cbEnabled1"_s << u"Schedule 1 Enabled"_s << u"Cédule 1 en fonction"_s;
        QTest::newRow("enabled box slot 6")
            << u"cbEnabled6"_s << u"Schedule 6 Enabled"_s << u"Cédule 6 en fonction"_s;
        QTest::newRow("sunday slot 7") << u"cbSunday7"_s << u"Sun"_s << u"Dim"_s;
        QTest::newRow("wednesday slot 2") << u"cbWednesday2"_s << u"Wed"_s << u"Mer"_s;
        QTest::newRow("saturday slot 4") << u"cbSaturday4"_s << u"Sat"_s << u"Sam"_s;
        QTest::newRow("from label slot 1") << u"Label1"_s << u"From"_s << u"De"_s;
        // Label15 belongs to slot 7 and Label17 to slot 1, as laid out in labelNumbers. These rows
        // catch a mix-up between the From and To pairs and the flashing labels, whose numbers run
        // separately for slots 1 to 6.
        QTest::newRow("to label slot 7") << u"Label15"_s << u"To"_s << u"à"_s;
        QTest::newRow("flashing label slot 7") << u"Label16"_s << u"Flashing"_s << u"Clignotement"_s;
        QTest::newRow("flashing label slot 1") << u"Label17"_s << u"Flashing"_s << u"Clignotement"_s;
        // No French text: the form's own text stays.
        QTest::newRow("mode label") << u"Label3"_s << u"Mode"_s << u"Mode"_s;
        QTest::newRow("node address") << u"LabelNodeAddress"_s << u"00000"_s << u"00000"_s;
        QTest::newRow("device version") << u"LabelDeviceVersion"_s << u"0.0.0"_s << u"0.0.0"_s;
        QTest::newRow("device time") << u"LabelDeviceTime"_s << u"2017-01-01 22:44"_s
                                     << u"2017-01-01 22:44"_s;
        QTest::newRow("battery") << u"LabelDeviceVBatt"_s << u"0 V"_s << u"0 V"_s;
        for (int slot = 1; slot <= 7; ++slot) {
            const QString n = QString::number(slot);
            // The captions are the slot numbers and read the same in both languages. addRow
            // formats the row name, giving "tab caption 1" to "tab caption 7".
            QTest::addRow("tab caption %d", slot) << u"TabSchedule"_s + n << n << n;
        }
    }

    // Goes to French and back for each row. Dispatcher and translator are both asked for their
    // language, since the switch is made on the dispatcher and must arrive at the linked
    // component.
    void switchingRewritesTextsThatHaveOne() {
        QFETCH(QString, control);
        TWindowFixture window;
        window.Dispatcher.SetActiveLanguage(2);
        QCOMPARE(window.Dispatcher.ActiveLanguage(), 2);
        QCOMPARE(window.Dispatcher.Language(), u"Français"_s);
        QCOMPARE(window.Translator.ActiveLanguage(), 2);
        QCOMPARE(window.Translator.Language(), u"Français"_s);
        // QTEST compares with the named column of the current row, so the column name must match
        // the one given to addColumn.
        QTEST(window.Form.TextOf(control), "french");

        window.Dispatcher.SetActiveLanguage(1);
        QCOMPARE(window.Dispatcher.Language(), u"English"_s);
        QTEST(window.Form.TextOf(control), "english");
    }

    // The changes are made while French is active. Neither control has a different text in French,
    // but English has one for both, so going back to 1 must overwrite them: the third tab, index
    // 2, returns from "changed" to "3", and the address from "01234" to "00000".
    void switchingBackRestoresTextsWrittenByHand() {
        TWindowFixture window;
        window.Dispatcher.SetActiveLanguage(2);
        window.Form.Find<QTabWidget>(u"TabControl1"_s)->setTabText(2, u"changed"_s);
        window.Form.Find<QLabel>(u"LabelNodeAddress"_s)->setText(u"01234"_s);
        window.Dispatcher.SetActiveLanguage(1);
        QCOMPARE(window.Form.TextOf(u"TabSchedule3"_s), u"3"_s);
        QCOMPARE(window.Form.TextOf(u"LabelNodeAddress"_s), u"00000"_s);
    }

    void listsTakeTheNewItemsAndKeepTheirSelection_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("frenchText");

        QTest::newRow("mode, scheduled") << u"cbMode"_s << 2 << u"Cédulé"_s;
        QTest::newRow("mode, off") << u"cbMode"_s << 0 << u"Hors fonction"_s;
        QTest::newRow("last month December") << u"cbToMonth5"_s << 11 << u"Décembre"_s;
        QTest::newRow("first month February") << u"cbFromMonth1"_s << 1 << u"Février"_s;
        QTest::newRow("first month August") << u"cbFromMonth7"_s << 7 << u"Août"_s;
        QTest::newRow("slot flash") << u"cbFlashMode3"_s << 2 << u"Alternance 300/300"_s;
        QTest::newRow("always-on flash") << u"cbFlashMode0"_s << 3 << u"Alternance 200/200"_s;
        // With nothing selected the current text is empty in both languages. QString() compares
        // equal to any empty string, so it serves as the expected value.
        QTest::newRow("light id, nothing selected") << u"cbConnectLightID"_s << -1 << QString();
    }

    void listsTakeTheNewItemsAndKeepTheirSelection() {
        QFETCH(QString, control);
        QFETCH(int, selected);
        TWindowFixture window;
        auto *combo = window.Form.Find<QComboBox>(control);
        // The selection is made before the English items and text are recorded, so the return to
        // language 1 is compared with the state just before the first switch.
        combo->setCurrentIndex(selected);
        const QStringList englishItems = window.Form.ItemsOf(control);
        const QString englishText = combo->currentText();

        window.Dispatcher.SetActiveLanguage(2);
        QCOMPARE(combo->currentIndex(), selected);
        QTEST(combo->currentText(), "frenchText");
        // An equal count guards against items being appended to the old ones instead of replacing
        // them.
        QCOMPARE(combo->count(), englishItems.size());

        window.Dispatcher.SetActiveLanguage(1);
        QCOMPARE(combo->currentIndex(), selected);
        QCOMPARE(combo->currentText(), englishText);
        QCOMPARE(window.Form.ItemsOf(control), englishItems);
    }

    // The mode and light lists are compared in full. For the slot lists one item per box is enough
    // to show that the box was reached, taken at the indices 1, 11 and 0.
    void everyListIsTranslated() {
        TWindowFixture window;
        window.Dispatcher.SetActiveLanguage(2);
        QCOMPARE(window.Form.ItemsOf(u"cbMode"_s),
                 (QStringList{u"Hors fonction"_s, u"Toujours en fonction"_s, u"Cédulé"_s}));
        QCOMPARE(window.Form.ItemsOf(u"cbConnectLightID"_s), QStringList{u"Aucun"_s});
        for (int slot = 1; slot <= 7; ++slot) {
            const QString n = QString::number(slot);
            QCOMPARE(window.Form.ItemsOf(u"cbFromMonth"_s + n).at(1), u"Février"_s);
            QCOMPARE(window.Form.ItemsOf(u"cbToMonth"_s + n).at(11), u"Décembre"_s);
            QCOMPARE(window.Form.ItemsOf(u"cbFlashMode"_s + n).at(0), u"Alternance 500/500"_s);
        }
    }

    void noListSignalsAChangeDuringASwitch() {
        TWindowFixture window;
        // A selection other than the one the form starts with, so a rewrite that falls back to a
        // default index would be noticed.
        window.Form.Find<QComboBox>(u"cbToMonth2"_s)->setCurrentIndex(3);
        // QSignalSpy is a QObject and cannot be copied, so the list holds shared pointers to the
        // spies.
        QList<std::shared_ptr<QSignalSpy>> spies;
        const QList<QComboBox *> combos = window.Form.findChildren<QComboBox *>();
        // Three single boxes (light, mode, always-on flash) plus three in each of the seven slots:
        // 3 + 3 * 7 = 24. Without this check an empty search would leave no spies, and the test
        // would pass without testing anything.
        QVERIFY(combos.size() >= 24);
        for (QComboBox *combo : combos) {
            spies.append(std::make_shared<QSignalSpy>(combo, &QComboBox::currentIndexChanged));
            // Both signals are watched because the index stays the same during a switch while the
            // current text does change; a test on the index alone would miss the second one.
            spies.append(std::make_shared<QSignalSpy>(combo, &QComboBox::currentTextChanged));
        }
        window.Dispatcher.SetActiveLanguage(2);
        window.Dispatcher.SetActiveLanguage(1);
        for (const auto &spy : spies)
            QCOMPARE(spy->count(), 0);
    }

    void theActiveLanguageAgainRewritesNothing() {
        TWindowFixture window;
        window.Dispatcher.SetActiveLanguage(2);
        // The hand-made texts mark the window: they survive only if the second request for
        // language 2 writes nothing. A label, a list item and the window title are marked, as they
        // are written in different ways.
        window.Form.Find<QLabel>(u"HeaderLabel"_s)->setText(u"hand-made"_s);
        window.Form.Find<QComboBox>(u"cbMode"_s)->setItemText(0, u"hand-made item"_s);
        window.Form.setWindowTitle(u"hand-made title"_s);

        window.Dispatcher.SetActiveLanguage(2);
        // The same request made directly on the component, which must ignore it just as it does
        // when it comes through the dispatcher.
        window.Translator.SetActiveLanguage(2);
        QCOMPARE(window.Form.TextOf(u"HeaderLabel"_s), u"hand-made"_s);
        QCOMPARE(window.Form.ItemsOf(u"cbMode"_s).at(0), u"hand-made item"_s);
        QCOMPARE(window.Form.windowTitle(), u"hand-made title"_s);
    }

    void aSwitchIsAnnouncedOnceTheTextsAreRewritten() {
        // What follows the language (the accessible names) reads the new texts and language when told.
        TWindowFixture window;
        QStringList headersWhenTold;
        QList<int> languagesWhenTold;
        // The handler records what the window shows at the moment of the signal. Were the signal
        // sent before the rewrite, the first header recorded would still be the English one. A
        // failed comparison leaves the handler early, so that switch is missing from the lists and
        // the checks below fail too.
        QObject::connect(&window.Translator, &TsiLang::LanguageChanged, [&](int language) {
            QCOMPARE(language, window.Translator.ActiveLanguage());
            languagesWhenTold.append(language);
            headersWhenTold.append(window.Form.TextOf(u"HeaderLabel"_s));
        });
        window.Dispatcher.SetActiveLanguage(2);
        window.Dispatcher.SetActiveLanguage(2); // the same: nothing to tell
        window.Dispatcher.SetActiveLanguage(3); // no language
        window.Dispatcher.SetActiveLanguage(1);
        // Four requests give two announcements. The repeated 2 and the invalid 3 are silent, and
        // the return to 1 is reported, which also shows that the invalid number did not disturb
        // the state.
        QCOMPARE(languagesWhenTold, (QList<int>{2, 1}));
        QCOMPARE(headersWhenTold,
                 (QStringList{u"Corvane Services - Signaux lumineux"_s, u"Corvane Services - Beacon"_s}));
    }

    void aNumberThatIsNoLanguageIsIgnored_data() {
        QTest::addColumn<int>("language");
        QTest::newRow("zero") << 0;
        QTest::newRow("three") << 3;
        QTest::newRow("negative") << -1;
    }

    void aNumberThatIsNoLanguageIsIgnored() {
        QFETCH(int, language);
        TWindowFixture window;
        // French is set first so that a fallback to language 1 would show. Starting from English,
        // ignoring the number and falling back to the default would look the same.
        window.Dispatcher.SetActiveLanguage(2);
        window.Dispatcher.SetActiveLanguage(language);
        QCOMPARE(window.Dispatcher.ActiveLanguage(), 2);
        QCOMPARE(window.Dispatcher.Language(), u"Français"_s);
        QCOMPARE(window.Translator.ActiveLanguage(), 2);
        QCOMPARE(window.Form.TextOf(u"HeaderLabel"_s), u"Corvane Services - Signaux lumineux"_s);
    }

    void valuesAndFormatsTheOperatorSeesAreNotTexts() {
        TWindowFixture window;
        window.Dispatcher.SetActiveLanguage(2);
        auto *fromDay = window.Form.Find<QSpinBox>(u"sbFromDay1"_s);
        auto *toDay = window.Form.Find<QSpinBox>(u"sbToDay4"_s);
        auto *slave = window.Form.Find<QSpinBox>(u"editSlave2"_s);
        auto *fromTime = window.Form.Find<QTimeEdit>(u"teFromTime1"_s);
        // The values differ from those the form starts with (1, 31 and 0), so a reset by the
        // switch below cannot go unnoticed.
        fromDay->setValue(5);
        toDay->setValue(17);
        slave->setValue(1234);
        fromTime->setTime(QTime(7, 45));

        // The English table holds "1", "31", "0" and "HH:nn" for these: none of it may reach the controls.
        window.Dispatcher.SetActiveLanguage(1);
        QCOMPARE(fromDay->value(), 5);
        QCOMPARE(toDay->value(), 17);
        QCOMPARE(slave->value(), 1234);
        QCOMPARE(fromTime->displayFormat(), u"HH:mm"_s);
        QCOMPARE(fromTime->time(), QTime(7, 45));
        QCOMPARE(window.Form.Find<QRadioButton>(u"rbConnectionAP"_s)->autoExclusive(), true);
    }

    // The same table is applied to a window of another class. Its title stays, because the title
    // row belongs to TfrmMain, while the label inside is found by its object name and is
    // translated as usual.
    void theWindowTitleIsTakenOnlyFromTheWindowClassRow() {
        TOtherWindow other;
        other.setWindowTitle(u"Plain"_s);
        auto *header = new QLabel(u"Corvane Services - Beacon"_s, &other);
        header->setObjectName(u"HeaderLabel"_s);
        TsiLangDispatcher dispatcher;
        TsiLang translator(&other);
        translator.SetLangDispatcher(&dispatcher);
        dispatcher.SetActiveLanguage(2);
        QCOMPARE(other.windowTitle(), u"Plain"_s);
        QCOMPARE(header->text(), u"Corvane Services - Signaux lumineux"_s);
    }

    // Lookup is by exact key within the messages section: another case, a word from the dialogs or
    // the row of a control gives an empty text. The leading blank in " WiFi" belongs to the
    // message and must not be trimmed.
    void messagesByKey_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");

        QTest::newRow("N/A") << 1 << u"IDS_NA"_s << u"N/A"_s;
        QTest::newRow("N/D") << 2 << u"IDS_NA"_s << u"N/D"_s;
        QTest::newRow("WiFi with blank") << 1 << u"IDS_ACCESS_POINT"_s << u" WiFi"_s;
        QTest::newRow("Wifi with blank") << 2 << u"IDS_ACCESS_POINT"_s << u" Wifi"_s;
        QTest::newRow("no access point en") << 1 << u"IDS_NO_ACCESS_POINT"_s << u"Access point unavailable"_s;
        QTest::newRow("no access point fr")
            << 2 << u"IDS_NO_ACCESS_POINT"_s << u"Point d'accès non disponnible"_s;
        QTest::newRow("success en") << 1 << u"IDS_OPERATION_SUCCESS"_s << u"Operation successfull"_s;
        QTest::newRow("success fr") << 2 << u"IDS_OPERATION_SUCCESS"_s << u"Opération réussie"_s;
        QTest::newRow("failure en") << 1 << u"IDS_OPERATION_FAILED"_s << u"Operation failed"_s;
        QTest::newRow("failure fr") << 2 << u"IDS_OPERATION_FAILED"_s << u"Échec de l'opération"_s;
        QTest::newRow("unknown key") << 2 << u"IDS_UNKNOWN"_s << QString();
        QTest::newRow("empty key") << 1 << QString() << QString();
        QTest::newRow("key differs in case") << 1 << u"ids_na"_s << QString();
        QTest::newRow("a dialog word is no message") << 2 << u"Warning"_s << QString();
        QTest::newRow("a control row is no message") << 2 << u"HeaderLabel.Text"_s << QString();
    }

    void messagesByKey() {
        QFETCH(int, language);
        QFETCH(QString, key);
        // The rows for language 1 ask for the language that is already active, so they read the
        // messages of a component that has never switched.
        TWindowFixture window;
        window.Dispatcher.SetActiveLanguage(language);
        QTEST(window.Translator.GetText(key), "text");
    }

    void anEmptyMessageStaysEmpty() {
        // Columns are separated by tabs: key, English, French. The French column is present but
        // empty here. Unlike a control, which keeps its old text in that case, a message does not
        // fall back to English.
        const TTranslationTable table =
            TTranslationTable::Parse(u"[stStrings_Unicode]\nIDS_ONLY_ENGLISH\tEnglish only\t\n"_s);
        TsiLangDispatcher dispatcher;
        // No window is needed for messages, so a component without one must still follow the
        // dispatcher.
        TsiLang translator(nullptr, table);
        translator.SetLangDispatcher(&dispatcher);
        QCOMPARE(translator.GetText(u"IDS_ONLY_ENGLISH"_s), u"English only"_s);
        dispatcher.SetActiveLanguage(2);
        QCOMPARE(translator.GetText(u"IDS_ONLY_ENGLISH"_s), QString());
    }

    void addedTextsSetToolTipsAndAreNoMessages() {
        TWindowFixture window;
        auto *apply = window.Form.Find<QPushButton>(u"btnApplyConfig"_s);
        const TTranslationTable table = TTranslationTable::Parse(
            u"[stAddedTexts_Unicode]\nbtnApplyConfig.Hint\tSends it\tL'envoie\nIDS_EXTRA\tExtra\tEn plus\n"_s);
        // A second component on the same window, with a table of its own. Both are linked to one
        // dispatcher, so a single switch runs through the two of them; the tool tip comes from
        // this one.
        TsiLang translator(&window.Form, table);
        translator.SetLangDispatcher(&window.Dispatcher);
        window.Dispatcher.SetActiveLanguage(2);
        QCOMPARE(apply->toolTip(), u"L'envoie"_s);
        QCOMPARE(translator.GetText(u"IDS_EXTRA"_s), QString()); // not in the messages section
        // The text is present in the table, under its own section, so the empty result above comes
        // from GetText looking in the messages section and not from a row that failed to parse.
        QCOMPARE(table.Text(SECTION_ADDED_TEXTS, u"IDS_EXTRA", 2), u"En plus"_s);
        window.Dispatcher.SetActiveLanguage(1);
        QCOMPARE(apply->toolTip(), u"Sends it"_s);
    }

    // Linking copies the dispatcher's language but leaves the window alone, so for a while
    // messages are French and the controls still English.
    void linkingToADispatcherInFrenchTakesItWithoutRewriting() {
        TfrmMain form;
        TsiLangDispatcher dispatcher;
        dispatcher.SetActiveLanguage(2);
        TsiLang translator(&form);
        translator.SetLangDispatcher(&dispatcher);
        QCOMPARE(translator.ActiveLanguage(), 2);
        QCOMPARE(translator.GetText(u"IDS_NA"_s), u"N/D"_s);
        QCOMPARE(form.TextOf(u"HeaderLabel"_s), u"Corvane Services - Beacon"_s);

        // The detour through English is needed: the dispatcher is already at 2, and asking for the
        // active language again does nothing. Only a real change from 1 to 2 writes the French
        // texts.
        dispatcher.SetActiveLanguage(1);
        dispatcher.SetActiveLanguage(2);
        QCOMPARE(form.TextOf(u"HeaderLabel"_s), u"Corvane Services - Signaux lumineux"_s);
    }

    // Both components use the same dispatcher but separate windows, so a switch that stopped after
    // the first component would leave the second window in English.
    void everyLinkedComponentSwitches() {
        TfrmMain first;
        TfrmMain second;
        TsiLangDispatcher dispatcher;
        TsiLang firstTranslator(&first);
        TsiLang secondTranslator(&second);
        firstTranslator.SetLangDispatcher(&dispatcher);
        secondTranslator.SetLangDispatcher(&dispatcher);
        dispatcher.SetActiveLanguage(2);
        QCOMPARE(first.TextOf(u"GroupBox1"_s), u"Détails de la connexion"_s);
        QCOMPARE(second.TextOf(u"GroupBox1"_s), u"Détails de la connexion"_s);
        QCOMPARE(secondTranslator.ActiveLanguage(), 2);
    }

    void anUnlinkedComponentNoLongerFollows() {
        TfrmMain form;
        TsiLangDispatcher dispatcher;
        TsiLangDispatcher otherDispatcher;
        TsiLang translator(&form);
        translator.SetLangDispatcher(&dispatcher);
        // Linking to another dispatcher drops the first link, so the switch on the first one must
        // not arrive. Passing nullptr below drops the link without a replacement, and the
        // component keeps the language it had.
        translator.SetLangDispatcher(&otherDispatcher);
        dispatcher.SetActiveLanguage(2);
        QCOMPARE(translator.ActiveLanguage(), 1);
        QCOMPARE(form.TextOf(u"HeaderLabel"_s), u"Corvane Services - Beacon"_s);
        translator.SetLangDispatcher(nullptr);
        otherDispatcher.SetActiveLanguage(2);
        QCOMPARE(translator.ActiveLanguage(), 1);
    }

    // Tries three orders of destruction: a component before its dispatcher, a window before its
    // component, and a dispatcher before its component. The survivor shows that the remaining link
    // still works after the first two.
    void componentsAndWindowsMayGoInAnyOrder() {
        TfrmMain survivorForm;
        TsiLangDispatcher dispatcher;
        TsiLang survivor(&survivorForm);
        survivor.SetLangDispatcher(&dispatcher);
        {
            auto *translator = new TsiLang(&survivorForm);
            translator->SetLangDispatcher(&dispatcher);
            // The dispatcher outlives this component, so the switch further down would reach a
            // deleted object if the link were still recorded.
            delete translator;
        }
        auto *form = new TfrmMain;
        TsiLang orphan(form);
        orphan.SetLangDispatcher(&dispatcher);
        delete form; // the window goes first: the switch must not touch it
        dispatcher.SetActiveLanguage(2);
        // Without its window the component still takes the new language; there is just nothing
        // left to rewrite.
        QCOMPARE(orphan.ActiveLanguage(), 2);
        QCOMPARE(survivorForm.TextOf(u"Label35"_s), u"Adresse:"_s);

        auto *shortLived = new TsiLangDispatcher;
        // Linking to the new dispatcher also releases the survivor from the old one. After the
        // deletion its link must read as null instead of pointing to the deleted object.
        survivor.SetLangDispatcher(shortLived);
        delete shortLived; // the dispatcher goes first
        QCOMPARE(survivor.LangDispatcher(), nullptr);
    }

    void aListOfAnotherLengthIsRebuiltWithoutSignals_data() {
        QTest::addColumn<QString>("frenchItems");
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("selectedAfter");
        QTest::addColumn<QString>("textAfter");
        QTest::newRow("longer list keeps the index") << u"Un,Deux,Trois,Quatre"_s << 2 << 2 << u"Trois"_s;
        QTest::newRow("shorter list keeps the index") << u"Un,Deux"_s << 1 << 1 << u"Deux"_s;
        // The box has three items and index 2 is selected. The French list has two, with 0 and 1
        // as valid indices, so the selection is dropped to -1 and not moved to a neighbouring
        // item.
        QTest::newRow("shorter list loses the index") << u"Un,Deux"_s << 2 << -1 << QString();
        QTest::newRow("nothing selected stays so") << u"Un,Deux,Trois,Quatre"_s << -1 << -1 << QString();
    }

    void aListOfAnotherLengthIsRebuiltWithoutSignals() {
        QFETCH(QString, frenchItems);
        QFETCH(int, selected);
        TfrmMain form;
        auto *mode = form.Find<QComboBox>(u"cbMode"_s);
        mode->setCurrentIndex(selected);
        // Items within a column are separated by commas, and the one containing a blank stands in
        // quotes. The second row names a control that the window does not have; it must be skipped
        // without harm to the first.
        const TTranslationTable table = TTranslationTable::Parse(
            QString(u"[stMultiLines_Unicode]\ncbMode.Items\tOFF,\"Always ON\",Scheduled\t"_s + frenchItems +
                    u"\nnoSuchControl.Items\ta\tb\n"_s));
        TsiLangDispatcher dispatcher;
        TsiLang translator(&form, table);
        translator.SetLangDispatcher(&dispatcher);
        // The spy is created after the starting index has been set, so the count covers the
        // language switch alone.
        QSignalSpy indexSpy(mode, &QComboBox::currentIndexChanged);
        dispatcher.SetActiveLanguage(2);
        QCOMPARE(form.ItemsOf(u"cbMode"_s), frenchItems.split(u','));
        QTEST(mode->currentIndex(), "selectedAfter");
        QTEST(mode->currentText(), "textAfter");
        // Stays zero even in the row where the index really goes from 2 to -1. Code that depends
        // on the selection is therefore not told by this signal and has to read the index after
        // the switch.
        QCOMPARE(indexSpy.count(), 0);
    }
};

// Supplies main with the application object that widgets need and runs the test class. The classes
// with Q_OBJECT are defined in this source file, so the generated moc file has to be included at
// its end, after their definitions.
QTEST_MAIN(TestTsiLang)
#include "tst_tsilang.moc"
