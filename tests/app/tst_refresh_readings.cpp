// What a refresh announces to the features that listen to it, against the simulated beacon on loopback:
// each read in its order, what of it is the node's, the backup the backups kept before a later listener
// hears of it, a listener's notice told in the bottom bar, and the end told after the bottom bar.

#include "app/controls/StatusLine.h"
#include "app/services/RefreshReading.h"
#include "link/BeaconFrame.h"
#include "tests/app/WindowFixture.h"
#include "tests/support/TestBeacon.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

TBeaconConfig AlwaysOn() {
    TBeaconConfig config{};
    config.Mode = 1;
    config.Flash = 0x20;
    config.Slave1 = 101;
    return config;
}

TBeaconInfo Info() {
    TBeaconInfo info{};
    info.Clock = 1700000000;
    info.Version[0] = 2;
    info.Version[1] = 4;
    info.Version[2] = 1;
    info.BatteryRaw = 700;
    return info;
}

// Listens after the window's own features, as a feature subscribing later would.
class TRecordingListener : public TReadingListener {
public:
    explicit TRecordingListener(TWindowServices &window) : FWindow(window) {}

    void NodeRead(TRefreshReading &reading) override { Events.append(u"node %1"_s.arg(reading.Node)); }
    void ConfigRead(TRefreshReading &reading, const TBeaconConfig &config, bool nodes) override {
        Events.append(nodes ? u"config"_s : u"config after a retry"_s);
        ConfigHeard = config;
        BackupWhenHeard = reading.BackupFile;
        if (!Notice.isEmpty())
            reading.Notices.append(Notice);
    }
    void InfoRead(TRefreshReading &reading) override {
        Events.append(reading.Info ? u"info"_s : u"info after a retry"_s);
    }
    void RefreshEnded(const TRefreshReading &reading) noexcept override {
        Events.append(u"end"_s);
        Ended = reading;
        BottomBarAtEnd = FWindow.StatusLine().Text();
    }

    QString Notice;
    QStringList Events;
    std::optional<TBeaconConfig> ConfigHeard;
    QString BackupWhenHeard;
    std::optional<TRefreshReading> Ended;
    QString BottomBarAtEnd;

private:
    TWindowServices &FWindow;
};

struct TReadingRig {
    TReadingRig() { Window->Services().SubscribeToReadings(Listener); }
    QTemporaryDir Backups;
    TSimulatorThread Beacon{StillBeacon({4711, {9, 9, 9}}, AlwaysOn(), Info())};
    TMessageCapture Boxes;
    std::unique_ptr<TfrmMain> Window = MakeWindow({.Endpoint = Beacon.Endpoint(),
                                                   .Runner = QuickRunner(150, 20),
                                                   .BackupFolder = Backups.filePath(u"backups"_s)});
    TRecordingListener Listener{Window->Services()};
};

} // namespace

class TestRefreshReadings : public QObject {
    Q_OBJECT

private slots:
    void eachReadIsAnnouncedInItsOrderWithWhatIsTheNodes_data() {
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<bool>("configKept");
        QTest::addColumn<bool>("infoKept");

        QTest::newRow("every read at its first attempt")
            << QStringList{} << QStringList{u"node 4711"_s, u"config"_s, u"info"_s, u"end"_s} << true << true;
        QTest::newRow("the configuration after a retry")
            << QStringList{u""_s, u"silent"_s}
            << QStringList{u"node 4711"_s, u"config after a retry"_s, u"info after a retry"_s, u"end"_s}
            << false << false;
        QTest::newRow("the information after a retry")
            << QStringList{u""_s, u""_s, u"silent"_s}
            << QStringList{u"node 4711"_s, u"config"_s, u"info after a retry"_s, u"end"_s} << true << false;
        // Nothing came of the configuration read: nothing to announce of it, and the information stands on
        // its own first attempt.
        QTest::newRow("the configuration not read")
            << QStringList{u""_s, u"silent"_s, u"silent"_s, u"silent"_s}
            << QStringList{u"node 4711"_s, u"info"_s, u"end"_s} << false << true;
        QTest::newRow("the information not read")
            << QStringList{u""_s, u""_s, u"silent"_s, u"silent"_s, u"silent"_s}
            << QStringList{u"node 4711"_s, u"config"_s, u"end"_s} << true << false;
    }

