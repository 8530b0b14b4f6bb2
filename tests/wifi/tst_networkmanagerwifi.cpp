// The Wi-Fi layer against NetworkManager, here python-dbusmock's on a private bus: the access points in
// range, a join with a volatile connection of the running user's bound to this client (and the passphrase
// in its own settings), each way a join fails, Wi-Fi switched off, waits that run no event of the caller's
// thread, a NetworkManager that restarts, and going back to the network the computer had.

#include "tests/support/MockNetworkManager.h"
#include "wifi/NetworkManagerWifi.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QTimer>
#include <QUuid>

#include <chrono>
#include <memory>

#include <pwd.h>
#include <signal.h>
#include <thread>
#include <unistd.h>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(TJoinOutcome)
Q_DECLARE_METATYPE(TMockSecurity)

namespace {

TJoinRequest Request(const QString &name, const QString &passphrase, int timeoutMs,
                     std::stop_token stop = {}) {
    TJoinRequest request;
    request.Name = name;
    request.Passphrase = passphrase;
    request.TimeoutMs = timeoutMs;
    request.Stop = std::move(stop);
    return request;
}

// Asks for the stop from another thread after a while, as the window's Cancel does.
std::jthread StopAfter(std::stop_source &stop, int milliseconds) {
    return std::jthread([&stop, milliseconds] {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
        stop.request_stop();
    });
}

QString RunningUser() {
    const passwd *entry = getpwuid(geteuid());
    return entry != nullptr ? QString::fromLocal8Bit(entry->pw_name) : QString();
}

} // namespace

class TestNetworkManagerWifi : public QObject {
    Q_OBJECT

private slots:
    void init() {
        FMock = std::make_unique<TMockNetworkManager>();
        // Asked before the general check below, so that a machine without the mock skips the tests
        // while any other start-up problem fails them.
        if (FMock->Missing())
            QSKIP(qPrintable(FMock->Problem()));
        QVERIFY2(FMock->Problem().isEmpty(), qPrintable(FMock->Problem()));
    }
    void cleanup() { FMock.reset(); }

    void withoutAWifiDeviceThereIsNoWifi() {
        TNetworkManagerWifi wifi(FMock->Bus());
        QCOMPARE(wifi.Unavailable(), u"no Wi-Fi on this computer"_s);
        QVERIFY(!wifi.Networks().Networks);
        QCOMPARE(wifi.Join(Request(u"BALISE-1"_s, {}, 1000)).Outcome, TJoinOutcome::NotAvailable);
    }

    void withoutNetworkManagerOrABusJoiningIsNotAvailable() {
        FMock->AddWifiDevice();
        FMock->StopNetworkManager();
        TNetworkManagerWifi stopped(FMock->Bus());
        QCOMPARE(stopped.Unavailable(),
                 u"joining networks is not available here (NetworkManager is not running)"_s);
        QCOMPARE(stopped.Join(Request(u"BALISE-1"_s, {}, 1000)).Outcome, TJoinOutcome::NotAvailable);

        TNetworkManagerWifi unconnected(QDBusConnection(u"zy-test-never-connected"_s));
        QCOMPARE(unconnected.Unavailable(), u"joining networks is not available here (no system bus)"_s);
    }

    void listsEachAccessPointStrongestFirst() {
        FMock->AddWifiDevice();
        FMock->AddAccessPoint(u"BALISE-2"_s, 40, true);
        FMock->AddAccessPoint(u"HomeNet"_s, 90, true);
        FMock->AddAccessPoint(u"BALISE-1"_s, 70, false);
        FMock->AddAccessPoint(u"BALISE-2"_s, 75, true); // a second access point of the same name
        FMock->AddAccessPoint(u""_s, 99, false);        // hidden
        TNetworkManagerWifi wifi(FMock->Bus());
        QVERIFY(wifi.Unavailable().isEmpty());
        const TNetworkList list = wifi.Networks();
        QVERIFY2(list.Networks, qPrintable(list.Error));
        QStringList names;
        for (const TWifiNetwork &network : *list.Networks)
            names << u"%1 %2 %3 %4"_s.arg(network.Name, network.Bssid)
                         .arg(network.Signal)
                         .arg(network.Secured ? u"secured"_s : u"open"_s);
        QCOMPARE(names, (QStringList{u"HomeNet 00:11:22:33:44:02 90 secured"_s,
                                     u"BALISE-2 00:11:22:33:44:04 75 secured"_s,
                                     u"BALISE-1 00:11:22:33:44:03 70 open"_s,
                                     u"BALISE-2 00:11:22:33:44:01 40 secured"_s}));
    }

