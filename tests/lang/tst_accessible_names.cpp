// Accessible names from a section of a translation table of the test's own: a control's own row, a row
// for every number a name ends with (%1), the own row before the pattern, English where French has no
// text, controls without a row left as they are; followed through language changes for as long as the
// window lives; a named label reads its text as value and a named list says its name, its item as value.

#include "app/lang/AccessibleNames.h"
#include "app/lang/TsiLang.h"

#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Builds a small form of controls with a language dispatcher and a table parsed from text, then
// checks the accessible name each control ends up with. ApplyAccessibleNames() names the controls
// once, in the language active at that moment, so a test of French names sets the language first.
// FollowAccessibleNames() names them at once and again when the language changes. Each test makes
// its own TSmallWindow, so no name or language carries over to the next.
constexpr QStringView Section = u"Names";

// Tabs separate key, English and French. The cbMonth row needs its last tab: it makes the empty
// French text a column of its own. The sbDay0 row stands after the sbDay%1 pattern, so taking the
// first row that fits would give the wrong name.
const QString Table = uR"(
[stOtherStrings_Unicode]
btnRefresh.Text	Refresh	Actualiser
[Names]
dlgSmall	The small window	La petite fenêtre
btnRefresh	Refresh the details	Actualiser les détails
sbDay%1	Schedule %1: start day	Cédule %1 : jour de début
sbDay0	Always: start day	Toujours : jour de début
LabelNode	Node address	Adresse du nœud
cbMonth	Month	
[Other]
sbOther	In another section	Dans une autre section
)"_s;

// A small window of controls without texts of their own.
struct TSmallWindow {
    TSmallWindow() {
        Form->setObjectName(u"dlgSmall"_s);
        Add<QToolButton>(u"btnRefresh"_s);
        // Only names made of the prefix sbDay and a number at the end fit the pattern; sbDay,
        // sbDay3x and 7 are near misses that must stay unnamed.
        for (const QString &name : {u"sbDay1"_s, u"sbDay7"_s, u"sbDay12"_s, u"sbDay0"_s, u"sbDay"_s,
                                    u"sbOther"_s, u"sbDay3x"_s, u"7"_s})
            Add<QSpinBox>(name);
        Add<QLabel>(u"LabelNode"_s)->setText(u"04711"_s);
        auto *month = Add<QComboBox>(u"cbMonth"_s);
        month->addItems({u"January"_s, u"February"_s});
        // The second item is chosen so that the value read later cannot be mistaken for the first
        // item of the list.
        month->setCurrentIndex(1);
        Lang.SetLangDispatcher(&Dispatcher);
    }

    // The form is the parent and deletes the control, so callers must not delete the pointer they
    // get back. The object name is what the naming and NameOf() go by.
    template <class Control>
    Control *Add(const QString &name) {
        auto *control = new Control(Form.get());
        control->setObjectName(name);
        return control;
    }

    // findChild() looks only at descendants, so the form itself is handled apart. For other names
    // a control must have been added under that name, as the result is used directly.
    QString NameOf(const QString &objectName) const {
        return objectName == Form->objectName() ? Form->accessibleName()
                                                : Form->findChild<QWidget *>(objectName)->accessibleName();
    }

    // The order of these members matters: Lang is built from Form.get(), so Form comes first. They
    // are destroyed in reverse, Lang before the dispatcher and the form it was given.
    std::unique_ptr<QWidget> Form = std::make_unique<QWidget>();
    TsiLangDispatcher Dispatcher;
    TsiLang Lang{Form.get(), TTranslationTable::Parse(Table)};
};

} // namespace

