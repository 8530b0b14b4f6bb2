// The editor's rules, driven through the controls' own change signals as the operator would: the month
// rule, the in-use caption colour, the mode rule and the reset.

#include "tests/app/WindowFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTimeEdit>

using namespace Qt::StringLiterals;

namespace {
// fromRgba reads 0xAARRGGBB, so the leading FF means fully opaque. The colour comparison includes
// alpha, so these must match what the window sets in that byte too.
const QColor Green = QColor::fromRgba(0xFF008000);
const QColor Black = QColor::fromRgba(0xFF000000);
} // namespace

// Each test sets controls in a new window and reads what the window's handlers did to the others.
// The helpers search that window afresh on each call, so tests name a control by prefix and slot
// and seldom hold a pointer. A function ending in _data feeds its rows to the test of the same
// name.
class TestEditor : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function, and before each row of a data-driven one, so
    // no row sees the values left by another.
    void init() { FWindow = MakeWindow(); }
    // Runs even when a failed check has returned early from the test, so the old window is gone
    // before the next one is made.
    void cleanup() { FWindow.reset(); }

    void monthBoundsTheDay_data();
    void monthBoundsTheDay();
    void aLongerMonthDoesNotGiveTheDayBack();
    void choosingTheSameMonthChangesNothing();
    void monthRuleReachesOnlyItsOwnSlot();
    void inUseColoursOnlyItsOwnCaption();
    void modeRule_data();
    void modeRule();
    void modeSwitchKeepsScheduleValues();
    void resetRestoresEveryDefault();

private:
    QSpinBox *Day(const char *prefix, int slot) { return FindSlot<QSpinBox>(*FWindow, prefix, slot); }
    QComboBox *Combo(const char *prefix, int slot) { return FindSlot<QComboBox>(*FWindow, prefix, slot); }
    QCheckBox *Box(const char *prefix, int slot) { return FindSlot<QCheckBox>(*FWindow, prefix, slot); }
    // Tab indexes count from 0 and slots from 1: the caption of slot 4 is at index 3.
    QTabBar *Captions() { return Find<QTabWidget>(*FWindow, u"TabControl1"_s)->tabBar(); }

    std::unique_ptr<TfrmMain> FWindow;
};

void TestEditor::monthBoundsTheDay_data() {
    QTest::addColumn<bool>("from");
    QTest::addColumn<int>("day");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("shownDay");
    QTest::addColumn<int>("largestDay");

    // The month column is a list index with January at 0, so 1 is February and 3 is April. A day
    // above the month's length is cut to it (30 becomes 28), while one inside it stays and only
    // the bound moves (15 stays, maximum 28).
    QTest::newRow("from 30, February") << true << 30 << 1 << 28 << 28;
    QTest::newRow("to 31, April") << false << 31 << 3 << 30 << 30;
    QTest::newRow("to 31, November") << false << 31 << 10 << 30 << 30;
    QTest::newRow("from 15, February") << true << 15 << 1 << 15 << 28;
    QTest::newRow("from 31, July") << true << 31 << 6 << 31 << 31;
}

void TestEditor::monthBoundsTheDay() {
    QFETCH(bool, from);
    QFETCH(int, day);
    QFETCH(int, month);
    QFETCH(int, shownDay);
    QFETCH(int, largestDay);

    QSpinBox *dayField = Day(from ? "sbFromDay" : "sbToDay", 2);
    // The day goes in before the month. In the other order the spin box would clip it on entry,
    // and the test would not see the month change pulling it back.
    dayField->setValue(day);
    Combo(from ? "cbFromMonth" : "cbToMonth", 2)->setCurrentIndex(month);

    QCOMPARE(dayField->value(), shownDay);
    QCOMPARE(dayField->maximum(), largestDay);
    QCOMPARE(dayField->minimum(), 1);
    // Tries the bound as well as reading it: a spin box clips a value above its maximum, so with
    // April chosen 31 becomes 30.
    dayField->setValue(31);
    QCOMPARE(dayField->value(), largestDay);
}

