// Between the editor's controls and the 86-byte configuration record, both ways.

#include "link/BeaconFrame.h"
#include "tests/app/WindowFixture.h"
#include "tests/support/CanonicalConfigs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QRandomGenerator>
#include <QSpinBox>
#include <QTimeEdit>

#include <cstring>

using namespace Qt::StringLiterals;

namespace {

using Setup = std::function<void(TfrmMain &)>;

void Select(TfrmMain &window, const QString &name, int index) {
    Find<QComboBox>(window, name)->setCurrentIndex(index);
}
void Number(TfrmMain &window, const QString &name, int value) {
    Find<QSpinBox>(window, name)->setValue(value);
}
void Check(TfrmMain &window, const QString &name, bool on) {
    Find<QCheckBox>(window, name)->setChecked(on);
}
// Slots count from 1 in control names but from 0 in the record: Slot("cbEnabled", 3) gives
// cbEnabled3, whose values are held in Schedules[2].
QString Slot(const char *prefix, int slot) {
    return QString::fromLatin1(prefix) + QString::number(slot);
}

// Name stems without their slot number, which Slot adds. The loops below use them to set or read
// all seven boxes of one slot.
const char *const Days[] = {"cbSunday",   "cbMonday", "cbTuesday", "cbWednesday",
                            "cbThursday", "cbFriday", "cbSaturday"};

// A schedule slot as the record holds it after the editor's reset: 1 January 00:00 to 31 December 23:59,
// every day, the second pattern.
TBeaconSchedule ResetSlot() {
    // Months count from 0, so 11 is December, while days count from 1. 0x7F sets the seven weekday
    // bits, and 0x10 holds list index 1 in its upper four bits.
    return {1, 1, 0, 0, 0, 31, 11, 23, 59, 0x7F, 0x10};
}

} // namespace

Q_DECLARE_METATYPE(Setup)

class TestConfig : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and before each row of a table, so no row sees
    // controls that another one changed.
    void init() { FWindow = MakeWindow(); }
    void cleanup() { FWindow.reset(); }

    void controlsToConfig_data();
    void controlsToConfig();
    void configToControls_data();
    void configToControls();
    void weekdayBitsBothWays_data();
    void weekdayBitsBothWays();
    void dayBroughtIntoItsMonthIsWrittenBackSo();
    void impossibleTimeStopsMidwayWithTheError();
    void canonicalRecordsSurviveShowAndApply();

private:
    // Replaced halfway through weekdayBitsBothWays, so pointers to controls must not be kept
    // across a call to MakeWindow.
    std::unique_ptr<TfrmMain> FWindow;
};

