// The window talking to the simulated beacon on loopback: the refresh, Apply, and the error box of a failed
// connect. Message boxes are answered by a capture, never by waiting. The whole program runs three hours
// east of Greenwich with Finnish regional settings (see main), so the clock and the voltage are checked
// against fixed texts that neither UTC nor ":" and "." would give.

#include "app/controls/AniIndicator.h"
#include "app/controls/StatusLine.h"
#include "link/BeaconFrame.h"
#include "link/BeaconText.h"
#include "profile/BackupFolder.h"
#include "profile/ConfigFile.h"
#include "tests/app/WindowFixture.h"
#include "tests/support/PlatformTexts.h"
#include "tests/support/TestBeacon.h"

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
    // Replaces every full stop, which touches the time alone because the date part is written with
    // hyphens: in "2023-11-15 01.13.20" two characters change.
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

// The beacon's configuration in most tests here. Its values must be ones the controls take
// unchanged, because the refresh test reads the editor back and compares the bytes with this
// record. Only the fourth slot (index 3) is in use, and Slave2 stays 0, so a test that puts 77
// there can tell the editor's value from the beacon's.
TBeaconConfig ScheduledConfig() {
    TBeaconConfig config{};
    config.Mode = 2;
    config.Flash = 3;
    config.Slave1 = 101;
    config.Slave3 = 29999;
    config.Schedules[3] = {1, 14, 1, 18, 5, 28, 1, 22, 40, 0x41, 0x30};
    return config;
}

// Readings whose shown texts are known in advance: this clock is 22:13:20 UTC and must appear as
// 01.13.20 of the next day, and the raw battery value 710 must appear as 12,2 V. The version's
// last byte is 255, which would come out as -1 if it were read as a signed byte.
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

// A simulated beacon, node 42, with a window pointed at it. The order of the members matters: the
// beacon and the message capture exist before the constructor's body makes the window, and they
// are destroyed after it, so the window never outlives the endpoint it talks to or the capture
// that answers its boxes.
struct TBeaconRig {
    explicit TBeaconRig(QString backupFolder = {}) {
        Window = MakeWindow(
            {.Endpoint = Beacon.Endpoint(), .Runner = QuickRunner(150, 20), .BackupFolder = backupFolder});
    }
    TSimulatorThread Beacon{StillBeacon({42, {9, 9, 9}}, ScheduledConfig(), Info())};
    TMessageCapture Boxes;
    std::unique_ptr<TfrmMain> Window;
};

// The bytes of the node's newest backup in the folder; empty when it has none.
QByteArray NewestBackupBytes(const QString &folder, quint16 node) {
    const QString path = TBackupFolder(folder).NewestBackup(node);
    if (path.isEmpty())
        return {};
    // A backup that exists but cannot be read gives the text "unreadable" instead of nothing, so a
    // failed comparison tells a damaged file from a missing one.
    const TConfigInput input = ReadConfigFile(path);
    return input.Config ? RecordBytes(*input.Config) : QByteArray("unreadable");
}

// Counts the .hex files directly in the node's folder. A folder that was never made lists nothing
// and so counts as 0.
int BackupCount(const QString &folder, quint16 node) {
    return int(QDir(TBackupFolder(folder).NodeFolder(node)).entryList({u"*.hex"_s}, QDir::Files).size());
}

QString ConnectFailure(int language, const TServerInfo &endpoint, const QString &systemWords) {
    return (language == 1
                ? u"The beacon at %1 cannot be reached: is the computer on the beacon's Wi-Fi, is the "
                  u"beacon switched on? (%2)"_s
                : u"La balise à %1 est injoignable : l'ordinateur est-il sur le Wifi de la balise, "
                  u"la balise est-elle allumée ? (%2)"_s)
        .arg(endpoint.Host + u':' + QString::number(endpoint.Port), systemWords);
}

} // namespace

