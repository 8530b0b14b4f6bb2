// The window as built: every control found by its composed name, the form's own defaults, the bands, and
// what the operator sees once the window has started.

#include "app/controls/AniIndicator.h"
#include "lang/CommaText.h"
#include "lang/TranslationTable.h"
#include "tests/app/WindowFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

// Gives the texts in list order, so one comparison against an expected list checks wording, order
// and count together. An empty list gives an empty result.
QStringList Items(const QComboBox &combo) {
    QStringList items;
    for (int i = 0; i < combo.count(); ++i)
        items.append(combo.itemText(i));
    return items;
}

// Reads the caption of a control found by name at any depth below the window. A missing control,
// or one of a type not handled here, gives a marker in angle brackets instead of an empty string,
// so the failed comparison shows which case it was. Combo boxes, spin boxes and tab pages end at
// the last marker, so callers compare those in their own way.
QString TextOf(const QWidget &window, const QString &name) {
    const QObject *control = window.findChild<QObject *>(name);
    if (!control)
        return u"<missing>"_s;
    if (const auto *label = qobject_cast<const QLabel *>(control))
        return label->text();
    // The button base class covers push buttons, check boxes and radio buttons in one branch.
    if (const auto *button = qobject_cast<const QAbstractButton *>(control))
        return button->text();
    if (const auto *group = qobject_cast<const QGroupBox *>(control))
        return group->title();
    return u"<no text>"_s;
}

} // namespace

// Each test makes its own window, so none depends on another's order or leftovers. Windows made
// with RunCreationHandler false show the form as built; the others have been through start-up,
// where the texts are translated and the defaults set. The last two pairs of tests check the
// translation table in both directions: from its rows to the controls, then from the controls back
// to its texts.
class TestForm : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void composedNamesResolveToTheirClassOnTheirPage_data();
    void composedNamesResolveToTheirClassOnTheirPage();
    void slotTagsAreThoseOfTheForm();
    void formDefaultsBeforeAnyHandlerRuns();
    void bandsOfTheWindow_data();
    void bandsOfTheWindow();
    void startUpShowsFrenchTexts_data();
    void startUpShowsFrenchTexts();
    void startUpState();
    void englishOnRequest();
    void busyIndicatorTwiceOnThenOnceOff();
    void busyIndicatorIsOnScreenBeforeTheWindowBlocks();
    void everyTableRowNamesAControlThatShowsItsTextAfterStartUp_data();
    void everyTableRowNamesAControlThatShowsItsTextAfterStartUp();
    void everyTextShownComesFromTheTable_data();
    void everyTextShownComesFromTheTable();
};

void TestForm::composedNamesResolveToTheirClassOnTheirPage_data() {
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("className");
    // Each prefix is tried with slots 1 to 7, so these 16 rows check 112 names. A prefix added to
    // the form's slots needs a row here to be covered.
    const std::pair<const char *, const char *> names[] = {
        {"TabSchedule", "QWidget"},   {"cbEnabled", "QCheckBox"},  {"sbFromDay", "QSpinBox"},
        {"cbFromMonth", "QComboBox"}, {"teFromTime", "QTimeEdit"}, {"sbToDay", "QSpinBox"},
        {"cbToMonth", "QComboBox"},   {"teToTime", "QTimeEdit"},   {"cbSunday", "QCheckBox"},
        {"cbMonday", "QCheckBox"},    {"cbTuesday", "QCheckBox"},  {"cbWednesday", "QCheckBox"},
        {"cbThursday", "QCheckBox"},  {"cbFriday", "QCheckBox"},   {"cbSaturday", "QCheckBox"},
        {"cbFlashMode", "QComboBox"}};
    for (const auto &[prefix, className] : names)
        QTest::newRow(prefix) << QString::fromLatin1(prefix) << QString::fromLatin1(className);
}