class TestAccessibleNames : public QObject {
    Q_OBJECT

private slots:
    void eachControlTakesItsRowsName_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("objectName");
        QTest::addColumn<QString>("name");
        QTest::newRow("the window itself") << 2 << u"dlgSmall"_s << u"La petite fenêtre"_s;
        QTest::newRow("own row") << 2 << u"btnRefresh"_s << u"Actualiser les détails"_s;
        QTest::newRow("own row, English") << 1 << u"btnRefresh"_s << u"Refresh the details"_s;
        QTest::newRow("pattern, first slot") << 2 << u"sbDay1"_s << u"Cédule 1 : jour de début"_s;
        QTest::newRow("pattern, last slot") << 2 << u"sbDay7"_s << u"Cédule 7 : jour de début"_s;
        // The whole number at the end is taken: 12 goes into %1, not just the 2.
        QTest::newRow("pattern, two digits") << 1 << u"sbDay12"_s << u"Schedule 12: start day"_s;
        QTest::newRow("own row before the pattern") << 2 << u"sbDay0"_s << u"Toujours : jour de début"_s;
        QTest::newRow("no French text: English") << 2 << u"cbMonth"_s << u"Month"_s;
        QTest::newRow("prefix without a number") << 2 << u"sbDay"_s << QString();
        QTest::newRow("number not at the end") << 2 << u"sbDay3x"_s << QString();
        QTest::newRow("a number alone") << 2 << u"7"_s << QString();
        QTest::newRow("row of another section") << 2 << u"sbOther"_s << QString();
    }

    void eachControlTakesItsRowsName() {
        QFETCH(int, language);
        QFETCH(QString, objectName);
        TSmallWindow window;
        // The language comes before the naming, because ApplyAccessibleNames() does not follow
        // later changes.
        window.Dispatcher.SetActiveLanguage(language);
        ApplyAccessibleNames(*window.Form, window.Lang, Section);
        QTEST(window.NameOf(objectName), "name");
    }

    void aControlWithoutARowKeepsTheNameItHas() {
        TSmallWindow window;
        // sbOther has a row, but in the section [Other], so naming from [Names] must leave the
        // hand-set name alone.
        window.Form->findChild<QWidget *>(u"sbOther"_s)->setAccessibleName(u"named by hand"_s);
        ApplyAccessibleNames(*window.Form, window.Lang, Section);
        QCOMPARE(window.NameOf(u"sbOther"_s), u"named by hand"_s);
    }

    void aSectionNotInTheTableNamesNothing() {
        TSmallWindow window;
        ApplyAccessibleNames(*window.Form, window.Lang, u"NoSuchSection");
        QCOMPARE(window.NameOf(u"btnRefresh"_s), QString());
    }

    void onlyControlsUnderTheRootAreNamed() {
        TSmallWindow window;
        // The root passed on is a child of the form. sbDay1 and the form have rows in the section
        // too, but lie outside that root.
        auto *part = window.Add<QWidget>(u"Part"_s);
        auto *inside = new QSpinBox(part);
        inside->setObjectName(u"sbDay5"_s);
        ApplyAccessibleNames(*part, window.Lang, Section);
        QCOMPARE(inside->accessibleName(), u"Schedule 5: start day"_s);
        QCOMPARE(window.NameOf(u"sbDay1"_s), QString());
        QCOMPARE(window.NameOf(u"dlgSmall"_s), QString());
    }

    void followedNamesChangeWithTheLanguage() {
        TSmallWindow window;
        FollowAccessibleNames(*window.Form, window.Lang, Section);
        // Checked before any language change: following also names the controls straight away.
        QCOMPARE(window.NameOf(u"sbDay7"_s), u"Schedule 7: start day"_s);
        window.Dispatcher.SetActiveLanguage(2);
        QCOMPARE(window.NameOf(u"sbDay7"_s), u"Cédule 7 : jour de début"_s);
        QCOMPARE(window.NameOf(u"btnRefresh"_s), u"Actualiser les détails"_s);
        window.Dispatcher.SetActiveLanguage(1);
        QCOMPARE(window.NameOf(u"sbDay7"_s), u"Schedule 7: start day"_s);
    }

    void aWindowGoneIsNoLongerFollowed() {
        TSmallWindow window;
        FollowAccessibleNames(*window.Form, window.Lang, Section);
        // The controls are deleted while Lang and the dispatcher live on, so the next change of
        // language still goes out.
        window.Form.reset();
        window.Dispatcher.SetActiveLanguage(2); // would name controls that are gone
        QCOMPARE(window.Lang.ActiveLanguage(), 2);
    }

    void aNamedLabelReadsItsTextAsValue() {
        TSmallWindow window;
        auto *label = window.Form->findChild<QLabel *>(u"LabelNode"_s);
        // Qt's own interface exists already, made when the text was set.
        QVERIFY(QAccessible::queryAccessibleInterface(label));
        window.Dispatcher.SetActiveLanguage(2);
        ApplyAccessibleNames(*window.Form, window.Lang, Section);
        // Asked for again after naming, as the interface fetched earlier need not be the one now
        // in use.
        QAccessibleInterface *interface = QAccessible::queryAccessibleInterface(label);
        QCOMPARE(interface->role(), QAccessible::StaticText);
        QCOMPARE(interface->text(QAccessible::Name), u"Adresse du nœud"_s);
        QCOMPARE(interface->text(QAccessible::Value), u"04711"_s);
        // The value must follow a later setText() through the same interface, and rich text must
        // be read without its tags.
        label->setText(u"<b>00012</b>"_s);
        QCOMPARE(interface->text(QAccessible::Value), u"00012"_s);
        QVERIFY(interface->textInterface());
        // The end offset is not included: 0 to 3 of 00012 gives 000.
        QCOMPARE(interface->textInterface()->text(0, 3), u"000"_s);
    }

    void aNamedListSaysItsNameAndItsItemAsValue() {
        TSmallWindow window;
        auto *month = window.Form->findChild<QComboBox *>(u"cbMonth"_s);
        QVERIFY(QAccessible::queryAccessibleInterface(month));
        ApplyAccessibleNames(*window.Form, window.Lang, Section);
        QAccessibleInterface *interface = QAccessible::queryAccessibleInterface(month);
        QCOMPARE(interface->role(), QAccessible::ComboBox);
        QCOMPARE(interface->text(QAccessible::Name), u"Month"_s);
        QCOMPARE(interface->text(QAccessible::Value), u"February"_s);
        // No new naming and no new query: the value is read from the list at the time of asking.
        month->setCurrentIndex(0);
        QCOMPARE(interface->text(QAccessible::Value), u"January"_s);
        // The one child holds the list's entries; its two children answer to January and February.
        QCOMPARE(interface->childCount(), 1);
        QCOMPARE(interface->indexOfChild(interface->child(0)), 0);
        QCOMPARE(interface->child(0)->childCount(), 2);
    }

    void anUnnamedLabelKeepsQtsInterface() {
        TSmallWindow window;
        auto *caption = window.Add<QLabel>(u"LabelCaption"_s);
        caption->setText(u"Address:"_s);
        QAccessibleInterface *before = QAccessible::queryAccessibleInterface(caption);
        ApplyAccessibleNames(*window.Form, window.Lang, Section);
        // The pointers are compared, not just the texts: a label without a row must keep the very
        // same interface object.
        QCOMPARE(QAccessible::queryAccessibleInterface(caption), before);
        QCOMPARE(before->text(QAccessible::Name), u"Address:"_s);
    }
};

// Widgets need a QApplication, which this macro makes; the guiless one would not do.
QTEST_MAIN(TestAccessibleNames)
#include "tst_accessible_names.moc"