void TestEditor::aLongerMonthDoesNotGiveTheDayBack() {
    Day("sbFromDay", 1)->setValue(30);
    Combo("cbFromMonth", 1)->setCurrentIndex(1); // February
    Combo("cbFromMonth", 1)->setCurrentIndex(2); // March
    // February cut 30 to 28. March raises the maximum to 31 again but the earlier 30 is not
    // remembered, so 28 stays.
    QCOMPARE(Day("sbFromDay", 1)->value(), 28);
    QCOMPARE(Day("sbFromDay", 1)->maximum(), 31);
}

void TestEditor::choosingTheSameMonthChangesNothing() {
    Combo("cbToMonth", 3)->setCurrentIndex(3); // April: 30
    Day("sbToDay", 3)->setMaximum(31);         // a bound the rule did not set
    // Setting the index a list already has emits no change signal. If the rule ran again here, it
    // would put the maximum back to 30.
    Combo("cbToMonth", 3)->setCurrentIndex(3);
    QCOMPARE(Day("sbToDay", 3)->maximum(), 31);
}

void TestEditor::monthRuleReachesOnlyItsOwnSlot() {
    Combo("cbToMonth", 5)->setCurrentIndex(1);
    for (int slot = 1; slot <= 7; ++slot) {
        // The From field of slot 5 must keep 31 as well: the To month bounds only the To day.
        QCOMPARE(Day("sbToDay", slot)->maximum(), slot == 5 ? 28 : 31);
        QCOMPARE(Day("sbFromDay", slot)->maximum(), 31);
    }
}

void TestEditor::inUseColoursOnlyItsOwnCaption() {
    Box("cbEnabled", 4)->setChecked(true);
    for (int index = 0; index < 7; ++index)
        QCOMPARE(Captions()->tabTextColor(index), index == 3 ? Green : Black);
    Box("cbEnabled", 4)->setChecked(false);
    for (int index = 0; index < 7; ++index)
        QCOMPARE(Captions()->tabTextColor(index), Black);
}

void TestEditor::modeRule_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("tabsEnabled");
    QTest::addColumn<bool>("patternShown");
    // The pattern list belongs to mode 1 and the schedule tabs to mode 2; mode 0 offers neither,
    // and no mode offers both.
    QTest::newRow("OFF") << 0 << false << false;
    QTest::newRow("Always ON") << 1 << false << true;
    QTest::newRow("Scheduled") << 2 << true << false;
}

void TestEditor::modeRule() {
    QFETCH(int, mode);
    QFETCH(bool, tabsEnabled);
    QFETCH(bool, patternShown);
    auto *modes = Find<QComboBox>(*FWindow, u"cbMode"_s);
    modes->setCurrentIndex(mode == 0 ? 2 : 0); // come from another mode, so the change signal fires
    modes->setCurrentIndex(mode);
    QCOMPARE(Find<QWidget>(*FWindow, u"TabControl1"_s)->isEnabled(), tabsEnabled);
    // isHidden reads the control's own flag. isVisible would be false for every control here,
    // because the window is never shown.
    QCOMPARE(!Find<QWidget>(*FWindow, u"cbFlashMode0"_s)->isHidden(), patternShown);
    QCOMPARE(!Find<QWidget>(*FWindow, u"LabelFlashing0"_s)->isHidden(), patternShown);
}