    void scansOnlyWhenNetworkManagersListIsOld_data() {
        QTest::addColumn<qint64>("ageMs");
        QTest::addColumn<int>("scans");
        // The rows lie well to either side of the age limit, 1 s and 60 s, so the test does not
        // pin its exact value. The qint64 casts match the column's type, which QTest insists on.
        QTest::newRow("scanned a moment ago") << qint64(1000) << 0;
        QTest::newRow("scanned a minute ago") << qint64(60000) << 1;
    }
    void scansOnlyWhenNetworkManagersListIsOld() {
        QFETCH(qint64, ageMs);
        QFETCH(int, scans);
        FMock->AddWifiDevice();
        FMock->AddAccessPoint(u"BALISE-1"_s, 70, false);
        FMock->SetLastScan(ageMs);
        TNetworkManagerWifi wifi(FMock->Bus());
        QElapsedTimer timer;
        timer.start();
        QVERIFY(wifi.Networks(5000).Networks);
        QCOMPARE(FMock->ScanRequests(), scans);
        QVERIFY(timer.elapsed() < 3000);       // the scan's end is seen, not waited out
        QVERIFY(wifi.Networks(5000).Networks); // now recent either way
        // The count must not move: it stays 0 in the first row and 1 in the second, where the scan
        // just made has renewed the list.
        QCOMPARE(FMock->ScanRequests(), scans);
    }

    void joinsWithAVolatileConnectionBoundToThisClient() {
        FMock->AddWifiDevice();
        FMock->AddAccessPoint(u"BALISE-1"_s, 70, true);
        TNetworkManagerWifi wifi(FMock->Bus());
        const TJoinResult joined = wifi.Join(Request(u"BALISE-1"_s, u"s3cret-phrase"_s, 5000));
        QVERIFY2(joined.Joined(), qPrintable(joined.Text()));
        const QVariantMap options = FMock->LastOptions();
        QCOMPARE(options.value(u"persist"_s).toString(), u"volatile"_s);
        QCOMPARE(options.value(u"bind-activation"_s).toString(), u"dbus-client"_s);
        const QVariantMap security = FMock->LastSecuritySettings();
        QCOMPARE(security.value(u"key-mgmt"_s).toString(), u"wpa-psk"_s);
        QCOMPARE(security.value(u"psk"_s).toString(), u"s3cret-phrase"_s);
        QCOMPARE(FMock->OurConnections().size(), 1);
        QCOMPARE(ReadPresent(), u"BALISE-1\n00:11:22:33:44:01"_s); // the network and its access point

        wifi.Leave();
        QVERIFY(FMock->OurConnections().isEmpty());
        QVERIFY(FMock->ActiveConnectionIds().isEmpty());
        QCOMPARE(ReadPresent(), QString());
    }

    void anOpenNetworkGetsNoSecuritySettings() {
        FMock->AddWifiDevice();
        FMock->AddAccessPoint(u"BALISE-OPEN"_s, 70, false);
        TNetworkManagerWifi wifi(FMock->Bus());
        QVERIFY(wifi.Join(Request(u"BALISE-OPEN"_s, u"ignored"_s, 5000)).Joined());
        QVERIFY(FMock->LastSecuritySettings().isEmpty());
    }

