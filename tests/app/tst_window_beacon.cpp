// The window talking to the simulated beacon on loopback: the refresh, Apply, and the error box of a failed
// connect. Message boxes are answered by a capture, never by waiting. The whole program runs three hours
// east of Greenwich with Finnish regional settings (see main), so the clock and the voltage are checked
// against fixed texts that neither UTC nor ":" and "." would give.

#include "AniIndicator.h"
#include "BeaconFrame.h"
#include "BeaconText.h"
#include "PlatformTexts.h"
#include "TestBeacon.h"
#include "WindowFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QToolButton>

#include <cstring>
#include <ctime>

using namespace Qt::StringLiterals;

namespace {

// The clock as shown with the Finnish time separator that main() asks for through LC_ALL; Windows takes
// its regional settings from the user's profile instead, so there the system's own separator is shown.
QString FinnishClock(QString text) {
#if defined(Q_OS_WIN)
    text.replace(u'.', SystemTimeSeparator());
#endif
    return text;
}

// The battery's volts with the Finnish decimal comma, or on Windows the system's decimal separator.
QString FinnishVolts(QString text) {
#if defined(Q_OS_WIN)
    text.replace(u',', QLocale::system().decimalPoint());
#endif
    return text;
}

TBeaconConfig ScheduledConfig() {
    TBeaconConfig config{};
    config.Mode = 2;
    config.Flash = 3;
    config.Slave1 = 101;
    config.Slave3 = 29999;
    config.Schedules[3] = {1, 14, 1, 18, 5, 28, 1, 22, 40, 0x41, 0x30};
    return config;
}

TBeaconInfo Info() {
    TBeaconInfo info{};
    info.Clock = 1700000000;
    info.Version[0] = 2;
    info.Version[1] = 15;
    info.Version[2] = 255;
    info.BatteryRaw = 710;
    return info;
}

QString Text(const TfrmMain &window, const char *label) {
    return Find<QLabel>(window, QString::fromLatin1(label))->text();
}

struct TBeaconRig {
    TBeaconRig() { Window = MakeWindow({.Endpoint = Beacon.Endpoint(), .Runner = QuickRunner(150, 20)}); }
    TSimulatorThread Beacon{StillBeacon({42, {9, 9, 9}}, ScheduledConfig(), Info())};
    TMessageCapture Boxes;
    std::unique_ptr<TfrmMain> Window;
};

} // namespace

class TestWindowBeacon : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void refreshShowsEverythingTheBeaconHolds();
    void failedInformationReadShowsNotAvailable();
    void failedConfigurationReadLeavesTheEditorAndShowsTheDetails();
    void failedNodeReadChangesNothing();
    void refusedConnectShowsTheErrorAndStopsTheBusyIndicator();
    void unansweredConnectShowsConnectTimedOut();
    void applyWritesTheExactFrameAndTellsTheOutcome_data();
    void applyWritesTheExactFrameAndTellsTheOutcome();
    void applyRefusesScheduledWithoutASlotAndConnectsNowhere_data();
    void applyRefusesScheduledWithoutASlotAndConnectsNowhere();
    void applyShowsItsMessageWhileStillBusy_data();
    void applyShowsItsMessageWhileStillBusy();
    void applyWithRefusedConnectShowsOnlyTheError();
};

