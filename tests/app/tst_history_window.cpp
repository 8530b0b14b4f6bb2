// The window and the visit history, against the simulated beacon on loopback: the clock drift on the clock's
// label (colour and tooltip, text unchanged) in both languages, the visit each refresh records, a history
// file that cannot be used (reported once in the bottom bar, the refresh unharmed, a damaged file kept
// aside), and the history button with loading a visit's configuration into the editor.

#include "BeaconText.h"
#include "ClockDriftLabel.h"
#include "DemoMode.h"
#include "HistoryDialog.h"
#include "HistoryStore.h"
#include "OrdinaryUser.h"
#include "TestBeacon.h"
#include "WindowFixture.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>

#include <cstring>

using namespace Qt::StringLiterals;

namespace {

const QDateTime Computer = QDateTime(QDate(2026, 12, 16), QTime(4, 8, 9), Qt::UTC);

TBeaconConfig Config(std::uint16_t relay) {
    TBeaconConfig config{};
    config.Mode = 2;
    config.Flash = 3;
    config.Slave1 = relay;
    config.Schedules[3] = {1, 14, 1, 18, 5, 28, 1, 22, 40, 0x41, 0x30};
    return config;
}

TBeaconInfo Info(qint64 clockOffset) {
    TBeaconInfo info{};
    info.Clock = static_cast<std::int32_t>(Computer.toSecsSinceEpoch() + clockOffset);
    info.Version[0] = 2;
    info.Version[1] = 4;
    info.Version[2] = 1;
    info.BatteryRaw = 752;
    return info;
}

bool SameBytes(const TBeaconConfig &a, const TBeaconConfig &b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

struct THistoryRig {
    explicit THistoryRig(int language = 2, qint64 clockOffset = 0)
        : Beacon(StillBeacon({4711, {0, 0, 0}}, Config(101), Info(clockOffset))) {
        TfrmMainOptions options;
        options.LocalAddresses = [] { return QStringList{u"10.0.0.5"_s}; };
        options.Endpoint = Beacon.Endpoint();
        options.Language = language;
        options.Runner = QuickRunner(150, 20);
        options.HistoryFile = HistoryPath();
        options.BackupFolder = Folder.filePath(u"backups"_s);
        options.ComputerClock = [this] { return Now; };
        Window = std::make_unique<TfrmMain>(options);
    }

    QString HistoryPath() const { return Folder.filePath(u"history.sqlite"_s); }

    QList<THistoryVisit> Visits() const {
        THistoryStore store(HistoryPath(), THistoryAccess::ReadOnly);
        return store.Visits().value_or(QList<THistoryVisit>{});
    }

    QLabel *Clock() const { return Find<QLabel>(*Window, u"LabelDeviceTime"_s); }

    QString BottomBar() const { return Window->ProfileStatus(); }

    QTemporaryDir Folder;
    TSimulatorThread Beacon;
    TMessageCapture Boxes;
    QDateTime Now = Computer;
    std::unique_ptr<TfrmMain> Window;
};

void SetSchemaVersion(const QString &path, int version) {
    const QString name = u"test-version"_s;
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        database.setDatabaseName(path);
        if (!database.open())
            qFatal("cannot open %s", qPrintable(path));
        QSqlQuery(database).exec(u"PRAGMA user_version = %1"_s.arg(version));
        database.close();
    }
    QSqlDatabase::removeDatabase(name);
}

enum class TUnusable { Garbage, ReadOnly, NewerSchema };

// Whether Qt Charts is mapped into this process.
bool ChartLibraryLoaded() {
    QFile maps(u"/proc/self/maps"_s);
    if (!maps.open(QIODevice::ReadOnly))
        qFatal("cannot read /proc/self/maps");
    return maps.readAll().contains("libQt6Charts");
}

} // namespace

Q_DECLARE_METATYPE(TUnusable)