    void aFailedJoinSaysWhyAndLeavesNothing_data() {
        QTest::addColumn<QString>("behaviour");
        QTest::addColumn<QString>("passphrase");
        QTest::addColumn<bool>("vanishes");
        QTest::addColumn<TJoinOutcome>("outcome");
        QTest::newRow("passphrase refused")
            << u"refuse"_s << u"wrong"_s << false << TJoinOutcome::PassphraseRefused;
        QTest::newRow("no address") << u"noaddress"_s << u"right"_s << false << TJoinOutcome::NoAddress;
        // The supplicant's disconnect is the access point letting go, not a verdict on the passphrase.
        QTest::newRow("supplicant disconnect") << u"drop"_s << u"right"_s << false << TJoinOutcome::Failed;
        QTest::newRow("never up") << u"never"_s << u"right"_s << false << TJoinOutcome::TimedOut;
        QTest::newRow("gone before the join") << u"up"_s << u"right"_s << true << TJoinOutcome::NotInRange;
        QTest::newRow("no passphrase") << u"up"_s << QString() << false << TJoinOutcome::PassphraseNeeded;
    }
    void aFailedJoinSaysWhyAndLeavesNothing() {
        QFETCH(QString, behaviour);
        QFETCH(QString, passphrase);
        QFETCH(bool, vanishes);
        QFETCH(TJoinOutcome, outcome);
        FMock->AddWifiDevice();
        const QString point = FMock->AddAccessPoint(u"BALISE-1"_s, 70, true);
        FMock->SetBehaviour(u"BALISE-1"_s, behaviour);
        TNetworkManagerWifi wifi(FMock->Bus());
        QVERIFY(wifi.Networks().Networks);
        if (vanishes)
            FMock->RemoveAccessPoint(point);
        QElapsedTimer timer;
        timer.start();
        const TJoinResult result = wifi.Join(Request(u"BALISE-1"_s, passphrase, 600));
        QCOMPARE(result.Outcome, outcome);
        QVERIFY(timer.elapsed() < 3000);
        QVERIFY(!result.Text().contains(u"wrong"_s) && !result.Text().contains(u"right"_s));
        QVERIFY(FMock->OurConnections().isEmpty());
        QVERIFY(FMock->ActiveConnectionIds().isEmpty());
    }

    void aJoinWaitEndsWhenTheCallerStops() {
        FMock->AddWifiDevice();
        FMock->AddAccessPoint(u"BALISE-1"_s, 70, false);
        FMock->SetBehaviour(u"BALISE-1"_s, u"never"_s);
        TNetworkManagerWifi wifi(FMock->Bus());
        std::stop_source stop;
        const std::jthread stopper = StopAfter(stop, 200);
        QElapsedTimer timer;
        timer.start();
        const TJoinResult result = wifi.Join(Request(u"BALISE-1"_s, {}, 30000, stop.get_token()));
        QCOMPARE(result.Outcome, TJoinOutcome::Cancelled);
        QVERIFY(timer.elapsed() < 3000);
        QVERIFY(FMock->OurConnections().isEmpty());
    }

    void goesBackToTheNetworkTheComputerHad() {
        FMock->AddWifiDevice();
        FMock->AddAccessPoint(u"HomeNet"_s, 90, true);
        FMock->AddAccessPoint(u"BALISE-1"_s, 70, false);
        FMock->AddAccessPoint(u"BALISE-2"_s, 60, false);
        FMock->JoinSavedNetwork(u"HomeNet"_s);
        QCOMPARE(FMock->ActiveConnectionIds(), QStringList{u"HomeNet"_s});
        TNetworkManagerWifi wifi(FMock->Bus());
        QVERIFY(wifi.Join(Request(u"BALISE-1"_s, {}, 5000)).Joined());
        QVERIFY(wifi.Join(Request(u"BALISE-2"_s, {}, 5000)).Joined()); // the first is left on the way
        QCOMPARE(FMock->ActiveConnectionIds(), QStringList{u"zybeacon BALISE-2"_s});
        const QString problem = wifi.Restore(5000);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        QCOMPARE(FMock->ActiveConnectionIds(), QStringList{u"HomeNet"_s});
        QVERIFY(FMock->OurConnections().isEmpty());
    }