void TestForm::composedNamesResolveToTheirClassOnTheirPage() {
    QFETCH(QString, prefix);
    QFETCH(QString, className);
    const auto window = MakeWindow({.RunCreationHandler = false});
    WithEverySchedulePage(*window);
    const auto *tabs = Find<QTabWidget>(*window, u"TabControl1"_s);

    for (int slot = 1; slot <= 7; ++slot) {
        const QString name = prefix + QString::number(slot);
        // Collects every match instead of the first, so that two controls sharing a name fail the
        // count below. A lookup by name would otherwise reach just one of them, unnoticed.
        const auto matches = window->findChildren<QWidget *>(name);
        QCOMPARE(matches.size(), 1);
        // inherits also accepts subclasses, so the QWidget given for TabSchedule holds for a page
        // of any widget type.
        QVERIFY2(matches.first()->inherits(className.toLatin1().constData()), qPrintable(name));
        const QWidget *page = tabs->widget(slot - 1);
        // The first half is for the TabSchedule row, where the match is the page itself;
        // isAncestorOf is false for a widget and itself.
        QVERIFY2(page == matches.first() || page->isAncestorOf(matches.first()), qPrintable(name));
    }
    if (prefix != u"cbFlashMode"_s) // cbFlashMode0 is the pattern of mode "Always ON", never composed
        QVERIFY(!window->findChild<QWidget *>(prefix + u'0'));
    // Together with the loop, this fixes the upper end of the range: slots stop at 7.
    QVERIFY(!window->findChild<QWidget *>(prefix + u'8'));
}

void TestForm::slotTagsAreThoseOfTheForm() {
    const auto window = MakeWindow({.RunCreationHandler = false});
    WithEverySchedulePage(*window);
    const auto tag = [&window](const QString &name) { return Find<QObject>(*window, name)->property("Tag"); };
    // A property that was never set comes back as an invalid QVariant, which toInt would turn into
    // 0. Asking isValid tells "no tag" from "tag 0". The first page has no tag although pages 2 to
    // 7 carry their slot number, hence the slot > 1 condition in the loop.
    QVERIFY(!tag(u"TabSchedule1"_s).isValid());
    for (int slot = 1; slot <= 7; ++slot) {
        for (const char *prefix :
             {"cbEnabled", "cbFromMonth", "cbToMonth", "teFromTime", "teToTime", "sbFromDay", "sbToDay"})
            QCOMPARE(tag(QString::fromLatin1(prefix) + QString::number(slot)).toInt(), slot);
        QVERIFY(!tag(u"cbFlashMode"_s + QString::number(slot)).isValid());
        if (slot > 1)
            QCOMPARE(tag(u"TabSchedule"_s + QString::number(slot)).toInt(), slot);
    }
    const QStringList days{u"cbSunday1"_s,   u"cbMonday1"_s, u"cbTuesday1"_s, u"cbWednesday1"_s,
                           u"cbThursday1"_s, u"cbFriday1"_s, u"cbSaturday1"_s};
    // The day tags are single bits with Sunday highest: Sunday 64, Monday 32, down to Saturday 1.
    // Any set of days therefore has its own sum, and all seven give 127.
    const QList<int> tags{64, 32, 16, 8, 4, 2, 1};
    for (int i = 0; i < 7; ++i)
        QCOMPARE(tag(days[i]).toInt(), tags[i]);
    // The day tags checked above are those of slot 1; the Sunday box of slot 2 has none, so code
    // cannot count on reading a day's bit from the box of any slot.
    QVERIFY(!tag(u"cbSunday2"_s).isValid());
}