class TestHistoryWindow : public QObject {
    Q_OBJECT

private slots:
    // First of all: no history dialog has been opened in this process yet.
    void theChartLibraryComesWithTheFirstHistoryDialogNotWithTheWindow() {
#ifndef Q_OS_LINUX
        QSKIP("reads the libraries mapped into the process from /proc");
#endif
        THistoryRig rig(1);
        rig.Window->show();
        QVERIFY(QTest::qWaitForWindowExposed(rig.Window.get()));
        rig.Window->RefreshConnectionDetails();
        QVERIFY(!ChartLibraryLoaded());

        QTest::mouseClick(Find<QPushButton>(*rig.Window, u"btnHistory"_s), Qt::LeftButton);
        auto *dialog = rig.Window->findChild<THistoryDialog *>();
        QVERIFY(dialog);
        QVERIFY(ChartLibraryLoaded());
        QVERIFY(dialog->findChild<QWidget *>(u"chartBattery"_s));
        QVERIFY(!dialog->findChild<QLabel *>(u"LabelNoChart"_s));
        QCOMPARE(dialog->BatteryPoints().size(), 1);
        QCOMPARE(dialog->BatteryPoints().front().y(), double(RawToVoltage(752)));
    }

    void clockDriftColoursTheLabelAndExplainsItInItsTooltip_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<QString>("tooltip");

