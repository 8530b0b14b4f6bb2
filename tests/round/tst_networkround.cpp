// The fleet round without the Wi-Fi menu, end to end: zybeacon provision --networks against python-dbusmock's
// NetworkManager on a private bus and the loopback simulator, whose beacon is the one of the network the
// mock has up. Also zybeacon networks, --resume, each way a network can fail, the passphrase kept out of
// every output and file, and the program killed mid-round.

#include "cli/Passphrase.h"
#include "link/BeaconEndpoint.h"
#include "link/BeaconFrame.h"
#include "round/NetworkRound.h"
#include "round/SecretHolding.h"
#include "sim/SimulatorThread.h"
#include "tests/support/BeaconSite.h"
#include "tests/support/ClientRun.h"
#include "tests/support/ExampleProfile.h"
#include "tests/support/MockNetworkManager.h"
#include "tests/support/TestBeacon.h"
#include "tests/support/TestFiles.h"
#include "wifi/NetworkManagerWifi.h"
#include "wifi/UnavailableWifi.h"

#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <memory>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

// Path of the built zybeacon binary, handed in by the build as a macro. Just the kill test starts
// it as a separate process; the other rounds go through RunClient inside this process, which is
// what lets them pass in lambdas and raise signals at themselves.
const QString Program = QStringLiteral(ZYBEACON_PROGRAM);
const QByteArray Profile = AlwaysOnProfile;
const QString Passphrase = SitePassphrase;

// The configuration that Profile describes. A beacon that starts with it has nothing to be
// written, so the round reports it as already configured; the same value is also what a beacon
// must hold after a successful write.
TBeaconConfig ProfileConfig() {
    return AlwaysOnProfileConfig();
}

// A configuration that differs from the profile, so a beacon starting with it has to be written.
// Finding it unchanged afterwards proves that a round wrote nothing to that beacon.
TBeaconConfig OtherConfig() {
    return SiteOtherConfig();
}

// The network may be a bare name or name@bssid; the second form ties the beacon to one access
// point when several share a name. Without faults the beacon behaves normally.
TFleetBeacon FleetBeacon(const QString &network, quint16 node, const TBeaconConfig &config,
                         const QStringList &faults = {}) {
    return SiteBeacon(network, node, config, faults);
}

// The network, the node and the outcome of each row after the header.
QStringList Outcomes(const QString &path) {
    // The log's columns are time_utc, node_address, version, battery_volts, outcome, backup_file,
    // network and so on, hence the indexes 6, 1 and 4. A row without a node keeps both separators,
    // so "BALISE-A" with a failure reads "BALISE-A  failed: ..." with two spaces. A missing or
    // header-only log gives an empty list.
    QStringList outcomes;
    const QList<QStringList> rows = LogRows(path);
    for (qsizetype index = 1; index < rows.size(); ++index)
        outcomes.append(rows[index].value(6) + u' ' + rows[index].value(1) + u' ' + rows[index].value(4));
    return outcomes;
}

// A computer whose Wi-Fi is switched off: nothing in range, and no join can come up.
class TWifiSwitchedOff final : public TWifi {
public:
    QString Unavailable() override { return {}; }
    // No list at all together with a problem, as opposed to the empty list of TSlowHomeWifi: the
    // caller has to tell "could not look" from "looked and found nothing", because the first ends
    // the command and the second keeps the round waiting.
    TNetworkList Networks(int, std::stop_token) override { return {std::nullopt, {}, TListProblem::WifiOff}; }
    TJoinResult Join(const TJoinRequest &) override { return {TJoinOutcome::WifiOff, {}}; }
    void Leave() override {}
    QString Restore(int, std::stop_token) override { return {}; }
};

// A computer with no beacon network in range whose own network takes its time to come back.
class TSlowHomeWifi final : public TWifi {
public:
    // The flag is shared because the command makes and owns this object through the settings'
    // factory, so the test cannot reach the object itself and reads the flag after the run.
    explicit TSlowHomeWifi(std::shared_ptr<std::atomic<bool>> gaveUp) : FGaveUp(std::move(gaveUp)) {}
    QString Unavailable() override { return {}; }
    // An empty list without a problem: the round has nothing to join and goes on looking until it
    // is interrupted.
    TNetworkList Networks(int, std::stop_token) override { return {QList<TWifiNetwork>{}, {}, {}}; }
    TJoinResult Join(const TJoinRequest &) override { return {TJoinOutcome::NotInRange, {}}; }
    void Leave() override {}
    // Stands for a network that needs the whole timeout to return: it sleeps in 10 ms steps and
    // then reports success with an empty text. A stop request ends the wait within about one step,
    // raises the flag and returns the reason as text.
    QString Restore(int timeoutMs, std::stop_token stop) override {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < timeoutMs) {
            if (stop.stop_requested()) {
                *FGaveUp = true;
                return u"stopped waiting for HomeNet"_s;
            }
            QThread::msleep(10);
        }
        return {};
    }

private:
    std::shared_ptr<std::atomic<bool>> FGaveUp;
};

// One secured beacon network that takes only the right passphrase; the beacon behind it is always there.
class TPickyWifi final : public TWifi {
public:
    // The list outlives this object for the test's sake, which compares it with the answers given
    // at the prompt once the run is over.
    explicit TPickyWifi(std::shared_ptr<QStringList> tried) : FTried(std::move(tried)) {}
    QString Unavailable() override { return {}; }
    TNetworkList Networks(int, std::stop_token) override {
        return {QList<TWifiNetwork>{
                    {u"BALISE-1"_s, 80, true, u"02:00:00:00:00:01"_s, TWifiSecurity::WpaPersonal}},
                {},
                {}};
    }
    // The passphrase is noted before it is judged, so refused attempts are in the list too and
    // their order is the order of the joins.
    TJoinResult Join(const TJoinRequest &request) override {
        FTried->append(request.Passphrase);
        return {request.Passphrase == Passphrase ? TJoinOutcome::Joined : TJoinOutcome::PassphraseRefused,
                {}};
    }
    void Leave() override {}
    QString Restore(int, std::stop_token) override { return {}; }

private:
    std::shared_ptr<QStringList> FTried;
};

// The computer as a round meets it: its own network up, and the networks in range.
class TSite {
public:
    // The delay is how long the mock takes to bring a join up; the short default keeps the tests
    // quick while a join still takes some time.
    explicit TSite(int joinDelayMs = 20) : FSite(joinDelayMs) {}

