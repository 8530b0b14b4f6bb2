// The window and the visit history, against the simulated beacon on loopback: the clock drift on the clock's
// label (colour and tooltip, text unchanged) in both languages, the visit each refresh records, a history
// file that cannot be used (reported once in the bottom bar, the refresh unharmed, a damaged file kept
// aside, each in the window's language), the reads a refresh attributes to the node it read first, and the
// history button with loading a visit's configuration into the editor (checked as a profile would be).

#include "app/controls/StatusLine.h"
#include "app/history/ClockDriftLabel.h"
#include "app/history/HistoryDialog.h"
#include "app/startup/DemoMode.h"
#include "app/texts/HistoryTexts.h"
#include "history/HistorySchema.h"
#include "history/HistoryStore.h"
#include "link/BeaconText.h"
#include "tests/app/WindowFixture.h"
#include "tests/support/OrdinaryUser.h"
#include "tests/support/TestBeacon.h"

#include <QCheckBox>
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

// The fixed time, in UTC, that the rig's computer clock starts from. Expected clocks and drifts
// are computed from it, so no result here depends on the real time.
const QDateTime Computer = QDateTime(QDate(2026, 12, 16), QTime(4, 8, 9), Qt::UTC);

// Builds a valid configuration in which the relay address is the one thing that varies, so a test
// can tell by 101, 202 or 303 whose bytes it is looking at. Schedules count from 0: `Schedules[3]`
// is the slot the window calls Schedule 4.
TBeaconConfig Config(std::uint16_t relay) {
    TBeaconConfig config{};
    config.Mode = 2;
    config.Flash = 3;
    config.Slave1 = relay;
    config.Schedules[3] = {1, 14, 1, 18, 5, 28, 1, 22, 40, 0x41, 0x30};
    return config;
}

// The offset is in seconds from `Computer`, positive for a beacon that runs fast. `Computer` is
// 1797394089 s since the epoch, so `Info(-121)` holds 1797393968, which still fits the signed
// 32-bit field. The version bytes are shown as 2.4.1.
TBeaconInfo Info(qint64 clockOffset) {
    TBeaconInfo info{};
    info.Clock = static_cast<std::int32_t>(Computer.toSecsSinceEpoch() + clockOffset);
    info.Version[0] = 2;
    info.Version[1] = 4;
    info.Version[2] = 1;
    info.BatteryRaw = 752;
    return info;
}

// Compares the raw records byte by byte, so a difference in a field that no control shows counts
// as well.
bool SameBytes(const TBeaconConfig &a, const TBeaconConfig &b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// A window joined to its own simulated beacon, with history and backups in a temporary folder.
// Members are destroyed in reverse order, so the window goes first while the beacon, the clock
// value and the folder it uses still exist; keep `Window` last. The clock function holds the rig's
// address, so a rig must stay where it was built.
struct THistoryRig {
    explicit THistoryRig(int language = 2, qint64 clockOffset = 0)
        : Beacon(StillBeacon({4711, {0, 0, 0}}, Config(101), Info(clockOffset))) {
        TfrmMainOptions options;
        // A fixed address that is not on a beacon's network, so the result does not depend on the
        // machine the tests run on.
        options.LocalAddresses = [] { return QStringList{u"10.0.0.5"_s}; };
        options.Endpoint = Beacon.Endpoint();
        options.Language = language;
        options.Runner = QuickRunner(150, 20);
        options.Features.History.HistoryFile = HistoryPath();
        options.Features.Backups.BackupFolder = Folder.filePath(u"backups"_s);
        // Read anew at each call: a test moves the computer's time by assigning `Now` between
        // refreshes.
        options.ComputerClock = [this] { return Now; };
        Window = std::make_unique<TfrmMain>(options);
    }

    QString HistoryPath() const { return Folder.filePath(u"history.sqlite"_s); }

    // Opens the file a second time, read-only, so the tests see what was really written and not
    // what the window remembers. A file that cannot be read gives an empty list, which then fails
    // the caller's size check. The newest visit comes first.
    QList<THistoryVisit> Visits() const {
        THistoryStore store(HistoryPath(), THistoryAccess::ReadOnly);
        return store.Visits().value_or(QList<THistoryVisit>{});
    }

    QLabel *Clock() const { return Find<QLabel>(*Window, u"LabelDeviceTime"_s); }

    QString BottomBar() const { return Window->Services().StatusLine().Text(); }

    QTemporaryDir Folder;
    TSimulatorThread Beacon;
    TMessageCapture Boxes;
    QDateTime Now = Computer;
    std::unique_ptr<TfrmMain> Window;
};

// Changes the schema number behind the store's back. SQLite creates a missing file on opening, so
// on a fresh path this leaves a database that has a version and no tables. It aborts with `qFatal`
// because a `QVERIFY` here would return from the helper alone and let the test run on.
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
    // Removed after the inner block, when the database object and the query are gone; Qt warns
    // about a connection still in use if it is removed while they exist.
    QSqlDatabase::removeDatabase(name);
}