        const QList<std::tuple<qint64, QString, QString>> rows{
            {-3 * 3600, u"The beacon's clock is 3 h slow"_s, u"L'horloge de la balise retarde de 3 h"_s},
            {-121, u"The beacon's clock is 2 min 1 s slow"_s,
             u"L'horloge de la balise retarde de 2 min 1 s"_s},
            {-60, QString(), QString()},
            {0, QString(), QString()},
            {121, u"The beacon's clock is 2 min 1 s fast"_s, u"L'horloge de la balise avance de 2 min 1 s"_s},
            {86400, u"The beacon's clock is 1 day fast"_s, u"L'horloge de la balise avance de 1 jour"_s},
        };
        for (const auto &[offset, english, french] : rows) {
            QTest::addRow("English %lld s", offset) << 1 << offset << english;
            QTest::addRow("French %lld s", offset) << 2 << offset << french;
        }
    }

    void clockDriftColoursTheLabelAndExplainsItInItsTooltip() {
        QFETCH(int, language);
        QFETCH(qint64, offset);
        QFETCH(QString, tooltip);

        THistoryRig rig(language, offset);
        const QColor usual = rig.Clock()->palette().color(QPalette::WindowText);
        rig.Window->RefreshConnectionDetails();

        QCOMPARE(rig.Clock()->text(), LocalClockText(Info(offset).Clock, SystemTimeSeparator()));
        QCOMPARE(rig.Clock()->toolTip(), tooltip);
        const QColor shown = rig.Clock()->palette().color(QPalette::WindowText);
        QCOMPARE(shown, tooltip.isEmpty() ? usual : DriftColour(*rig.Window));
        QVERIFY(DriftColour(*rig.Window) != usual);
    }

    void aClockThatCouldNotBeReadIsNoLongerMarked() {
        THistoryRig rig(2, 3600);
        rig.Window->RefreshConnectionDetails();
        QVERIFY(!rig.Clock()->toolTip().isEmpty());
        rig.Beacon.SetConnectionScript(Script({u""_s, u""_s}));
        rig.Beacon.SetFaults(Faults({u"close-after=10"_s}));
        rig.Window->RefreshConnectionDetails();
        QCOMPARE(rig.Clock()->text(), u"N/D"_s);
        QCOMPARE(rig.Clock()->toolTip(), QString());
        QCOMPARE(rig.Clock()->palette().color(QPalette::WindowText),
                 rig.Window->palette().color(QPalette::WindowText));
    }

    void eachRefreshThatReadsTheNodeRecordsAVisit() {
        THistoryRig rig(2, 420);
        rig.Window->RefreshConnectionDetails();
        // The device information read fails: still a visit, which says so.
        rig.Now = Computer.addSecs(60);
        rig.Beacon.SetConnectionScript(Script({u""_s, u""_s}));
        rig.Beacon.SetFaults(Faults({u"close-after=10"_s}));
        rig.Window->RefreshConnectionDetails();
        // The node read fails: no visit.
        rig.Beacon.SetConnectionScript({});
        rig.Beacon.SetFaults(Faults({u"corrupt=7"_s})); // byte 7 of the node's reply is its end mark
        rig.Window->RefreshConnectionDetails();

        const QList<THistoryVisit> visits = rig.Visits();
        QCOMPARE(visits.size(), 2);
        const THistoryVisit &full = visits[1];
        QCOMPARE(full.RecordedAt, Computer);
        QCOMPARE(full.Node, quint16(4711));
        QCOMPARE(full.Version, u"2.4.1"_s);
        QCOMPARE(full.BatteryRaw, std::optional<quint16>(752));
        QCOMPARE(full.DeviceClock, std::optional<qint32>(Info(420).Clock));
        QCOMPARE(full.ComputerClock, std::optional<qint64>(Computer.toSecsSinceEpoch()));
        QCOMPARE(full.Source, u"window"_s);
        QCOMPARE(full.Outcome, u"complete"_s);
        QVERIFY(full.Config && SameBytes(*full.Config, Config(101)));
        // The backup the refresh kept of that configuration.
        QVERIFY2(full.BackupFile.startsWith(rig.Folder.filePath(u"backups/04711/"_s)),
                 qPrintable(full.BackupFile));
        QVERIFY(QFile::exists(full.BackupFile));
        const THistoryVisit &partial = visits[0];
        QCOMPARE(partial.Outcome, u"info-unread"_s);
        QVERIFY(partial.Config && !partial.BatteryRaw && !partial.DeviceClock);
        // The same bytes again: the newest backup already holds them.
        QCOMPARE(partial.BackupFile, full.BackupFile);
        QCOMPARE(rig.BottomBar(), QString());
        QCOMPARE(rig.Boxes.Messages + rig.Boxes.Errors, QStringList{});
    }

    void anUnusableHistoryIsReportedOnceAndTheRefreshCompletes_data() {
        QTest::addColumn<TUnusable>("kind");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("keptAside");
        QTest::newRow("garbage") << TUnusable::Garbage
                                 << u"Historique endommagé : conservé sous history-damaged-"_s << true;
        QTest::newRow("read-only") << TUnusable::ReadOnly
                                   << u"Visite non enregistrée dans l'historique : le fichier est en lecture "
                                      u"seule"_s
                                   << false;
        QTest::newRow("newer schema")
            << TUnusable::NewerSchema
            << u"Visite non enregistrée dans l'historique : le fichier vient d'une version plus récente du "
               u"programme"_s
            << false;
    }

    void anUnusableHistoryIsReportedOnceAndTheRefreshCompletes() {
        QFETCH(TUnusable, kind);
        QFETCH(QString, message);
        QFETCH(bool, keptAside);

        THistoryRig rig;
        const QString path = rig.HistoryPath();
        QByteArray before;
        if (kind == TUnusable::Garbage) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(5000, '\x5A'));
        } else {
            {
                THistoryStore store(path);
                QVERIFY(store.Open());
            }
            if (kind == TUnusable::NewerSchema)
                SetSchemaVersion(path, 3);
            else
                QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        }
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            before = file.readAll();
        }
        std::optional<TOrdinaryUser> user;
        if (kind == TUnusable::ReadOnly)
            user.emplace(rig.Folder.path());

        rig.Window->RefreshConnectionDetails();
        QCOMPARE(Find<QLabel>(*rig.Window, u"LabelNodeAddress"_s)->text(), u"04711"_s);
        QCOMPARE(Find<QLabel>(*rig.Window, u"LabelDeviceVersion"_s)->text(), u"2.4.1"_s);
        QCOMPARE(Find<QSpinBox>(*rig.Window, u"editSlave1"_s)->value(), 101);
        QVERIFY(!rig.Window->OperationRunning());
        QCOMPARE(rig.Boxes.Messages + rig.Boxes.Errors, QStringList{});
        QVERIFY2(rig.BottomBar().startsWith(message), qPrintable(rig.BottomBar()));

        // Told once: the next refresh leaves the bar alone (cleared here to see it).
        Find<QLabel>(*rig.Window, u"ProfileStatus"_s)->hide();
        rig.Window->RefreshConnectionDetails();
        QCOMPARE(rig.BottomBar(), QString());
        user.reset();

        const QStringList aside = QDir(rig.Folder.path()).entryList({u"history-damaged-*.sqlite"_s});
        if (keptAside) {
            QCOMPARE(aside.size(), 1);
            QFile file(rig.Folder.filePath(aside[0]));
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), before);
            QCOMPARE(rig.Visits().size(), 2);
        } else {
            QCOMPARE(aside, QStringList());
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), before);
        }
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    }

    void theDemoKeepsItsHistoryInATemporaryFolder() {
        QString path;
        {
            TDemoBeacon demo;
            path = demo.HistoryFile();
            QVERIFY(path.startsWith(QDir::tempPath()));
            QVERIFY(path != THistoryStore::DefaultPath());
            TfrmMainOptions options;
            options.LocalAddresses = [] { return QStringList{u"10.0.0.5"_s}; };
            options.Endpoint = demo.Endpoint();
            options.Runner = QuickRunner(150, 20);
            options.HistoryFile = path;
            options.BackupFolder = demo.BackupFolder();
            TfrmMain window(options);
            window.RefreshConnectionDetails();
            THistoryStore store(path, THistoryAccess::ReadOnly);
            QCOMPARE(store.Visits().value_or(QList<THistoryVisit>{}).size(), 1);
        }
        QVERIFY(!QFile::exists(path)); // gone with the demo
    }

    void theHistoryButtonOpensTheBeaconLastReadAndLoadsAVisitIntoTheEditor() {
        THistoryRig rig(1);
        rig.Window->RefreshConnectionDetails();
        SetConfig(rig.Beacon, Config(202));
        rig.Now = Computer.addDays(30);
        rig.Window->RefreshConnectionDetails();
        QCOMPARE(Find<QSpinBox>(*rig.Window, u"editSlave1"_s)->value(), 202);

        auto *button = Find<QPushButton>(*rig.Window, u"btnHistory"_s);
        QCOMPARE(button->text(), u"History…"_s);
        // Under the profile buttons, in the strip up to Apply, its text whole.
        const QRect strip(0, 537, 405, 22);
        QVERIFY(strip.contains(button->geometry()));
        QVERIFY(button->width() >= button->sizeHint().width());
        QCOMPARE(button->geometry().right(), 405 - 8 - 1); // right-aligned with the profile buttons' row
        QTest::mouseClick(button, Qt::LeftButton);
        auto *dialog = rig.Window->findChild<THistoryDialog *>();
        QVERIFY(dialog);
        QCOMPARE(dialog->ShownNode(), std::optional<quint16>(4711));
        QCOMPARE(dialog->ShownVisits().size(), 2);

        // The older visit, then "Load into the editor": the editor shows its configuration, not yet sent.
        auto *table = dialog->findChild<QTableWidget *>(u"tblVisits"_s);
        table->setCurrentCell(1, 0);
        const int connections = rig.Beacon.ConnectionCount();
        QTest::mouseClick(dialog->findChild<QPushButton *>(u"btnRestoreVisit"_s), Qt::LeftButton);
        QCOMPARE(Find<QSpinBox>(*rig.Window, u"editSlave1"_s)->value(), 101);
        TBeaconConfig shown;
        QVERIFY(rig.Window->ControlsToConfig(shown));
        QVERIFY(SameBytes(shown, Config(101)));
        QVERIFY2(rig.BottomBar().startsWith(u"Configuration of "_s), qPrintable(rig.BottomBar()));
        QCOMPARE(rig.Beacon.ConnectionCount(), connections);
        QVERIFY(!dialog->isVisible());
    }
};

QTEST_MAIN(TestHistoryWindow)
#include "tst_history_window.moc"