// The tests check results directly after the click or the call, with no event loop between: the
// window's operation has run to its end, message boxes included, by the time control returns. What
// the simulator counted is different, as it runs in its own thread, so tests call WaitIdle before
// they look at its connections or requests.
class TestWindowBeacon : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void refreshShowsEverythingTheBeaconHolds();
    void failedInformationReadShowsNotAvailable();
    void failedConfigurationReadLeavesTheEditorAndShowsTheDetails();
    void failedNodeReadChangesNothing();
    void detailsNotRenewedAreMarkedUntilTheNextGoodRead();
    void refusedConnectShowsTheErrorAndStopsTheBusyIndicator_data();
    void refusedConnectShowsTheErrorAndStopsTheBusyIndicator();
    void unansweredConnectShowsConnectTimedOut();
    void applyWritesTheExactFrameAndTellsTheOutcome_data();
    void applyWritesTheExactFrameAndTellsTheOutcome();
    void applyRefusesScheduledWithoutASlotAndConnectsNowhere_data();
    void applyRefusesScheduledWithoutASlotAndConnectsNowhere();
    void applyShowsItsMessageWhileStillBusy_data();
    void applyShowsItsMessageWhileStillBusy();
    void applyWithRefusedConnectShowsOnlyTheError();
    void applyWithoutARefreshKeepsWhatTheBeaconHeldFirst();
    void applyKeepsNothingNewWhenTheNewestBackupHoldsIt();
    void applyAsksWhenWhatTheBeaconHoldsCannotBeKept_data();
    void applyAsksWhenWhatTheBeaconHoldsCannotBeKept();
    void applyAsksBeforeWritingToAnotherBeaconThanTheRefreshedOne_data();
    void applyAsksBeforeWritingToAnotherBeaconThanTheRefreshedOne();
};

void TestWindowBeacon::refreshShowsEverythingTheBeaconHolds() {
    // A roomy desktop font, in which the clock's 19 characters are wider than its 113-pixel field.
    const QFont usual = QApplication::font();
    const auto restore = qScopeGuard([&usual] { QApplication::setFont(usual); });
    // The font must be set before the rig is made, so that the window is built with it. The guard
    // above is declared before the rig and therefore runs after the window is gone, also when a
    // failed check leaves the function early.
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
    // Measured in the font the label ended up with, against the room inside its margins: the field
    // keeps its 113 pixels, so the text has to fit the field and not the other way round.
    QVERIFY(QFontMetricsF(clock->font()).horizontalAdvance(clock->text()) <= clock->contentsRect().width());
    QCOMPARE(Text(*rig.Window, "LabelDeviceVBatt"), FinnishVolts(u"12,2 V"_s));
    QVERIFY(rig.Window->ValidNodeConfig());
    TBeaconConfig shown;
    QVERIFY(rig.Window->ControlsToConfig(shown));
    QCOMPARE(RecordBytes(shown).toHex(' '), RecordBytes(ScheduledConfig()).toHex(' '));
    // Asks isHidden because this window is never shown: isVisible would be false here whatever the
    // indicator's state.
    QVERIFY(Find<TAniIndicator>(*rig.Window, u"AniIndicator1"_s)->isHidden());
    QVERIFY(rig.Beacon.WaitIdle());
    // One connection for each read: the node, the configuration and the information.
    QCOMPARE(rig.Beacon.ConnectionCount(), 3);
}

void TestWindowBeacon::failedInformationReadShowsNotAvailable() {
    TBeaconRig rig;
    // The two empty entries let the node and the configuration through without a fault. The fault
    // set on the next line comes into play once the script is used up, which is at the information
    // read.
    rig.Beacon.SetConnectionScript(Script({u""_s, u""_s}));
    rig.Beacon.SetFaults(Faults({u"close-after=10"_s}));
    rig.Window->RefreshConnectionDetails();

    QCOMPARE(Text(*rig.Window, "LabelNodeAddress"), u"00042"_s);
    for (const char *label : {"LabelDeviceVersion", "LabelDeviceTime", "LabelDeviceVBatt"})
        QCOMPARE(Text(*rig.Window, label), u"N/D"_s);
    QCOMPARE(Find<QComboBox>(*rig.Window, u"cbMode"_s)->currentIndex(), 2); // the configuration was shown
    // A failed information read opens no box; the N/D texts are what tells of it.
    QCOMPARE(rig.Boxes.Messages + rig.Boxes.Errors, QStringList{});
}