    void aStopAskedBeforeTheJoinJoinsNothing() {
        FMock->AddWifiDevice();
        FMock->AddAccessPoint(u"BALISE-1"_s, 70, false);
        TNetworkManagerWifi wifi(FMock->Bus());
        std::stop_source stop;
        stop.request_stop();
        QCOMPARE(wifi.Join(Request(u"BALISE-1"_s, {}, 5000, stop.get_token())).Outcome,
                 TJoinOutcome::Cancelled);
        QVERIFY(FMock->Joins().isEmpty());
    }

    // The caller's thread runs none of its events while a call waits: the window's worker may have a
    // release of the Wi-Fi object queued, which must not run inside the object's own scan.
    void aSlowScanRunsNoEventOfTheCallersThread() {
        FMock->AddWifiDevice();
        FMock->AddAccessPoint(u"BALISE-1"_s, 70, false);
        FMock->SetLastScan(60000);
        FMock->SetScanDelay(400);
        auto wifi = std::make_unique<TNetworkManagerWifi>(FMock->Bus());
        bool inside = false;
        bool ranInside = false;
        QTimer::singleShot(0, [&] {
            if (inside)
                ranInside = true; // today's object would be gone under its own call here
            else
                wifi.reset();
        });
        QElapsedTimer timer;
        timer.start();
        inside = true;
        const TNetworkList list = wifi->Networks(5000);
        inside = false;
        QVERIFY(!ranInside);
        QVERIFY(timer.elapsed() >= 300); // the scan was waited for
        QVERIFY(list.Networks);
        QCOMPARE(list.Networks->size(), 1);
        QTRY_VERIFY(!wifi); // the queued release ran once the call had returned
    }

    void aStopEndsTheWaitForAScan() {
        FMock->AddWifiDevice();
        FMock->AddAccessPoint(u"BALISE-1"_s, 70, false);
        FMock->SetLastScan(60000);
        FMock->SetScanDelay(20000);
        TNetworkManagerWifi wifi(FMock->Bus());
        std::stop_source stop;
        const std::jthread stopper = StopAfter(stop, 200);
        QElapsedTimer timer;
        timer.start();
        const TNetworkList list = wifi.Networks(5000, stop.get_token());
        QVERIFY(timer.elapsed() < 3000);
        QVERIFY(list.Networks); // the list NetworkManager has
    }

    void wifiSwitchedOffIsSaidAsSuch() {
        FMock->AddWifiDevice();
        FMock->AddAccessPoint(u"BALISE-1"_s, 70, false);
        FMock->SetWirelessEnabled(false);
        TNetworkManagerWifi wifi(FMock->Bus());
        QVERIFY(wifi.Unavailable().isEmpty()); // there is Wi-Fi: it is only off
        const TNetworkList list = wifi.Networks();
        QVERIFY(!list.Networks);
        QCOMPARE(list.Problem, TListProblem::WifiOff);
        QCOMPARE(list.Error, u"Wi-Fi is switched off"_s);
        QCOMPARE(wifi.Join(Request(u"BALISE-1"_s, {}, 2000)).Outcome, TJoinOutcome::WifiOff);
        QVERIFY(FMock->Joins().isEmpty());

        FMock->SetWirelessEnabled(true);
        const TNetworkList back = wifi.Networks();
        QVERIFY(back.Networks);
        QCOMPARE(back.Problem, TListProblem::None);
        QVERIFY(wifi.Join(Request(u"BALISE-1"_s, {}, 5000)).Joined());
    }

