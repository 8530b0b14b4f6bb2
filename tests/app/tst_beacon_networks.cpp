// The beacons in range in the window, end to end: python-dbusmock's NetworkManager on a private bus, the
// loopback simulator as the beacon of whichever network is up, the window offscreen. The list with its last
// visits and its own refreshes, Join (open, secured, refused), Apply to all against the client's own round,
// Cancel, and the window answering while a round runs.

#include "app/MainForm.h"
#include "app/networks/BeaconNetworks.h"
#include "app/networks/BeaconNetworksDialog.h"
#include "app/networks/NetworkListModel.h"
#include "app/networks/PassphrasePrompt.h"
#include "app/networks/RoundOutcomes.h"
#include "app/profiles/ProfilesAndBackups.h"
#include "history/HistoryStore.h"
#include "keyring/PassphraseKeyring.h"
#include "link/BeaconFrame.h"
#include "round/ProvisionLog.h"
#include "tests/app/AccessibleTree.h"
#include "tests/support/BeaconSite.h"
#include "tests/support/ExampleProfile.h"
#include "tests/support/MemoryKeyring.h"
#include "tests/support/PrivateKeyring.h"
#include "tests/support/TestBeacon.h"
#include "tests/support/TestFiles.h"
#include "wifi/NetworkManagerWifi.h"
#include "wifi/UnavailableWifi.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QTimer>

#include <QEventLoop>
#include <QSemaphore>

#include <atomic>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The right passphrase in the secured cases: typed in the prompt, kept in the keyring or handed to
// the client in a file. Cases that need another one append an exclamation mark to it or type
// "mistyped".
const QString Passphrase = SitePassphrase;
// The JSON that the client and the window open as a file. It has to describe the same
// configuration as ProfileConfig(), since one comparison runs the client on the file and the
// window on the struct.
const QByteArray Profile = AlwaysOnProfile;

// What the editor holds once Profile is opened: the configuration Apply to all writes.
TBeaconConfig ProfileConfig() {
    return AlwaysOnProfileConfig();
}

// A configuration that differs from the profile's, so that a round has something to write: a
// beacon that starts with it ends as "Configurée", one that starts with ProfileConfig() as "Déjà
// configurée".
TBeaconConfig OtherConfig() {
    return SiteOtherConfig();
}

// The window owns its keyring; the test keeps the memory one behind it, to look and to make it fail.
class TSharedKeyring final : public TPassphraseKeyring {
public:
    // Ownership is shared with the test, so the memory keyring and what it holds outlive this
    // object, which goes with its window.
    explicit TSharedKeyring(std::shared_ptr<TMemoryKeyring> keyring) : FKeyring(std::move(keyring)) {}
    QString Unavailable() const override { return FKeyring->Unavailable(); }
    // The callback is passed on as it is, so a failure set on the memory keyring reaches the
    // window by the way any keyring's answer would.
    void Read(const QString &network, std::function<void(std::optional<QString>, QString)> done) override {
        FKeyring->Read(network, std::move(done));
    }
    void Write(const QString &network, const QString &passphrase,
               std::function<void(QString)> done) override {
        FKeyring->Write(network, passphrase, std::move(done));
    }
    void Remove(const QString &network, std::function<void(QString)> done) override {
        FKeyring->Remove(network, std::move(done));
    }

private:
    std::shared_ptr<TMemoryKeyring> FKeyring;
};

// The rows after the header without the time and the backup's file name, which differ from run to run,
// nor the profile's file name (the window's is the editor's configuration).
QList<QStringList> ComparableRows(const QString &path) {
    // Fields are edited by position, and a missing one is skipped. A row of nine fields keeps
    // seven: field 5 becomes "backup" or "no backup", field 8 goes, then field 0. Whether a backup
    // was made is still compared.
    QList<QStringList> rows = LogRows(path);
    if (!rows.isEmpty())
        rows.removeFirst();
    for (QStringList &row : rows) {
        if (row.size() > 5)
            row[5] = row[5].isEmpty() ? u"no backup"_s : u"backup"_s;
        // The later field goes before the first one. Were field 0 removed first, the old field 8
        // would sit at position 7 and the wrong column, or none, would be dropped.
        if (row.size() > 8)
            row.removeAt(8);
        if (!row.isEmpty())
            row.removeFirst();
    }
    return rows;
}

// Each visit as the history keeps it, without what differs between two runs.
QStringList ComparableVisits(const QString &history) {
    // Read-only, so that comparing leaves the history as the round wrote it. When Visits() returns
    // no value the result is an empty list.
    THistoryStore store(history, THistoryAccess::ReadOnly);
    QStringList visits;
    for (const THistoryVisit &visit : store.Visits(std::nullopt, false).value_or(QList<THistoryVisit>())) {
        // The configuration is compared by its raw bytes, so a difference in any field shows.
        // Bytes 01 A0 give "01a0"; a visit without a configuration gives an empty text and so
        // differs from one that has it.
        const QByteArray config =
            visit.Config
                ? QByteArray(reinterpret_cast<const char *>(&*visit.Config), sizeof(TBeaconConfig)).toHex()
                : QByteArray();
        // The node takes %1 alone; the other five go in one call, which replaces %2 to %6 in a
        // single pass. A percent sign in a network's name is then never taken for a placeholder.
        // The last mark is "+" with a backup and "-" without.
        visits.append(u"%1 %2 %3 %4 %5 %6"_s.arg(visit.Node)
                          .arg(visit.Network, visit.Source, visit.Outcome, QString::fromLatin1(config),
                               visit.BackupFile.isEmpty() ? u"-"_s : u"+"_s));
    }
    return visits;
}

// A window of the site: its beacon, its Wi-Fi, its own folders and a keyring of the test's.
class TSiteWindow {
public:
    // Only the options are filled here; no window exists until Open(), so a test can still change
    // them through Options(). Language 2 is the one whose French texts the tests compare with.
    TSiteWindow(TBeaconSite &site, int language = 2) : FKeyring(std::make_shared<TMemoryKeyring>()) {
        TfrmMainOptions options;
        // A fixed address, so what the window sees does not depend on the network interfaces of
        // the machine that runs the test.
        options.LocalAddresses = [] { return QStringList{u"192.168.12.20"_s}; };
        options.Endpoint = site.Beacon().Endpoint();
        options.Language = language;
        options.Runner = QuickRunner();
        options.Features.Backups.BackupFolder = FFolder.filePath(u"backups"_s);
        options.Features.History.HistoryFile = HistoryPath();
        options.Features.Networks.ProvisioningLog = LogPath();
        options.Features.Networks.SettingsFile = FFolder.filePath(u"window.ini"_s);
        // Short limits: a join and an answer that both run out take 2000 + 1500 = 3500 ms, well
        // inside the waits of 10 seconds and more that the tests put on a join or a round.
        options.Features.Networks.Round.JoinTimeoutMs = 2000;
        options.Features.Networks.Round.AnswerTimeoutMs = 1500;
        options.Features.Networks.Round.ProbeIntervalMs = 50;
        const QDBusConnection bus = site.Mock().Bus();
        // A factory rather than an object: each window that opens gets a Wi-Fi of its own. The
        // connection is captured by value because the lambda outlives this constructor.
        options.Features.Networks.Wifi = [bus] { return std::make_unique<TNetworkManagerWifi>(bus); };
        // Each keyring made here wraps the same memory one, so what one window kept is found by
        // the next window opened on these options.
        options.Features.Networks.Keyring = [keyring = FKeyring] {
            return std::make_unique<TSharedKeyring>(keyring);
        };
        FOptions = options;
    }

    // Builds the window from FOptions, which stay: after Close(), another Open() gives a window on
    // the same history, log and settings file. Close() comes first, because the assignment builds
    // the new window before it destroys the old one.
    TfrmMain &Open() {
        FWindow = std::make_unique<TfrmMain>(FOptions);
        FWindow->show();
        return *FWindow;
    }
    TfrmMainOptions &Options() { return FOptions; }
    TfrmMain &Window() { return *FWindow; }
    void Close() { FWindow.reset(); }

    // The dialog, opened and showing its first list.
    TBeaconNetworksDialog *Dialog(const QString &pattern = u"BALISE-*"_s) {
        // The spy can only be set once the dialog exists, so the list waited for is one shown from
        // then on. Setting the pattern filters the list to the beacons; the default leaves out
        // names such as HomeNet and Cafe.
        FWindow->Features().BeaconNetworks.OpenDialog();
        TBeaconNetworksDialog *dialog = FWindow->Features().BeaconNetworks.Dialog();
        QSignalSpy listed(dialog, &TBeaconNetworksDialog::ListShown);
        dialog->PatternField()->setText(pattern);
        // The signal may already have come during setText(), and wait() only sees later ones, so
        // the spy is looked at first. A missing list is a warning because QVERIFY returns without
        // a value and cannot be used in a function that returns a pointer.
        if (listed.isEmpty() && !listed.wait(10000))
            qWarning("the dialog showed no list");
        return dialog;
    }