void TestConfig::controlsToConfig_data() {
    // A row carries a function that works the controls. Qt Test can store it in a column because
    // Setup is declared as a metatype above.
    QTest::addColumn<Setup>("setup");
    // What ControlsToConfig must return. The record is compared in either case, so a false result
    // does not excuse an incomplete record.
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QByteArray>("expected");

    {
        // Each expected record starts zeroed, so a field that the case does not set must be
        // written as zero. Here that covers Flash: pattern 3 is chosen in the list, but OFF leaves
        // it out of the record.
        TBeaconConfig config{};
        config.Slave1 = 12;
        config.Slave3 = 30000;
        QTest::newRow("OFF with relays") << Setup([](TfrmMain &w) {
            Select(w, u"cbMode"_s, 0);
            Number(w, u"editSlave1"_s, 12);
            Number(w, u"editSlave3"_s, 30000);
            Select(w, u"cbFlashMode0"_s, 3);
        }) << true << RecordBytes(config);
    }
    {
        TBeaconConfig config{};
        config.Mode = 1;
        // The pattern's list index goes into the upper four bits: index 2 gives 0x20.
        config.Flash = 0x20;
        QTest::newRow("Always ON, third pattern, schedule tabs ignored") << Setup([](TfrmMain &w) {
            Select(w, u"cbMode"_s, 1);
            Select(w, u"cbFlashMode0"_s, 2);
            Check(w, u"cbEnabled2"_s, true);
        }) << true << RecordBytes(config);
    }
    {
        TBeaconConfig config{};
        config.Mode = 2;
        // Flash is expected to be 3 in the Scheduled records, although none of these rows touches
        // the pattern list.
        config.Flash = 3;
        // Month 4 is May and month 8 is September. 0x02 is Monday and 0x20 is Friday, together
        // 0x22.
        config.Schedules[2] = {1, 9, 4, 6, 15, 20, 8, 21, 45, 0x02 | 0x20, 0x30};
        QTest::newRow("Scheduled, slot 3 only") << Setup([](TfrmMain &w) {
            Select(w, u"cbMode"_s, 2);
            Check(w, Slot("cbEnabled", 3), true);
            Number(w, Slot("sbFromDay", 3), 9);
            Select(w, Slot("cbFromMonth", 3), 4);
            // The record keeps hours and minutes only, so the 42 seconds are dropped and 6 and 15
            // remain.
            Find<QTimeEdit>(w, Slot("teFromTime", 3))->setTime(QTime(6, 15, 42));
            Number(w, Slot("sbToDay", 3), 20);
            Select(w, Slot("cbToMonth", 3), 8);
            Find<QTimeEdit>(w, Slot("teToTime", 3))->setTime(QTime(21, 45));
            // A slot starts with all its days ticked, so they are cleared before Monday and Friday
            // are set. Otherwise the mask would be 0x7F.
            for (const char *day : Days)
                Check(w, Slot(day, 3), false);
            Check(w, Slot("cbMonday", 3), true);
            Check(w, Slot("cbFriday", 3), true);
            Select(w, Slot("cbFlashMode", 3), 3);
        }) << true << RecordBytes(config);
    }
    {
        TBeaconConfig config{};
        config.Mode = 2;
        config.Flash = 3;
        config.Schedules[1] = ResetSlot();
        config.Schedules[4] = ResetSlot();
        // A slot in use with no day ticked still makes a valid schedule: the row expects true and
        // a mask of 0.
        config.Schedules[4].DaysOfWeek = 0;
        QTest::newRow("Scheduled, slots 2 and 5 after a reset, one without days") << Setup([](TfrmMain &w) {
            Select(w, u"cbMode"_s, 2);
            Check(w, Slot("cbEnabled", 2), true);
            Check(w, Slot("cbEnabled", 5), true);
            for (const char *day : Days)
                Check(w, Slot(day, 5), false);
        }) << true << RecordBytes(config);
    }
    {
        TBeaconConfig config{};
        config.Mode = 2;
        config.Flash = 3;
        // With no slot in use the result is false, yet Mode 2 and Flash 3 must still have been
        // written.
        QTest::newRow("Scheduled without a slot in use")
            << Setup([](TfrmMain &w) { Select(w, u"cbMode"_s, 2); }) << false << RecordBytes(config);
    }
}

void TestConfig::controlsToConfig() {
    QFETCH(Setup, setup);
    QFETCH(bool, valid);
    QFETCH(QByteArray, expected);

    setup(*FWindow);
    TBeaconConfig config;
    std::memset(&config, 0xCC, sizeof config); // everything must be written
    QCOMPARE(FWindow->ControlsToConfig(config), valid);
    QCOMPARE(RecordBytes(config).toHex(' '), expected.toHex(' '));
}