    // Brings up the mock and the beacon first and writes the input files after that. It must have
    // succeeded before Round is called, since the arguments name those files. The order of the
    // networks matters as well: the mock numbers their access points in that order.
    bool Start(const QList<TFleetBeacon> &fleet, const QList<std::tuple<QString, int, bool>> &networks) {
        QList<TSiteNetwork> inRange;
        for (const auto &[name, signal, secured] : networks)
            inRange.append({name, signal, secured});
        if (!FSite.Start(fleet, inRange))
            return false;
        WriteFile(ProfilePath(), Profile);
        WriteFile(PassphrasePath(), Passphrase.toUtf8() + "\n");
        // ReadPassphraseFile refuses a file that the group or others can read or change, so the
        // mode is set outright instead of being left to the umask.
        QFile::setPermissions(PassphrasePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return true;
    }

    TMockNetworkManager &Mock() { return FSite.Mock(); }
    TSimulatorThread &Beacon() { return FSite.Beacon(); }
    QString ProfilePath() const { return FFolder.filePath(u"profile.json"_s); }
    QString PassphrasePath() const { return FFolder.filePath(u"passphrase"_s); }
    QString LogPath() const { return FFolder.filePath(u"round.csv"_s); }
    QString HistoryPath() const { return FFolder.filePath(u"history.sqlite"_s); }
    QString Folder() const { return FFolder.path(); }

    // Settings for a run against the mock, with timeouts short enough for a test. The tests take a
    // copy and change single fields, so nothing leaks from one run into the next.
    TCommandLineSettings Settings() const {
        TCommandLineSettings settings;
        settings.Runner = QuickRunner();
        settings.HistoryPath = HistoryPath();
        // The bus handle is captured by value, so the factory does not depend on this local
        // variable when the command calls it later.
        const QDBusConnection bus = FSite.Mock().Bus();
        settings.Wifi = [bus] { return std::make_unique<TNetworkManagerWifi>(bus); };
        // No answer at the prompt: the passphrase comes from the file here, and a round that asked
        // for it anyway would not hang on a terminal.
        settings.AskPassword = [](const QString &) { return std::optional<QString>(); };
        settings.JoinTimeoutMs = 2000;
        settings.AnswerTimeoutMs = 1500;
        return settings;
    }

    // Two tests rely on this layout. The profile is at index 1, where one test puts another
    // profile, and --passphrase-file is directly followed by its value, so another test can cut
    // out the pair with remove(index, 2). Further options go at the end.
    QStringList RoundArguments(const QStringList &more) const {
        return QStringList{u"provision"_s,
                           ProfilePath(),
                           u"--networks"_s,
                           u"BALISE-*"_s,
                           u"--beacon"_s,
                           EndpointText(FSite.Beacon().Endpoint()),
                           u"--log"_s,
                           LogPath(),
                           u"--passphrase-file"_s,
                           PassphrasePath(),
                           u"--probe-interval"_s,
                           u"50"_s} +
               more;
    }

    TRun Round(const QStringList &more, const TCommandLineSettings &settings) const {
        return RunClient(RoundArguments(more), {}, settings);
    }
    TRun Round(const QStringList &more) const { return Round(more, Settings()); }

    // Every file of ours the round wrote, for the secret's absence.
    QByteArray EveryFileOfOurs() const {
        QByteArray all;
        QDirIterator files(FFolder.path(), QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            if (path == PassphrasePath())
                continue;
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                all += file.readAll();
        }
        return all;
    }

private:
    // Declared before FSite and so destroyed after it: the folder with its files is still there
    // while the mock and the beacon shut down.
    QTemporaryDir FFolder;
    TBeaconSite FSite;
};

} // namespace

// This has to be a macro used directly in the test function, since QSKIP leaves the function it
// stands in. It belongs right after the site is made and before Start, so a computer without the
// mock reports a skip with its reason and not a failure.
#define SKIP_WITHOUT_MOCK(site)                                                                              \
    if ((site).Mock().Missing())                                                                             \
    QSKIP(qPrintable((site).Mock().Problem()))

class TestNetworkRound : public QObject {
    Q_OBJECT

private slots:
    // Sends QStandardPaths to its test locations, so runs that set no history path of their own
    // stay away from the user's real data. It acts on this process alone.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void threeBeaconNetworksAreEachProvisionedOnceAndTheComputerGoesBack() {
        TSite site;
        SKIP_WITHOUT_MOCK(site);
        // One beacon for each way a visit can end: the first already holds the profile, the second
        // has to be written, and the third gets its write refused.
        const QList<TFleetBeacon> fleet{FleetBeacon(u"BALISE-1"_s, 1001, ProfileConfig()),
                                        FleetBeacon(u"BALISE-2"_s, 1002, OtherConfig()),
                                        FleetBeacon(u"BALISE-3"_s, 1003, OtherConfig(), {u"nak"_s})};
        // HomeNet is the strongest but does not match BALISE-*, and neither does Cafe; signal
        // strength alone must not get a network joined.
        QVERIFY(site.Start(fleet, {{u"HomeNet"_s, 95, true},
                                   {u"BALISE-1"_s, 80, true},
                                   {u"BALISE-2"_s, 70, true},
                                   {u"BALISE-3"_s, 60, true},
                                   {u"Cafe"_s, 50, false}}));
        const TRun run = site.Round({u"--count"_s, u"3"_s});
        QCOMPARE(run.Code, int(ExitNoAnswer)); // one failed
        QCOMPARE(Outcomes(site.LogPath()),
                 (QStringList{u"BALISE-1 01001 already configured"_s, u"BALISE-2 01002 configured"_s,
                              u"BALISE-3 01003 failed: no acknowledgement"_s}));
        // Strongest first, 80, 70 and 60, with one join for each network: the failed one is not
        // tried a second time in the same round.
        QCOMPARE(site.Mock().Joins(), (QStringList{u"BALISE-1"_s, u"BALISE-2"_s, u"BALISE-3"_s}));
        // The computer is back on its own network and the round's temporary connections are gone,
        // although the last visit failed.
        QCOMPARE(site.Mock().ActiveConnectionIds(), QStringList{u"HomeNet"_s});
        QVERIFY(site.Mock().OurConnections().isEmpty());
        QVERIFY2(run.Output.contains(u"Done. 1 configured, 1 already configured, 1 failed (01003)."_s),
                 qPrintable(run.Output));
        // The beacons' own state backs up the log: index 1 was really written, while index 2
        // refused the write and still has its old configuration.
        QVERIFY(SameBytes(site.Beacon().FleetBeacons().at(1).State.Config, ProfileConfig()));
        QVERIFY(SameBytes(site.Beacon().FleetBeacons().at(2).State.Config, OtherConfig()));

