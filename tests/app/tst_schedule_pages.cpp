// The schedule pages are built when their tab is first shown or their controls first needed. Until then
// the window keeps each slot's values itself; a window whose pages were all built at once is the reference
// it must match in everything: the records it gives, the captions' colours, every control once built.

#include "app/lang/TsiLang.h"
#include "tests/app/WindowFixture.h"
#include "tests/support/CanonicalConfigs.h"
#include "tests/support/ExampleProfile.h"
#include "tests/support/TestRecords.h"

#include <QCheckBox>
#include <QRandomGenerator>
#include <QTabBar>
#include <QTabWidget>

#include <exception>

using namespace Qt::StringLiterals;

namespace {

QTabWidget *Tabs(TfrmMain &window) {
    return Find<QTabWidget>(window, u"TabControl1"_s);
}

// Shows the record; whether the editor refused it half-way with an error.
bool ShowFails(TfrmMain &window, const QByteArray &record) {
    try {
        window.ConfigToControls(RecordFromBytes<TBeaconConfig>(record));
        return false;
    } catch (const std::exception &) {
        return true;
    }
}

QList<QColor> CaptionColours(TfrmMain &window) {
    QList<QColor> colours;
    for (int index = 0; index < Tabs(window)->count(); ++index)
        colours.append(Tabs(window)->tabBar()->tabTextColor(index));
    return colours;
}

TBeaconConfig SevenSchedules() {
    TBeaconConfig config{};
    config.Mode = 2;
    config.Flash = 3;
    // Each slot in use, each with other days, months, times and pattern.
    for (std::uint8_t slot = 0; slot < 7; ++slot) {
        const auto n = [slot](int add) { return std::uint8_t(slot + add); };
        config.Schedules[slot] = TBeaconSchedule{
            1, n(2), slot, n(5), 10, 28, n(4), 20, n(slot * 6), 0x55, std::uint8_t((slot % 4) * 16)};
    }
    return config;
}

// Values the controls bring into their range: days out of their month, a month that is none, a pattern
// the list lacks, the eighth weekday bit, a slot marked in use by another value than 1.
TBeaconConfig OutOfRange() {
    TBeaconConfig config{};
    config.Mode = 2;
    config.Flash = 3;
    config.Schedules[0] = TBeaconSchedule{1, 0, 1, 0, 0, 31, 1, 23, 59, 0xFF, 0xF0};
    config.Schedules[2] = TBeaconSchedule{1, 200, 15, 12, 30, 31, 3, 6, 0, 0x00, 0x40};
    config.Schedules[3] = TBeaconSchedule{2, 5, 5, 5, 5, 5, 5, 5, 5, 0x7F, 0x10};
    config.Schedules[6] = TBeaconSchedule{1, 31, 10, 1, 2, 30, 255, 3, 4, 0x80, 0x30};
    config.Slave1 = 65535;
    return config;
}

// A time the editor cannot show stops it at that slot, in the middle of its controls.
TBeaconConfig TimeOutOfRange(int slot, std::uint8_t fromHour, std::uint8_t toMinute) {
    TBeaconConfig config = SevenSchedules();
    config.Schedules[slot - 1].FromHour = fromHour;
    config.Schedules[slot - 1].ToMinute = toMinute;
    return config;
}

} // namespace

class TestSchedulePages : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void onlyTheShownPageIsBuiltAtStartUp();
    void aPageBuiltLaterIsLikeTheOthers();
    void aPageBuiltAfterALanguageSwitchShowsThatLanguage();
    void theSameRecordShownAgainRepaintsNoCaption_data();
    void theSameRecordShownAgainRepaintsNoCaption();
    void aPageBuiltAsItsTabIsShownLooksAsOneBuiltAtOnce_data();
    void aPageBuiltAsItsTabIsShownLooksAsOneBuiltAtOnce();
    void slotsWithoutTheirPageMatchBuiltPages_data();
    void slotsWithoutTheirPageMatchBuiltPages();
};

void TestSchedulePages::onlyTheShownPageIsBuiltAtStartUp() {
    const auto window = MakeWindow();
    QCOMPARE(Tabs(*window)->currentIndex(), 0);
    QVERIFY(window->SchedulePageBuilt(1));
    for (int slot = 2; slot <= 7; ++slot) {
        QVERIFY(!window->SchedulePageBuilt(slot));
        QVERIFY(Tabs(*window)->widget(slot - 1)->children().isEmpty());
        QVERIFY(!window->findChild<QWidget *>(u"cbEnabled"_s + QString::number(slot)));
    }

    Tabs(*window)->setCurrentIndex(3);
    QVERIFY(window->SchedulePageBuilt(4));
    for (int slot : {2, 3, 5, 6, 7})
        QVERIFY(!window->SchedulePageBuilt(slot));
}