    // The memory keyring's own map, by network name. Tests fill it before Open() to have a
    // passphrase already known, or read it to see what the window kept.
    QMap<QString, QString> &Kept() { return FKeyring->Kept(); }
    TMemoryKeyring &Keyring() { return *FKeyring; }
    QString HistoryPath() const { return FFolder.filePath(u"history.sqlite"_s); }
    QString LogPath() const { return FFolder.filePath(u"round.csv"_s); }
    QString Folder() const { return FFolder.path(); }

private:
    // Members are destroyed in reverse order: the window goes first, while its keyring and the
    // folder with its history, log and settings still exist. FWindow therefore stays last.
    QTemporaryDir FFolder;
    std::shared_ptr<TMemoryKeyring> FKeyring;
    TfrmMainOptions FOptions;
    std::unique_ptr<TfrmMain> FWindow;
};

// The passphrase prompt once it is up, answered.
void AnswerPrompt(QWidget &parent, const QString &passphrase, bool remember) {
    // Polling runs the event loop, so it does not matter whether the prompt is up already or comes
    // later. After a timeout the macro returns from this helper only; the caller goes on with the
    // failure recorded.
    TPassphrasePrompt *prompt = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((prompt = parent.findChild<TPassphrasePrompt *>()) != nullptr, 5000);
    // The text and the box are set before the click, since the click is what hands both over.
    prompt->Field()->setText(passphrase);
    prompt->Remember()->setChecked(remember);
    prompt->findChild<QPushButton *>(u"btnPassphraseOk"_s)->click();
}

// Two secured beacon networks beside the computer's own, each with a beacon to write.
QList<TFleetBeacon> TwoSecuredBeacons() {
    // Both start with OtherConfig(), so applying the profile to either one is a write and not an
    // "already configured".
    return {SiteBeacon(u"BALISE-1"_s, 1001, OtherConfig()), SiteBeacon(u"BALISE-2"_s, 1002, OtherConfig())};
}

// The last value marks a network as secured. The strengths fall from 95 to 70, which puts BALISE-1
// before BALISE-2 in the list and in the round; tests rely on that order when they read outcome 0
// and outcome 1.
QList<TSiteNetwork> TwoSecuredNetworks() {
    return {{u"HomeNet"_s, 95, true}, {u"BALISE-1"_s, 80, true}, {u"BALISE-2"_s, 70, true}};
}

void ConfirmApplyToAll(QWidget &parent);

// Apply to all over both networks, confirmed, the one question for their passphrase answered.
void ApplyToBoth(TBeaconNetworksDialog &dialog, const QString &passphrase, bool remember) {
    // The order is the dialog's own: the selection, then the question whether to write, then the
    // passphrase. The prompt only comes after the confirmation, and its one answer serves both
    // networks.
    dialog.SelectNetworks({u"BALISE-1"_s, u"BALISE-2"_s});
    dialog.ApplyToSelected();
    ConfirmApplyToAll(dialog);
    AnswerPrompt(dialog, passphrase, remember);
}

// The passphrase prompt on screen now (one answered before may linger until its deferred delete).
TPassphrasePrompt *ShownPrompt(QWidget &parent) {
    // Null while no prompt is visible, so that QTRY macros can poll it. A test that expects a
    // second prompt has to use this one: a plain findChild could return the first, already
    // answered and hidden.
    for (TPassphrasePrompt *prompt : parent.findChildren<TPassphrasePrompt *>())
        if (prompt->isVisible())
            return prompt;
    return nullptr;
}

void ConfirmApplyToAll(QWidget &parent) {
    // The box is looked up by its object name, so another message box under the same parent is not
    // confirmed by mistake.
    QMessageBox *confirm = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((confirm = parent.findChild<QMessageBox *>(u"ConfirmApplyToAll"_s)) != nullptr,
                             5000);
    confirm->findChild<QPushButton *>(u"btnConfirmApplyToAll"_s)->click();
}

// The editor holding the profile, as after Open profile.
void EditorHolds(TfrmMain &window, const TBeaconConfig &config) {
    // Fills the controls only. No profile file is tied to the editor this way, so the question
    // before a round speaks of the editor's configuration and not of a profile by name.
    window.ConfigToControls(config);
}

// The worker's thread held at a call of the test's own until Release(): whatever the window queues meanwhile
// waits behind it, as behind a join or a scan that takes its time.
class TWorkerHeld {
public:
    // The worker has to live in a thread other than the caller's: the call is then queued to that
    // thread. On the caller's own thread it would run at once and wait for a release that could
    // never come.
    explicit TWorkerHeld(TWifiWorker &worker) : FGates(std::make_shared<TGates>()) {
        // The gates are shared with the worker's call: they outlive whichever side is done last.
        QMetaObject::invokeMethod(&worker, [gates = FGates] {
            gates->Started.release();
            // Blocks the whole thread and not just this call: its event loop stands still, so
            // calls queued to it wait in order until Go is released.
            gates->Go.acquire();
        });
        // Returns once the worker is inside the call. Work queued earlier is done by then, and
        // whatever the test queues from here on comes after the hold.
        FGates->Started.acquire();
    }
    // Releases on any way out of the scope, a failed QVERIFY included. Otherwise the worker would
    // stay blocked and the window, whose thread ends with it, could not be destroyed.
    ~TWorkerHeld() { Release(); }
    TWorkerHeld(const TWorkerHeld &) = delete;
    TWorkerHeld &operator=(const TWorkerHeld &) = delete;
    void Release() {
        // The flag makes a second call do nothing, so an explicit Release() followed by the
        // destructor gives one permit.
        if (!FReleased)
            FGates->Go.release();
        FReleased = true;
    }

private:
    struct TGates {
        // Both semaphores start at zero: the test waits on Started until the worker arrives, and
        // the worker waits on Go until the test lets it leave.
        QSemaphore Started;
        QSemaphore Go;
    };
    std::shared_ptr<TGates> FGates;
    bool FReleased = false;
};

// A Wi-Fi whose list takes its time in an event loop of its own, as a scan waited for with one does; it
// tells whether it was destroyed while still inside.
class TEventLoopWifi final : public TWifi {
public:
    // Written on the worker's thread and read on the test's, hence the atomics. The test holds the
    // state through a shared pointer of its own and can read it after the Wi-Fi is gone.
    struct TState {
        std::atomic<bool> Listing{false};
        std::atomic<bool> DestroyedWhileListing{false};
        std::atomic<int> Lists{0};
    };
    explicit TEventLoopWifi(std::shared_ptr<TState> state) : FState(std::move(state)) {}
    // The destructor leaves a mark instead of failing, because it may run on a thread where a
    // QVERIFY of the test would not belong. The test reads the mark after the window has closed.
    ~TEventLoopWifi() override {
        if (FState->Listing)
            FState->DestroyedWhileListing = true;
    }
    QString Unavailable() override { return {}; }
    TNetworkList Networks(int, std::stop_token) override {
        // Listing is true for just as long as this call is on the stack. The inner loop goes on
        // delivering the thread's events, so something posted there to end the Wi-Fi could run
        // before the call returns; the destructor would then find Listing still true.
        FState->Listing = true;
        ++FState->Lists;
        QEventLoop wait;
        // The list takes 400 ms, long enough for the test to see Listing and close the window in
        // the middle of it.
        QTimer::singleShot(400, &wait, &QEventLoop::quit);
        wait.exec();
        FState->Listing = false;
        return {QList<TWifiNetwork>{{u"BALISE-1"_s, 80, false, {}, {}}}, {}, {}};
    }
    TJoinResult Join(const TJoinRequest &) override { return {TJoinOutcome::Failed, {}}; }
    void Leave() override {}
    QString Restore(int, std::stop_token) override { return {}; }

private:
    std::shared_ptr<TState> FState;
};

} // namespace

// A macro and not a function, because QSKIP and QVERIFY2 have to return from the test itself. A
// missing mock skips the test; one that fails to start fails it. Braced lists with commas need
// parentheses around them, since braces do not keep the preprocessor from splitting arguments.
#define START_SITE(site, fleet, networks)                                                                    \
    if ((site).Mock().Missing())                                                                             \
        QSKIP(qPrintable((site).Mock().Problem()));                                                          \
    QVERIFY2((site).Start(fleet, networks), qPrintable((site).Mock().Problem()))