    void eachReadIsAnnouncedInItsOrderWithWhatIsTheNodes() {
        QFETCH(QStringList, script);
        QFETCH(QStringList, events);
        QFETCH(bool, configKept);
        QFETCH(bool, infoKept);

        TReadingRig rig;
        rig.Beacon.SetConnectionScript(Script(script));
        rig.Window->RefreshConnectionDetails();
        QVERIFY(rig.Beacon.WaitIdle());

        QCOMPARE(rig.Listener.Events, events);
        QVERIFY(rig.Listener.Ended);
        const TRefreshReading &ended = *rig.Listener.Ended;
        QCOMPARE(ended.Node, quint16(4711));
        QCOMPARE(ended.Config.has_value(), configKept);
        if (configKept)
            QVERIFY(SameBytes(*ended.Config, AlwaysOn()));
        // The backups listen first: a later listener hears of the configuration with its backup kept,
        // and only of the node's.
        QCOMPARE(!ended.BackupFile.isEmpty(), configKept);
        QCOMPARE(rig.Listener.BackupWhenHeard, ended.BackupFile);
        if (configKept)
            QVERIFY(QFileInfo::exists(ended.BackupFile));
        QCOMPARE(ended.Info.has_value(), infoKept);
        if (infoKept) {
            // Copied out of the packed record: a reference to one of its fields may be misaligned.
            const quint16 battery = ended.Info->BatteryRaw;
            QCOMPARE(battery, quint16(700));
            QVERIFY(ended.InfoReadAt.isValid());
        }
        // The bottom bar has told the refresh's notices before its end is announced.
        QCOMPARE(rig.Listener.BottomBarAtEnd, ended.Notices.join(u' '));
        QCOMPARE(rig.Boxes.Messages + rig.Boxes.Errors, QStringList{});
    }

    void aListenersNoticeIsToldAfterTheBackupsOwn() {
        TReadingRig rig;
        rig.Listener.Notice = u"Listened."_s;
        // A configuration that came after a retry: the backups say they did not keep it, first.
        rig.Beacon.SetConnectionScript(Script({u""_s, u"silent"_s}));
        rig.Window->RefreshConnectionDetails();
        QVERIFY(rig.Beacon.WaitIdle());

        const QString notKept =
            u"Configuration non conservée : la balise a pu changer pendant la lecture. Actualisez de nouveau."_s;
        QCOMPARE(rig.Window->Services().StatusLine().Text(), notKept + u" Listened."_s);
        QVERIFY(rig.Listener.ConfigHeard);
        QVERIFY(SameBytes(*rig.Listener.ConfigHeard, AlwaysOn()));
    }

    void aRefreshThatReadsNoNodeAnnouncesNothing() {
        TReadingRig rig;
        rig.Beacon.SetFaults(Faults({u"corrupt=7"_s})); // byte 7 of the node's reply is its end mark
        rig.Window->RefreshConnectionDetails();
        QVERIFY(rig.Beacon.WaitIdle());
        QCOMPARE(rig.Listener.Events, QStringList{});
    }

    void applyAnnouncesTheConfigurationItReplaces() {
        TReadingRig rig;
        rig.Window->RefreshConnectionDetails();
        QVERIFY(rig.Beacon.WaitIdle());
        rig.Listener.Events.clear();
        rig.Listener.BackupWhenHeard.clear();

        rig.Window->btnApplyConfigClick(nullptr);
        QVERIFY(rig.Beacon.WaitIdle());
        // Only the configuration it replaces, as the node's, with the backup the backups hold of it.
        QCOMPARE(rig.Listener.Events, QStringList{u"config"_s});
        QVERIFY(!rig.Listener.BackupWhenHeard.isEmpty());
        QVERIFY(QFileInfo::exists(rig.Listener.BackupWhenHeard));
        QCOMPARE(rig.Boxes.Questions, QStringList{});
    }
};

QTEST_MAIN(TestRefreshReadings)
#include "tst_refresh_readings.moc"