void TestConfig::configToControls_data() {
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QVariant>("shown");

    // Each row looks at one control, so a record with several things to show is listed several
    // times.
    const auto row = [](const char *name, const TBeaconConfig &config, const QString &control,
                        const QVariant &shown) {
        QTest::newRow(name) << RecordBytes(config) << control << shown;
    };
    TBeaconConfig mode3{};
    mode3.Mode = 3;
    // Only the upper four bits choose the pattern: 0x35 gives 3, and the 5 below is ignored.
    mode3.Flash = 0x35;
    row("Mode 3 reads as Always ON", mode3, u"cbMode"_s, 1);
    row("Flash 0x35 selects pattern 3", mode3, u"cbFlashMode0"_s, 3);
    TBeaconConfig mode4{};
    mode4.Mode = 4;
    row("Mode 4 reads as OFF", mode4, u"cbMode"_s, 0);
    TBeaconConfig highByte{};
    // A value whose low byte is zero. It must read as OFF, not as some other mode because the
    // whole number is not zero.
    highByte.Mode = 0x0100;
    row("Mode 0x0100 reads as OFF", highByte, u"cbMode"_s, 0);

    TBeaconConfig scheduled{};
    scheduled.Mode = 2;
    scheduled.Flash = 0x30; // not read in this mode
    scheduled.Slave2 = 40000;
    // Enabled is 2 here, and only 1 puts a slot in use. The fives differ from the reset values, so
    // any of them copied to the controls by mistake would show.
    scheduled.Schedules[0] = {2, 5, 5, 5, 5, 5, 5, 5, 5, 0x01, 0x30};
    // Month 3 is April and month 1 is February, so both days of 31 are too high and are brought
    // down to 30 and 28.
    scheduled.Schedules[1] = {1, 31, 3, 8, 0, 31, 1, 17, 30, 0x00, 0x20};
    // 0xFF has one bit more than there are weekdays. The extra bit must not disturb the boxes, and
    // Sunday and Saturday are checked because they sit at the two ends of the mask.
    scheduled.Schedules[2] = {1, 1, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0x10};
    row("Scheduled", scheduled, u"cbMode"_s, 2);
    row("Enabled 2 is not in use", scheduled, Slot("cbEnabled", 1), false);
    row("its day keeps the reset value", scheduled, Slot("sbFromDay", 1), 1);
    row("Enabled 1 is in use", scheduled, Slot("cbEnabled", 2), true);
    row("FromDay 31 in April shows 30", scheduled, Slot("sbFromDay", 2), 30);
    row("ToDay 31 in February shows 28", scheduled, Slot("sbToDay", 2), 28);
    row("FlashMode 0x20", scheduled, Slot("cbFlashMode", 2), 2);
    row("days 0x00: Sunday clear", scheduled, Slot("cbSunday", 2), false);
    row("days 0x00: Saturday clear", scheduled, Slot("cbSaturday", 2), false);
    row("days 0xFF: Sunday set", scheduled, Slot("cbSunday", 3), true);
    row("days 0xFF: Saturday set", scheduled, Slot("cbSaturday", 3), true);
    row("Flash not read: pattern list untouched", scheduled, u"cbFlashMode0"_s, 0);
    row("relay above 30000 shows 30000", scheduled, u"editSlave2"_s, 30000);
    // Slot 7 is all zeros in the record, so the index 1 shown can only come from the reset.
    row("unused slot keeps its reset pattern", scheduled, Slot("cbFlashMode", 7), 1);
}

void TestConfig::configToControls() {
    QFETCH(QByteArray, record);
    QFETCH(QString, control);
    QFETCH(QVariant, shown);

    TBeaconConfig config;
    std::memcpy(&config, record.constData(), sizeof config);
    FWindow->ConfigToControls(config);

    // The control is found by name alone, and its type then decides which value is read. A control
    // of another type leaves the value invalid, so the comparison fails instead of passing
    // unnoticed.
    const QObject *target = Find<QObject>(*FWindow, control);
    QVariant actual;
    if (const auto *combo = qobject_cast<const QComboBox *>(target))
        actual = combo->currentIndex();
    else if (const auto *box = qobject_cast<const QCheckBox *>(target))
        actual = box->isChecked();
    else if (const auto *number = qobject_cast<const QSpinBox *>(target))
        actual = number->value();
    QCOMPARE(actual, shown);
}

void TestConfig::weekdayBitsBothWays_data() {
    QTest::addColumn<int>("mask");
    QTest::addColumn<QStringList>("days");
    // Masks that read differently from the other end of the week, so a reversed bit order shows.
    QTest::newRow("Sunday only") << 0x01 << QStringList{u"cbSunday"_s};
    QTest::newRow("Monday and Tuesday") << 0x06 << QStringList{u"cbMonday"_s, u"cbTuesday"_s};
    QTest::newRow("Wednesday only") << 0x08 << QStringList{u"cbWednesday"_s};
    // 0x20 plus 0x40. Read from the wrong end of the week this would be 0x03, Sunday and Monday.
    QTest::newRow("Friday and Saturday") << 0x60 << QStringList{u"cbFriday"_s, u"cbSaturday"_s};
    QTest::newRow("Saturday only") << 0x40 << QStringList{u"cbSaturday"_s};
}

void TestConfig::weekdayBitsBothWays() {
    QFETCH(int, mask);
    QFETCH(QStringList, days);

    // Controls to record.
    Select(*FWindow, u"cbMode"_s, 2);
    Check(*FWindow, Slot("cbEnabled", 4), true);
    for (const char *day : Days)
        Check(*FWindow, Slot(day, 4), days.contains(QString::fromLatin1(day)));
    TBeaconConfig written;
    QVERIFY(FWindow->ControlsToConfig(written));
    // Slot 4 on screen is Schedules[3] in the record.
    QCOMPARE(written.Schedules[3].DaysOfWeek, quint8(mask));

    // Record to controls, on a fresh window.
    FWindow = MakeWindow();
    // This record is built by hand instead of reusing the one just written. A bit order reversed
    // in both directions would cancel out in a round trip, but not here.
    TBeaconConfig config{};
    config.Mode = 2;
    config.Flash = 3;
    config.Schedules[3] = ResetSlot();
    config.Schedules[3].DaysOfWeek = quint8(mask);
    FWindow->ConfigToControls(config);
    for (const char *day : Days)
        QVERIFY2(Find<QCheckBox>(*FWindow, Slot(day, 4))->isChecked() ==
                     days.contains(QString::fromLatin1(day)),
                 day);
}