class TestBeaconNetworks : public QObject {
    Q_OBJECT

public:
    // The keyring belongs to main(), which keeps it alive until the tests are over.
    explicit TestBeaconNetworks(TPrivateKeyring *keyring) : FKeyring(keyring) {}

private slots:
    // Test mode moves the standard paths away from the user's own files. The keyring daemon is
    // started only where it is installed; the one test that needs it skips itself without it, and
    // reports there a start that failed.
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        if (FKeyring && !FKeyring->Missing())
            FKeyring->Start();
    }

    void theListShowsTheMatchingNetworksStrongestFirstWithTheirLastVisits() {
        TBeaconSite site;
        // The networks are given out of order on purpose. Of the strengths 95, 40, 80, 70 and 50,
        // the pattern drops HomeNet (95) and Cafe (50), and sorting leaves 80, 70, 40: BALISE-1,
        // BALISE-2, BALISE-7.
        START_SITE(site, {},
                   (QList<TSiteNetwork>{{u"HomeNet"_s, 95, true},
                                        {u"BALISE-7"_s, 40, false},
                                        {u"BALISE-1"_s, 80, false},
                                        {u"BALISE-2"_s, 70, true},
                                        {u"Cafe"_s, 50, false}}));
        TSiteWindow window(site);
        {
            // The visit is recorded before the window opens, in a scope of its own, so the store
            // is closed again by the time the window opens the same file.
            THistoryStore history(window.HistoryPath());
            THistoryVisit visit;
            visit.RecordedAt = QDateTime(QDate(2026, 11, 3), QTime(9, 15), Qt::UTC);
            visit.Node = 1002;
            visit.Source = VisitSource::Provision;
            visit.Outcome = u"configured"_s;
            visit.Network = u"BALISE-2"_s;
            QVERIFY(history.Record(visit));
        }
        window.Open();
        TBeaconNetworksDialog *dialog = window.Dialog();
        QCOMPARE(dialog->ShownNetworks(), (QStringList{u"BALISE-1"_s, u"BALISE-2"_s, u"BALISE-7"_s}));
        const TNetworkListModel &model = dialog->Model();
        // Reads what the view displays. The signal is also checked through SignalRole, which gives
        // the bare number 80 where the display role gives "80 %".
        const auto cell = [&model](int row, int column) {
            return model.index(row, column).data().toString();
        };
        QCOMPARE(cell(0, TNetworkListModel::ColumnSignal), u"80 %"_s);
        QCOMPARE(model.index(0, TNetworkListModel::ColumnSignal).data(TNetworkListModel::SignalRole).toInt(),
                 80);
        QCOMPARE(cell(0, TNetworkListModel::ColumnSecurity), u"Ouvert"_s);
        QCOMPARE(cell(0, TNetworkListModel::ColumnLastVisit), u"Jamais visité"_s);
        QCOMPARE(cell(1, TNetworkListModel::ColumnSecurity), u"Sécurisé"_s);
        // The node comes from the recorded visit, padded to five digits: 1002 is shown as 01002.
        // BALISE-1 has no visit, so its last visit reads "Jamais visité".
        QCOMPARE(cell(1, TNetworkListModel::ColumnNode), u"01002"_s);
        // The visit is recorded in UTC and shown in local time. The expected text is converted the
        // same way, so the test holds in any time zone.
        QCOMPARE(cell(1, TNetworkListModel::ColumnLastVisit),
                 QDateTime(QDate(2026, 11, 3), QTime(9, 15), Qt::UTC)
                     .toLocalTime()
                     .toString(u"yyyy-MM-dd HH:mm"_s));
        QCOMPARE(cell(1, TNetworkListModel::ColumnOutcome), u"Configurée par le provisionnement"_s);
        QCOMPARE(dialog->StatusLine()->text(), u"3 réseaux à portée correspondent à BALISE-*."_s);
        // For the documentation: ZY_SCREENSHOT_DIR=docs keeps the dialog as the technician sees it.
        if (const QString shots = qEnvironmentVariable("ZY_SCREENSHOT_DIR"); !shots.isEmpty()) {
            dialog->SelectNetworks({u"BALISE-1"_s});
            QVERIFY(QTest::qWaitForWindowExposed(dialog));
            QVERIFY(dialog->grab().save(shots + u"/beacon-networks-dialog.png"_s));
            QVERIFY(window.Window().grab().save(shots + u"/window-beacon-networks-button.png"_s));
        }

        // The pattern narrows at once and is remembered for the next run.
        dialog->PatternField()->setText(u"BALISE-?"_s);
        // A question mark matches one character, and the three names each have one digit after the
        // dash, so all three stay. Nothing is waited for: the list must be filtered by the time
        // setText() returns.
        QCOMPARE(dialog->ShownNetworks().size(), 3);
        // Without a wildcard the pattern has to match the whole name. One match also checks the
        // singular sentence, and the next pattern the sentence for none.
        dialog->PatternField()->setText(u"Cafe"_s);
        QCOMPARE(dialog->ShownNetworks(), QStringList{u"Cafe"_s});
        QCOMPARE(dialog->StatusLine()->text(), u"Un réseau à portée correspond à Cafe."_s);
        dialog->PatternField()->setText(u"BALISE-9*"_s);
        QCOMPARE(dialog->StatusLine()->text(), u"Aucun réseau à portée ne correspond à BALISE-9*."_s);
        dialog->PatternField()->setText(u"BALISE-*"_s);
        dialog->findChild<QPushButton *>(u"btnCloseNetworks"_s)->click();
        window.Close();
        // OpenDialog() is called directly, because the helper Dialog() would set the pattern
        // itself and hide whether it had been remembered.
        window.Open().Features().BeaconNetworks.OpenDialog();
        QCOMPARE(window.Window().Features().BeaconNetworks.Dialog()->PatternField()->text(), u"BALISE-*"_s);
    }

    void theDialogsControlsAreFoundByTheirAccessibleNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("role");
        QTest::newRow("list") << u"Réseaux de balises à portée"_s << int(QAccessible::Table);
        QTest::newRow("pattern") << u"Noms des réseaux de balises"_s << int(QAccessible::EditableText);
        QTest::newRow("join") << u"Rejoindre"_s << int(QAccessible::Button);
        QTest::newRow("apply to all") << u"Appliquer à toutes…"_s << int(QAccessible::Button);
        QTest::newRow("close") << u"Fermer"_s << int(QAccessible::Button);
        QTest::newRow("status") << u"État de la liste"_s << int(QAccessible::StaticText);
        // This one is on the main window and not in the dialog, which is why the test looks in
        // both.
        QTest::newRow("window's button") << u"Balises à portée…"_s << int(QAccessible::Button);
    }

    void theDialogsControlsAreFoundByTheirAccessibleNames() {
        QFETCH(QString, name);
        QFETCH(int, role);
        TBeaconSite site;
        START_SITE(site, {}, (QList<TSiteNetwork>{{u"BALISE-1"_s, 80, false}}));
        TSiteWindow window(site);
        window.Open();
        TBeaconNetworksDialog *dialog = window.Dialog();
        // Looks for the name together with the role, so a label that has the same text as a button
        // does not count as the button.
        const auto named = [&](QWidget &root) {
            return !Named(root, name, QAccessible::Role(role)).isEmpty();
        };
        QVERIFY2(named(*dialog) || named(window.Window()), qPrintable(name));
    }

    void theListRefreshesByItselfAndKeepsTheSelection() {
        TBeaconSite site;
        START_SITE(site, {}, (QList<TSiteNetwork>{{u"BALISE-1"_s, 80, false}, {u"BALISE-2"_s, 70, false}}));
        TSiteWindow window(site);
        window.Open();
        TBeaconNetworksDialog *dialog = window.Dialog();
        // After this the test never asks for a list: with a refresh each 100 ms, the networks
        // added and removed below have to show up by themselves.
        dialog->SetRefreshInterval(100);
        dialog->SelectNetworks({u"BALISE-2"_s});
        site.AddNetwork({u"BALISE-3"_s, 90, true});
        QTRY_COMPARE_WITH_TIMEOUT(dialog->ShownNetworks(),
                                  (QStringList{u"BALISE-3"_s, u"BALISE-1"_s, u"BALISE-2"_s}), 10000);
        // The selection follows the network and not the row. BALISE-2 was in row 1; BALISE-3 at 90
        // % enters on top and moves it to row 2. Once BALISE-1 is gone it is in row 1 again, still
        // selected.
        QVERIFY(dialog->List()->selectionModel()->isRowSelected(2, {}));
        QVERIFY(!dialog->List()->selectionModel()->isRowSelected(0, {}));
        site.RemoveNetwork(u"BALISE-1"_s);
        QTRY_COMPARE_WITH_TIMEOUT(dialog->ShownNetworks(), (QStringList{u"BALISE-3"_s, u"BALISE-2"_s}),
                                  10000);
        QVERIFY(dialog->List()->selectionModel()->isRowSelected(1, {}));
    }

    void withoutWifiTheDialogSaysSoInOneLineAndOffersNothing() {
        TBeaconSite site;
        START_SITE(site, {}, {});
        TSiteWindow window(site);
        // Replaced before Open(), as the window takes its Wi-Fi from the options.
        window.Options().Features.Networks.Wifi = [] { return std::make_unique<TUnavailableWifi>(); };
        window.Open();
        TBeaconNetworksDialog *dialog = window.Dialog();
        auto *line = dialog->findChild<QLabel *>(u"NetworksUnavailable"_s);
        QVERIFY(line->isVisible());
        QCOMPARE(line->text(), u"Impossible de rejoindre des réseaux sur cet ordinateur : %1."_s.arg(
                                   WifiNotAvailableText()));
        // What cannot be used is hidden rather than greyed out; the explanation and the Close
        // button are what remains.
        QVERIFY(!dialog->List()->isVisible());
        QVERIFY(!dialog->JoinButton()->isVisible());
        QVERIFY(!dialog->ApplyAllButton()->isVisible());
        QVERIFY(dialog->findChild<QPushButton *>(u"btnCloseNetworks"_s)->isVisible());
    }

    void joiningOpenNetworksEndsWithEachBeaconsDetailsAndClosingGoesBack() {
        TBeaconSite site;
        START_SITE(site,
                   (QList<TFleetBeacon>{SiteBeacon(u"BALISE-1"_s, 1001, ProfileConfig()),
                                        SiteBeacon(u"BALISE-2"_s, 1002, ProfileConfig())}),
                   (QList<TSiteNetwork>{
                       {u"HomeNet"_s, 95, true}, {u"BALISE-1"_s, 80, false}, {u"BALISE-2"_s, 70, false}}));
        TSiteWindow window(site);
        TfrmMain &frm = window.Open();
        // One beacon, then the next: the window leaves the first network for the second.
        for (const auto &[network, node] :
             QList<QPair<QString, QString>>{{u"BALISE-1"_s, u"01001"_s}, {u"BALISE-2"_s, u"01002"_s}}) {
            // A join that succeeds closes the dialog, so each pass opens it anew and puts its spy
            // on the new one.
            TBeaconNetworksDialog *dialog = window.Dialog();
            QSignalSpy finished(dialog, &TBeaconNetworksDialog::JoinFinished);
            dialog->SelectNetworks({network});
            dialog->JoinButton()->click();
            QVERIFY(finished.wait(10000));
            QCOMPARE(finished.front().front().toBool(), true);
            // JoinFinished tells that the network is up; the beacon's details are read after it,
            // hence a wait of their own for the node.
            QTRY_COMPARE_WITH_TIMEOUT(frm.findChild<QLabel *>(u"LabelNodeAddress"_s)->text(), node, 10000);
            QTRY_VERIFY(frm.Features().BeaconNetworks.Dialog() ==
                        nullptr); // one click: from the list to the details
            QCOMPARE(frm.Features().BeaconNetworks.JoinedNetwork(), network);
            // Only the network just joined is active, and only one connection of ours exists. In
            // the second pass this shows that the connection made for BALISE-1 was removed and did
            // not pile up beside BALISE-2's.
            QCOMPARE(site.Mock().ActiveConnectionIds(), QStringList{u"zybeacon "_s + network});
            QCOMPARE(site.Mock().OurConnections().size(), 1);
            QVERIFY(!frm.Services().OperationsHeld());
        }
        QCOMPARE(site.Mock().Joins(), (QStringList{u"BALISE-1"_s, u"BALISE-2"_s}));
        // Each refresh's visit knows the network the window joined, so the list shows it next time.
        THistoryStore history(window.HistoryPath(), THistoryAccess::ReadOnly);
        // Keyed by network name. A node found under its own network shows that each visit was
        // recorded under the network joined at that moment.
        const QHash<QString, THistoryVisit> visits =
            history.NetworkVisits().value_or(QHash<QString, THistoryVisit>());
        QCOMPARE(visits.value(u"BALISE-1"_s).Node, quint16(1001));
        QCOMPARE(visits.value(u"BALISE-2"_s).Node, quint16(1002));

        // Closing the window undoes the join: the connections it made are deleted and the computer
        // is back on HomeNet.
        window.Close();
        QVERIFY(site.Mock().OurConnections().isEmpty());
        QCOMPARE(site.Mock().ActiveConnectionIds(), QStringList{u"HomeNet"_s});
    }

    void aSecuredNetworkAsksForItsPassphrase_data() {
        QTest::addColumn<QString>("behaviour");
        QTest::addColumn<bool>("remember");
        QTest::newRow("taken and kept in the keyring") << u"up"_s << true;
        QTest::newRow("taken, for this session only") << u"up"_s << false;
        QTest::newRow("refused") << u"refuse"_s << true;
    }

    void aSecuredNetworkAsksForItsPassphrase() {
        QFETCH(QString, behaviour);
        QFETCH(bool, remember);
        TBeaconSite site;
        START_SITE(site, {SiteBeacon(u"BALISE-2"_s, 1002, ProfileConfig())},
                   (QList<TSiteNetwork>{{u"HomeNet"_s, 95, true}, {u"BALISE-2"_s, 70, true}}));
        // The mock takes or refuses by this setting, whatever passphrase is sent; that is why the
        // refused case can use the usual one.
        site.Mock().SetBehaviour(u"BALISE-2"_s, behaviour);
        TSiteWindow window(site);
        TfrmMain &frm = window.Open();
        TBeaconNetworksDialog *dialog = window.Dialog();
        QSignalSpy finished(dialog, &TBeaconNetworksDialog::JoinFinished);
        dialog->SelectNetworks({u"BALISE-2"_s});
        dialog->JoinSelected();
        AnswerPrompt(*dialog, Passphrase, remember);
        QVERIFY(finished.wait(10000));
        const bool taken = behaviour == u"up"_s;
        QCOMPARE(finished.front().front().toBool(), taken);
        // Checked in each case: the typed passphrase has to reach NetworkManager even when it is
        // refused afterwards.
        QCOMPARE(site.Mock().LastSecuritySettings().value(u"psk"_s).toString(), Passphrase);
        QVERIFY(!frm.Services().OperationsHeld());
        if (taken) {
            QTRY_COMPARE_WITH_TIMEOUT(frm.findChild<QLabel *>(u"LabelNodeAddress"_s)->text(), u"01002"_s,
                                      10000);
            // Remember decides about the keyring only. Unticked, the keyring has no entry and
            // value() gives an empty string, while the session knows the passphrase either way.
            QCOMPARE(window.Kept().value(u"BALISE-2"_s), remember ? Passphrase : QString());
            QCOMPARE(frm.Features().BeaconNetworks.Passphrases().SessionPassphrase(u"BALISE-2"_s),
                     std::optional<QString>(Passphrase));
            return;
        }
        QCOMPARE(dialog->StatusLine()->text(),
                 u"Impossible de rejoindre BALISE-2 : la phrase secrète a été refusée."_s);
        // Still there after the list has refreshed itself a few times: it is read until the next action.
        dialog->SetRefreshInterval(50);
        QSignalSpy listed(dialog, &TBeaconNetworksDialog::ListShown);
        // Three more lists have been shown by then, so a refresh that overwrote the status line
        // would have done so already.
        QTRY_VERIFY_WITH_TIMEOUT(listed.size() >= 3, 10000);
        QCOMPARE(dialog->StatusLine()->text(),
                 u"Impossible de rejoindre BALISE-2 : la phrase secrète a été refusée."_s);
        QVERIFY(window.Kept().isEmpty());
        QVERIFY(!frm.Features().BeaconNetworks.Passphrases().SessionPassphrase(u"BALISE-2"_s));
        QVERIFY(frm.Features().BeaconNetworks.Dialog()); // still open, for another try
        // The next try asks again rather than giving the refused one.
        site.Mock().SetBehaviour(u"BALISE-2"_s, u"up"_s);
        // The selection is still there from the first try. The prompt must come again, and the
        // changed text in the settings sent proves that the new answer was used and not the
        // refused one.
        dialog->JoinSelected();
        AnswerPrompt(*dialog, Passphrase + u"!"_s, false);
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.back().front().toBool(), true);
        QCOMPARE(site.Mock().LastSecuritySettings().value(u"psk"_s).toString(), Passphrase + u"!"_s);
    }

    void aPassphraseKeptInTheKeyringIsGivenWithoutAsking() {
        TBeaconSite site;
        START_SITE(site, {SiteBeacon(u"BALISE-2"_s, 1002, ProfileConfig())},
                   (QList<TSiteNetwork>{{u"BALISE-2"_s, 70, true}}));
        TSiteWindow window(site);
        // Put in the keyring before the window opens, as if an earlier run had kept it.
        window.Kept().insert(u"BALISE-2"_s, Passphrase);
        TfrmMain &frm = window.Open();
        TBeaconNetworksDialog *dialog = window.Dialog();
        QSignalSpy finished(dialog, &TBeaconNetworksDialog::JoinFinished);
        dialog->SelectNetworks({u"BALISE-2"_s});
        dialog->JoinSelected();
        QVERIFY(finished.wait(10000));
        QVERIFY(!frm.findChild<TPassphrasePrompt *>());
        QCOMPARE(site.Mock().LastSecuritySettings().value(u"psk"_s).toString(), Passphrase);
    }

    void aPassphraseRefusedAfterItWorkedIsNotGivenAgainFromTheKeyring() {
        TBeaconSite site;
        START_SITE(site, {SiteBeacon(u"BALISE-2"_s, 1002, ProfileConfig())},
                   (QList<TSiteNetwork>{{u"HomeNet"_s, 95, true}, {u"BALISE-2"_s, 70, true}}));
        TSiteWindow window(site);
        window.Kept().insert(u"BALISE-2"_s, Passphrase);
        TfrmMain &frm = window.Open();
        // The keyring's passphrase works, and is the session's from then on.
        TBeaconNetworksDialog *dialog = window.Dialog();
        QSignalSpy joined(dialog, &TBeaconNetworksDialog::JoinFinished);
        dialog->SelectNetworks({u"BALISE-2"_s});
        dialog->JoinSelected();
        QVERIFY(joined.wait(10000));
        QCOMPARE(joined.front().front().toBool(), true);
        QTRY_COMPARE_WITH_TIMEOUT(frm.findChild<QLabel *>(u"LabelNodeAddress"_s)->text(), u"01002"_s, 10000);
        QTRY_VERIFY(!frm.Features().BeaconNetworks.Dialog());
        // The next join starts from an idle window; while operations are held, the window turns
        // new ones down.
        QTRY_VERIFY(!frm.Services().OperationsHeld());

        // The beacon's passphrase was changed since: the session's is refused.
        site.Mock().SetBehaviour(u"BALISE-2"_s, u"refuse"_s);
        dialog = window.Dialog();
        // This spy also serves the third try: front() is the refused join, back() the one that
        // succeeds at the end.
        QSignalSpy refused(dialog, &TBeaconNetworksDialog::JoinFinished);
        dialog->SelectNetworks({u"BALISE-2"_s});
        dialog->JoinSelected();
        QVERIFY(refused.wait(10000));
        QCOMPARE(refused.front().front().toBool(), false);
        QVERIFY(!frm.Features().BeaconNetworks.Passphrases().SessionPassphrase(u"BALISE-2"_s));
        // Two joins so far, one taken and one refused. The count is still two when the prompt
        // appears below, so the keyring's passphrase was not tried again before asking.
        QCOMPARE(site.Mock().Joins().size(), 2);

        // The next try asks: the keyring holds the same refused passphrase.
        dialog->JoinSelected();
        TPassphrasePrompt *prompt = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((prompt = ShownPrompt(*dialog)) != nullptr, 5000);
        QCOMPARE(site.Mock().Joins().size(), 2);
        site.Mock().SetBehaviour(u"BALISE-2"_s, u"up"_s);
        prompt->Field()->setText(Passphrase + u"!"_s);
        prompt->findChild<QPushButton *>(u"btnPassphraseOk"_s)->click();
        QVERIFY(refused.wait(10000));
        QCOMPARE(refused.back().front().toBool(), true);
        QCOMPARE(site.Mock().LastSecuritySettings().value(u"psk"_s).toString(), Passphrase + u"!"_s);
    }

    void aKeyringThatCannotKeepThePassphraseSaysSoAndTheJoinStands() {
        TBeaconSite site;
        START_SITE(site, {SiteBeacon(u"BALISE-2"_s, 1002, ProfileConfig())},
                   (QList<TSiteNetwork>{{u"BALISE-2"_s, 70, true}}));
        TSiteWindow window(site);
        TfrmMain &frm = window.Open();
        TBeaconNetworksDialog *dialog = window.Dialog();
        // The keyring fails only from here on, with the dialog already open. The join itself does
        // not depend on it, so it still ends with true and only the status line tells of the
        // failure.
        window.Keyring().SetFailure(u"the keyring is locked"_s);
        QSignalSpy finished(dialog, &TBeaconNetworksDialog::JoinFinished);
        dialog->SelectNetworks({u"BALISE-2"_s});
        dialog->JoinSelected();
        AnswerPrompt(*dialog, Passphrase, true);
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.front().front().toBool(), true);
        QCOMPARE(
            dialog->StatusLine()->text(),
            u"La phrase secrète n'a pas été gardée dans le trousseau du système ; elle reste connue jusqu'à "
            u"la fermeture de la fenêtre. (the keyring is locked)"_s);
        QVERIFY(frm.Features().BeaconNetworks.Dialog()); // open, so the technician reads why
        QTRY_COMPARE_WITH_TIMEOUT(frm.findChild<QLabel *>(u"LabelNodeAddress"_s)->text(), u"01002"_s, 10000);
    }

    void thePassphraseGoesToTheSystemKeyringAndIntoNoFileOfOurs() {
        if (!FKeyring || FKeyring->Missing())
            QSKIP("no private keyring daemon here (gnome-keyring, dbus-daemon)");
        QVERIFY2(FKeyring->Problem().isEmpty(), qPrintable(FKeyring->Problem()));
        TBeaconSite site;
        START_SITE(site, {SiteBeacon(u"BALISE-2"_s, 1002, ProfileConfig())},
                   (QList<TSiteNetwork>{{u"HomeNet"_s, 95, true}, {u"BALISE-2"_s, 70, true}}));
        TSiteWindow window(site);
        // The system's keyring in place of the memory one. It is reached over the session bus,
        // which main() has made a private one.
        window.Options().Features.Networks.Keyring = [] { return LoadSystemKeyring(); };
        window.Open();
        TBeaconNetworksDialog *dialog = window.Dialog();
        QSignalSpy finished(dialog, &TBeaconNetworksDialog::JoinFinished);
        dialog->SelectNetworks({u"BALISE-2"_s});
        dialog->JoinSelected();
        AnswerPrompt(*dialog, Passphrase, true);
        QVERIFY(finished.wait(20000));
        QCOMPARE(finished.front().front().toBool(), true);
        // When the keyring fails to keep a passphrase the dialog stays open to say so. Its closing
        // here tells that the passphrase was kept, and the window can go.
        QTRY_VERIFY_WITH_TIMEOUT(!window.Window().Features().BeaconNetworks.Dialog(), 10000);
        window.Close();

        // The next run finds it in the keyring, and no file of ours or of the keyring holds it in the clear.
        std::optional<QString> kept;
        bool answered = false;
        const std::unique_ptr<TPassphraseKeyring> keyring = LoadSystemKeyring();
        // The answer comes through a callback, perhaps only once the event loop runs, hence the
        // flag and the wait. The lambda refers to locals declared before the keyring, so they
        // outlive it.
        keyring->Read(u"BALISE-2"_s, [&](std::optional<QString> passphrase, const QString &) {
            kept = passphrase;
            answered = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(answered, 10000);
        QCOMPARE(kept, std::optional<QString>(Passphrase));
        QCOMPARE(FKeyring->FilesHolding(Passphrase), QStringList());
        // The history, the log and the settings are searched for the passphrase's UTF-8 bytes,
        // whatever the format of the file.
        for (const QString &file :
             QStringList{window.HistoryPath(), window.LogPath(), window.Folder() + u"/window.ini"_s})
            QVERIFY2(!FileBytes(file).contains(Passphrase.toUtf8()), qPrintable(file));
    }

    void applyToAllGivesTheClientsRowsAndVisitsAndEndsOnTheComputersNetwork() {
        // One beacon for each outcome: BALISE-1 already holds the profile, BALISE-2 has to be
        // written, and BALISE-3 answers with "nak" and fails. BALISE-2 is also the secured one, so
        // the passphrase is needed on the way.
        const QList<TFleetBeacon> fleet{SiteBeacon(u"BALISE-1"_s, 1001, ProfileConfig()),
                                        SiteBeacon(u"BALISE-2"_s, 1002, OtherConfig()),
                                        SiteBeacon(u"BALISE-3"_s, 1003, OtherConfig(), {u"nak"_s})};
        const QList<TSiteNetwork> networks{{u"HomeNet"_s, 95, true},
                                           {u"BALISE-1"_s, 80, false},
                                           {u"BALISE-2"_s, 70, true},
                                           {u"BALISE-3"_s, 60, false},
                                           {u"Cafe"_s, 50, false}};
        // The client's round over the same site, for the rows and visits to compare with.
        TBeaconSite clientSite;
        START_SITE(clientSite, fleet, networks);
        QTemporaryDir clientFolder;
        const QString clientLog = clientFolder.filePath(u"round.csv"_s);
        const QString clientHistory = clientFolder.filePath(u"data/zybeaconcfg/history.sqlite"_s);
        WriteFile(clientFolder.filePath(u"profile.json"_s), Profile);
        WriteFile(clientFolder.filePath(u"passphrase"_s), Passphrase.toUtf8() + "\n");
        // Readable and writable by its owner alone, since the file holds a passphrase in the
        // clear.
        QFile::setPermissions(clientFolder.filePath(u"passphrase"_s),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // The client program itself, on the site's bus.
        QProcess client;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // NetworkManager lives on the system bus; this variable points the client's system bus at
        // the mock's. XDG_DATA_HOME below puts its history under the temporary folder, where the
        // comparison reads it.
        environment.insert(u"DBUS_SYSTEM_BUS_ADDRESS"_s, clientSite.Mock().BusAddress());
        environment.insert(u"XDG_DATA_HOME"_s, clientFolder.filePath(u"data"_s));
        client.setProcessEnvironment(environment);
        client.start(
            QStringLiteral(ZYBEACON_PROGRAM),
            {u"provision"_s, clientFolder.filePath(u"profile.json"_s), u"--networks"_s, u"BALISE-*"_s,
             u"--beacon"_s,
             u"%1:%2"_s.arg(clientSite.Beacon().Endpoint().Host).arg(clientSite.Beacon().Endpoint().Port),
             u"--log"_s, clientLog, u"--passphrase-file"_s, clientFolder.filePath(u"passphrase"_s),
             u"--probe-interval"_s, u"50"_s, u"--count"_s, u"3"_s});
        QVERIFY(client.waitForFinished(60000));
        // The exit code is 1 and not 0 because BALISE-3 failed; the client's error output is shown
        // if it is anything else.
        QVERIFY2(client.exitCode() == 1, client.readAllStandardError().constData()); // one failed

        // A fresh site for the window. The client's round has already written BALISE-2 on the
        // first one, where a second round would find it already configured and give other rows.
        TBeaconSite site;
        START_SITE(site, fleet, networks);
        TSiteWindow window(site);
        // The client got the passphrase from its file; the window finds the same one in its
        // keyring, so no prompt comes up during the round.
        window.Kept().insert(u"BALISE-2"_s, Passphrase);
        const QString saved = window.Folder() + u"/outcomes.csv"_s;
        // Answers the question for a file in place of a file dialog, which would wait for a user.
        // The path is captured by value because the options keep the function.
        window.Options().ChooseFile = [saved](QWidget *, const TFileRequest &) { return saved; };
        TfrmMain &frm = window.Open();
        EditorHolds(frm, ProfileConfig());
        TBeaconNetworksDialog *dialog = window.Dialog();
        QSignalSpy finished(dialog, &TBeaconNetworksDialog::RoundFinished);
        dialog->SelectNetworks({u"BALISE-1"_s, u"BALISE-2"_s, u"BALISE-3"_s});
        dialog->ApplyAllButton()->click();
        ConfirmApplyToAll(*dialog);
        QVERIFY(finished.wait(30000));

        const QList<TBeaconRecord> &records = dialog->Outcomes()->Records();
        QCOMPARE(records.size(), 3);
        QCOMPARE(dialog->Outcomes()->item(0, TRoundOutcomes::ColumnOutcome)->text(), u"Déjà configurée"_s);
        QCOMPARE(dialog->Outcomes()->item(1, TRoundOutcomes::ColumnOutcome)->text(), u"Configurée"_s);
        QVERIFY(dialog->Outcomes()->item(2, TRoundOutcomes::ColumnOutcome)->text().startsWith(u"Échec : "_s));
        // One step for each beacon, whatever its outcome: 1 configured, 1 already configured and 1
        // failed make 3.
        QCOMPARE(dialog->Progress()->value(), 3);
        QCOMPARE(dialog->RoundSummary()->text(),
                 u"Terminé : 1 configurées, 1 déjà configurées, 1 en échec."_s);
        QCOMPARE(ComparableRows(window.LogPath()), ComparableRows(clientLog));
        // Two empty logs would compare equal, so the count makes sure that three rows were really
        // compared.
        QCOMPARE(ComparableRows(window.LogPath()).size(), 3);
        QCOMPARE(ComparableVisits(window.HistoryPath()), ComparableVisits(clientHistory));
        // Each network was joined once, from the strongest to the weakest; the beacon that needed
        // no write was visited too.
        QCOMPARE(site.Mock().Joins(), (QStringList{u"BALISE-1"_s, u"BALISE-2"_s, u"BALISE-3"_s}));
        QCOMPARE(site.Mock().ActiveConnectionIds(), QStringList{u"HomeNet"_s});
        QVERIFY(site.Mock().OurConnections().isEmpty());
        QVERIFY(!frm.Services().OperationsHeld());

        // The outcomes saved as CSV: the log's own rows.
        dialog->SaveCsvButton()->click();
        QCOMPARE(FileBytes(saved), FileBytes(window.LogPath()));
    }

    void aRoundKeepsOnlyThePassphrasesTheNetworksTook() {
        TBeaconSite site;
        START_SITE(site, TwoSecuredBeacons(), TwoSecuredNetworks());
        site.Mock().SetBehaviour(u"BALISE-2"_s, u"refuse"_s);
        TSiteWindow window(site);
        TfrmMain &frm = window.Open();
        EditorHolds(frm, ProfileConfig());
        TBeaconNetworksDialog *dialog = window.Dialog();
        QSignalSpy finished(dialog, &TBeaconNetworksDialog::RoundFinished);
        ApplyToBoth(*dialog, Passphrase, true); // one question for both
        // BALISE-2 refuses it and asks again; the technician has no other to give.
        QTRY_COMPARE_WITH_TIMEOUT(site.Mock().Joins().size(), 2, 10000);
        TPassphrasePrompt *again = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((again = ShownPrompt(*dialog)) != nullptr, 10000);
        again->reject();
        QVERIFY(finished.wait(20000));
        QCOMPARE(dialog->Outcomes()->item(0, TRoundOutcomes::ColumnOutcome)->text(), u"Configurée"_s);
        QCOMPARE(dialog->Outcomes()->item(1, TRoundOutcomes::ColumnOutcome)->text(),
                 u"Échec : la phrase secrète a été refusée"_s);
        // Polled, since the keyring may be written after the round has ended. Remember was ticked
        // for both networks, yet only the one that took the passphrase is kept, in the keyring and
        // in the session.
        QTRY_COMPARE(window.Kept(), (QMap<QString, QString>{{u"BALISE-1"_s, Passphrase}}));
        QCOMPARE(frm.Features().BeaconNetworks.Passphrases().SessionPassphrase(u"BALISE-1"_s),
                 std::optional<QString>(Passphrase));
        QVERIFY(!frm.Features().BeaconNetworks.Passphrases().SessionPassphrase(u"BALISE-2"_s));
        // Row 0 is the header, so row 2 is the second beacon, and field 4 its outcome. The log
        // says it in English while the dialog says it in French.
        QCOMPARE(LogRows(window.LogPath()).value(2).value(4), u"failed: passphrase refused"_s);
    }

    void aPassphraseRefusedDuringARoundIsAskedAgain_data() {
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("typed again") << true << u"Configurée"_s;
        QTest::newRow("prompt cancelled") << false << u"Échec : la phrase secrète a été refusée"_s;
    }

    void aPassphraseRefusedDuringARoundIsAskedAgain() {
        QFETCH(bool, answer);
        QFETCH(QString, outcome);
        TBeaconSite site;
        START_SITE(site, TwoSecuredBeacons(), TwoSecuredNetworks());
        site.Mock().SetBehaviour(u"BALISE-1"_s, u"refuse"_s);
        TSiteWindow window(site);
        TfrmMain &frm = window.Open();
        EditorHolds(frm, ProfileConfig());
        TBeaconNetworksDialog *dialog = window.Dialog();
        QSignalSpy finished(dialog, &TBeaconNetworksDialog::RoundFinished);
        ApplyToBoth(*dialog, u"mistyped"_s, false); // one question for both
        // BALISE-1 refuses it: its prompt comes again, mid-round.
        QTRY_COMPARE_WITH_TIMEOUT(site.Mock().Joins().size(), 1, 10000);
        TPassphrasePrompt *again = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((again = ShownPrompt(*dialog)) != nullptr, 10000);
        bool named = false;
        // The prompt must name the network that refused: the first question was for two networks,
        // and the technician has to know which one asks again.
        for (const QLabel *label : again->findChildren<QLabel *>())
            named = named || label->text().contains(u"BALISE-1 a refusé la phrase secrète"_s);
        QVERIFY(named);
        // Switched before the prompt is answered, so that the retry that follows at once is taken
        // and not refused a second time.
        site.Mock().SetBehaviour(u"BALISE-1"_s, u"up"_s);
        if (answer) {
            again->Field()->setText(Passphrase);
            again->findChild<QPushButton *>(u"btnPassphraseOk"_s)->click();
        } else {
            again->reject();
        }
        QVERIFY(finished.wait(30000));
        QCOMPARE(dialog->Outcomes()->item(0, TRoundOutcomes::ColumnOutcome)->text(), outcome);
        // A new answer joins BALISE-1 again before going on, three joins in all. A cancelled
        // prompt gives that network up, and the round still goes on to BALISE-2, two joins.
        QCOMPARE(site.Mock().Joins(), answer ? (QStringList{u"BALISE-1"_s, u"BALISE-1"_s, u"BALISE-2"_s})
                                             : (QStringList{u"BALISE-1"_s, u"BALISE-2"_s}));
        QCOMPARE(site.Mock().ActiveConnectionIds(), QStringList{u"HomeNet"_s});
    }

    void aRoundStoppedDuringAWriteEndsAfterItsReadBack_data() {
        QTest::addColumn<bool>("closeTheWindow");
        QTest::newRow("Cancel") << false;
        QTest::newRow("the window closed") << true;
    }

    void aRoundStoppedDuringAWriteEndsAfterItsReadBack() {
        QFETCH(bool, closeTheWindow);
        TBeaconSite site;
        START_SITE(site,
                   (QList<TFleetBeacon>{
                       SiteBeacon(u"BALISE-1"_s, 1001, OtherConfig(), {u"delay=700,command=write-config"_s}),
                       SiteBeacon(u"BALISE-2"_s, 1002, OtherConfig())}),
                   (QList<TSiteNetwork>{
                       {u"HomeNet"_s, 95, true}, {u"BALISE-1"_s, 80, false}, {u"BALISE-2"_s, 70, false}}));
        TSiteWindow window(site);
        // The limit of 2000 ms is above the 700 ms delay; with a shorter one the write could count
        // as unanswered and the beacon as failed.
        window.Options().Runner = QuickRunner(2000); // the slow write is answered in time
        TfrmMain &frm = window.Open();
        EditorHolds(frm, ProfileConfig());
        TBeaconNetworksDialog *dialog = window.Dialog();
        QSignalSpy finished(dialog, &TBeaconNetworksDialog::RoundFinished);
        dialog->SelectNetworks({u"BALISE-1"_s, u"BALISE-2"_s});
        dialog->ApplyToSelected();
        ConfirmApplyToAll(*dialog);
        // The stop must come while the write is under way, so the test waits until the dialog says
        // it is writing.
        QTRY_VERIFY_WITH_TIMEOUT(dialog->CurrentNetwork()->text().contains(u"écriture"_s), 10000);
        if (closeTheWindow) {
            // The close is refused for now and the window stays visible; it closes by itself once
            // the round has ended, within the wait below.
            QVERIFY(!frm.close()); // it waits for the round
            QVERIFY(frm.isVisible());
            QTRY_VERIFY_WITH_TIMEOUT(!frm.isVisible(), 20000);
        } else {
            dialog->CancelButton()->click();
            QCOMPARE(dialog->CurrentNetwork()->text(), u"Arrêt après la balise en cours…"_s);
            QVERIFY(finished.wait(20000));
            // Only the beacon under way is counted. BALISE-2 was never reached, so it is in none
            // of the three figures and has no row in the log.
            QCOMPARE(dialog->RoundSummary()->text(),
                     u"Arrêté : 1 configurées, 0 déjà configurées, 0 en échec."_s);
        }
        // Written and read back, and the next network never joined.
        const QList<QStringList> rows = LogRows(window.LogPath());
        // The header and one row. Its outcome is "configured", so the write that was under way was
        // finished and not cut off.
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[1].value(4), u"configured"_s);
        QCOMPARE(site.Mock().Joins(), QStringList{u"BALISE-1"_s});
        QCOMPARE(site.Mock().ActiveConnectionIds(), QStringList{u"HomeNet"_s});
    }

    void applyToAllSaysWhichConfigurationGoesToHowManyBeacons_data() {
        QTest::addColumn<bool>("openProfile");
        QTest::addColumn<bool>("editAfter");
        QTest::addColumn<QString>("question");
        // The profile is called by its file name, site.json, only while the editor still holds
        // what was opened. A change in the editor afterwards, or an editor filled without a file,
        // gives the sentence about the editor's configuration.
        QTest::newRow("a profile opened") << true << false
                                          << u"Écrire le profil site.json dans 2 balises, un point d'accès "
                                             u"après l'autre ? La configuration "
                                             u"de chaque balise est d'abord sauvegardée."_s;
        QTest::newRow("a profile opened, then changed in the editor")
            << true << true
            << u"Écrire la configuration de l'éditeur dans 2 balises, un point d'accès après l'autre ? La "
               u"configuration de chaque balise est d'abord sauvegardée."_s;
        QTest::newRow("the editor's own")
            << false << false
            << u"Écrire la configuration de l'éditeur dans 2 balises, un point d'accès après l'autre ? La "
               u"configuration de chaque balise est d'abord sauvegardée."_s;
    }

    void applyToAllSaysWhichConfigurationGoesToHowManyBeacons() {
        QFETCH(bool, openProfile);
        QFETCH(bool, editAfter);
        QFETCH(QString, question);
        TBeaconSite site;
        START_SITE(site, {}, (QList<TSiteNetwork>{{u"BALISE-1"_s, 80, false}, {u"BALISE-2"_s, 70, false}}));
        TSiteWindow window(site);
        TfrmMain &frm = window.Open();
        const QString profile = window.Folder() + u"/site.json"_s;
        QVERIFY(WriteFile(profile, Profile));
        if (openProfile)
            QVERIFY(frm.Features().Profiles.Open(profile));
        else
            EditorHolds(frm, ProfileConfig());
        // Puts another configuration in the controls after the profile was opened, as an edit by
        // hand would; the question must then no longer name the file.
        if (editAfter)
            EditorHolds(frm, OtherConfig());
        TBeaconNetworksDialog *dialog = window.Dialog();
        dialog->SelectNetworks({u"BALISE-1"_s, u"BALISE-2"_s});
        dialog->ApplyToSelected();
        QMessageBox *confirm = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (confirm = dialog->findChild<QMessageBox *>(u"ConfirmApplyToAll"_s)) != nullptr, 5000);
        QCOMPARE(confirm->text(), question);
        // Turning the question down ends it there: no network is joined.
        confirm->reject();
        QVERIFY(site.Mock().Joins().isEmpty());
    }

    void everyAccessPointOfOneNameIsListedAndProvisioned() {
        TBeaconSite site;
        START_SITE(site,
                   (QList<TFleetBeacon>{SiteBeacon(u"BALISE-1@00:11:22:33:44:01"_s, 1001, OtherConfig()),
                                        SiteBeacon(u"BALISE-1@00:11:22:33:44:02"_s, 1002, OtherConfig())}),
                   (QList<TSiteNetwork>{{u"BALISE-1"_s, 80, false}, {u"BALISE-1"_s, 70, false}}));
        TSiteWindow window(site);
        TfrmMain &frm = window.Open();
        EditorHolds(frm, ProfileConfig());
        TBeaconNetworksDialog *dialog = window.Dialog();
        QCOMPARE(dialog->ShownNetworks(), (QStringList{u"BALISE-1"_s, u"BALISE-1"_s}));
        QCOMPARE(dialog->Model().index(1, TNetworkListModel::ColumnNetwork).data(Qt::ToolTipRole).toString(),
                 u"BALISE-1 (00:11:22:33:44:02)"_s);
        QSignalSpy finished(dialog, &TBeaconNetworksDialog::RoundFinished);
        // Selecting by name takes both rows, so one name gives two beacons to write.
        dialog->SelectNetworks({u"BALISE-1"_s});
        dialog->ApplyToSelected();
        ConfirmApplyToAll(*dialog);
        QVERIFY(finished.wait(30000));
        QCOMPARE(dialog->RoundSummary()->text(),
                 u"Terminé : 2 configurées, 0 déjà configurées, 0 en échec."_s);
        const QList<QStringList> rows = LogRows(window.LogPath());
        QCOMPARE(rows.size(), 3);
        // Field 1 is the node and field 7 the access point's address. Joined in one text, they
        // show that each node was reached through its own access point and not the stronger one
        // twice.
        QCOMPARE(rows[1].value(1) + u' ' + rows[1].value(7), u"01001 00:11:22:33:44:01"_s);
        QCOMPARE(rows[2].value(1) + u' ' + rows[2].value(7), u"01002 00:11:22:33:44:02"_s);
    }

    void wifiSwitchedOffIsSaidInTheList() {
        TBeaconSite site;
        START_SITE(site, {}, (QList<TSiteNetwork>{{u"BALISE-1"_s, 80, false}}));
        // Switched off before the window opens, so the first list already has to say why it is
        // empty; a network is in range, but it must not be listed.
        site.Mock().SetWirelessEnabled(false);
        TSiteWindow window(site);
        window.Open();
        TBeaconNetworksDialog *dialog = window.Dialog();
        QCOMPARE(dialog->StatusLine()->text(),
                 u"Le Wi-Fi de l'ordinateur est désactivé : activez-le pour voir les balises à portée."_s);
        QVERIFY(dialog->ShownNetworks().isEmpty());
    }

    void aStopAskedBeforeTheRoundBeginsOnItsThreadIsHonoured_data() {
        QTest::addColumn<bool>("closeTheWindow");
        QTest::newRow("Cancel") << false;
        QTest::newRow("the window closed") << true;
    }

    void aStopAskedBeforeTheRoundBeginsOnItsThreadIsHonoured() {
        QFETCH(bool, closeTheWindow);
        TBeaconSite site;
        START_SITE(site,
                   (QList<TFleetBeacon>{SiteBeacon(u"BALISE-1"_s, 1001, OtherConfig()),
                                        SiteBeacon(u"BALISE-2"_s, 1002, OtherConfig())}),
                   (QList<TSiteNetwork>{
                       {u"HomeNet"_s, 95, true}, {u"BALISE-1"_s, 80, false}, {u"BALISE-2"_s, 70, false}}));
        TSiteWindow window(site);
        TfrmMain &frm = window.Open();
        EditorHolds(frm, ProfileConfig());
        TBeaconNetworksDialog *dialog = window.Dialog();
        QSignalSpy finished(dialog, &TBeaconNetworksDialog::RoundFinished);
        dialog->SelectNetworks({u"BALISE-1"_s, u"BALISE-2"_s});
        {
            // The stop comes while the round is still queued behind other work.
            TWorkerHeld held(frm.Features().BeaconNetworks.Worker());
            dialog->ApplyToSelected();
            ConfirmApplyToAll(*dialog);
            // The round counts as running from the moment it is queued, though nothing of it has
            // run on its thread yet. Cancel and close have to act on that state.
            QVERIFY(dialog->RoundRunning());
            if (closeTheWindow)
                QVERIFY(!frm.close()); // it waits for the round
            else
                dialog->CancelButton()->click();
        }
        // The hold ended with the scope above. The queued round begins now and has to find the
        // stop asked before its start, not forget it by starting afresh.
        if (closeTheWindow) {
            QTRY_VERIFY_WITH_TIMEOUT(!frm.isVisible(), 20000);
        } else {
            QVERIFY(finished.wait(20000));
            QCOMPARE(dialog->RoundSummary()->text(),
                     u"Arrêté : 0 configurées, 0 déjà configurées, 0 en échec."_s);
        }
        QCOMPARE(site.Mock().Joins(), QStringList());
        // The log is still created for a round that visits no beacon. The beacon's configuration
        // is compared next, to show that nothing was written.
        QCOMPARE(LogRows(window.LogPath()).size(), 1); // the header alone
        QVERIFY(SameBytes(site.Beacon().FleetBeacons().at(0).State.Config, OtherConfig()));
        QCOMPARE(site.Mock().ActiveConnectionIds(), QStringList{u"HomeNet"_s});
    }

    void aJoinStoppedBeforeItBeginsOnItsThreadJoinsNothing() {
        TBeaconSite site;
        START_SITE(site, (QList<TFleetBeacon>{SiteBeacon(u"BALISE-1"_s, 1001, OtherConfig())}),
                   (QList<TSiteNetwork>{{u"HomeNet"_s, 95, true}, {u"BALISE-1"_s, 80, false}}));
        TSiteWindow window(site);
        TfrmMain &frm = window.Open();
        TBeaconNetworksDialog *dialog = window.Dialog();
        {
            TWorkerHeld held(frm.Features().BeaconNetworks.Worker());
            dialog->SelectNetworks({u"BALISE-1"_s});
            dialog->JoinSelected();
            // Like a round, a join counts as running while it is still queued, so the close below
            // has something to wait for.
            QVERIFY(dialog->JoinRunning());
            QVERIFY(!frm.close()); // the window waits for the join, and stops it
        }
        // The worker is free again here. The window closes by itself once the join has ended, and
        // no network was joined on the way.
        QTRY_VERIFY_WITH_TIMEOUT(!frm.isVisible(), 20000);
        QCOMPARE(site.Mock().Joins(), QStringList());
        QCOMPARE(site.Mock().ActiveConnectionIds(), QStringList{u"HomeNet"_s});
    }

    void closingTheWindowWhileTheWifiWaitsInsideItsListIsSafe() {
        TBeaconSite site;
        START_SITE(site, {}, {});
        TSiteWindow window(site);
        const auto state = std::make_shared<TEventLoopWifi::TState>();
        window.Options().Features.Networks.Wifi = [state] { return std::make_unique<TEventLoopWifi>(state); };
        // OpenDialog() and not the helper Dialog(), which waits until a list is shown; by then the
        // 400 ms inside the Wi-Fi would be over.
        window.Open().Features().BeaconNetworks.OpenDialog();
        QTRY_VERIFY_WITH_TIMEOUT(state->Listing, 5000);
        // Destroys the window while the list is still being made. It must return only after
        // Networks() has returned and the Wi-Fi is gone, which the three checks below read from
        // the shared state.
        window.Close(); // the worker's thread ends with the window
        QVERIFY(!state->DestroyedWhileListing);
        QCOMPARE(state->Listing.load(), false);
        // One list in all: closing did not start another.
        QCOMPARE(state->Lists.load(), 1);
    }

    void theWindowAnswersWhileApplyToAllRunsAndStartsNothingElse() {
        // Every reply a beacon gives is slow: the round takes seconds, all of them on the worker's thread.
        const QStringList slow{u"delay=120"_s};
        TBeaconSite site;
        START_SITE(site,
                   (QList<TFleetBeacon>{SiteBeacon(u"BALISE-1"_s, 1001, OtherConfig(), slow),
                                        SiteBeacon(u"BALISE-2"_s, 1002, OtherConfig(), slow),
                                        SiteBeacon(u"BALISE-3"_s, 1003, OtherConfig(), slow)}),
                   (QList<TSiteNetwork>{{u"HomeNet"_s, 95, true},
                                        {u"BALISE-1"_s, 80, false},
                                        {u"BALISE-2"_s, 70, false},
                                        {u"BALISE-3"_s, 60, false}}));
        TSiteWindow window(site);
        // The limit for an answer is well above the 120 ms delay, so slow beacons are still
        // configured and do not time out.
        window.Options().Runner = QuickRunner(1000);
        TfrmMain &frm = window.Open();
        EditorHolds(frm, ProfileConfig());
        auto *node = frm.findChild<QLabel *>(u"LabelNodeAddress"_s);
        const QString nodeBefore = node->text();
        TBeaconNetworksDialog *dialog = window.Dialog();
        QSignalSpy finished(dialog, &TBeaconNetworksDialog::RoundFinished);
        dialog->SelectNetworks({u"BALISE-1"_s, u"BALISE-2"_s, u"BALISE-3"_s});
        dialog->ApplyToSelected();
        ConfirmApplyToAll(*dialog);
        // Operations are held for the whole round. The refresh tried below must be refused for
        // that reason, so the test waits until the hold is in place.
        QTRY_VERIFY(frm.Services().OperationsHeld());

        // A timer of the window's thread: how long it ever waits for its turn while the round runs.
        QElapsedTimer sinceTick;
        qint64 longestGap = 0;
        int ticks = 0;
        QTimer ticker;
        ticker.setInterval(5);
        connect(&ticker, &QTimer::timeout, this, [&] {
            // restart() returns the time since the last tick and starts again. With a 5 ms timer
            // the gaps stay near 5 ms; a thread blocked for 300 ms would leave one gap of about
            // 300. The timer is a local, so it cannot fire after the variables it refers to are
            // gone.
            longestGap = std::max(longestGap, sinceTick.restart());
            ++ticks;
        });
        sinceTick.start();
        ticker.start();
        if (const QString shots = qEnvironmentVariable("ZY_SCREENSHOT_DIR"); !shots.isEmpty()) {
            connect(dialog->Progress(), &QProgressBar::valueChanged, this, [dialog, shots](int value) {
                // Value 1 means the first beacon is done; 200 ms later the picture shows the round
                // under way on the next one.
                if (value == 1)
                    QTimer::singleShot(200, dialog, [dialog, shots] {
                        dialog->grab().save(shots + u"/beacon-networks-apply-to-all.png"_s);
                    });
            });
        }
        bool refreshRefused = false;
        // Runs inside the wait for the round, 300 ms into it. The flag starts false, so the test
        // also fails if the round is over before this timer has fired.
        QTimer::singleShot(300, this, [&] {
            // The refresh button, as the operator would press it behind the dialog: refused.
            frm.findChild<QAbstractButton *>(u"btnRefreshConnectionDetails"_s)->click();
            // Refused means that the node shown has not changed and that the click started no
            // operation.
            refreshRefused = node->text() == nodeBefore && !frm.OperationRunning();
        });
        QVERIFY(finished.wait(30000));
        ticker.stop();
        QVERIFY(refreshRefused);
        QCOMPARE(dialog->Outcomes()->Records().size(), 3);
        // More than 50 ticks, about 250 ms of them at least, so the gap was measured over a good
        // part of the round; with no ticks the longest gap would stay 0 and prove nothing.
        QVERIFY2(ticks > 50, qPrintable(QString::number(ticks)));
        QVERIFY2(longestGap < 100, qPrintable(u"the window waited %1 ms"_s.arg(longestGap)));
        QVERIFY(!frm.Services().OperationsHeld());
    }

private:
    TPrivateKeyring *FKeyring = nullptr;
};

int main(int argc, char **argv) {
    // The session bus is a private one before anything can ask for it: never the machine's own keyring.
    TPrivateKeyring keyring;
    keyring.UseForThisProcess();
    QApplication application(argc, argv);
    TestBeaconNetworks test(&keyring);
    return QTest::qExec(&test, argc, argv);
}
#include "tst_beacon_networks.moc"