// Pins the state the form brings along before start-up changes it. Some values differ afterwards:
// the mode goes from index 0 to 1, and the texts from English to the chosen language.
void TestForm::formDefaultsBeforeAnyHandlerRuns() {
    const auto window = MakeWindow({.RunCreationHandler = false});
    QCOMPARE(window->windowTitle(), u"Corvane Services - Beacon"_s);
    QCOMPARE(Find<QComboBox>(*window, u"cbMode"_s)->currentIndex(), 0);
    QCOMPARE(Find<QComboBox>(*window, u"cbFlashMode0"_s)->currentIndex(), 0);
    QCOMPARE(Items(*Find<QComboBox>(*window, u"cbMode"_s)),
             (QStringList{u"OFF"_s, u"Always ON"_s, u"Scheduled"_s}));
    // Compared letter for letter and in order with the form's own items, so an entry here can
    // change only together with the form.
    const QStringList months{u"January"_s,   u"Febuary"_s, u"March"_s,    u"April"_s,
                             u"Mai"_s,       u"June"_s,    u"Jully"_s,    u"August"_s,
                             u"September"_s, u"October"_s, u"November"_s, u"December"_s};
    for (int slot = 1; slot <= 7; ++slot) {
        QCOMPARE(FindSlot<QComboBox>(*window, "cbFlashMode", slot)->currentIndex(), 0);
        QCOMPARE(FindSlot<QComboBox>(*window, "cbFromMonth", slot)->currentIndex(), 0);
        QCOMPARE(FindSlot<QComboBox>(*window, "cbToMonth", slot)->currentIndex(), 11);
        QCOMPARE(Items(*FindSlot<QComboBox>(*window, "cbToMonth", slot)), months);
        QCOMPARE(FindSlot<QSpinBox>(*window, "sbFromDay", slot)->value(), 1);
        QCOMPARE(FindSlot<QSpinBox>(*window, "sbToDay", slot)->value(), 31);
        QCOMPARE(FindSlot<QSpinBox>(*window, "sbToDay", slot)->maximum(), 31);
        QCOMPARE(FindSlot<QCheckBox>(*window, "cbEnabled", slot)->text(), u"Schedule %1 Enabled"_s.arg(slot));
    }
    const auto boxes = window->findChildren<QAbstractButton *>();
    for (const QAbstractButton *box : boxes) {
        // Plain push buttons are skipped. Among the checkable ones, the comparison asks two things
        // at once: rbConnectionAP is checked, and every other one is not.
        if (box->isCheckable())
            QCOMPARE(box->isChecked(), box->objectName() == u"rbConnectionAP"_s);
    }
    QVERIFY(Find<TAniIndicator>(*window, u"AniIndicator1"_s)->isHidden());
    QVERIFY(!Find<QWidget>(*window, u"rbConnectNetwork"_s)->isEnabled());
    QVERIFY(!Find<QWidget>(*window, u"cbConnectLightID"_s)->isEnabled());
    // An index of -1 means that nothing is selected, which is also what an empty list reports.
    QCOMPARE(Find<QComboBox>(*window, u"cbConnectLightID"_s)->currentIndex(), -1);
    // A tab whose colour was never set reports an invalid colour, not black. This therefore checks
    // that black has been set explicitly on each caption.
    for (int index = 0; index < 7; ++index)
        QCOMPARE(Find<QTabWidget>(*window, u"TabControl1"_s)->tabBar()->tabTextColor(index),
                 QColor::fromRgba(0xFF000000));
}

void TestForm::bandsOfTheWindow_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("height");
    // Each band starts where the one above ends (48 + 145 = 193, 193 + 96 = 289) down to 537. The
    // apply button starts at 559, leaving 22 pixels free, and the bottom bar ends at 591 + 23 =
    // 614, the window's height. Changing one height moves every top below it.
    QTest::newRow("header") << u"Header"_s << 0 << 48;
    QTest::newRow("connection area") << u"Panel1"_s << 48 << 145;
    QTest::newRow("mode area") << u"Panel3"_s << 193 << 96;
    QTest::newRow("schedule tabs") << u"TabControl1"_s << 289 << 217;
    QTest::newRow("empty strip") << u"Panel10"_s << 506 << 31;
    QTest::newRow("apply") << u"btnApplyConfig"_s << 559 << 32;
    QTest::newRow("bottom bar") << u"Footer"_s << 591 << 23;
}