// The two groups end differently: a garbage file is moved aside and a new history started, while a
// read-only file or one of a newer schema must stay where it is, byte for byte.
enum class TUnusable { Garbage, ReadOnly, NewerSchema };

// Failures the history has no words of its own for in the window's language.
enum class TUnopenable { FolderInItsPlace, NoVisitTable };

// A configuration with a slot the editor has no place for, in a visit recorded by another program.
THistoryVisit VisitHolding(const TBeaconConfig &config) {
    // Leaves version, battery and clock unset, which is what the outcome `InfoUnread` stands for.
    // The time is three days before `Computer`, and the tests that use it expect that time in the
    // window's message.
    THistoryVisit visit;
    visit.RecordedAt = Computer.addDays(-3);
    visit.Node = 4711;
    visit.Config = config;
    visit.Source = VisitSource::Read;
    visit.Outcome = VisitOutcome::InfoUnread;
    return visit;
}

// The node is given as its folder is named, with five digits: `04711`. A folder that does not
// exist gives an empty list, so "no backup" needs no separate check.
QStringList BackupsOf(const THistoryRig &rig, const QString &node) {
    return QDir(rig.Folder.filePath(u"backups/"_s + node)).entryList(QDir::Files);
}

// Whether Qt Charts is mapped into this process.
bool ChartLibraryLoaded() {
    // Linux lists the files mapped into the process here, loaded shared libraries among them.
    // Elsewhere the open would fail and abort, which is why the calling test skips itself first.
    QFile maps(u"/proc/self/maps"_s);
    if (!maps.open(QIODevice::ReadOnly))
        qFatal("cannot read /proc/self/maps");
    return maps.readAll().contains("libQt6Charts");
}

} // namespace

// These declarations let `QTest::addColumn` and `QFETCH` carry the types through a data table.
// They must stand at global scope, hence after the unnamed namespace.
Q_DECLARE_METATYPE(TUnusable)
Q_DECLARE_METATYPE(TBeaconConfig)
Q_DECLARE_METATYPE(TUnopenable)

class TestHistoryWindow : public QObject {
    Q_OBJECT

private slots:
    // First of all: no history dialog has been opened in this process yet.
    void theChartLibraryComesWithTheFirstHistoryDialogNotWithTheWindow() {
#ifndef Q_OS_LINUX
        // `QSKIP` returns from the test, so on other systems the rest is compiled but not run.
        QSKIP("reads the libraries mapped into the process from /proc");
#endif
        THistoryRig rig(1);
        rig.Window->show();
        QVERIFY(QTest::qWaitForWindowExposed(rig.Window.get()));
        rig.Window->RefreshConnectionDetails();
        // Checked after the window has been shown and has refreshed, so neither step may pull the
        // library in. Qt Test runs the slots in the order they are declared, and a test placed
        // before this one that opens the dialog would make this check fail.
        QVERIFY(!ChartLibraryLoaded());

        QTest::mouseClick(Find<QPushButton>(*rig.Window, u"btnHistory"_s), Qt::LeftButton);
        auto *dialog = rig.Window->findChild<THistoryDialog *>();
        QVERIFY(dialog);
        // The same probe now finds the library, which also proves that the negative answer above
        // was not just a wrong name in the search.
        QVERIFY(ChartLibraryLoaded());
        QVERIFY(dialog->findChild<QWidget *>(u"chartBattery"_s));
        // The chart and the label are alternatives: finding the chart and no label shows that the
        // dialog did not fall back to the text.
        QVERIFY(!dialog->findChild<QLabel *>(u"LabelNoChart"_s));
        // One refresh made one visit, hence one point, and its height is the recorded raw 752
        // turned into volts.
        QCOMPARE(dialog->BatteryPoints().size(), 1);
        QCOMPARE(dialog->BatteryPoints().front().y(), double(RawToVoltage(752)));
    }