void TestWindowBeacon::refreshShowsEverythingTheBeaconHolds() {
    // A roomy desktop font, in which the clock's 19 characters are wider than its 113-pixel field.
    const QFont usual = QApplication::font();
    const auto restore = qScopeGuard([&usual] { QApplication::setFont(usual); });
    QFont roomy = usual;
    roomy.setPointSize(12);
    QApplication::setFont(roomy);
    TBeaconRig rig;
    QVERIFY(Find<QToolButton>(*rig.Window, u"btnRefreshConnectionDetails"_s)->isEnabled());
    QTest::mouseClick(Find<QToolButton>(*rig.Window, u"btnRefreshConnectionDetails"_s), Qt::LeftButton);

    QCOMPARE(rig.Boxes.Errors, QStringList{});
    QCOMPARE(Text(*rig.Window, "LabelNodeAddress"), u"00042"_s);
    QCOMPARE(Text(*rig.Window, "LabelDeviceVersion"), u"2.15.255"_s);
    // 2023-11-14 22:13:20 UTC, three hours east, with the Finnish time separator.
    QCOMPARE(Text(*rig.Window, "LabelDeviceTime"), FinnishClock(u"2023-11-15 01.13.20"_s));
    const auto *clock = Find<QLabel>(*rig.Window, u"LabelDeviceTime"_s);
    QCOMPARE(clock->width(), 113);
    QVERIFY(QFontMetricsF(clock->font()).horizontalAdvance(clock->text()) <= clock->contentsRect().width());
    QCOMPARE(Text(*rig.Window, "LabelDeviceVBatt"), FinnishVolts(u"12,2 V"_s));
    QVERIFY(rig.Window->ValidNodeConfig());
    TBeaconConfig shown;
    QVERIFY(rig.Window->ControlsToConfig(shown));
    QCOMPARE(RecordBytes(shown).toHex(' '), RecordBytes(ScheduledConfig()).toHex(' '));
    QVERIFY(Find<TAniIndicator>(*rig.Window, u"AniIndicator1"_s)->isHidden());
    QVERIFY(rig.Beacon.WaitIdle());
    QCOMPARE(rig.Beacon.ConnectionCount(), 3);
}

void TestWindowBeacon::failedInformationReadShowsNotAvailable() {
    TBeaconRig rig;
    rig.Beacon.SetConnectionScript(Script({u""_s, u""_s}));
    rig.Beacon.SetFaults(Faults({u"close-after=10"_s}));
    rig.Window->RefreshConnectionDetails();

    QCOMPARE(Text(*rig.Window, "LabelNodeAddress"), u"00042"_s);
    for (const char *label : {"LabelDeviceVersion", "LabelDeviceTime", "LabelDeviceVBatt"})
        QCOMPARE(Text(*rig.Window, label), u"N/D"_s);
    QCOMPARE(Find<QComboBox>(*rig.Window, u"cbMode"_s)->currentIndex(), 2); // the configuration was shown
    QCOMPARE(rig.Boxes.Messages + rig.Boxes.Errors, QStringList{});
}

void TestWindowBeacon::failedConfigurationReadLeavesTheEditorAndShowsTheDetails() {
    TBeaconRig rig;
    // Byte 88 of the configuration's reply is its end mark.
    rig.Beacon.SetConnectionScript(Script({u""_s, u"corrupt=88"_s, u"corrupt=88"_s, u"corrupt=88"_s}));
    Find<QSpinBox>(*rig.Window, u"editSlave2"_s)->setValue(77);
    Find<QComboBox>(*rig.Window, u"cbFlashMode0"_s)->setCurrentIndex(3);
    TBeaconConfig before;
    QVERIFY(rig.Window->ControlsToConfig(before));

    rig.Window->RefreshConnectionDetails();

    TBeaconConfig after;
    QVERIFY(rig.Window->ControlsToConfig(after));
    QCOMPARE(RecordBytes(after).toHex(' '), RecordBytes(before).toHex(' '));
    QCOMPARE(Find<QComboBox>(*rig.Window, u"cbMode"_s)->currentIndex(), 1);
    QCOMPARE(Text(*rig.Window, "LabelNodeAddress"), u"00042"_s);
    QCOMPARE(Text(*rig.Window, "LabelDeviceVersion"), u"2.15.255"_s);
    QCOMPARE(Text(*rig.Window, "LabelDeviceTime"), FinnishClock(u"2023-11-15 01.13.20"_s));
    QCOMPARE(Text(*rig.Window, "LabelDeviceVBatt"), FinnishVolts(u"12,2 V"_s));
    QVERIFY(rig.Window->ValidNodeConfig());
    QVERIFY(!rig.Window->OperationRunning());
    QCOMPARE(rig.Boxes.Messages + rig.Boxes.Errors, QStringList{});
    QVERIFY(rig.Beacon.WaitIdle());
    QCOMPARE(rig.Beacon.ConnectionCount(), 5); // node, three attempts at the configuration, information
}