void TestForm::bandsOfTheWindow() {
    QFETCH(QString, name);
    QFETCH(int, top);
    QFETCH(int, height);
    const auto window = MakeWindow();
    // Showing the window delivers pending resizes and layout work; before that, child geometry
    // need not be final.
    window->show();
    QCOMPARE(window->size(), QSize(405, 614));
    // Equal minimum and maximum sizes mean that the operator cannot resize the window, so the
    // fixed positions in the rows hold.
    QCOMPARE(window->minimumSize(), window->maximumSize());
    const QWidget *band = Find<QWidget>(*window, name);
    // Geometry is relative to the parent widget, so the tops in the rows are window coordinates
    // only while each band is a direct child of the window.
    QCOMPARE(band->parentWidget(), window.get());
    QCOMPARE(band->geometry(), QRect(0, top, 405, height));
}

void TestForm::startUpShowsFrenchTexts_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    const std::pair<const char16_t *, const char16_t *> rows[] = {
        {u"HeaderLabel", u"Corvane Services - Signaux lumineux"},
        {u"GroupBox1", u"Détails de la connexion"},
        {u"Label35", u"Adresse:"},
        {u"Label24", u"Version:"},
        {u"Label25", u"Heure:"},
        {u"Label27", u"Tension:"},
        {u"Label23", u"Envoyer la cédule aux appareils"},
        {u"LabelFlashing0", u"Clignotement"},
        {u"btnApplyConfig", u"Appliquer les paramètres"},
        {u"cbEnabled3", u"Cédule 3 en fonction"},
        {u"cbSunday5", u"Dim"},
        {u"cbSaturday7", u"Sam"},
        {u"Label1", u"De"},
        {u"Label2", u"à"},
        {u"Label17", u"Clignotement"},
        {u"Label14", u"De"},
        {u"Label16", u"Clignotement"},
        // No French text: the form's own stays.
        {u"Label3", u"Mode"},
        {u"LabelNodeAddress", u"00000"},
        {u"LabelDeviceVersion", u"0.0.0"},
        {u"LabelDeviceTime", u"2017-01-01 22:44"},
        {u"LabelDeviceVBatt", u"0 V"},
        // Written by the access point detection (no beacon network among the addresses).
        {u"rbConnectionAP", u"Point d'accès non disponnible"},
    };
    // The accented texts are kept as UTF-16 literals and turned into strings here. The control's
    // name also serves as the row's tag, so a failure names the control.
    for (const auto &[name, text] : rows)
        QTest::newRow(qPrintable(QString::fromUtf16(name)))
            << QString::fromUtf16(name) << QString::fromUtf16(text);
}

void TestForm::startUpShowsFrenchTexts() {
    QFETCH(QString, name);
    QFETCH(QString, text);
    // The beacon's own endpoint: detection sends nothing, and nothing else here talks to the beacon.
    const auto window = MakeWindow({.Endpoint = std::nullopt});
    WithEverySchedulePage(*window);
    QCOMPARE(TextOf(*window, name), text);
}