        // Opened read-only, so looking at the history cannot create or change what the round
        // should have left there.
        THistoryStore history(site.HistoryPath(), THistoryAccess::ReadOnly);
        QStringList visits;
        const auto recorded = history.Visits(std::nullopt, false);
        QVERIFY(recorded);
        // The history keeps the node as a plain number, hence 1001 here where the log shows 01001.
        // The failed visit to BALISE-3 is expected in it like the others.
        for (const THistoryVisit &visit : *recorded)
            visits.append(u"%1 %2"_s.arg(visit.Network).arg(visit.Node));
        QCOMPARE(visits, (QStringList{u"BALISE-1 1001"_s, u"BALISE-2 1002"_s, u"BALISE-3 1003"_s}));

        // The passphrase went to NetworkManager only.
        QVERIFY(!run.Output.contains(Passphrase) && !run.Errors.contains(Passphrase));
        QVERIFY(!site.EveryFileOfOurs().contains(Passphrase.toUtf8()));
    }

    void eachWayANetworkFailsIsARowAndTheRoundGoesOn() {
        TSite site;
        SKIP_WITHOUT_MOCK(site);
        // There is no beacon for BALISE-D: that network comes up, but nothing on it answers.
        const QList<TFleetBeacon> fleet{
            FleetBeacon(u"BALISE-A"_s, 2001, OtherConfig()), FleetBeacon(u"BALISE-B"_s, 2002, OtherConfig()),
            FleetBeacon(u"BALISE-C"_s, 2003, OtherConfig()), FleetBeacon(u"BALISE-E"_s, 2005, OtherConfig()),
            FleetBeacon(u"BALISE-F"_s, 2006, OtherConfig())};
        // The signals fall from A to F, which fixes the order of the log rows. HomeNet is the
        // weakest here, so going back to it cannot be a matter of choosing the best signal.
        QVERIFY(site.Start(fleet, {{u"HomeNet"_s, 30, true},
                                   {u"BALISE-A"_s, 90, true},
                                   {u"BALISE-B"_s, 80, true},
                                   {u"BALISE-C"_s, 70, true},
                                   {u"BALISE-D"_s, 60, true}, // no beacon answers on it
                                   {u"BALISE-E"_s, 50, true},
                                   {u"BALISE-F"_s, 40, true}}));
        // Each setting makes the mock fail at another stage: the passphrase is refused, the
        // network disappears, the join never finishes, or it finishes without an address. BALISE-F
        // keeps the normal behaviour and comes last, which shows that five failures do not stop
        // the round.
        site.Mock().SetBehaviour(u"BALISE-A"_s, u"refuse"_s);
        site.Mock().SetBehaviour(u"BALISE-B"_s, u"vanish"_s);
        site.Mock().SetBehaviour(u"BALISE-C"_s, u"never"_s);
        site.Mock().SetBehaviour(u"BALISE-E"_s, u"noaddress"_s);
        TCommandLineSettings settings = site.Settings();
        // 500 and 400 ms differ from the 1 s given on the command line, so the "1 s" in the
        // expected rows shows which value was used.
        settings.JoinTimeoutMs = 500;
        settings.AnswerTimeoutMs = 400;
        // The options win over the settings' defaults.
        const TRun run = site.Round({u"--count"_s, u"6"_s, u"--verbose"_s, u"--join-timeout"_s, u"1"_s,
                                     u"--answer-timeout"_s, u"1"_s},
                                    settings);
        QCOMPARE(run.Code, int(ExitNoAnswer));
        const QString beacon = EndpointText(site.Beacon().Endpoint());
        // The first five rows have no node, because no beacon was reached to give one, so two
        // spaces follow the network's name.
        QCOMPARE(Outcomes(site.LogPath()),
                 (QStringList{u"BALISE-A  failed: passphrase refused"_s,
                              u"BALISE-B  failed: network no longer in range"_s,
                              u"BALISE-C  failed: network did not come up in time (1 s)"_s,
                              u"BALISE-D  failed: no beacon answered at %1 within 1 s"_s.arg(beacon),
                              u"BALISE-E  failed: joined but no address was given"_s,
                              u"BALISE-F 02006 configured"_s}));
        // Failures without a node address cannot be listed by node, as 01003 is in the previous
        // test, so the summary names their networks instead.
        QVERIFY2(run.Output.contains(u"(networks BALISE-A, BALISE-B, BALISE-C, BALISE-D, BALISE-E)"_s),
                 qPrintable(run.Output));
        QVERIFY(site.Mock().OurConnections().isEmpty());
        QCOMPARE(site.Mock().ActiveConnectionIds(), QStringList{u"HomeNet"_s});
        QVERIFY(!run.Output.contains(Passphrase) && !run.Errors.contains(Passphrase));
        QVERIFY(!site.EveryFileOfOurs().contains(Passphrase.toUtf8()));
    }

    void twoAccessPointsOfOneNameAreBothVisitedAndResumedApart() {
        TSite site;
        SKIP_WITHOUT_MOCK(site);
        // Factory-default names: two beacons, one network name, told apart by their access points (the mock
        // numbers them in the order they are added).
        QVERIFY(site.Start({FleetBeacon(u"BALISE-1@00:11:22:33:44:01"_s, 1001, OtherConfig()),
                            FleetBeacon(u"BALISE-1@00:11:22:33:44:02"_s, 1002, OtherConfig())},
                           {{u"BALISE-1"_s, 80, true}, {u"BALISE-1"_s, 70, true}}));
        // There is no --count here: the round ends once a second has passed without a network it
        // has not visited.
        const TRun run = site.Round({u"--idle"_s, u"1"_s});
        QVERIFY2(run.Code == ExitSuccess, qPrintable(run.Errors + run.Output));
        QCOMPARE(Outcomes(site.LogPath()),
                 (QStringList{u"BALISE-1 01001 configured"_s, u"BALISE-1 01002 configured"_s}));
        QCOMPARE(site.Mock().Joins(), (QStringList{u"BALISE-1"_s, u"BALISE-1"_s}));
        // Columns 7, 8 and 9 hold the access point's address, the profile's file name and the hash
        // of its configuration. The name alone cannot tell these two rows apart, so --resume
        // depends on these columns.
        const QList<QStringList> rows = LogRows(site.LogPath());
        QCOMPARE(rows[1].value(7), u"00:11:22:33:44:01"_s);
        QCOMPARE(rows[2].value(7), u"00:11:22:33:44:02"_s);
        QCOMPARE(rows[1].value(8), u"profile.json"_s);
        QCOMPARE(rows[1].value(9), ProfileHash(ProfileConfig()));
        QVERIFY(SameBytes(site.Beacon().FleetBeacons().at(1).State.Config, ProfileConfig()));

        // --resume skips both, with this profile; with another profile neither is done yet.
        const TRun again = site.Round({u"--idle"_s, u"1"_s, u"--resume"_s, site.LogPath()});
        QCOMPARE(again.Code, int(ExitSuccess));
        // Still the two joins of the first run: both access points count as done and neither is
        // joined again.
        QCOMPARE(site.Mock().Joins().size(), 2);
        const QString other = site.Folder() + u"/other.json"_s;
        // Different content gives a different hash, so the rows already in the log do not count
        // for this profile. Both access points are visited again, which takes the joins from 2 to
        // 4.
        QVERIFY(
            WriteFile(other, R"({"mode": "always-on", "flashPattern": 1, "sendScheduleTo": [11, 0, 0]})"));
        QStringList arguments = site.RoundArguments({u"--count"_s, u"2"_s, u"--resume"_s, site.LogPath()});
        // Index 1 is the profile's place in RoundArguments.
        arguments[1] = other;
        const TRun otherProfile = RunClient(arguments, {}, site.Settings());
        QVERIFY2(otherProfile.Code == ExitSuccess, qPrintable(otherProfile.Errors + otherProfile.Output));
        QCOMPARE(site.Mock().Joins().size(), 4);
    }

    void aBeaconAlreadyDoneOnAnotherNetworkIsNotWrittenAgain() {
        TSite site;
        SKIP_WITHOUT_MOCK(site);
        // Two networks whose beacons answer with one node address: the second is not taken for the first.
        QVERIFY(site.Start({FleetBeacon(u"BALISE-1"_s, 1001, OtherConfig()),
                            FleetBeacon(u"BALISE-2"_s, 1001, OtherConfig())},
                           {{u"BALISE-1"_s, 80, true}, {u"BALISE-2"_s, 70, true}}));
        const TRun run = site.Round({u"--count"_s, u"2"_s});
        QCOMPARE(run.Code, int(ExitNoAnswer));
        // A node address seen before on another network could mean that the computer is still
        // talking to the former beacon. The round therefore records a failure naming the earlier
        // network instead of writing, and leaves the node column empty.
        QCOMPARE(
            Outcomes(site.LogPath()),
            (QStringList{u"BALISE-1 01001 configured"_s,
                         u"BALISE-2  failed: the beacon that answered (node 01001) is the one of network "
                         u"BALISE-1; nothing written"_s}));
        // Index 1 is the beacon on BALISE-2. Its unchanged configuration confirms the "nothing
        // written" of the log.
        QVERIFY(SameBytes(site.Beacon().FleetBeacons().at(1).State.Config, OtherConfig()));
    }

    void resumeSkipsWhatTheLogHoldsAndTriesTheFailedAgain() {
        TSite site;
        SKIP_WITHOUT_MOCK(site);
        const QList<TFleetBeacon> fleet{FleetBeacon(u"BALISE-1"_s, 1001, ProfileConfig()),
                                        FleetBeacon(u"BALISE-2"_s, 1002, OtherConfig()),
                                        FleetBeacon(u"BALISE-3"_s, 1003, OtherConfig()),
                                        FleetBeacon(u"BALISE-4"_s, 1004, OtherConfig())};
        QVERIFY(site.Start(fleet, {{u"BALISE-1"_s, 80, true},
                                   {u"BALISE-2"_s, 70, true},
                                   {u"BALISE-3"_s, 60, true},
                                   {u"BALISE-4"_s, 50, true}}));
        // The latest row of a network decides. BALISE-1 is done and BALISE-2 failed; BALISE-3
        // failed and was then found configured, so it is done; BALISE-4 was configured and then
        // failed, so it is open again. This header has no bssid or profile columns, so the rows
        // count by name alone, whatever the profile.
        const QByteArray earlier =
            "time_utc,node_address,version,battery_volts,outcome,backup_file,network\r\n"
            "2026-12-16T08:00:00Z,01001,1.0.0,12.9,configured,,BALISE-1\r\n"
            "2026-12-16T08:01:00Z,01002,1.0.0,12.9,\"failed: read-back differs\",,BALISE-2\r\n"
            "2026-12-16T08:02:00Z,01003,1.0.0,12.9,failed: no acknowledgement,,BALISE-3\r\n"
            "2026-12-16T08:03:00Z,01003,1.0.0,12.9,already configured,,BALISE-3\r\n"
            "2026-12-16T08:04:00Z,01004,1.0.0,12.9,configured,,BALISE-4\r\n"
            "2026-12-16T08:05:00Z,01004,1.0.0,12.9,failed: no acknowledgement,,BALISE-4\r\n";
        QVERIFY(WriteFile(site.LogPath(), earlier));
        // The same file is read for --resume and written as the log, so the earlier rows have to
        // be read and kept, not overwritten.
        const TRun run = site.Round({u"--resume"_s, site.LogPath(), u"--idle"_s, u"1"_s});
        QVERIFY2(run.Code == ExitSuccess, qPrintable(run.Errors));
        QCOMPARE(site.Mock().Joins(), (QStringList{u"BALISE-2"_s, u"BALISE-4"_s}));
        QVERIFY(run.Output.contains(u"Resuming: 2 networks of"_s));
        QVERIFY(run.Output.contains(u"No new beacon network for 1 s."_s));
        const QStringList outcomes = Outcomes(site.LogPath());
        // Six earlier rows and two new ones; mid(6) then picks out the new ones.
        QCOMPARE(outcomes.size(), 8); // the log went on growing
        QCOMPARE(outcomes.mid(6),
                 (QStringList{u"BALISE-2 01002 configured"_s, u"BALISE-4 01004 configured"_s}));
    }

    void resumeReadsOnlyALogWithNetworks_data() {
        QTest::addColumn<QByteArray>("log");
        QTest::addColumn<QStringList>("done"); // names done whatever their access point, then "name bssid"
        QTest::addColumn<bool>("readable");
        // A shorter header than the real log's: columns are found by name, so their number and
        // position may vary. The test asks for the hash "P", which makes rows with "P" the ones
        // that can count as done.
        const QByteArray header = "outcome,network,bssid,profile,profile_sha256\r\n";
        QTest::newRow("empty") << QByteArray() << QStringList() << true;
        // In the first record a line break and a comma stand inside quotes, so it is still one
        // record, a failure of the network "N,1". In the second the doubled quotes become single
        // ones, giving the name N "2". Splitting at line ends or commas would break both.
        QTest::newRow("quoted fields with commas and line breaks")
            << QByteArray(
                   "outcome,network\r\n\"failed: a, b\r\nc\",\"N,1\"\r\nconfigured,\"N \"\"2\"\"\"\r\n")
            << QStringList{u"N \"2\""_s} << true;
        // A configured row with an empty network comes from a run without --networks. It is passed
        // over and does not make the file unreadable.
        QTest::newRow("rows without a network are other runs")
            << QByteArray("outcome,network\r\nconfigured,\r\nalready configured,X\r\n") << QStringList{u"X"_s}
            << true;
        QTest::newRow("two access points of one name, one done")
            << header + "configured,BALISE,02:00:00:00:00:01,p.json,P\r\n"
                        "failed: no acknowledgement,BALISE,02:00:00:00:00:02,p.json,P\r\n"
            << QStringList{u"BALISE 02:00:00:00:00:01"_s} << true;
        // The first access point was configured and then failed, so it is open again; the second
        // is judged by its own row and is done.
        QTest::newRow("the latest row of an access point decides")
            << header + "configured,BALISE,02:00:00:00:00:01,p.json,P\r\n"
                        "failed: no acknowledgement,BALISE,02:00:00:00:00:01,p.json,P\r\n"
                        "already configured,BALISE,02:00:00:00:00:02,p.json,P\r\n"
            << QStringList{u"BALISE 02:00:00:00:00:02"_s} << true;
        QTest::newRow("another profile's rows are not done")
            << header + "configured,BALISE,02:00:00:00:00:01,other.json,Q\r\n"
                        "configured,BALISE,02:00:00:00:00:02,p.json,P\r\n"
            << QStringList{u"BALISE 02:00:00:00:00:02"_s} << true;
        // The last line, "config", has no line end, as when a program is killed while writing. It
        // is dropped without an error and the complete row before it still counts.
        QTest::newRow("a row cut short is no row")
            << header + "configured,BALISE,02:00:00:00:00:01,p.json,P\r\nconfig"
            << QStringList{u"BALISE 02:00:00:00:00:01"_s} << true;
        // Without a network column nothing can be resumed, so this header is an error even though
        // it is a proper log; an entirely empty file, on the other hand, is accepted as nothing
        // done.
        QTest::newRow("a log from before networks")
            << QByteArray("time_utc,node_address,version,battery_volts,outcome,backup_file\r\n")
            << QStringList() << false;
        QTest::newRow("not a log at all") << QByteArray("\x89PNG\r\n\x1a\n") << QStringList() << false;
    }
    void resumeReadsOnlyALogWithNetworks() {
        QFETCH(QByteArray, log);
        QFETCH(QStringList, done);
        QFETCH(bool, readable);
        QTemporaryDir folder;
        const QString path = folder.filePath(u"log.csv"_s);
        QVERIFY(WriteFile(path, log));
        // "P" is the hash of the profile in use, against which the profile_sha256 column is
        // matched where the log has one.
        const TResumeLog resume = ReadResumeLog(path, u"P"_s);
        QCOMPARE(resume.Error.isEmpty(), readable);
        // Both lists come from sets, which have no fixed order, so each is sorted before the
        // comparison. Plain names go first and access points second, the order the expected column
        // has to follow.
        QStringList names = resume.Done.Names.values();
        names.sort();
        QStringList accessPoints;
        // A key is the network's name, a line break and the access point's address. The line break
        // becomes a space to match the table; the copy is needed because replace changes the
        // string in place.
        for (const QString &key : resume.Done.AccessPoints)
            accessPoints.append(QString(key).replace(u'\n', u' '));
        accessPoints.sort();
        QCOMPARE(names + accessPoints, done);
    }

    void networksListsTheMatchingOnesStrongestFirstWithTheirLastVisit() {
        TSite site;
        SKIP_WITHOUT_MOCK(site);
        // The order of adding gives the addresses: HomeNet ends in 01, BALISE-2 in 02 and BALISE-1
        // in 03. BALISE-2 is added before the stronger BALISE-1, so a list in the order of adding
        // would fail the check for strongest first.
        QVERIFY(
            site.Start({FleetBeacon(u"BALISE-1"_s, 1001, ProfileConfig())},
                       {{u"HomeNet"_s, 95, true}, {u"BALISE-2"_s, 40, false}, {u"BALISE-1"_s, 80, true}}));
        THistoryVisit older;
        older.Node = 999;
        older.Network = u"BALISE-1"_s;
        older.Source = VisitSource::Provision;
        older.Outcome = u"configured"_s;
        older.RecordedAt = QDateTime(QDate(2026, 11, 2), QTime(9, 30), QTimeZone::utc());
        THistoryVisit newer = older;
        newer.Node = 1001;
        newer.RecordedAt = QDateTime(QDate(2026, 12, 1), QTime(14, 5), QTimeZone::utc());
        {
            THistoryStore store(site.HistoryPath());
            // The newer visit is recorded first on purpose: the last visit must be chosen by its
            // time, not by the order of the records. Going by the latest record would show node
            // 00999 and 2 November.
            QVERIFY(store.Record(newer));
            QVERIFY(store.Record(older));
        }
        TCommandLineSettings settings = site.Settings();
        // A fixed zone and time separator, so the exact text below does not change with the
        // computer's settings.
        settings.Zone = QTimeZone::utc();
        settings.TimeSeparator = u":"_s;
        const TRun text = RunClient({u"networks"_s, u"BALISE-*"_s}, {}, settings);
        QCOMPARE(text.Code, int(ExitSuccess));
        // HomeNet is left out by the pattern. BALISE-2 has no visit and shows "none", and its
        // unsecured entry reads "open".
        QCOMPARE(text.Output,
                 u"Signal  Security  Network   Access point       Last visit\n"
                 u"   80%   secured   BALISE-1  00:11:22:33:44:03  node 01001, 2026-12-01 14:05\n"
                 u"   40%   open      BALISE-2  00:11:22:33:44:02  none\n"_s);

        // Without a pattern all three networks are listed, so HomeNet at 95 comes first and
        // BALISE-1 moves to index 1.
        const TRun json = RunClient({u"networks"_s, u"--json"_s}, {}, settings);
        QCOMPARE(json.Code, int(ExitSuccess));
        const QJsonArray list = QJsonDocument::fromJson(json.Output.toUtf8()).array();
        QCOMPARE(list.size(), 3);
        QCOMPARE(list[0][u"name"_s].toString(), u"HomeNet"_s);
        QCOMPARE(list[1][u"bssid"_s].toString(), u"00:11:22:33:44:03"_s);
        QCOMPARE(list[1][u"lastVisit"_s][u"nodeAddress"_s].toInt(), 1001);
        QCOMPARE(list[1][u"lastVisit"_s][u"time"_s].toString(), u"2026-12-01T14:05:00Z"_s);
        // The key has to be there with the value null: for a missing key Qt returns an undefined
        // value, and isNull is false for that.
        QVERIFY(list[2][u"lastVisit"_s].isNull());
        QVERIFY(site.Mock().Joins().isEmpty()); // it joins nothing
    }

    // Both commands must stop with the same exit code before they do anything. The provision
    // message also names the way out, which is to run it without --networks.
    void withoutWifiTheCommandsSaySoAndProvisioningWithoutNetworksIsUnchanged() {
        TCommandLineSettings settings;
        settings.Wifi = [] { return std::unique_ptr<TWifi>(std::make_unique<TUnavailableWifi>()); };
        const TRun networks = RunClient({u"networks"_s}, {}, settings);
        QCOMPARE(networks.Code, int(ExitNoWifi));
        QCOMPARE(networks.Errors, u"zybeacon: joining networks is not available here\n"_s);
        QTemporaryDir folder;
        const QString profile = folder.filePath(u"p.json"_s);
        QVERIFY(WriteFile(profile, Profile));
        const TRun round = RunClient(
            {u"provision"_s, profile, u"--networks"_s, u"B*"_s, u"--log"_s, folder.filePath(u"log.csv"_s)},
            {}, settings);
        QCOMPARE(round.Code, int(ExitNoWifi));
        QVERIFY(
            round.Errors.startsWith(u"zybeacon: joining networks is not available here; provision without "
                                    u"--networks"_s));
        // The log is not even created when joining is unavailable from the start. With Wi-Fi
        // merely switched off it is created and holds its header, as the next test expects.
        QVERIFY(!QFile::exists(folder.filePath(u"log.csv"_s)));
    }

    void wifiSwitchedOffIsSaidAsSuch_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("networks") << QStringList{u"networks"_s};
        // PROFILE and LOG stand for paths that exist once the test has its folder; the table is
        // filled before that.
        QTest::newRow("provision --networks")
            << QStringList{u"provision"_s, u"PROFILE"_s, u"--networks"_s, u"B*"_s, u"--log"_s, u"LOG"_s};
    }

    void wifiSwitchedOffIsSaidAsSuch() {
        QFETCH(QStringList, arguments);
        QTemporaryDir folder;
        QVERIFY(WriteFile(folder.filePath(u"p.json"_s), Profile));
        arguments.replaceInStrings(u"PROFILE"_s, folder.filePath(u"p.json"_s));
        arguments.replaceInStrings(u"LOG"_s, folder.filePath(u"log.csv"_s));
        TCommandLineSettings settings;
        settings.Wifi = [] { return std::unique_ptr<TWifi>(std::make_unique<TWifiSwitchedOff>()); };
        settings.HistoryPath = folder.filePath(u"history.sqlite"_s);
        const TRun run = RunClient(arguments, {}, settings);
        QCOMPARE(run.Code, int(ExitNoWifi));
        QVERIFY2(run.Errors.contains(u"Wi-Fi is switched off"_s), qPrintable(run.Errors));
        // Without the problem value an unreadable list would look like an empty one, and the round
        // would wait out its idle time and end with this message.
        QVERIFY2(!run.Output.contains(u"No new beacon network"_s), qPrintable(run.Output));
        // The networks command writes no log, so there are 0 rows; provision has opened its log
        // and written the header, but no visit, so there is 1.
        QCOMPARE(LogRows(folder.filePath(u"log.csv"_s)).size(), arguments.front() == u"networks" ? 0 : 1);
    }

    void aRoundWithWifiSwitchedOffEndsAtOnceWithCode9() {
        TSite site;
        SKIP_WITHOUT_MOCK(site);
        QVERIFY(site.Start({FleetBeacon(u"BALISE-1"_s, 1001, OtherConfig())}, {{u"BALISE-1"_s, 80, true}}));
        // Switched off after the site is up, so the network and its beacon exist and the switch is
        // the sole reason for ending.
        site.Mock().SetWirelessEnabled(false);
        QElapsedTimer timer;
        timer.start();
        // Neither --count nor --idle is given, so nothing short in the arguments ends this round;
        // the time check below depends on that.
        const TRun run = site.Round({});
        QCOMPARE(run.Code, int(ExitNoWifi));
        QVERIFY2(run.Errors.contains(u"Wi-Fi is switched off"_s), qPrintable(run.Errors));
        QVERIFY2(timer.elapsed() < 10000, qPrintable(QString::number(timer.elapsed()))); // not the idle time
        QCOMPARE(site.Mock().Joins(), QStringList());
        QCOMPARE(Outcomes(site.LogPath()), QStringList());
    }

    void thePassphraseFileMustBeOursAlone() {
        TSite site;
        SKIP_WITHOUT_MOCK(site);
        QVERIFY(site.Start({FleetBeacon(u"BALISE-1"_s, 1001, ProfileConfig())}, {{u"BALISE-1"_s, 80, true}}));
        // Start has set the mode to owner only, and this adds reading by the group, a single bit
        // too many.
        QFile::setPermissions(site.PassphrasePath(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
        const TRun run = site.Round({u"--count"_s, u"1"_s});
        QCOMPARE(run.Code, int(ExitBadInput));
        QVERIFY2(run.Errors.contains(u"may be read by others"_s), qPrintable(run.Errors));
        // The file is refused before any network is joined, so bad input does not cost the
        // computer its connection.
        QVERIFY(site.Mock().Joins().isEmpty());
    }

    // An empty reason means that the file is accepted. The modes are octal: 0640 adds reading for
    // the group and 0602 writing for everyone else, and a single such bit is enough for a refusal.
    void aPassphraseFileOthersMayReachIsRefused_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("why");
        QTest::newRow("yours alone") << u"file"_s << 0600 << QString();
        QTest::newRow("read-only, yours alone") << u"file"_s << 0400 << QString();
        QTest::newRow("the group may read it") << u"file"_s << 0640 << u"may be read by others"_s;
        QTest::newRow("everyone may read it") << u"file"_s << 0604 << u"may be read by others"_s;
        QTest::newRow("the group may change it") << u"file"_s << 0620 << u"may be changed by others"_s;
        QTest::newRow("everyone may change it") << u"file"_s << 0602 << u"may be changed by others"_s;
        QTest::newRow("another user's") << u"foreign"_s << 0600 << u"belongs to another user"_s;
        QTest::newRow("a folder") << u"folder"_s << 0700 << u"is not a regular file"_s;
        // Opening a pipe to read normally blocks until something opens it to write, so the reader
        // has to recognise the file type without waiting, or this row would hang.
        QTest::newRow("a named pipe") << u"pipe"_s << 0600 << u"is not a regular file"_s;
    }

    void aPassphraseFileOthersMayReachIsRefused() {
        QFETCH(QString, kind);
        QFETCH(int, mode);
        QFETCH(QString, why);
        QTemporaryDir folder;
        const QString path = folder.filePath(u"passphrase"_s);
        const QByteArray name = QFile::encodeName(path);
        if (kind == u"folder")
            QVERIFY(QDir().mkdir(path));
        else if (kind == u"pipe")
            QCOMPARE(mkfifo(name.constData(), 0600), 0);
        else
            QVERIFY(WriteFile(path, Passphrase.toUtf8() + "\n"));
        // Only root may give a file away, so this row is skipped for an ordinary user. The mode
        // stays 0600, which leaves the owner as the one reason for refusing it.
        if (kind == u"foreign") {
            if (geteuid() != 0)
                QSKIP("giving a file to another user needs root");
            QCOMPARE(chown(name.constData(), 65534, 65534), 0);
        }
        // Set after the file exists, because the umask takes bits away from the mode given at
        // creation and rows such as 0602 would lose theirs.
        QCOMPARE(chmod(name.constData(), mode_t(mode)), 0);
        const TPassphraseFile file = ReadPassphraseFile(path);
        if (why.isEmpty()) {
            QCOMPARE(file.Error, QString());
            // The file was written with a line end, which must not become part of the passphrase.
            QCOMPARE(file.Passphrase, Passphrase);
            return;
        }
        QVERIFY2(file.Error.contains(why), qPrintable(file.Error));
        // A refused file yields no passphrase, so a caller that overlooked the error would still
        // not have the secret in hand.
        QVERIFY(file.Passphrase.isEmpty());
    }

    void ctrlCWhileJoiningEndsTheRoundAndGoesBack() {
        TSite site;
        SKIP_WITHOUT_MOCK(site);
        QVERIFY(site.Start({FleetBeacon(u"BALISE-1"_s, 1001, OtherConfig())},
                           {{u"HomeNet"_s, 95, true}, {u"BALISE-1"_s, 80, true}}));
        site.Mock().SetBehaviour(u"BALISE-1"_s, u"never"_s);
        TCommandLineSettings settings = site.Settings();
        // Far longer than the 5 s allowed below, so a quick end can come from the interrupt alone
        // and not from the join timing out.
        settings.JoinTimeoutMs = 20000;
        // Round blocks this thread, so another one has to send the signal. It waits 500 ms for the
        // round to install its handler and begin joining; before that, SIGINT would end the whole
        // test program.
        std::thread interrupt([] {
            QThread::msleep(500);
            std::raise(SIGINT); // the handler the round put in place takes it
        });
        QElapsedTimer timer;
        timer.start();
        const TRun run = site.Round({}, settings);
        // Joined before the first check, since a failing check returns at once and destroying a
        // thread that is still joinable terminates the program.
        interrupt.join();
        QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));
        // The shell's convention for a program ended by a signal: SIGINT is 2, so 130.
        QCOMPARE(run.Code, 128 + SIGINT);
        QVERIFY2(run.Output.contains(u"Stopped. 0 configured, 0 already configured, 0 failed."_s),
                 qPrintable(run.Output));
        QCOMPARE(Outcomes(site.LogPath()), QStringList()); // nothing was done there
        QVERIFY(site.Mock().OurConnections().isEmpty());
        QCOMPARE(site.Mock().ActiveConnectionIds(), QStringList{u"HomeNet"_s});
    }

    // The first interrupt ends the round but still lets the computer return to its network; the
    // second gives that up too. The flag in TSlowHomeWifi tells the two apart.
    void aSecondCtrlCGivesUpWaitingForTheComputersNetwork_data() {
        QTest::addColumn<int>("interrupts");
        QTest::addColumn<bool>("gaveUp");
        QTest::newRow("one Ctrl+C: the round stops, the network is waited for") << 1 << false;
        QTest::newRow("a second Ctrl+C: the wait ends") << 2 << true;
    }

    void aSecondCtrlCGivesUpWaitingForTheComputersNetwork() {
        QFETCH(int, interrupts);
        QFETCH(bool, gaveUp);
        QTemporaryDir folder;
        QVERIFY(WriteFile(folder.filePath(u"p.json"_s), Profile));
        const auto gaveUpWaiting = std::make_shared<std::atomic<bool>>(false);
        TCommandLineSettings settings;
        settings.Wifi = [gaveUpWaiting] {
            return std::unique_ptr<TWifi>(std::make_unique<TSlowHomeWifi>(gaveUpWaiting));
        };
        settings.HistoryPath = folder.filePath(u"history.sqlite"_s);
        settings.JoinTimeoutMs = 3000; // how long the computer's network takes to come back
        // The signals come at about 400 and 800 ms. The first has to end the search for networks,
        // which otherwise goes on because none is in range; the second, if sent, falls into the
        // wait inside Restore.
        std::thread interrupt([interrupts] {
            for (int i = 0; i < interrupts; ++i) {
                QThread::msleep(400);
                std::raise(SIGINT);
            }
        });
        QElapsedTimer timer;
        timer.start();
        const TRun run =
            RunClient({u"provision"_s, folder.filePath(u"p.json"_s), u"--networks"_s, u"B*"_s, u"--log"_s,
                       folder.filePath(u"log.csv"_s), u"--probe-interval"_s, u"50"_s},
                      {}, settings);
        interrupt.join();
        QCOMPARE(run.Code, 128 + SIGINT);
        QCOMPARE(gaveUpWaiting->load(), gaveUp);
        QVERIFY(run.Output.contains(u"press Ctrl+C to stop waiting"_s));
        // With two interrupts the run ends soon after 800 ms, well below 2500. With one, the full
        // wait of 3000 ms follows the signal at 400 ms, about 3400 in all, so it cannot be below
        // 3000.
        if (gaveUp)
            QVERIFY2(timer.elapsed() < 2500, qPrintable(QString::number(timer.elapsed())));
        else
            QVERIFY2(timer.elapsed() >= 3000, qPrintable(QString::number(timer.elapsed())));
    }

    void aRefusedPassphraseIsAskedOnceMoreOnTheTerminal_data() {
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<int>("asked");
        QTest::newRow("mistyped, then right")
            << QStringList{u"balise-typo"_s, Passphrase} << u"01001 configured"_s << 2;
        // The outcome begins with a space because a refused join gives no node; put after
        // "BALISE-1 " it makes the two spaces that Outcomes returns for such a row.
        QTest::newRow("wrong twice") << QStringList{u"balise-typo"_s, u"again-wrong"_s}
                                     << u" failed: passphrase refused"_s << 2;
    }

    void aRefusedPassphraseIsAskedOnceMoreOnTheTerminal() {
        QFETCH(QStringList, answers);
        QFETCH(QString, outcome);
        QFETCH(int, asked);
        // The beacon can be reached whatever TPickyWifi answers, so a failure in the log comes
        // from the refused passphrase and not from a silent beacon.
        TSimulatorThread beacon(StillBeacon(TNodeIdent{1001, {0, 0, 0}}, OtherConfig()));
        QTemporaryDir folder;
        QVERIFY(WriteFile(folder.filePath(u"p.json"_s), Profile));
        const auto tried = std::make_shared<QStringList>();
        TCommandLineSettings settings;
        settings.Runner = QuickRunner();
        settings.Wifi = [tried] { return std::unique_ptr<TWifi>(std::make_unique<TPickyWifi>(tried)); };
        settings.HistoryPath = folder.filePath(u"history.sqlite"_s);
        QStringList prompts;
        // Gives the answers one by one: the first call has one prompt in the list and takes index
        // 0, the next takes index 1. Further questions would get an empty text and show up in the
        // number of prompts.
        settings.AskPassword = [&](const QString &prompt) {
            prompts.append(prompt);
            return std::optional<QString>(answers.value(prompts.size() - 1));
        };
        const QString log = folder.filePath(u"log.csv"_s);
        // There is no --passphrase-file, which is what makes the round ask on the terminal.
        const TRun run = RunClient({u"provision"_s, folder.filePath(u"p.json"_s), u"--networks"_s, u"B*"_s,
                                    u"--beacon"_s, EndpointText(beacon.Endpoint()), u"--log"_s, log,
                                    u"--count"_s, u"1"_s, u"--probe-interval"_s, u"50"_s},
                                   {}, settings);
        QCOMPARE(prompts.size(), asked);
        // The second question names the network that refused, as the passphrase is now asked for
        // that one in particular.
        QCOMPARE(prompts.value(1), u"Passphrase of BALISE-1: "_s);
        // Each answer was used for exactly one join, in the order given: the refused one is not
        // repeated, and after the second refusal nothing more is tried.
        QCOMPARE(*tried, answers);
        QCOMPARE(Outcomes(log), QStringList{u"BALISE-1 "_s + outcome});
        QVERIFY(run.Errors.contains(u"BALISE-1 refused the passphrase"_s));
        QVERIFY(!run.Output.contains(Passphrase) && !run.Errors.contains(Passphrase));
    }

    void ctrlCAtThePassphrasePromptStopsTheRound() {
        TSite site;
        SKIP_WITHOUT_MOCK(site);
        QVERIFY(site.Start({FleetBeacon(u"BALISE-1"_s, 1001, OtherConfig())},
                           {{u"HomeNet"_s, 95, true}, {u"BALISE-1"_s, 80, true}}));
        TCommandLineSettings settings = site.Settings();
        int asked = 0;
        // Starts as true, so the check below fails if the question is never asked.
        bool dumpableWhileAsked = true;
        const bool dumpableBefore = TSecretHolding::ProcessDumpable();
        // The terminal's question ends without an answer when the Ctrl+C comes.
        settings.AskPassword = [&](const QString &) {
            ++asked;
            dumpableWhileAsked = TSecretHolding::ProcessDumpable();
            // The signal goes to the thread that calls raise and its handler has run before raise
            // returns, so the round already knows of the stop when it gets no answer.
            std::raise(SIGINT);
            return std::optional<QString>();
        };
        QStringList arguments = site.RoundArguments({u"--count"_s, u"1"_s});
        // Removes the option together with its value, because a round that has a passphrase file
        // would not ask.
        arguments.remove(arguments.indexOf(u"--passphrase-file"_s), 2);
        const TRun run = RunClient(arguments, {}, settings);
        QCOMPARE(run.Code, 128 + SIGINT);
        QCOMPARE(asked, 1);
        // No core dump of the process while it held the passphrase, and as before once it no longer does.
        QVERIFY(!dumpableWhileAsked);
        // Compared with the value from before the run and not with true, since the process may
        // have been started with dumps already off.
        QCOMPARE(TSecretHolding::ProcessDumpable(), dumpableBefore);
        QVERIFY2(run.Output.contains(u"Stopped. 0 configured, 0 already configured, 0 failed."_s),
                 qPrintable(run.Output));
        QCOMPARE(Outcomes(site.LogPath()), QStringList()); // no row for a network never tried
        QCOMPARE(site.Mock().Joins(), QStringList());
        QCOMPARE(site.Mock().ActiveConnectionIds(), QStringList{u"HomeNet"_s});
    }

    void aKilledRoundLeavesNoConnectionBehind() {
        TSite site(20);
        SKIP_WITHOUT_MOCK(site);
        // The beacon stays silent, so the program is mid-round when it is killed.
        QVERIFY(site.Start({FleetBeacon(u"BALISE-1"_s, 1001, OtherConfig(), {u"silent"_s})},
                           {{u"HomeNet"_s, 95, true}, {u"BALISE-1"_s, 80, true}}));
        QProcess program;
        // The program runs as a process of its own, so settings and test mode do not reach it. The
        // environment sends it to the mock's bus in place of the system's and puts its data in the
        // site's folder.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"DBUS_SYSTEM_BUS_ADDRESS"_s, site.Mock().BusAddress());
        environment.insert(u"XDG_DATA_HOME"_s, site.Folder() + u"/data"_s);
        program.setProcessEnvironment(environment);
        program.start(Program, site.RoundArguments({u"--count"_s, u"1"_s}));
        QVERIFY(program.waitForStarted());
        // Two steps show how far the program has got: its connection exists on the mock, and then
        // the beacon has been contacted. After that it waits for the silent beacon, with the
        // connection still in place.
        QTRY_COMPARE_WITH_TIMEOUT(site.Mock().OurConnections().size(), 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(site.Beacon().ConnectionCount() > 0, 10000);
        // On Unix this is SIGKILL, which no handler can catch, so the program cannot clean up
        // after itself. The connection has to go without its help.
        program.kill();
        QVERIFY(program.waitForFinished(5000));
        // The mock learns of the program's end some time after it, so the check is repeated for up
        // to 5 s instead of being made once.
        QTRY_VERIFY_WITH_TIMEOUT(site.Mock().OurConnections().isEmpty(), 5000);
        QVERIFY(!site.Mock().ActiveConnectionIds().contains(u"zybeacon BALISE-1"_s));
    }
};

// Makes a main with a QCoreApplication, so the tests run without a display. The moc file has to be
// included after it because the class with Q_OBJECT is declared in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestNetworkRound)
#include "tst_networkround.moc"