void TestWindowBeacon::failedNodeReadChangesNothing() {
    TBeaconRig rig;
    rig.Beacon.SetFaults(Faults({u"corrupt=7"_s})); // byte 7 of the node's reply is its end mark
    Find<QSpinBox>(*rig.Window, u"editSlave2"_s)->setValue(77);
    rig.Window->RefreshConnectionDetails();

    QCOMPARE(Text(*rig.Window, "LabelNodeAddress"), u"00000"_s);
    QCOMPARE(Text(*rig.Window, "LabelDeviceVersion"), u"0.0.0"_s);
    QCOMPARE(Find<QSpinBox>(*rig.Window, u"editSlave2"_s)->value(), 77);
    QVERIFY(!rig.Window->ValidNodeConfig());
    QVERIFY(!rig.Window->OperationRunning());
    QVERIFY(rig.Beacon.WaitIdle());
    QCOMPARE(rig.Beacon.ConnectionCount(), 3); // three attempts at the node, nothing else
    QCOMPARE(rig.Boxes.Messages + rig.Boxes.Errors, QStringList{});
}

void TestWindowBeacon::refusedConnectShowsTheErrorAndStopsTheBusyIndicator() {
    TMessageCapture boxes;
    const auto window = MakeWindow({.Endpoint = TServerInfo{u"127.0.0.1"_s, RefusingPort()}});
    window->show();
    QTest::mouseClick(Find<QToolButton>(*window, u"btnRefreshConnectionDetails"_s), Qt::LeftButton);

    QCOMPARE(boxes.Errors, QStringList{RefusedConnectionText()});
    QVERIFY(Find<TAniIndicator>(*window, u"AniIndicator1"_s)->isHidden());
    QVERIFY(!window->OperationRunning());
    QCOMPARE(Text(*window, "LabelNodeAddress"), u"00000"_s);
}

void TestWindowBeacon::unansweredConnectShowsConnectTimedOut() {
    TFullBacklogListener listener;
    TMessageCapture boxes;
    const auto window = MakeWindow({.Endpoint = listener.Endpoint()}); // the real time-outs
    QTest::mouseClick(Find<QPushButton>(*window, u"btnApplyConfig"_s), Qt::LeftButton);

    QCOMPARE(boxes.Errors, QStringList{u"Connect timed out."_s});
    QCOMPARE(boxes.Messages, QStringList{});
    QVERIFY(!window->OperationRunning());
}

void TestWindowBeacon::applyWritesTheExactFrameAndTellsTheOutcome_data() {
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<QString>("outcome");
    QTest::newRow("acknowledged") << QStringList{} << u"Opération réussie"_s;
    QTest::newRow("acknowledged at the third attempt")
        << QStringList{u"silent"_s, u"nak"_s} << u"Opération réussie"_s;
    QTest::newRow("refused three times")
        << QStringList{u"nak"_s, u"nak"_s, u"nak"_s} << u"Échec de l'opération"_s;
}

void TestWindowBeacon::applyWritesTheExactFrameAndTellsTheOutcome() {
    QFETCH(QStringList, script);
    QFETCH(QString, outcome);

    TBeaconRig rig;
    rig.Beacon.SetConnectionScript(Script(script));
    rig.Window->ConfigToControls(ScheduledConfig());
    QTest::mouseClick(Find<QPushButton>(*rig.Window, u"btnApplyConfig"_s), Qt::LeftButton);

    QCOMPARE(rig.Boxes.Messages, QStringList{outcome});
    QVERIFY(!rig.Window->OperationRunning());
    QVERIFY(rig.Beacon.WaitIdle());
    const QByteArray frame = rig.Beacon.Requests().last();
    const QByteArray expected =
        QByteArray::fromHex("0229") + RecordBytes(ScheduledConfig()) + QByteArray::fromHex("03");
    QCOMPARE(frame.toHex(' '), expected.toHex(' '));
}