void TestWindowBeacon::failedConfigurationReadLeavesTheEditorAndShowsTheDetails() {
    TBeaconRig rig;
    // Byte 88 of the configuration's reply is its end mark.
    rig.Beacon.SetConnectionScript(Script({u""_s, u"corrupt=88"_s, u"corrupt=88"_s, u"corrupt=88"_s}));
    // Values the beacon does not hold (its Slave2 is 0), so a configuration shown in spite of its
    // damaged reply, even in part, would change the bytes compared below.
    Find<QSpinBox>(*rig.Window, u"editSlave2"_s)->setValue(77);
    Find<QComboBox>(*rig.Window, u"cbFlashMode0"_s)->setCurrentIndex(3);
    TBeaconConfig before;
    QVERIFY(rig.Window->ControlsToConfig(before));

    rig.Window->RefreshConnectionDetails();

    TBeaconConfig after;
    QVERIFY(rig.Window->ControlsToConfig(after));
    QCOMPARE(RecordBytes(after).toHex(' '), RecordBytes(before).toHex(' '));
    // Still the start-up mode; the beacon's record would have set index 2.
    QCOMPARE(Find<QComboBox>(*rig.Window, u"cbMode"_s)->currentIndex(), 1);
    QCOMPARE(Text(*rig.Window, "LabelNodeAddress"), u"00042"_s);
    QCOMPARE(Text(*rig.Window, "LabelDeviceVersion"), u"2.15.255"_s);
    QCOMPARE(Text(*rig.Window, "LabelDeviceTime"), FinnishClock(u"2023-11-15 01.13.20"_s));
    QCOMPARE(Text(*rig.Window, "LabelDeviceVBatt"), FinnishVolts(u"12,2 V"_s));
    // The node was read, and that is enough here: the lost configuration does not take the
    // validity away. When the node read itself fails, as in the next test, it stays false.
    QVERIFY(rig.Window->ValidNodeConfig());
    QVERIFY(!rig.Window->OperationRunning());
    QCOMPARE(rig.Boxes.Messages + rig.Boxes.Errors, QStringList{});
    QVERIFY(rig.Beacon.WaitIdle());
    QCOMPARE(rig.Beacon.ConnectionCount(), 5); // node, three attempts at the configuration, information
}

void TestWindowBeacon::failedNodeReadChangesNothing() {
    TBeaconRig rig;
    // No script is set, so the fault meets every connection and all three attempts at the node
    // fail. The refresh then gives up without trying the configuration or the information.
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
    // The beacon accepted the connection and answered badly, which stays without a box; a connect
    // that is refused does open one.
    QCOMPARE(rig.Boxes.Messages + rig.Boxes.Errors, QStringList{});
}

