// The Wi-Fi layer against NetworkManager, here python-dbusmock's on a private bus: the networks in range,
// a join with a volatile connection bound to this client (and the passphrase in its own settings), each
// way a join fails, and going back to the network the computer had.

#include "MockNetworkManager.h"
#include "NetworkManagerWifi.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <chrono>
#include <memory>
#include <thread>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(TJoinOutcome)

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

} // namespace

class TestNetworkManagerWifi : public QObject {
    Q_OBJECT

private slots:
    void init() {
        FMock = std::make_unique<TMockNetworkManager>();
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
        const std::jthread stopper([&stop] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            stop.request_stop();
        });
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

private:
    QString ReadPresent() const {
        QFile file(FMock->PresentFile());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    std::unique_ptr<TMockNetworkManager> FMock;
};

QTEST_GUILESS_MAIN(TestNetworkManagerWifi)
#include "tst_networkmanagerwifi.moc"