void TestForm::startUpState() {
    const auto window = MakeWindow({.Endpoint = std::nullopt});
    QCOMPARE(window->windowTitle(), u"Corvane Services - Signaux lumineux"_s);
    // Only the endpoint's text is compared; nothing in this test talks to the beacon.
    QCOMPARE(window->Services().BeaconEndpoint().Host, u"192.168.12.1"_s);
    QCOMPARE(window->Services().BeaconEndpoint().Port, quint16(40020));

    const auto *mode = Find<QComboBox>(*window, u"cbMode"_s);
    // Checking the items and then the current text shows that translating the list kept a
    // selection: index 1 now reads as the French for "Always ON".
    QCOMPARE(Items(*mode), (QStringList{u"Hors fonction"_s, u"Toujours en fonction"_s, u"Cédulé"_s}));
    QCOMPARE(mode->currentText(), u"Toujours en fonction"_s);
    QCOMPARE(Find<QComboBox>(*window, u"cbFlashMode0"_s)->currentText(), u"Alternance 500/500"_s);
    // The month lists are checked through their current text, which covers index and translation
    // together: index 11 has to read Décembre.
    QCOMPARE(FindSlot<QComboBox>(*window, "cbToMonth", 4)->currentText(), u"Décembre"_s);
    QCOMPARE(FindSlot<QComboBox>(*window, "cbFromMonth", 4)->currentText(), u"Janvier"_s);
    QCOMPARE(FindSlot<QComboBox>(*window, "cbFlashMode", 2)->currentText(), u"Alternance 400/400"_s);

    const auto *tabs = Find<QTabWidget>(*window, u"TabControl1"_s);
    QCOMPARE(tabs->currentWidget()->objectName(), u"TabSchedule1"_s);
    for (int index = 0; index < 7; ++index)
        QCOMPARE(tabs->tabText(index), QString::number(index + 1));
    // These follow from the mode being "Always ON": the schedule tabs are disabled, and the single
    // pattern and its label are shown.
    QVERIFY(!tabs->isEnabled());
    QVERIFY(!Find<QWidget>(*window, u"cbFlashMode0"_s)->isHidden());
    QVERIFY(!Find<QWidget>(*window, u"LabelFlashing0"_s)->isHidden());
    // In the form as built these two are disabled; after start-up they are hidden as well.
    QVERIFY(Find<QWidget>(*window, u"rbConnectNetwork"_s)->isHidden());
    QVERIFY(Find<QWidget>(*window, u"cbConnectLightID"_s)->isHidden());

    const auto *busy = Find<TAniIndicator>(*window, u"AniIndicator1"_s);
    QVERIFY(busy->isHidden());
    QVERIFY(!busy->isEnabled());
    QVERIFY(!busy->IsAnimating());
    QVERIFY(!window->OperationRunning());
    QVERIFY(!window->ValidNodeConfig());
}

void TestForm::englishOnRequest() {
    // Language 1 is English and 2 is French, the numbering the translation table uses too. The
    // three checks take one text each from the title, a list and the access point detection.
    const auto window = MakeWindow({.Endpoint = std::nullopt, .Language = 1});
    QCOMPARE(window->windowTitle(), u"Corvane Services - Beacon"_s);
    QCOMPARE(Find<QComboBox>(*window, u"cbMode"_s)->currentText(), u"Always ON"_s);
    QCOMPARE(TextOf(*window, u"rbConnectionAP"_s), u"Access point unavailable"_s);
}

void TestForm::busyIndicatorTwiceOnThenOnceOff() {
    const auto window = MakeWindow();
    const auto *busy = Find<TAniIndicator>(*window, u"AniIndicator1"_s);
    window->SetOperationRunning(true);
    window->SetOperationRunning(true);
    QVERIFY(!busy->isHidden());
    QVERIFY(busy->IsAnimating());
    QVERIFY(window->OperationRunning());
    // One "off" has to end two "on" calls: the running state is a flag, not a count. With a
    // counter, the indicator would still be turning here.
    window->SetOperationRunning(false);
    QVERIFY(busy->isHidden());
    QVERIFY(!busy->IsAnimating());
    QVERIFY(!window->OperationRunning());
}

void TestForm::busyIndicatorIsOnScreenBeforeTheWindowBlocks() {
    const auto window = MakeWindow();
    window->show();
    // Paint events reach only a window that is exposed on screen. Without this wait the count
    // below could stay 0 even when the indicator works.
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    auto *busy = Find<TAniIndicator>(*window, u"AniIndicator1"_s);
    // Count the indicator's paints, and post an event as the operator's click would be.
    struct TPaintCounter : QObject {
        int Paints = 0;
        // Returning false lets the event go on to the indicator, so counting does not stop it from
        // painting.
        bool eventFilter(QObject *, QEvent *event) override {
            if (event->type() == QEvent::Paint)
                ++Paints;
            return false;
        }
    } counter;
    busy->installEventFilter(&counter);
    bool pendingEventRan = false;
    // A zero timer fires only when events are processed. The test never runs the event loop after
    // this point, so the flag can turn true only if SetOperationRunning processes events before it
    // returns.
    QTimer::singleShot(0, window.get(), [&pendingEventRan] { pendingEventRan = true; });

    // Nothing between this call and the blocking work that follows it processes events.
    window->SetOperationRunning(true);
    QVERIFY(counter.Paints > 0);
    QVERIFY(pendingEventRan);
    // Turns the indicator off again while the filter and the flag captured by the timer still
    // exist.
    window->SetOperationRunning(false);
}