void TestWindowBeacon::detailsNotRenewedAreMarkedUntilTheNextGoodRead() {
    TBeaconRig rig;
    // A clock that keeps time, so nothing else is pointed out.
    TBeaconInfo info = Info();
    info.Clock = std::int32_t(QDateTime::currentSecsSinceEpoch());
    SetInfo(rig.Beacon, info);
    const auto *note = Find<QLabel>(*rig.Window, u"LabelDetailsNote"_s);
    const QStringList labels{u"LabelNodeAddress"_s, u"LabelDeviceVersion"_s, u"LabelDeviceTime"_s,
                             u"LabelDeviceVBatt"_s};
    // The four labels' tooltips in the order of the list above, an empty string standing for a
    // label without a mark.
    const auto marks = [&] {
        QStringList found;
        for (const QString &name : labels)
            found << Find<QLabel>(*rig.Window, name)->toolTip();
        return found;
    };
    // Compares the label's text colour with the window's own and not with a fixed grey, so the
    // check does not depend on the desktop's palette.
    const auto greyed = [&](const QString &name) {
        const auto *label = Find<QLabel>(*rig.Window, name);
        return label->palette().color(QPalette::WindowText) !=
               rig.Window->palette().color(QPalette::WindowText);
    };

    // The form's placeholders stay, but say they are no reading.
    QCOMPARE(Text(*rig.Window, "LabelNodeAddress"), u"00000"_s);
    QCOMPARE(marks(), QStringList(4, u"Rien n'a encore été lu"_s));
    QCOMPARE(note->text(), u"Rien n'a encore été lu"_s);
    // The window is not shown in this test, so visibility is asked relative to it: whether the
    // note would appear if the window did.
    QVERIFY(note->isVisibleTo(rig.Window.get()));
    QVERIFY(greyed(u"LabelNodeAddress"_s));

    rig.Window->RefreshConnectionDetails();
    QCOMPARE(marks(), QStringList(4, QString()));
    QVERIFY(!note->isVisibleTo(rig.Window.get()));
    QVERIFY(!greyed(u"LabelNodeAddress"_s));
    QCOMPARE(rig.Window->Services().StatusLine().Text(), QString());

    // The node read fails: the texts stay, marked as an earlier read's, and the bottom bar says why.
    rig.Beacon.SetFaults(Faults({u"corrupt=7"_s}));
    rig.Window->RefreshConnectionDetails();
    QCOMPARE(Text(*rig.Window, "LabelNodeAddress"), u"00042"_s);
    QCOMPARE(Text(*rig.Window, "LabelDeviceVersion"), u"2.15.255"_s);
    const QStringList earlier = marks();
    // The time of reading varies from run to run, so only the start of the text is fixed. The
    // first label's full text then serves as the pattern for the other three and for the note.
    QVERIFY2(earlier.front().startsWith(u"Valeurs lues à "_s), qPrintable(earlier.front()));
    QCOMPARE(earlier, QStringList(4, earlier.front()));
    QCOMPARE(note->text(), earlier.front());
    for (const QString &name : labels)
        QVERIFY2(greyed(name), qPrintable(name));
    QCOMPARE(rig.Window->Services().StatusLine().Text(),
             u"La balise n'a pas répondu : détails d'une lecture précédente."_s);

    // The next good read clears every mark.
    rig.Beacon.SetFaults({});
    rig.Window->RefreshConnectionDetails();
    QCOMPARE(marks(), QStringList(4, QString()));
    QVERIFY(!note->isVisibleTo(rig.Window.get()));
    QCOMPARE(rig.Window->Services().StatusLine().Text(), QString());
    QCOMPARE(rig.Boxes.Messages + rig.Boxes.Errors, QStringList{});
}

void TestWindowBeacon::refusedConnectShowsTheErrorAndStopsTheBusyIndicator_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("bottomBar");
    // The words for a window that has read nothing yet. After an earlier good read the bottom bar
    // speaks of details from a previous reading instead, as the test before this one checks.
    QTest::newRow("French") << 2 << u"La balise n'a pas répondu : rien n'a été lu."_s;
    QTest::newRow("English") << 1 << u"The beacon did not answer: nothing was read."_s;
}

void TestWindowBeacon::refusedConnectShowsTheErrorAndStopsTheBusyIndicator() {
    QFETCH(int, language);
    QFETCH(QString, bottomBar);
    TMessageCapture boxes;
    // A loopback port that refuses connections, so the connect fails at once and no time-out is
    // involved.
    const TServerInfo endpoint{u"127.0.0.1"_s, RefusingPort()};
    const auto window = MakeWindow({.Endpoint = endpoint, .Language = language});
    window->show();
    QTest::mouseClick(Find<QToolButton>(*window, u"btnRefreshConnectionDetails"_s), Qt::LeftButton);

    // In the window's language, with what to look at; the system's own words after it.
    QCOMPARE(boxes.Errors, QStringList{ConnectFailure(language, endpoint, RefusedConnectionText())});
    QVERIFY(Find<TAniIndicator>(*window, u"AniIndicator1"_s)->isHidden());
    QVERIFY(!window->OperationRunning());
    QCOMPARE(Text(*window, "LabelNodeAddress"), u"00000"_s);
    QCOMPARE(window->Services().StatusLine().Text(), bottomBar);
}