    void historySyncWaitsWhileTheComputerIsOnABeaconsNetwork_data() {
        QTest::addColumn<QStringList>("addresses");
        QTest::addColumn<bool>("refused");
        QTest::newRow("on the beacon's network") << QStringList{u"10.0.0.5"_s, u"192.168.12.34"_s} << true;
        QTest::newRow("elsewhere") << QStringList{u"10.0.0.5"_s} << false;
    }
    void historySyncWaitsWhileTheComputerIsOnABeaconsNetwork() {
        QFETCH(QStringList, addresses);
        QFETCH(bool, refused);
        QTemporaryDir folder;
        TfrmMainOptions options; // the beacon's own address: nothing is sent to it here
        options.Language = 1;
        // Captured by reference, which is sound because `addresses` is declared before the window
        // and so outlives it.
        options.LocalAddresses = [&addresses] { return addresses; };
        options.Features.History.HistoryFile = folder.filePath(u"history.sqlite"_s);
        TfrmMain window(options);
        QTest::mouseClick(Find<QPushButton>(window, u"btnHistory"_s), Qt::LeftButton);
        auto *dialog = window.findChild<THistoryDialog *>();
        QVERIFY(dialog);
        // The computer may have moved since the window last looked: the sync looks again.
        QTest::mouseClick(dialog->findChild<QPushButton *>(u"btnSyncHistory"_s), Qt::LeftButton);
        const QString line = dialog->findChild<QLabel *>(u"LabelSyncResult"_s)->text();
        // Elsewhere it goes on to the server, of which the tests' settings name none.
        QCOMPARE(line, refused
                           ? u"Cannot synchronize on a beacon's network: join a network with internet access "
                             u"first."_s
                           : u"No team server yet: run zybeacon sync --server URL once."_s);
        // Neither opening the dialog nor a sync that was turned down may create the history file.
        QVERIFY(!QFile::exists(options.Features.History.HistoryFile));
        dialog->close();
    }

    void clockDriftColoursTheLabelAndExplainsItInItsTooltip_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<QString>("tooltip");

        // Offset in seconds, then the English and the French tooltip; an empty tooltip means the
        // clock must not be marked. A drift of 60 s is still tolerated and one of 121 s (2 min 1
        // s) is marked, so the rows place the limit between the two without fixing it exactly.
        const QList<std::tuple<qint64, QString, QString>> rows{
            {-3 * 3600, u"The beacon's clock is 3 h slow"_s, u"L'horloge de la balise retarde de 3 h"_s},
            {-121, u"The beacon's clock is 2 min 1 s slow"_s,
             u"L'horloge de la balise retarde de 2 min 1 s"_s},
            {-60, QString(), QString()},
            {0, QString(), QString()},
            {121, u"The beacon's clock is 2 min 1 s fast"_s, u"L'horloge de la balise avance de 2 min 1 s"_s},
            {86400, u"The beacon's clock is 1 day fast"_s, u"L'horloge de la balise avance de 1 jour"_s},
        };
        // Each row runs twice, as language 1 (English) and language 2 (French), and the name
        // carries the offset so that a failure tells which case it was.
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
        const QColor usual = rig.Window->palette().color(QPalette::WindowText);
        rig.Window->RefreshConnectionDetails();