void TestWindowBeacon::applyRefusesScheduledWithoutASlotAndConnectsNowhere_data() {
    QTest::addColumn<int>("language");
    QTest::newRow("French") << 2;
    QTest::newRow("English: the same words") << 1;
}

void TestWindowBeacon::applyRefusesScheduledWithoutASlotAndConnectsNowhere() {
    QFETCH(int, language);
    TSimulatorThread beacon(StillBeacon());
    TMessageCapture boxes;
    const auto window =
        MakeWindow({.Endpoint = beacon.Endpoint(), .Language = language, .Runner = QuickRunner(150, 20)});
    Find<QComboBox>(*window, u"cbMode"_s)->setCurrentIndex(2);
    window->btnApplyConfigClick(window.get());

    QCOMPARE(boxes.Messages, QStringList{u"Configuration invalide"_s});
    QCOMPARE(beacon.ConnectionCount(), 0);
    QVERIFY(!window->OperationRunning());
}

void TestWindowBeacon::applyShowsItsMessageWhileStillBusy_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("message");
    QTest::newRow("written") << 1 << u"Opération réussie"_s;
    QTest::newRow("invalid") << 2 << u"Configuration invalide"_s;
}

void TestWindowBeacon::applyShowsItsMessageWhileStillBusy() {
    QFETCH(int, mode);
    QFETCH(QString, message);
    TBeaconRig rig;
    const auto *busy = Find<TAniIndicator>(*rig.Window, u"AniIndicator1"_s);
    QStringList seen;
    const TMessagePresenter previous = SetMessagePresenter([&](const QString &text) {
        seen.append(u"%1, busy %2, indicator %3"_s.arg(text)
                        .arg(rig.Window->OperationRunning())
                        .arg(busy->isVisible() && busy->IsAnimating()));
    });
    const auto restore = qScopeGuard([&previous] { SetMessagePresenter(previous); });
    rig.Window->show();
    Find<QComboBox>(*rig.Window, u"cbMode"_s)->setCurrentIndex(mode);

    QTest::mouseClick(Find<QPushButton>(*rig.Window, u"btnApplyConfig"_s), Qt::LeftButton);

    // The operator closes the box first; only then does the indicator go off.
    QCOMPARE(seen, QStringList{message + u", busy 1, indicator 1"_s});
    QVERIFY(!rig.Window->OperationRunning());
    QVERIFY(busy->isHidden());
}

void TestWindowBeacon::applyWithRefusedConnectShowsOnlyTheError() {
    TMessageCapture boxes;
    const auto window = MakeWindow({.Endpoint = TServerInfo{u"127.0.0.1"_s, RefusingPort()}});
    QTest::mouseClick(Find<QPushButton>(*window, u"btnApplyConfig"_s), Qt::LeftButton);

    QCOMPARE(boxes.Errors, QStringList{RefusedConnectionText()});
    QCOMPARE(boxes.Messages, QStringList{});
    QVERIFY(Find<TAniIndicator>(*window, u"AniIndicator1"_s)->isHidden());
}

int main(int argc, char *argv[]) {
    // Set before anything reads them: the regional settings are read once, when first needed.
    qputenv("TZ", "UTC-3"); // POSIX: three hours east of Greenwich, no summer time
    tzset();
    qputenv("LC_ALL", "fi_FI.UTF-8"); // time "H.mm", decimal comma
    QApplication application(argc, argv);
    TestWindowBeacon test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_window_beacon.moc"