void TestWindowBeacon::unansweredConnectShowsConnectTimedOut() {
    // Connects to this endpoint are neither accepted nor refused, so the attempt lasts until the
    // window's own time-out ends it. That is why no quick runner is passed here and the test takes
    // that long.
    TFullBacklogListener listener;
    TMessageCapture boxes;
    const auto window = MakeWindow({.Endpoint = listener.Endpoint()}); // the real time-outs
    QTest::mouseClick(Find<QPushButton>(*window, u"btnApplyConfig"_s), Qt::LeftButton);

    QCOMPARE(boxes.Errors, QStringList{ConnectFailure(2, listener.Endpoint(), u"Connect timed out."_s)});
    // The failed connect ends Apply with the error alone: no outcome message follows it.
    QCOMPARE(boxes.Messages, QStringList{});
    QVERIFY(!window->OperationRunning());
}

void TestWindowBeacon::applyWritesTheExactFrameAndTellsTheOutcome_data() {
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<QString>("outcome");
    // The first two connections read the node and the configuration the write replaces.
    QTest::newRow("acknowledged") << QStringList{} << u"Opération réussie"_s;
    // After the two reads, the first write gets no answer and the second is refused. The third
    // finds the script used up and is acknowledged, so two failed attempts still end in success.
    QTest::newRow("acknowledged at the third attempt")
        << QStringList{u""_s, u""_s, u"silent"_s, u"nak"_s} << u"Opération réussie"_s;
    // Three refusals use up the attempts, and the failure is told in a message, not in the error
    // box.
    QTest::newRow("refused three times")
        << QStringList{u""_s, u""_s, u"nak"_s, u"nak"_s, u"nak"_s} << u"Échec de l'opération"_s;
}

void TestWindowBeacon::applyWritesTheExactFrameAndTellsTheOutcome() {
    QFETCH(QStringList, script);
    QFETCH(QString, outcome);

    TBeaconRig rig;
    rig.Beacon.SetConnectionScript(Script(script));
    // Fills the editor directly, without a refresh. The record is the one the beacon already
    // holds, so the frame is checked by the request sent and not by a change in the beacon's
    // state.
    rig.Window->ConfigToControls(ScheduledConfig());
    QTest::mouseClick(Find<QPushButton>(*rig.Window, u"btnApplyConfig"_s), Qt::LeftButton);

    QCOMPARE(rig.Boxes.Messages, QStringList{outcome});
    QVERIFY(!rig.Window->OperationRunning());
    QVERIFY(rig.Beacon.WaitIdle());
    // The write comes after the reads, and its attempts carry the same frame, so the last request
    // is the one to compare, however many attempts the row needs.
    const QByteArray frame = rig.Beacon.Requests().last();
    // The expected frame is a start byte 02, the command 29, the record's bytes as they are, and
    // the end mark 03.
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
    // Chooses the scheduled mode and leaves the slots at their start-up state, none in use, which
    // makes the configuration invalid.
    Find<QComboBox>(*window, u"cbMode"_s)->setCurrentIndex(2);
    window->btnApplyConfigClick(window.get());

    QCOMPARE(boxes.Messages, QStringList{u"Configuration invalide"_s});
    // The configuration is checked before anything is sent: not even the node is asked.
    QCOMPARE(beacon.ConnectionCount(), 0);
    QVERIFY(!window->OperationRunning());
}