void TestForm::everyTableRowNamesAControlThatShowsItsTextAfterStartUp_data() {
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    // The rows come from the built-in table itself, so a text added to one of these sections is
    // tested without a change here.
    const TTranslationTable &table = TTranslationTable::Builtin();
    for (const QStringView name :
         {SECTION_CAPTIONS, SECTION_MULTI_LINES, SECTION_OTHER_STRINGS, SECTION_ADDED_TEXTS}) {
        for (const TTranslationRow &row : table.Section(name)->Rows) {
            if (name == SECTION_ADDED_TEXTS && !row.Key.contains(u'.'))
                continue; // a message key, not a control's property
            QTest::newRow(qPrintable(row.Key)) << name.toString() << row.Key;
        }
    }
}

// Follows one table row to its control and checks that the control shows the row's text. Each kind
// of property has its own branch that returns when done, and what is left has to be a plain Text
// property.
void TestForm::everyTableRowNamesAControlThatShowsItsTextAfterStartUp() {
    QFETCH(QString, section);
    QFETCH(QString, key);
    const TTranslationTable &table = TTranslationTable::Builtin();
    const TTranslationRow *row = table.Section(section)->Row(key);
    // A row without French text leaves the form's own, the English one.
    const QString shown = row->Text(2).isEmpty() ? row->Text(1) : row->Text(2);

    const auto window = MakeWindow({.Endpoint = std::nullopt});
    WithEverySchedulePage(*window);
    if (section == SECTION_CAPTIONS) {
        QCOMPARE(key, u"TfrmMain"_s);
        QCOMPARE(window->windowTitle(), shown);
        return;
    }
    // The key is split at its first dot: "cbMode.Items" gives the control "cbMode" and the
    // property "Items". The property takes all that follows that dot, further dots included.
    const QString name = key.section(u'.', 0, 0);
    const QString property = key.section(u'.', 1);
    QObject *control = name == u"TfrmMain"_s ? window.get() : window->findChild<QObject *>(name);
    QVERIFY2(control, qPrintable(u"no control "_s + name));
    // findChildren does not count the window itself, hence 0 for TfrmMain. For other names the
    // count must be 1, since with two controls of one name only one might get the text.
    QCOMPARE(window->findChildren<QObject *>(name).size(), name == u"TfrmMain"_s ? 0 : 1);

    if (property == u"StyleLookup"_s)
        return; // a look of the original's style; the look here is the window's own
    if (property == u"GroupName"_s) {
        const auto *radio = qobject_cast<QRadioButton *>(control);
        // Qt makes auto-exclusive radio buttons with the same parent exclude each other, so the
        // shared panel does the work of a group name. Moving a button to another panel would break
        // that.
        QVERIFY(radio && radio->autoExclusive());
        QCOMPARE(radio->parentWidget()->objectName(), u"Panel1"_s); // the group is their panel
        return;
    }
    if (property == u"Items"_s) {
        // The table holds a whole list as one comma text, split here before comparing, so the
        // number and order of items count too.
        QCOMPARE(Items(*qobject_cast<QComboBox *>(control)), ItemsFromCommaText(shown));
        return;
    }
    if (property == u"Format"_s) {
        QString format = shown;
        // The table writes minutes as "nn" where Qt writes "mm", so "hh:nn" is expected as
        // "hh:mm". replace changes the string in place, which is why it works on a copy.
        QCOMPARE(qobject_cast<QTimeEdit *>(control)->displayFormat(), format.replace(u"nn"_s, u"mm"_s));
        return;
    }
    if (property == u"Hint"_s) {
        QCOMPARE(qobject_cast<QWidget *>(control)->toolTip(), shown);
        return;
    }
    // Any property not handled above fails here, so a new kind in the table needs its own branch
    // before this line.
    QCOMPARE(property, u"Text"_s);
    if (name == u"rbConnectionAP"_s) {
        // Rewritten by the detection at start-up (no address of the beacon's network here).
        QCOMPARE(TextOf(*window, name), table.Text(SECTION_STRINGS, u"IDS_NO_ACCESS_POINT", 2));
        return;
    }
    // This base class covers the time fields as well as the number fields. They show a value
    // rather than a caption, so the table's text must equal what the reset leaves in them.
    if (auto *number = qobject_cast<QAbstractSpinBox *>(control)) {
        QCOMPARE(number->text(), shown); // the value after the start-up reset
        return;
    }
    // A page has no text of its own; its caption is on the tab, found through the page's index.
    if (auto *page = qobject_cast<QWidget *>(control); page && name.startsWith(u"TabSchedule"_s)) {
        const auto *tabs = Find<QTabWidget>(*window, u"TabControl1"_s);
        QCOMPARE(tabs->tabText(tabs->indexOf(page)), shown);
        return;
    }
    QCOMPARE(TextOf(*window, name), shown);
}