        // The label shows the beacon's own time, drift included; it is not corrected to the
        // computer's.
        QCOMPARE(rig.Clock()->text(), LocalClockText(Info(offset).Clock, SystemTimeSeparator()));
        QCOMPARE(rig.Clock()->toolTip(), tooltip);
        const QColor shown = rig.Clock()->palette().color(QPalette::WindowText);
        QCOMPARE(shown, tooltip.isEmpty() ? usual : DriftColour(*rig.Window));
        // Guards the comparison before it: if the warning colour equalled the usual one, that
        // check would pass with nothing marked.
        QVERIFY(DriftColour(*rig.Window) != usual);
        // Seen without hovering: the note on the details' title line, in the warning colour; and heard.
        const auto *note = Find<QLabel>(*rig.Window, u"LabelDetailsNote"_s);
        // `isVisibleTo` and not `isVisible`, because this window is never shown and `isVisible`
        // would be false for each row.
        QCOMPARE(note->isVisibleTo(rig.Window.get()), !tooltip.isEmpty());
        if (tooltip.isEmpty())
            return;
        QCOMPARE(note->palette().color(QPalette::WindowText), DriftColour(*rig.Window));
        QVERIFY2(note->text().startsWith(u"\u26a0 "_s), qPrintable(note->text()));
        // The accessible names end with the same sentence as the tooltip, so a screen reader gives
        // the explanation that others get from colour and hovering.
        QVERIFY2(note->accessibleName().endsWith(tooltip), qPrintable(note->accessibleName()));
        QVERIFY2(rig.Clock()->accessibleName().endsWith(tooltip), qPrintable(rig.Clock()->accessibleName()));
    }

    void aClockThatCouldNotBeReadIsNoLongerMarked() {
        THistoryRig rig(2, 3600);
        rig.Window->RefreshConnectionDetails();
        QVERIFY(!rig.Clock()->toolTip().isEmpty());
        // The script has one entry for each connection, and an empty entry lets it through. The
        // node and configuration reads therefore succeed, and the fault set next strikes the third
        // connection, the device information.
        rig.Beacon.SetConnectionScript(Script({u""_s, u""_s}));
        rig.Beacon.SetFaults(Faults({u"close-after=10"_s}));
        rig.Window->RefreshConnectionDetails();
        QCOMPARE(rig.Clock()->text(), u"N/D"_s);
        // Colour and tooltip must go together with the time they explained; left behind, they
        // would describe a drift for a clock that now reads N/D.
        QCOMPARE(rig.Clock()->toolTip(), QString());
        QCOMPARE(rig.Clock()->palette().color(QPalette::WindowText),
                 rig.Window->palette().color(QPalette::WindowText));
    }

    void eachRefreshThatReadsTheNodeRecordsAVisit() {
        THistoryRig rig(2, 420);
        rig.Window->RefreshConnectionDetails();
        // The device information read fails: still a visit, which says so.
        rig.Now = Computer.addSecs(60);
        // As in the test before, the first two connections pass and the fault strikes the
        // information read. The computer's clock was moved on by 60 s, so this visit has a time of
        // its own.
        rig.Beacon.SetConnectionScript(Script({u""_s, u""_s}));
        rig.Beacon.SetFaults(Faults({u"close-after=10"_s}));
        rig.Window->RefreshConnectionDetails();
        // The node read fails: no visit.
        rig.Beacon.SetConnectionScript({});
        rig.Beacon.SetFaults(Faults({u"corrupt=7"_s})); // byte 7 of the node's reply is its end mark
        rig.Window->RefreshConnectionDetails();

        const QList<THistoryVisit> visits = rig.Visits();
        // Three refreshes, two visits: the one whose node read failed has no beacon to be filed
        // under.
        QCOMPARE(visits.size(), 2);
        // Newest first, so the complete visit of the first refresh is the second entry.
        const THistoryVisit &full = visits[1];
        QCOMPARE(full.RecordedAt, Computer);
        QCOMPARE(full.Node, quint16(4711));
        QCOMPARE(full.Version, u"2.4.1"_s);
        QCOMPARE(full.BatteryRaw, std::optional<quint16>(752));
        QCOMPARE(full.DeviceClock, std::optional<qint32>(Info(420).Clock));
        // Both clocks are kept as read, and the drift of 420 s is the difference between this one
        // and the beacon's.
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
        // What was read before the failure is kept, and the missing readings are empty optionals,
        // not zeros that could pass for measured values.
        QVERIFY(partial.Config && !partial.BatteryRaw && !partial.DeviceClock);
        // The same bytes again: the newest backup already holds them.
        QCOMPARE(partial.BackupFile, full.BackupFile);
        // The last refresh says what it could not do.
        QCOMPARE(rig.BottomBar(), u"La balise n'a pas répondu : détails d'une lecture précédente."_s);
        // None of these failures may open a message box; the bottom bar is the one place where
        // they are told.
        QCOMPARE(rig.Boxes.Messages + rig.Boxes.Errors, QStringList{});
    }

    void anUnusableHistoryIsReportedOnceAndTheRefreshCompletes_data() {
        QTest::addColumn<TUnusable>("kind");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("keptAside");
        // The texts are beginnings, since the rest of the message is not fixed here; the test
        // compares with `startsWith`.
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
            // 5000 equal bytes lack the header that a SQLite database starts with, so the file
            // cannot be taken for one.
            file.write(QByteArray(5000, '\x5A'));
        } else {
            {
                // Creates a sound history first. The inner block closes it again before its
                // version or its permissions are changed.
                THistoryStore store(path);
                QVERIFY(store.Open());
            }
            if (kind == TUnusable::NewerSchema)
                SetSchemaVersion(path, HistorySchemaVersion + 1);
            else
                QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        }
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            // Taken after the file has been prepared and before the window touches it, so the
            // comparisons at the end see any change the refreshes made.
            before = file.readAll();
        }
        // File permissions do not hold back root on Unix, so the read-only case needs an ordinary
        // user for as long as the window works on the file. It is held in an optional to cover
        // both refreshes and to be ended before the files are examined.
        std::optional<TOrdinaryUser> user;
        if (kind == TUnusable::ReadOnly)
            user.emplace(rig.Folder.path());

        rig.Window->RefreshConnectionDetails();
        // The refresh has to go through to its end whatever became of the history: node, version
        // and editor are filled from the beacon.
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
            // Both refreshes are on record: the first moved the damaged file aside and still filed
            // its visit in the new one, and the second added to it.
            QCOMPARE(rig.Visits().size(), 2);
        } else {
            QCOMPARE(aside, QStringList());
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), before);
        }
        // Gives write permission back before the temporary folder is cleared, since Windows does
        // not delete a read-only file.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    }

    void theDemoKeepsItsHistoryInATemporaryFolder() {
        QString path;
        {
            // Declared before the window, so the beacon and its folder outlast the window that
            // uses them. `path` stands outside the block so that it can be checked once the demo
            // has ended.
            TDemoBeacon demo;
            path = demo.HistoryFile();
            QVERIFY(path.startsWith(QDir::tempPath()));
            QVERIFY(path != THistoryStore::DefaultPath());
            TfrmMainOptions options;
            options.LocalAddresses = [] { return QStringList{u"10.0.0.5"_s}; };
            options.Endpoint = demo.Endpoint();
            options.Runner = QuickRunner(150, 20);
            options.Features.History.HistoryFile = path;
            options.Features.Backups.BackupFolder = demo.BackupFolder();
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
        // The beacon now holds other bytes, and 30 days pass before the next refresh, so the
        // history gets two visits that differ in both time and relay.
        SetConfig(rig.Beacon, Config(202));
        rig.Now = Computer.addDays(30);
        rig.Window->RefreshConnectionDetails();
        QCOMPARE(Find<QSpinBox>(*rig.Window, u"editSlave1"_s)->value(), 202);

        auto *button = Find<QPushButton>(*rig.Window, u"btnHistory"_s);
        QCOMPARE(button->text(), u"History…"_s);
        // Under the profile buttons, in the strip up to Apply, its text whole.
        const QRect strip(0, 537, 405, 22);
        // The strip covers rows 537 to 558. `QRect::contains` demands the whole button, so one
        // pixel above or below fails.
        QVERIFY(strip.contains(button->geometry()));
        QVERIFY(button->width() >= button->sizeHint().width());
        // `QRect::right()` is the last column inside the rectangle, hence the extra 1: with a
        // margin of 8 in a width of 405 it is 396.
        QCOMPARE(button->geometry().right(), 405 - 8 - 1); // right-aligned with the profile buttons' row
        QTest::mouseClick(button, Qt::LeftButton);
        auto *dialog = rig.Window->findChild<THistoryDialog *>();
        QVERIFY(dialog);
        QCOMPARE(dialog->ShownNode(), std::optional<quint16>(4711));
        QCOMPARE(dialog->ShownVisits().size(), 2);

        // The older visit, then "Load into the editor": the editor shows its configuration, not yet sent.
        auto *table = dialog->findChild<QTableWidget *>(u"tblVisits"_s);
        // Row 0 is the newest visit, with relay 202; row 1 is the older one, with 101.
        table->setCurrentCell(1, 0);
        const int connections = rig.Beacon.ConnectionCount();
        QTest::mouseClick(dialog->findChild<QPushButton *>(u"btnRestoreVisit"_s), Qt::LeftButton);
        QCOMPARE(Find<QSpinBox>(*rig.Window, u"editSlave1"_s)->value(), 101);
        TBeaconConfig shown;
        QVERIFY(rig.Window->ControlsToConfig(shown));
        QVERIFY(SameBytes(shown, Config(101)));
        QVERIFY2(rig.BottomBar().startsWith(u"Configuration of "_s), qPrintable(rig.BottomBar()));
        // Loading a visit is purely local. An unchanged connection count shows that nothing was
        // sent to the beacon or read from it.
        QCOMPARE(rig.Beacon.ConnectionCount(), connections);
        QVERIFY(!dialog->isVisible());
    }

    void aVisitTheEditorCannotShowIsRefusedAndTheEditorKept_data() {
        QTest::addColumn<TBeaconConfig>("config");
        QTest::addColumn<QString>("reason");
        // The schedule named by its tab, as the window shows it: the beacon's fourth.
        TBeaconConfig lateHour = Config(303);
        // Each case spoils a single field of an otherwise valid configuration, so the reason given
        // can concern that field alone.
        lateHour.Schedules[3].FromHour = 25;
        TBeaconConfig thirteenthMonth = Config(303);
        thirteenthMonth.Schedules[3].ToMonth = 12;
        // Months count from 0 in the record, so 12 lies one past December and has no entry in the
        // month list.
        QTest::newRow("hour 25") << lateHour << u"Schedule 4, From, time: must be a time"_s;
        QTest::newRow("a thirteenth month")
            << thirteenthMonth << u"Schedule 4, To, month: must be an English month name"_s;
    }

    void aVisitTheEditorCannotShowIsRefusedAndTheEditorKept() {
        QFETCH(TBeaconConfig, config);
        QFETCH(QString, reason);
        THistoryRig rig(1);
        {
            THistoryStore store(rig.HistoryPath());
            THistoryVisit visit = VisitHolding(config);
            // Recorded and closed before the button is clicked, so the dialog finds the visit
            // although this window has not read a beacon.
            QVERIFY(store.Record(visit));
        }
        rig.Window->ConfigToControls(Config(101));
        FindSlot<QCheckBox>(*rig.Window, "cbEnabled", 2)->setChecked(true); // edited, not yet applied
        // The state includes the box just ticked. A load that failed halfway, or one that fell
        // back to the last configuration, would lose that edit and show up in the comparison.
        const QMap<QString, QString> before = EditorState(*rig.Window);

        QTest::mouseClick(Find<QPushButton>(*rig.Window, u"btnHistory"_s), Qt::LeftButton);
        auto *dialog = rig.Window->findChild<THistoryDialog *>();
        QVERIFY(dialog);
        dialog->findChild<QTableWidget *>(u"tblVisits"_s)->setCurrentCell(0, 0);
        QTest::mouseClick(dialog->findChild<QPushButton *>(u"btnRestoreVisit"_s), Qt::LeftButton);
        // `QTRY_VERIFY` runs the event loop until the dialog is gone. While it is still a child of
        // the window, its own controls could be counted in the editor's state.
        QTRY_VERIFY(!rig.Window->findChild<THistoryDialog *>()); // its controls are not the editor's

        QCOMPARE(EditorState(*rig.Window), before);
        QCOMPARE(rig.Boxes.Errors.size(), 1);
        const QString refusal = u"The configuration of %1 was not loaded; the editor is unchanged.\n\n"_s.arg(
            VisitTimeText(VisitHolding(config).RecordedAt));
        // The message names the visit by its time and then the first reason; more may follow.
        QVERIFY2(rig.Boxes.Errors.front().startsWith(refusal + reason), qPrintable(rig.Boxes.Errors.front()));
        QCOMPARE(rig.BottomBar(), QString());
    }

    void aVisitTheEditorCannotReproduceIsLoadedWithANote() {
        // Low bits of a pattern byte: the editor shows pattern 2 and would write 0x20 back.
        TBeaconConfig config = Config(303);
        // Unlike hour 25, this value has a pattern to show, so the visit is loaded and not
        // refused. Reading the editor back would give 0x20 for 0x21, and that lost byte is what
        // the note is about.
        config.Schedules[3].FlashMode = 0x21;
        THistoryRig rig(2);
        {
            THistoryStore store(rig.HistoryPath());
            THistoryVisit visit = VisitHolding(config);
            QVERIFY(store.Record(visit));
        }
        QTest::mouseClick(Find<QPushButton>(*rig.Window, u"btnHistory"_s), Qt::LeftButton);
        auto *dialog = rig.Window->findChild<THistoryDialog *>();
        QVERIFY(dialog);
        dialog->findChild<QTableWidget *>(u"tblVisits"_s)->setCurrentCell(0, 0);
        QTest::mouseClick(dialog->findChild<QPushButton *>(u"btnRestoreVisit"_s), Qt::LeftButton);

        QCOMPARE(Find<QSpinBox>(*rig.Window, u"editSlave1"_s)->value(), 303);
        // Editor slots count from 1, so slot 4 shows `Schedules[3]`.
        QCOMPARE(FindSlot<QComboBox>(*rig.Window, "cbFlashMode", 4)->currentIndex(), 2);
        QCOMPARE(rig.BottomBar(),
                 u"Configuration du %1 chargée, mais l'éditeur n'en garde pas tous les octets."_s.arg(
                     VisitTimeText(VisitHolding(config).RecordedAt)));
        QCOMPARE(rig.Boxes.Messages + rig.Boxes.Errors, QStringList{});
    }

    void aHistoryThatCannotBeUsedIsReportedWhollyInTheWindowsLanguage_data() {
        QTest::addColumn<TUnopenable>("kind");
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("message");
        QTest::newRow("cannot be opened, English")
            << TUnopenable::FolderInItsPlace << 1
            << u"Visit not recorded in the history: the file cannot be opened"_s;
        QTest::newRow("cannot be opened, French")
            << TUnopenable::FolderInItsPlace << 2
            << u"Visite non enregistrée dans l'historique : le fichier ne peut pas être ouvert"_s;
        QTest::newRow("cannot be written, English")
            << TUnopenable::NoVisitTable << 1
            << u"Visit not recorded in the history: the file cannot be used"_s;
        QTest::newRow("cannot be written, French")
            << TUnopenable::NoVisitTable << 2
            << u"Visite non enregistrée dans l'historique : le fichier ne peut pas être utilisé"_s;
    }

    void aHistoryThatCannotBeUsedIsReportedWhollyInTheWindowsLanguage() {
        QFETCH(TUnopenable, kind);
        QFETCH(int, language);
        QFETCH(QString, message);
        THistoryRig rig(language);
        // A folder at the file's path makes the open itself fail. The other case opens well and
        // claims the current schema, so the failure comes later, when the visit table turns out to
        // be missing. The two therefore have different messages.
        if (kind == TUnopenable::FolderInItsPlace)
            QVERIFY(QDir().mkpath(rig.HistoryPath()));
        else
            SetSchemaVersion(rig.HistoryPath(), HistorySchemaVersion); // up to date, and without its table

        rig.Window->RefreshConnectionDetails();
        QCOMPARE(Find<QLabel>(*rig.Window, u"LabelNodeAddress"_s)->text(), u"04711"_s);
        // The path as the system names it may follow; nothing of the history's own English words.
        QCOMPARE(rig.BottomBar(), message + u" ("_s + QDir::toNativeSeparators(rig.HistoryPath()) + u')');
        QCOMPARE(rig.Boxes.Messages + rig.Boxes.Errors, QStringList{});
    }

    void readsAfterARetryAreShownButNotFiledUnderTheNode_data() {
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("requests");
        QTest::addColumn<bool>("configShown");
        QTest::addColumn<bool>("configFiled");
        QTest::addColumn<bool>("infoFiled");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QString>("bottomBar");

        // One entry for each connection, retries included: the node read passes, then the first
        // configuration attempt gets no answer and the second succeeds.
        const QStringList configAfterRetry{u""_s, u"silent"_s};
        const QString notKept =
            u"Configuration not kept: the beacon may have changed during the read. Refresh again."_s;
        // The requests are listed in order: 14 reads the node, 28 the configuration and 32 the
        // device information. A repeated number is a retry.
        QTest::newRow("every read at its first attempt")
            << QStringList{} << 1 << u"14 28 32"_s << true << true << true << u"complete"_s << QString();
        // A retry of the node read costs nothing, since no node was known before it; what follows
        // at the first attempt belongs to the node just read.
        QTest::newRow("the node read after a retry") << QStringList{u"silent"_s} << 1 << u"14 14 28 32"_s
                                                     << true << true << true << u"complete"_s << QString();
        // After a retried configuration the information is not filed either, although it came at
        // its first attempt: another beacon may have been answering since the retry.
        QTest::newRow("the configuration after a retry")
            << configAfterRetry << 1 << u"14 28 28 32"_s << true << false << false
            << u"config-and-info-unread"_s << notKept;
        QTest::newRow("the configuration after a retry, French")
            << configAfterRetry << 2 << u"14 28 28 32"_s << true << false << false
            << u"config-and-info-unread"_s
            << u"Configuration non conservée : la balise a pu changer pendant la lecture. Actualisez de nouveau."_s;
        // The configuration was read before the retry and stays filed; the information alone is
        // dropped.
        QTest::newRow("the information after a retry")
            << QStringList{u""_s, u""_s, u"silent"_s} << 1 << u"14 28 32 32"_s << true << true << false
            << u"info-unread"_s << QString();
        // Nothing came of the configuration read: the information at its first attempt is the node's.
        QTest::newRow("the configuration not read, the information at once")
            << QStringList{u""_s, u"silent"_s, u"silent"_s, u"silent"_s} << 1 << u"14 28 28 28 32"_s << false
            << false << true << u"config-unread"_s << u"Configuration not read: the editor is as it was."_s;
    }

    void readsAfterARetryAreShownButNotFiledUnderTheNode() {
        QFETCH(QStringList, script);
        QFETCH(int, language);
        QFETCH(QString, requests);
        QFETCH(bool, configShown);
        QFETCH(bool, configFiled);
        QFETCH(bool, infoFiled);
        QFETCH(QString, outcome);
        QFETCH(QString, bottomBar);

        THistoryRig rig(language);
        rig.Beacon.SetConnectionScript(Script(script));
        rig.Window->RefreshConnectionDetails();
        // The beacon runs in its own thread, so its list of requests is read once it has finished
        // with the last connection.
        QVERIFY(rig.Beacon.WaitIdle());

        // No exchange more than the refresh's own, retries included.
        QCOMPARE(Commands(rig.Beacon), requests);
        // Shown whatever came: it is what the beacon at the address holds now.
        TBeaconConfig shown;
        QVERIFY(rig.Window->ControlsToConfig(shown));
        // In the row where no configuration came, the editor still holds what it started with, so
        // the bytes must differ.
        QCOMPARE(SameBytes(shown, Config(101)), configShown);
        QCOMPARE(Find<QLabel>(*rig.Window, u"LabelDeviceVersion"_s)->text(), u"2.4.1"_s);

        const QList<THistoryVisit> visits = rig.Visits();
        // The node was read in each row, so there is one visit each time, however little could be
        // filed in it.
        QCOMPARE(visits.size(), 1);
        const THistoryVisit &visit = visits.front();
        QCOMPARE(visit.Node, quint16(4711));
        QCOMPARE(visit.Outcome, outcome);
        // Configuration, backup path and backup file stand or fall together: a configuration of
        // doubtful origin must not reach the node's backup folder either.
        QCOMPARE(visit.Config.has_value(), configFiled);
        QCOMPARE(!visit.BackupFile.isEmpty(), configFiled);
        QCOMPARE(BackupsOf(rig, u"04711"_s).size(), configFiled ? 1 : 0);
        // Version, battery and clock come from the same read and are filed or left out as one.
        QCOMPARE(visit.Version.isEmpty(), !infoFiled);
        QCOMPARE(visit.BatteryRaw.has_value(), infoFiled);
        QCOMPARE(visit.DeviceClock.has_value(), infoFiled);
        QCOMPARE(rig.BottomBar(), bottomBar);
        QCOMPARE(rig.Boxes.Messages + rig.Boxes.Errors, QStringList{});
    }
};

// Supplies `main` with a `QApplication`, which the widgets need. The include after it brings in
// the meta-object code that moc generates for a `Q_OBJECT` class declared in a .cpp file.
QTEST_MAIN(TestHistoryWindow)
#include "tst_history_window.moc"