void TestWindowBeacon::applyShowsItsMessageWhileStillBusy_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("message");
    // Mode 1 is valid as it stands and goes through to the write; mode 2 without a slot in use is
    // refused before it. Both ways out must keep the window busy until the message is closed.
    QTest::newRow("written") << 1 << u"Opération réussie"_s;
    QTest::newRow("invalid") << 2 << u"Configuration invalide"_s;
}

void TestWindowBeacon::applyShowsItsMessageWhileStillBusy() {
    QFETCH(int, mode);
    QFETCH(QString, message);
    TBeaconRig rig;
    const auto *busy = Find<TAniIndicator>(*rig.Window, u"AniIndicator1"_s);
    QStringList seen;
    // Takes the place of the rig's capture, to note the window's state at the moment the message
    // is presented. The two flags appear as 1 or 0 in the noted text.
    const TMessagePresenter previous = SetMessagePresenter([&](const QString &text) {
        seen.append(u"%1, busy %2, indicator %3"_s.arg(text)
                        .arg(rig.Window->OperationRunning())
                        .arg(busy->isVisible() && busy->IsAnimating()));
    });
    // Declared after the rig, so the rig's own presenter is put back while the rig still exists,
    // and before the list that the lambda writes to is destroyed.
    const auto restore = qScopeGuard([&previous] { SetMessagePresenter(previous); });
    // The indicator can only count as visible inside a window that is shown.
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
    const TServerInfo endpoint{u"127.0.0.1"_s, RefusingPort()};
    const auto window = MakeWindow({.Endpoint = endpoint});
    QTest::mouseClick(Find<QPushButton>(*window, u"btnApplyConfig"_s), Qt::LeftButton);

    QCOMPARE(boxes.Errors, QStringList{ConnectFailure(2, endpoint, RefusedConnectionText())});
    // A refused connect is not treated as a beacon whose contents could not be read: there is
    // nothing to write to, so the operator is not asked whether to write anyway.
    QCOMPARE(boxes.Questions, QStringList{});
    QCOMPARE(boxes.Messages, QStringList{});
    QVERIFY(Find<TAniIndicator>(*window, u"AniIndicator1"_s)->isHidden());
}

void TestWindowBeacon::applyWithoutARefreshKeepsWhatTheBeaconHeldFirst() {
    QTemporaryDir folder;
    TBeaconRig rig(folder.path());
    // No refresh: the editor holds its start-up defaults (always on), the beacon its schedule.
    TBeaconConfig editor;
    QVERIFY(rig.Window->ControlsToConfig(editor));
    // The two records must differ, or the checks below could not tell the kept configuration from
    // the written one.
    QVERIFY(!SameBytes(editor, ScheduledConfig()));

    QTest::mouseClick(Find<QPushButton>(*rig.Window, u"btnApplyConfig"_s), Qt::LeftButton);

    QVERIFY(rig.Beacon.WaitIdle());
    // Command 14 reads the node, 28 the configuration and 29 writes. Both reads come before the
    // write, because afterwards the old configuration could no longer be fetched.
    QCOMPARE(Commands(rig.Beacon), u"14 28 29"_s);
    QCOMPARE(NewestBackupBytes(folder.path(), 42).toHex(' '), RecordBytes(ScheduledConfig()).toHex(' '));
    QCOMPARE(RecordBytes(rig.Beacon.State().Config).toHex(' '), RecordBytes(editor).toHex(' '));
    QCOMPARE(rig.Boxes.Questions, QStringList{});
    QCOMPARE(rig.Boxes.Messages, QStringList{u"Opération réussie"_s});
    const QString status = rig.Window->Services().StatusLine().Text();
    QVERIFY2(status.startsWith(u"Configuration de la balise 00042 avant l'écriture sauvegardée dans "_s) &&
                 status.endsWith(QDir::toNativeSeparators(TBackupFolder(folder.path()).NewestBackup(42))),
             qPrintable(status));
    // Apply changes no control and no detail label.
    QCOMPARE(Text(*rig.Window, "LabelNodeAddress"), u"00000"_s);
}