void TestForm::everyTextShownComesFromTheTable_data() {
    QTest::addColumn<int>("language");
    QTest::newRow("French") << 2;
    QTest::newRow("English") << 1;
}

// Goes the opposite way from the test before it: it walks the widgets and looks up each text in
// the table, so a text written straight into the code fails if the table lacks it.
void TestForm::everyTextShownComesFromTheTable() {
    QFETCH(int, language);
    const auto window = MakeWindow({.Endpoint = std::nullopt, .Language = language});
    WithEverySchedulePage(*window);
    // Every text of the table in this language; a control without one keeps the form's, the English.
    QStringList known;
    for (const TTranslationSection &section : TTranslationTable::Builtin().Sections()) {
        for (const TTranslationRow &row : section.Rows) {
            const QString text = row.Text(language).isEmpty() ? row.Text(1) : row.Text(language);
            // Lists are split into items because a combo box is checked item by item; the unsplit
            // comma text would match none of them.
            if (section.Name == SECTION_MULTI_LINES)
                known += ItemsFromCommaText(text);
            else
                known.append(text);
        }
    }
    // An empty text passes, since many widgets have no caption or tooltip.
    const auto isKnown = [&known](const QString &text) { return text.isEmpty() || known.contains(text); };

    QStringList unknown;
    // Strays are collected instead of failing at the first, so one run names each of them with its
    // control.
    const auto note = [&](const QObject *where, const QString &text) {
        if (!isKnown(text))
            unknown.append(where->objectName() + u": "_s + text);
    };
    note(window.get(), window->windowTitle());
    const auto widgets = window->findChildren<QWidget *>();
    // The search is recursive and also returns widgets that Qt creates inside others, such as a
    // tab widget's bar. Each one has its tooltip checked; the chain below then adds the texts its
    // type can show, and types outside the chain give nothing more.
    for (const QWidget *widget : widgets) {
        note(widget, widget->toolTip());
        if (const auto *label = qobject_cast<const QLabel *>(widget))
            note(widget, label->text());
        else if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
            note(widget, button->text());
        else if (const auto *group = qobject_cast<const QGroupBox *>(widget))
            note(widget, group->title());
        else if (const auto *list = qobject_cast<const QComboBox *>(widget))
            for (const QString &item : Items(*list))
                note(widget, item);
        else if (const auto *tabs = qobject_cast<const QTabWidget *>(widget))
            for (int index = 0; index < tabs->count(); ++index)
                note(widget, tabs->tabText(index));
    }
    QVERIFY2(unknown.isEmpty(), qPrintable(unknown.join(u"; "_s)));
}

// Supplies main with an application object and runs the private slots. The moc file is included
// below because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_MAIN(TestForm)
#include "tst_form.moc"