void TestSchedulePages::aPageBuiltLaterIsLikeTheOthers() {
    const auto window = MakeWindow();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    Tabs(*window)->setCurrentIndex(4);
    QCoreApplication::processEvents();

    auto *enabled = FindSlot<QCheckBox>(*window, "cbEnabled", 5);
    QVERIFY(enabled->isVisible());
    QCOMPARE(enabled->text(), u"Cédule 5 en fonction"_s);
    QCOMPARE(FindSlot<QComboBox>(*window, "cbFromMonth", 5)->itemText(0), u"Janvier"_s);
    // The values of the start-up's reset, and the lists in the window's one style and fitted font.
    QVERIFY(!enabled->isChecked());
    QCOMPARE(FindSlot<QComboBox>(*window, "cbFlashMode", 5)->currentIndex(), 1);
    for (const char *list : {"cbFromMonth", "cbToMonth", "cbFlashMode"}) {
        const QComboBox *shownFirst = FindSlot<QComboBox>(*window, list, 1);
        const QComboBox *builtLater = FindSlot<QComboBox>(*window, list, 5);
        QCOMPARE(builtLater->style(), shownFirst->style());
        QCOMPARE(builtLater->font(), shownFirst->font());
    }
    // Its handlers are connected: the caption follows the in-use box, the day follows its month.
    enabled->setChecked(true);
    QCOMPARE(Tabs(*window)->tabBar()->tabTextColor(4), QColor::fromRgba(0xFF008000));
    FindSlot<QSpinBox>(*window, "sbToDay", 5)->setValue(31);
    FindSlot<QComboBox>(*window, "cbToMonth", 5)->setCurrentIndex(1);
    QCOMPARE(FindSlot<QSpinBox>(*window, "sbToDay", 5)->value(), 28);
}

void TestSchedulePages::aPageBuiltAfterALanguageSwitchShowsThatLanguage() {
    const auto window = MakeWindow();
    window->siLangDispatcher->SetActiveLanguage(1);
    Tabs(*window)->setCurrentIndex(2);
    QCOMPARE(FindSlot<QCheckBox>(*window, "cbEnabled", 3)->text(), u"Schedule 3 Enabled"_s);
    QCOMPARE(FindSlot<QComboBox>(*window, "cbToMonth", 3)->currentText(), u"December"_s);

    window->siLangDispatcher->SetActiveLanguage(2);
    QCOMPARE(FindSlot<QCheckBox>(*window, "cbEnabled", 3)->text(), u"Cédule 3 en fonction"_s);
    QCOMPARE(FindSlot<QCheckBox>(*window, "cbEnabled", 6)->text(), u"Cédule 6 en fonction"_s);
    QCOMPARE(FindSlot<QComboBox>(*window, "cbToMonth", 6)->currentText(), u"Décembre"_s);
}

void TestSchedulePages::theSameRecordShownAgainRepaintsNoCaption_data() {
    QTest::addColumn<QByteArray>("record");
    TBeaconConfig off{};
    off.Slave1 = 12;
    QTest::newRow("always on") << RecordBytes(ConfigWithFlash(0x20));
    QTest::newRow("off") << RecordBytes(off);
}

// Each refresh shows the record it read, after the editor's reset; with no slot in use, nothing changes
// for the captions and they are not repainted. (A slot in use goes out of use and back at each showing.)
void TestSchedulePages::theSameRecordShownAgainRepaintsNoCaption() {
    QFETCH(QByteArray, record);
    const auto window = MakeWindow();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QVERIFY(!ShowFails(*window, record));
    QCoreApplication::processEvents();

    struct TPaintCounter : QObject {
        int Paints = 0;
        bool eventFilter(QObject *, QEvent *event) override {
            if (event->type() == QEvent::Paint)
                ++Paints;
            return false;
        }
    } counter;
    Tabs(*window)->tabBar()->installEventFilter(&counter);
    QVERIFY(!ShowFails(*window, record));
    QCoreApplication::processEvents();
    QCOMPARE(counter.Paints, 0);
}

void TestSchedulePages::aPageBuiltAsItsTabIsShownLooksAsOneBuiltAtOnce_data() {
    QTest::addColumn<int>("tab");
    QTest::addColumn<bool>("scheduled"); // a record with every slot in use shown first
    QTest::newRow("second, reset") << 1 << false;
    QTest::newRow("fifth, scheduled") << 4 << true;
    QTest::newRow("seventh, scheduled") << 6 << true;
}

void TestSchedulePages::aPageBuiltAsItsTabIsShownLooksAsOneBuiltAtOnce() {
    QFETCH(int, tab);
    QFETCH(bool, scheduled);
    const auto lazy = MakeWindow();
    const auto built = MakeWindow();
    WithEverySchedulePage(*built);
    for (TfrmMain *window : {lazy.get(), built.get()}) {
        if (scheduled)
            window->ConfigToControls(SevenSchedules());
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        Tabs(*window)->setCurrentIndex(tab);
        QCoreApplication::processEvents(); // the lists' fit
    }
    QVERIFY(!lazy->SchedulePageBuilt(tab == 1 ? 3 : 2));
    QCOMPARE(lazy->grab().toImage(), built->grab().toImage());
}