    void theJoinKeepsTheComputersOwnNetworkAndBelongsToTheUser_data() {
        QTest::addColumn<TMockSecurity>("security");
        QTest::addColumn<bool>("lockToAccessPoint");
        QTest::addColumn<QString>("keyManagement");
        QTest::newRow("WPA2, by name") << TMockSecurity::Wpa2 << false << u"wpa-psk"_s;
        QTest::newRow("WPA2, this access point") << TMockSecurity::Wpa2 << true << u"wpa-psk"_s;
        QTest::newRow("WPA3 only") << TMockSecurity::Wpa3 << true << u"sae"_s;
        QTest::newRow("WPA2 and WPA3") << TMockSecurity::Wpa2Wpa3 << true << u"wpa-psk"_s;
        QTest::newRow("open") << TMockSecurity::Open << true << QString();
    }
    void theJoinKeepsTheComputersOwnNetworkAndBelongsToTheUser() {
        QFETCH(TMockSecurity, security);
        QFETCH(bool, lockToAccessPoint);
        QFETCH(QString, keyManagement);
        FMock->AddWifiDevice();
        FMock->AddAccessPoint(u"BALISE-1"_s, 70, security, u"0a:1b:2c:3d:4e:5f"_s);
        TNetworkManagerWifi wifi(FMock->Bus());
        TJoinRequest request = Request(u"BALISE-1"_s, u"s3cret-phrase"_s, 5000);
        if (lockToAccessPoint)
            request.Bssid = u"0A:1B:2C:3D:4E:5F"_s;
        const TJoinResult joined = wifi.Join(request);
        QVERIFY2(joined.Joined(), qPrintable(joined.Text()));

        const TMockNetworkManager::TSettings settings = FMock->LastSettings();
        const QVariantMap ipv4 = settings.value(u"ipv4"_s);
        QCOMPARE(ipv4.value(u"never-default"_s).toBool(), true);
        QCOMPARE(ipv4.value(u"ignore-auto-dns"_s).toBool(), true);
        QCOMPARE(ipv4.value(u"ignore-auto-routes"_s).toBool(), true);
        QCOMPARE(settings.value(u"ipv6"_s).value(u"method"_s).toString(), u"ignore"_s);
        const QVariantMap connection = settings.value(u"connection"_s);
        QCOMPARE(connection.value(u"permissions"_s).toStringList(),
                 QStringList{u"user:%1:"_s.arg(RunningUser())});
        QVERIFY(!QUuid::fromString(connection.value(u"uuid"_s).toString()).isNull());
        const QVariantMap wireless = settings.value(u"802-11-wireless"_s);
        QCOMPARE(wireless.value(u"bssid"_s).toByteArray(),
                 lockToAccessPoint ? QByteArray::fromHex("0a1b2c3d4e5f") : QByteArray());
        QCOMPARE(settings.value(u"802-11-wireless-security"_s).value(u"key-mgmt"_s).toString(),
                 keyManagement);
    }

    void anEnterpriseOrWepNetworkIsNeverJoined_data() {
        QTest::addColumn<TMockSecurity>("security");
        QTest::newRow("enterprise") << TMockSecurity::Enterprise;
        QTest::newRow("WEP") << TMockSecurity::Wep;
    }
    void anEnterpriseOrWepNetworkIsNeverJoined() {
        QFETCH(TMockSecurity, security);
        FMock->AddWifiDevice();
        FMock->AddAccessPoint(u"CORPORATE"_s, 70, security);
        TNetworkManagerWifi wifi(FMock->Bus());
        const TNetworkList list = wifi.Networks();
        QVERIFY(list.Networks && list.Networks->size() == 1);
        QCOMPARE(list.Networks->front().Security, TWifiSecurity::Unsupported);
        QVERIFY(list.Networks->front().Secured);
        QCOMPARE(wifi.Join(Request(u"CORPORATE"_s, u"a-passphrase"_s, 2000)).Outcome, TJoinOutcome::Failed);
        QVERIFY(FMock->Joins().isEmpty());
    }