void TestEditor::modeSwitchKeepsScheduleValues() {
    auto *modes = Find<QComboBox>(*FWindow, u"cbMode"_s);
    modes->setCurrentIndex(2);
    Box("cbEnabled", 6)->setChecked(true);
    Day("sbFromDay", 6)->setValue(12);
    Combo("cbFlashMode", 6)->setCurrentIndex(3);
    Find<QComboBox>(*FWindow, u"cbFlashMode0"_s)->setCurrentIndex(2);

    // Goes through both modes that disable the tabs before returning to Scheduled. The values set
    // above differ from the reset defaults, so a reset on the way would show.
    modes->setCurrentIndex(0);
    modes->setCurrentIndex(1);
    modes->setCurrentIndex(2);

    QVERIFY(Box("cbEnabled", 6)->isChecked());
    QCOMPARE(Day("sbFromDay", 6)->value(), 12);
    QCOMPARE(Combo("cbFlashMode", 6)->currentIndex(), 3);
    QCOMPARE(Find<QComboBox>(*FWindow, u"cbFlashMode0"_s)->currentIndex(), 2);
}

void TestEditor::resetRestoresEveryDefault() {
    Find<QComboBox>(*FWindow, u"cbMode"_s)->setCurrentIndex(2);
    Find<QComboBox>(*FWindow, u"cbFlashMode0"_s)->setCurrentIndex(3);
    Find<QSpinBox>(*FWindow, u"editSlave2"_s)->setValue(1234);
    Box("cbEnabled", 5)->setChecked(true);
    Combo("cbFromMonth", 5)->setCurrentIndex(1);
    // April lowers the To day's maximum to 30. To end on 31, the reset has to raise that maximum
    // before it writes the day, or the spin box would clip 31 to 30.
    Combo("cbToMonth", 5)->setCurrentIndex(3);
    Day("sbFromDay", 5)->setValue(20);
    FindSlot<QTimeEdit>(*FWindow, "teFromTime", 5)->setTime(QTime(7, 30));
    Box("cbWednesday", 5)->setChecked(false);
    Combo("cbFlashMode", 5)->setCurrentIndex(0);

    FWindow->ResetScheduleControls();

    QCOMPARE(Find<QComboBox>(*FWindow, u"cbMode"_s)->currentIndex(), 1);
    QCOMPARE(Find<QComboBox>(*FWindow, u"cbFlashMode0"_s)->currentIndex(), 3); // left alone
    QVERIFY(!Find<QWidget>(*FWindow, u"TabControl1"_s)->isEnabled());
    QVERIFY(!Find<QWidget>(*FWindow, u"cbFlashMode0"_s)->isHidden());
    for (const char *slave : {"editSlave1", "editSlave2", "editSlave3"})
        QCOMPARE(Find<QSpinBox>(*FWindow, QString::fromLatin1(slave))->value(), 0);
    // Only slot 5 was changed, but all seven are checked, since the reset must give each slot the
    // same defaults and leave none out.
    for (int slot = 1; slot <= 7; ++slot) {
        QVERIFY(!Box("cbEnabled", slot)->isChecked());
        QCOMPARE(Captions()->tabTextColor(slot - 1), Black);
        QCOMPARE(Combo("cbFromMonth", slot)->currentIndex(), 0);
        QCOMPARE(Combo("cbToMonth", slot)->currentIndex(), 11);
        QCOMPARE(Day("sbFromDay", slot)->value(), 1);
        QCOMPARE(Day("sbFromDay", slot)->maximum(), 31);
        QCOMPARE(Day("sbToDay", slot)->value(), 31);
        QCOMPARE(Day("sbToDay", slot)->maximum(), 31);
        QCOMPARE(FindSlot<QTimeEdit>(*FWindow, "teFromTime", slot)->time().toString(u"HH:mm"_s), u"00:00"_s);
        QCOMPARE(FindSlot<QTimeEdit>(*FWindow, "teToTime", slot)->time().toString(u"HH:mm"_s), u"23:59"_s);
        for (const char *day :
             {"cbSunday", "cbMonday", "cbTuesday", "cbWednesday", "cbThursday", "cbFriday", "cbSaturday"})
            QVERIFY(Box(day, slot)->isChecked());
        // The reset selects the second pattern, not the first one that the form itself starts
        // with.
        QCOMPARE(Combo("cbFlashMode", slot)->currentIndex(), 1);
    }
}

QTEST_MAIN(TestEditor)
#include "tst_editor.moc"