void TestConfig::dayBroughtIntoItsMonthIsWrittenBackSo() {
    TBeaconConfig config{};
    config.Mode = 2;
    config.Flash = 3;
    // The start day of 31 is impossible in month 3, April, while the end day of 30 fits and needs
    // no change.
    config.Schedules[0] = {1, 31, 3, 0, 0, 30, 3, 0, 0, 0x7F, 0};
    FWindow->ConfigToControls(config);
    TBeaconConfig written;
    QVERIFY(FWindow->ControlsToConfig(written));
    // Showing a record and applying it again may thus change it: 31 goes in and 30 comes out.
    QCOMPARE(written.Schedules[0].FromDay, quint8(30));
}

void TestConfig::impossibleTimeStopsMidwayWithTheError() {
    TBeaconConfig config{};
    config.Mode = 2;
    config.Flash = 3;
    config.Schedules[0] = {1, 10, 2, 7, 30, 20, 2, 8, 0, 0x01, 0x20};
    config.Schedules[1] = {1, 12, 5, 24, 0, 15, 6, 9, 0, 0x02, 0x30}; // hour 24
    // Valid in itself, so this slot would be shown if the work went on after the failure in the
    // one before.
    config.Schedules[2] = {1, 3, 3, 3, 3, 3, 3, 3, 3, 0x03, 0x30};

    try {
        FWindow->ConfigToControls(config);
        // Reached only when nothing was thrown.
        QFAIL("an hour of 24 cannot be shown");
    } catch (const std::runtime_error &error) {
        QCOMPARE(QString::fromUtf8(error.what()), u"Invalid argument to time encode"_s);
    }
    // Slot 1 shown; slot 2 up to its month; slot 3 and the mode as the reset left them.
    QCOMPARE(Find<QTimeEdit>(*FWindow, Slot("teFromTime", 1))->time(), QTime(7, 30));
    QCOMPARE(Find<QSpinBox>(*FWindow, Slot("sbToDay", 1))->value(), 20);
    QVERIFY(Find<QCheckBox>(*FWindow, Slot("cbEnabled", 2))->isChecked());
    // The slot's values are shown in record order, so day 12 and month 5 are already in place when
    // hour 24 is refused.
    QCOMPARE(Find<QSpinBox>(*FWindow, Slot("sbFromDay", 2))->value(), 12);
    QCOMPARE(Find<QComboBox>(*FWindow, Slot("cbFromMonth", 2))->currentIndex(), 5);
    QCOMPARE(Find<QTimeEdit>(*FWindow, Slot("teFromTime", 2))->time().toString(u"HH:mm"_s), u"00:00"_s);
    // The record says 15, but the end day comes after the failing time, so the reset's 31 is still
    // there.
    QCOMPARE(Find<QSpinBox>(*FWindow, Slot("sbToDay", 2))->value(), 31);
    QVERIFY(!Find<QCheckBox>(*FWindow, Slot("cbEnabled", 3))->isChecked());
    QCOMPARE(Find<QComboBox>(*FWindow, u"cbMode"_s)->currentIndex(), 2);
}

void TestConfig::canonicalRecordsSurviveShowAndApply() {
    // A fixed seed gives the same records in each run, so a failure can be repeated.
    QRandomGenerator random(20261216);
    for (int round = 0; round < 300; ++round) {
        // The records must be ones the editor can hold unchanged. A day past its month's end would
        // come back lower, and Scheduled with no slot in use would make ControlsToConfig return
        // false.
        const TBeaconConfig original = RandomCanonicalConfig(random);
        // One window serves all the rounds, so a value left over from the previous record would
        // appear in the next one written.
        FWindow->ConfigToControls(original);
        TBeaconConfig written;
        QVERIFY(FWindow->ControlsToConfig(written));
        QCOMPARE(RecordBytes(written).toHex(' '), RecordBytes(original).toHex(' '));
    }
}

QTEST_MAIN(TestConfig)
#include "tst_config.moc"