    void twoAccessPointsOfOneNameAreJoinedEachOnItsOwn() {
        FMock->AddWifiDevice();
        FMock->AddAccessPoint(u"BALISE"_s, 80, TMockSecurity::Wpa2, u"02:00:00:00:00:01"_s);
        FMock->AddAccessPoint(u"BALISE"_s, 60, TMockSecurity::Wpa2, u"02:00:00:00:00:02"_s);
        TNetworkManagerWifi wifi(FMock->Bus());
        const TNetworkList list = wifi.Networks();
        QVERIFY(list.Networks);
        QCOMPARE(list.Networks->size(), 2);
        QCOMPARE(list.Networks->at(1).Bssid, u"02:00:00:00:00:02"_s);
        TJoinRequest weaker = Request(u"BALISE"_s, u"s3cret-phrase"_s, 5000);
        weaker.Bssid = list.Networks->at(1).Bssid;
        QVERIFY(wifi.Join(weaker).Joined());
        QCOMPARE(ReadPresent(), u"BALISE\n02:00:00:00:00:02"_s);
        wifi.Leave();

        TJoinRequest gone = weaker;
        gone.Bssid = u"02:00:00:00:00:03"_s;
        QCOMPARE(wifi.Join(gone).Outcome, TJoinOutcome::NotInRange);
    }

    // NetworkManager restarts while joined: every object has a new path, and one of the user's own profiles
    // now has the path ours had. Leaving deletes ours, found by its UUID, and nothing of the user's.
    void afterNetworkManagerRestartsOnlyOurConnectionIsDeleted() {
        FMock->AddWifiDevice();
        FMock->AddAccessPoint(u"HomeNet"_s, 90, true);
        FMock->AddAccessPoint(u"BALISE-1"_s, 70, false);
        FMock->JoinSavedNetwork(u"HomeNet"_s);
        TNetworkManagerWifi wifi(FMock->Bus());
        QVERIFY(wifi.Join(Request(u"BALISE-1"_s, {}, 5000)).Joined());
        const QString ourOldPath = FMock->ConnectionPath(u"zybeacon BALISE-1"_s);
        QVERIFY(!ourOldPath.isEmpty());

        const QString problem = FMock->RestartNetworkManager();
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        QCOMPARE(FMock->ConnectionPath(u"HomeNet"_s), ourOldPath);
        QVERIFY(FMock->ConnectionPath(u"zybeacon BALISE-1"_s) != ourOldPath);

        wifi.Leave();
        QCOMPARE(FMock->ConnectionIds(), QStringList{u"HomeNet"_s});
        const QString back = wifi.Restore(5000); // the home network by its UUID, on the new device path
        QVERIFY2(back.isEmpty(), qPrintable(back));
        QCOMPARE(FMock->ActiveConnectionIds(), QStringList{u"HomeNet"_s});
        QVERIFY(wifi.Join(Request(u"BALISE-1"_s, {}, 5000)).Joined()); // found again after the restart
    }

    // Each round goes back to where it began: the office for the first, the hotspot the technician moved
    // to for the second.
    void goesBackToTheNetworkOfThisRoundNotTheFirst() {
        FMock->AddWifiDevice();
        FMock->AddAccessPoint(u"Office"_s, 90, true);
        FMock->AddAccessPoint(u"Hotspot"_s, 80, true);
        FMock->AddAccessPoint(u"BALISE-1"_s, 70, false);
        FMock->JoinSavedNetwork(u"Office"_s);
        TNetworkManagerWifi wifi(FMock->Bus());
        QVERIFY(wifi.Join(Request(u"BALISE-1"_s, {}, 5000)).Joined());
        QVERIFY(wifi.Restore(5000).isEmpty());
        QCOMPARE(FMock->ActiveConnectionIds(), QStringList{u"Office"_s});

        FMock->JoinSavedNetwork(u"Hotspot"_s);
        QVERIFY(wifi.Join(Request(u"BALISE-1"_s, {}, 5000)).Joined());
        const QString back = wifi.Restore(5000);
        QVERIFY2(back.isEmpty(), qPrintable(back));
        QCOMPARE(FMock->ActiveConnectionIds(), QStringList{u"Hotspot"_s});
        QVERIFY(wifi.Restore(5000).isEmpty()); // forgotten once back: nothing more to do
    }