void TestWindowBeacon::applyKeepsNothingNewWhenTheNewestBackupHoldsIt() {
    QTemporaryDir folder;
    TBeaconRig rig(folder.path());
    // The refresh itself keeps a backup of what it read, hence the count of 1 before Apply is
    // pressed.
    rig.Window->RefreshConnectionDetails();
    QCOMPARE(BackupCount(folder.path(), 42), 1);
    QTest::mouseClick(Find<QPushButton>(*rig.Window, u"btnApplyConfig"_s), Qt::LeftButton);
    QCOMPARE(BackupCount(folder.path(), 42), 1);
    QCOMPARE(rig.Boxes.Messages, QStringList{u"Opération réussie"_s});
    QVERIFY(rig.Beacon.WaitIdle());
    // The refresh sends 14, 28 and 32, the last for the information. Apply reads the node and the
    // configuration again instead of relying on the refresh; it finds the bytes equal to the
    // newest backup and adds no file.
    QCOMPARE(Commands(rig.Beacon), u"14 28 32 14 28 29"_s);
}

void TestWindowBeacon::applyAsksWhenWhatTheBeaconHoldsCannotBeKept_data() {
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<bool>("blockBackups");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("reads");

    const QString configUnread =
        u"La configuration de la balise 00042 n'a pas pu être lue ni sauvegardée avant "
        u"l'écriture : ce qu'elle contient serait perdu. Écrire quand même ?"_s;
    // Byte 7 of the node's reply and byte 88 of the configuration's are their end marks.
    QTest::newRow("the node unread")
        << QStringList{u"corrupt=7"_s, u"corrupt=7"_s, u"corrupt=7"_s} << false
        << u"La balise n'a pas donné son adresse : ce qu'elle contient n'a pas pu être lu ni sauvegardé "
           u"avant "
           u"l'écriture et serait perdu. Écrire quand même la configuration de l'éditeur ?"_s
        << u"14 14 14"_s;
    // The node answers, then all three attempts at the configuration come back damaged, giving one
    // 14 and three 28.
    QTest::newRow("the configuration unread")
        << QStringList{u""_s, u"corrupt=88"_s, u"corrupt=88"_s, u"corrupt=88"_s} << false << configUnread
        << u"14 28 28 28"_s;
    // The second attempt does get a good reply, but after a retry it is not accepted as the
    // configuration of the node read before, so the question is the same as when nothing was read.
    QTest::newRow("the configuration after a retry: perhaps another beacon's")
        << QStringList{u""_s, u"silent"_s} << false << configUnread << u"14 28 28"_s;
    // Only the beginning of the question is given, which is why the test compares with startsWith.
    QTest::newRow("the backup cannot be written")
        << QStringList{} << true
        << u"La configuration de la balise 00042 a été lue mais n'a pas pu être sauvegardée"_s << u"14 28"_s;
}

