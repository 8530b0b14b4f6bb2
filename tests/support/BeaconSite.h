#pragma once

// The computer as a round meets it: python-dbusmock's NetworkManager on a private bus with a Wi-Fi device,
// the networks in range (the computer on its own "HomeNet" when that is one of them), and the loopback
// simulator playing the beacon of whichever network the mock has up. Never the machine's own buses.

#include "sim/SimulatorThread.h"
#include "tests/support/MockNetworkManager.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <tuple>

struct TSiteNetwork {
    QString Name;
    int Signal = 50;
    bool Secured = false;
};

class TBeaconSite {
public:
    explicit TBeaconSite(int joinDelayMs = 20);

    // False when the mock or the simulator did not start (Mock().Problem() says why).
    bool Start(const QList<TFleetBeacon> &fleet, const QList<TSiteNetwork> &networks);

    TMockNetworkManager &Mock() { return FMock; }
    const TMockNetworkManager &Mock() const { return FMock; }
    TSimulatorThread &Beacon() { return *FBeacon; }
    const TSimulatorThread &Beacon() const { return *FBeacon; }
    QString AccessPoint(const QString &network) const { return FPoints.value(network); }
    void AddNetwork(const TSiteNetwork &network);
    void RemoveNetwork(const QString &name);

private:
    TMockNetworkManager FMock;
    QHash<QString, QString> FPoints;
    std::unique_ptr<TSimulatorThread> FBeacon;
};

// A configuration other than the profile's, for a beacon that needs writing.
TBeaconConfig SiteOtherConfig();
inline const QString SitePassphrase = QStringLiteral("balise-Secret-7731");

// The rows of a provisioning log, the header first, read as CSV as the log's own reader reads them.
QList<QStringList> LogRows(const QString &path);

// A beacon of the fleet, on its network, holding config, with faults in the simulator's language.
TFleetBeacon SiteBeacon(const QString &network, quint16 node, const TBeaconConfig &config,
                        const QStringList &faults = {});
