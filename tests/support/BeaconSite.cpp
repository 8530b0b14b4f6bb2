/*
 * Builds a simulated site for tests: a mock network service and a loopback beacon simulator on top
 * of it. Start fills the mock first, then hands its PresentFile and the fleet to the simulator.
 * Access points are kept by network name so that they can be looked up or removed later. The free
 * functions make fleet entries and read log rows back.
 */
#include "tests/support/BeaconSite.h"

#include "profile/CsvField.h"
#include "tests/support/TestBeacon.h"

#include <QFile>

using namespace Qt::StringLiterals;

TBeaconSite::TBeaconSite(int joinDelayMs) : FMock(joinDelayMs) {}

bool TBeaconSite::Start(const QList<TFleetBeacon> &fleet, const QList<TSiteNetwork> &networks) {
    // FBeacon stays null on this path, so Beacon() must not be called after it.
    if (!FMock.Problem().isEmpty())
        return false;
    FMock.AddWifiDevice();
    for (const TSiteNetwork &network : networks)
        AddNetwork(network);
    if (FPoints.contains(u"HomeNet"_s))
        FMock.JoinSavedNetwork(u"HomeNet"_s);
    TSimulatorOptions options;
    options.PresentFile = FMock.PresentFile();
    options.NetworkFleet = fleet;
    FBeacon = std::make_unique<TSimulatorThread>(options);
    return FBeacon->IsListening();
}

void TBeaconSite::AddNetwork(const TSiteNetwork &network) {
    FPoints.insert(network.Name, FMock.AddAccessPoint(network.Name, network.Signal, network.Secured));
}

void TBeaconSite::RemoveNetwork(const QString &name) {
    // take() also forgets the name, so AccessPoint() gives an empty string for it afterwards.
    FMock.RemoveAccessPoint(FPoints.take(name));
}

TFleetBeacon SiteBeacon(const QString &network, quint16 node, const TBeaconConfig &config,
                        const QStringList &faults) {
    TFleetBeacon beacon;
    beacon.State = DefaultBeaconState();
    beacon.State.Node.NodeAddress = node;
    beacon.State.Config = config;
    beacon.Faults = Faults(faults);
    beacon.Network = network;
    return beacon;
}

TBeaconConfig SiteOtherConfig() {
    TBeaconConfig config{};
    config.Mode = 0;
    config.Flash = 0x10;
    return config;
}

QList<QStringList> LogRows(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return CsvRows(QString::fromUtf8(file.readAll()));
}