void TestSchedulePages::slotsWithoutTheirPageMatchBuiltPages_data() {
    QTest::addColumn<QList<QByteArray>>("records");
    QTest::addColumn<int>("tabChosenBetween"); // after the first record; -1: none
    QTest::addColumn<bool>("readEach");        // the record read back after each one, not only at the end

    const auto bytes = [](const TBeaconConfig &config) { return RecordBytes(config); };
    TBeaconConfig off{};
    off.Slave2 = 77;
    QTest::newRow("one schedule") << QList{bytes(ExampleConfig())} << -1 << false;
    QTest::newRow("seven schedules") << QList{bytes(SevenSchedules())} << -1 << false;
    QTest::newRow("seven, its tab chosen, then always on")
        << QList{bytes(SevenSchedules()), bytes(ConfigWithFlash(0x20))} << 5 << false;
    QTest::newRow("always on, then one schedule, then off")
        << QList{bytes(ConfigWithFlash(0x30)), bytes(ExampleConfig()), bytes(off)} << -1 << true;
    QTest::newRow("one schedule, then seven, read each")
        << QList{bytes(ExampleConfig()), bytes(SevenSchedules())} << 2 << true;
    QTest::newRow("values out of range") << QList{bytes(OutOfRange())} << -1 << false;
    QTest::newRow("out of range, its tab chosen, then seven")
        << QList{bytes(OutOfRange()), bytes(SevenSchedules())} << 6 << true;
    QTest::newRow("an hour out of range on a page not built")
        << QList{bytes(TimeOutOfRange(5, 24, 0))} << -1 << false;
    QTest::newRow("a minute out of range, then one schedule")
        << QList{bytes(TimeOutOfRange(3, 1, 60)), bytes(ExampleConfig())} << -1 << true;
    QTest::newRow("an hour out of range on the page shown")
        << QList{bytes(TimeOutOfRange(1, 99, 0))} << -1 << false;

    QRandomGenerator random(2211);
    for (int round = 0; round < 3; ++round) {
        QTest::addRow("canonical records %d", round)
            << QList{bytes(RandomCanonicalConfig(random)), bytes(RandomCanonicalConfig(random))} << round + 1
            << (round == 1);
        QTest::addRow("any bytes %d", round)
            << QList{bytes(RandomConfigBytes(random)), bytes(RandomConfigBytes(random))} << -1
            << (round == 2);
    }
}

void TestSchedulePages::slotsWithoutTheirPageMatchBuiltPages() {
    QFETCH(QList<QByteArray>, records);
    QFETCH(int, tabChosenBetween);
    QFETCH(bool, readEach);
    TMessageCapture messages; // a handler's error would go to an error box
    const auto lazy = MakeWindow();
    const auto built = MakeWindow();
    WithEverySchedulePage(*built);

    for (qsizetype step = 0; step < records.size(); ++step) {
        const QString where = u"record %1"_s.arg(step + 1);
        QCOMPARE(ShowFails(*lazy, records[step]), ShowFails(*built, records[step]));
        QVERIFY2(CaptionColours(*lazy) == CaptionColours(*built), qPrintable(where));
        if (readEach || step == records.size() - 1) {
            TBeaconConfig fromLazy{};
            TBeaconConfig fromBuilt{};
            QCOMPARE(lazy->ControlsToConfig(fromLazy), built->ControlsToConfig(fromBuilt));
            QVERIFY2(RecordBytes(fromLazy) == RecordBytes(fromBuilt),
                     qPrintable(where + u": "_s + QString::fromLatin1(RecordBytes(fromLazy).toHex()) +
                                u" against "_s + QString::fromLatin1(RecordBytes(fromBuilt).toHex())));
        }
        if (step == 0 && tabChosenBetween >= 0) {
            Tabs(*lazy)->setCurrentIndex(tabChosenBetween);
            Tabs(*built)->setCurrentIndex(tabChosenBetween);
        }
    }
    QCOMPARE(EditorState(*lazy), EditorState(*built));
    QCOMPARE(CaptionColours(*lazy), CaptionColours(*built));
    for (int slot = 1; slot <= 7; ++slot) {
        QCOMPARE(FindSlot<QSpinBox>(*lazy, "sbFromDay", slot)->maximum(),
                 FindSlot<QSpinBox>(*built, "sbFromDay", slot)->maximum());
        QCOMPARE(FindSlot<QSpinBox>(*lazy, "sbToDay", slot)->maximum(),
                 FindSlot<QSpinBox>(*built, "sbToDay", slot)->maximum());
    }
    QCOMPARE(messages.Errors, QStringList());
}

QTEST_MAIN(TestSchedulePages)
#include "tst_schedule_pages.moc"