    // A stop ends the wait for the home network; it stays remembered for a later try.
    void aStopEndsTheWaitForTheHomeNetwork() {
        FMock->AddWifiDevice();
        FMock->AddAccessPoint(u"HomeNet"_s, 90, true);
        FMock->AddAccessPoint(u"BALISE-1"_s, 70, false);
        FMock->JoinSavedNetwork(u"HomeNet"_s);
        TNetworkManagerWifi wifi(FMock->Bus());
        QVERIFY(wifi.Join(Request(u"BALISE-1"_s, {}, 5000)).Joined());
        FMock->SetBehaviour(u"HomeNet"_s, u"never"_s);
        std::stop_source stop;
        const std::jthread stopper = StopAfter(stop, 200);
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(wifi.Restore(30000, stop.get_token()), u"stopped before the earlier network was back"_s);
        QVERIFY(timer.elapsed() < 3000);
        QVERIFY(FMock->OurConnections().isEmpty());

        FMock->SetBehaviour(u"HomeNet"_s, u"up"_s);
        QVERIFY(wifi.Restore(5000).isEmpty());
        QCOMPARE(FMock->ActiveConnectionIds(), QStringList{u"HomeNet"_s});
    }

    // NetworkManager going away in the middle of a join is said, and the join ends at once.
    void aJoinEndsWhenNetworkManagerStops() {
        FMock->AddWifiDevice();
        FMock->AddAccessPoint(u"BALISE-1"_s, 70, false);
        FMock->SetBehaviour(u"BALISE-1"_s, u"never"_s);
        TNetworkManagerWifi wifi(FMock->Bus());
        const auto process = pid_t(FMock->NetworkManagerProcessId());
        QVERIFY(process > 0);
        const std::jthread stopper([process] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            kill(process, SIGTERM); // from this thread: the test's own waits in the join
        });
        QElapsedTimer timer;
        timer.start();
        const TJoinResult result = wifi.Join(Request(u"BALISE-1"_s, {}, 20000));
        QCOMPARE(result.Outcome, TJoinOutcome::Failed);
        QCOMPARE(result.Detail, u"NetworkManager stopped or started again meanwhile"_s);
        QVERIFY(timer.elapsed() < 10000);
    }

    // A join that failed leaves the computer on no network; the home network of the round stays.
    void aFailedJoinKeepsTheHomeNetwork() {
        FMock->AddWifiDevice();
        FMock->AddAccessPoint(u"HomeNet"_s, 90, true);
        FMock->AddAccessPoint(u"BALISE-1"_s, 70, true);
        FMock->AddAccessPoint(u"BALISE-2"_s, 60, false);
        FMock->SetBehaviour(u"BALISE-1"_s, u"refuse"_s);
        FMock->JoinSavedNetwork(u"HomeNet"_s);
        TNetworkManagerWifi wifi(FMock->Bus());
        QCOMPARE(wifi.Join(Request(u"BALISE-1"_s, u"wrong"_s, 5000)).Outcome,
                 TJoinOutcome::PassphraseRefused);
        QVERIFY(FMock->ActiveConnectionIds().isEmpty());
        QVERIFY(wifi.Join(Request(u"BALISE-2"_s, {}, 5000)).Joined());
        QVERIFY(wifi.Restore(5000).isEmpty());
        QCOMPARE(FMock->ActiveConnectionIds(), QStringList{u"HomeNet"_s});
    }

private:
    QString ReadPresent() const {
        // A file that cannot be opened reads as a null string, which QCOMPARE treats as equal to
        // an empty one, so "no file" and "empty file" both mean no network.
        QFile file(FMock->PresentFile());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    std::unique_ptr<TMockNetworkManager> FMock;
};

// Gives the tests a QCoreApplication, which D-Bus work needs, without requiring a display.
QTEST_GUILESS_MAIN(TestNetworkManagerWifi)
#include "tst_networkmanagerwifi.moc"