void TestWindowBeacon::applyAsksWhenWhatTheBeaconHoldsCannotBeKept() {
    QFETCH(QStringList, script);
    QFETCH(bool, blockBackups);
    QFETCH(QString, question);
    QFETCH(QString, reads);

    // Each answer gets a fresh folder, beacon and window, so a write in one pass cannot affect the
    // other.
    for (const bool proceed : {false, true}) {
        QTemporaryDir folder;
        const QString backups = folder.filePath(u"backups"_s);
        if (blockBackups) {
            // The file object closes at the end of this block but the file stays on disk, so the
            // backup folder cannot be created under that name.
            QFile blocker(backups); // a file where the folder should be
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        TBeaconRig rig(backups);
        rig.Boxes.Proceed = proceed;
        rig.Beacon.SetConnectionScript(Script(script));

        QTest::mouseClick(Find<QPushButton>(*rig.Window, u"btnApplyConfig"_s), Qt::LeftButton);

        QCOMPARE(rig.Boxes.Questions.size(), 1);
        QVERIFY2(rig.Boxes.Questions.front().startsWith(question), qPrintable(rig.Boxes.Questions.front()));
        QVERIFY(rig.Beacon.WaitIdle());
        QVERIFY(!rig.Window->OperationRunning());
        if (proceed) {
            // After a yes the write follows directly: the reads are not tried again, so exactly
            // one 29 is added.
            QCOMPARE(Commands(rig.Beacon), reads + u" 29"_s);
            QCOMPARE(rig.Boxes.Messages, QStringList{u"Opération réussie"_s});
        } else {
            // Nothing written: the beacon keeps its schedule.
            QCOMPARE(Commands(rig.Beacon), reads);
            QCOMPARE(RecordBytes(rig.Beacon.State().Config).toHex(' '),
                     RecordBytes(ScheduledConfig()).toHex(' '));
            QCOMPARE(rig.Boxes.Messages, QStringList{});
            QCOMPARE(rig.Window->Services().StatusLine().Text(),
                     u"Rien n'a été écrit : la balise garde sa configuration."_s);
        }
        QCOMPARE(rig.Boxes.Errors, QStringList{});
    }
}

void TestWindowBeacon::applyAsksBeforeWritingToAnotherBeaconThanTheRefreshedOne_data() {
    QTest::addColumn<bool>("proceed");
    QTest::newRow("the technician writes") << true;
    QTest::newRow("the technician does not") << false;
}

void TestWindowBeacon::applyAsksBeforeWritingToAnotherBeaconThanTheRefreshedOne() {
    QFETCH(bool, proceed);
    QTemporaryDir folder;
    TBeaconRig rig(folder.path());
    rig.Window->RefreshConnectionDetails();
    TBeaconConfig other = ScheduledConfig();
    // One field sets the second beacon's record apart from the first's, so the backup compared
    // below shows which beacon it came from.
    other.Slave2 = 7;
    TSimulatorThread next(StillBeacon({43, {}}, other, Info()));
    // The window keeps what it learnt from node 42 while its next connection reaches node 43, as
    // when the computer has moved to another beacon.
    rig.Window->SetBeaconEndpoint(next.Endpoint());
    rig.Boxes.Proceed = proceed;

    QTest::mouseClick(Find<QPushButton>(*rig.Window, u"btnApplyConfig"_s), Qt::LeftButton);

    QCOMPARE(
        rig.Boxes.Questions,
        QStringList{u"C'est la balise 00043, pas la balise 00042 de la dernière actualisation. Écrire la "
                    u"configuration de l'éditeur dans la balise 00043 ?"_s});
    QVERIFY(next.WaitIdle());
    // The question comes as soon as the node's address is known: after a no, the single 14 is all
    // that was sent, and the configuration is neither read nor kept.
    QCOMPARE(Commands(next), proceed ? u"14 28 29"_s : u"14"_s);
    // What the other beacon held is kept before it is replaced, under its own node.
    QCOMPARE(NewestBackupBytes(folder.path(), 43).toHex(' '),
             proceed ? RecordBytes(other).toHex(' ') : QByteArray());
    QCOMPARE(rig.Boxes.Messages, proceed ? QStringList{u"Opération réussie"_s} : QStringList{});
}

// Written out instead of using QTEST_MAIN, because the environment has to be in place before the
// application object is made.
int main(int argc, char *argv[]) {
    // Set before anything reads them: the regional settings are read once, when first needed.
    qputenv("TZ", "UTC-3"); // POSIX: three hours east of Greenwich, no summer time
    // Makes the C library take up the changed TZ now, so that local times are computed with it
    // from here on.
    tzset();
    qputenv("LC_ALL", "fi_FI.UTF-8"); // time "H.mm", decimal comma
    QApplication application(argc, argv);
    TestWindowBeacon test;
    // Part of what QTEST_MAIN would do: it tells Qt Test where this source lies, which it uses
    // when looking for test data.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_window_beacon.moc"
