// The round without the Wi-Fi menu, timed: 20 beacon networks on python-dbusmock's NetworkManager (a
// private bus) and the simulator's fleet that follows the joined network. Prints the time per beacon of
// the round beside its floor (the mock's join up to "activated", seen by a bare D-Bus client polling every
// millisecond, plus the five bare exchanges: node, information, configuration, write, read-back) and the
// memory after each beacon. Usage: network_round [JOIN_DELAY_MS [BEACONS]] (default 200 ms, 20).

#include "link/ZyCommUnit.h"
#include "profile/BackupFolder.h"
#include "round/NetworkRound.h"
#include "round/RunnerProvisioningLink.h"
#include "sim/SimulatorThread.h"
#include "tests/support/ExampleProfile.h"
#include "tests/support/MockNetworkManager.h"
#include "wifi/NetworkManagerWifi.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Main may change this once, before any network or fleet is built; the access points, the fleets
// and the round's count must all agree on it.
int Beacons = 20;

TBeaconConfig Profile() {
    return AlwaysOnProfileConfig();
}

// Index 0 gives BALISE-01 and index 19 gives BALISE-20. The mock's access points and the simulated
// fleet both take their names from here, and the round's pattern BALISE-* has to match them.
QString NetworkName(int index) {
    return u"BALISE-%1"_s.arg(index + 1, 2, 10, QLatin1Char('0'));
}

// One simulated beacon per network, with node addresses from 3001 upward. Main calls it once for
// the floor and again for the round, because the floor writes the profile into its beacons and the
// round has to start from blank ones.
QList<TFleetBeacon> Fleet() {
    QList<TFleetBeacon> fleet;
    for (int index = 0; index < Beacons; ++index) {
        TFleetBeacon beacon;
        beacon.State = DefaultBeaconState();
        beacon.State.Node.NodeAddress = static_cast<std::uint16_t>(3001 + index);
        beacon.State.Config = TBeaconConfig{}; // each one takes the profile
        beacon.Network = NetworkName(index);
        fleet.append(beacon);
    }
    return fleet;
}

// Finds the VmRSS line, cuts its six-character label, trims the padding and keeps the number
// before the unit: "VmRSS:   12345 kB" gives 12345. Returns -1 if the file cannot be opened or has
// no such line.
long ResidentKilobytes() {
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').front().toLong();
    }
    return -1;
}

using TVariantMap = QMap<QString, QVariant>;
using TSettings = QMap<QString, TVariantMap>;

// The mock's join as a bare client sees it: AddAndActivateConnection2, then the state polled each ms.
double BareJoinMs(const QDBusConnection &bus, const QString &device, const QString &accessPoint,
                  const QString &name, QString &active) {
    QElapsedTimer timer;
    timer.start();
    TSettings settings;
    settings[u"connection"_s] =
        TVariantMap{{u"id"_s, QString(u"floor "_s + name)}, {u"type"_s, u"802-11-wireless"_s}};
    // NetworkManager takes an SSID as raw bytes, so the name goes in as a QByteArray; a QString
    // would be sent as a D-Bus string, the wrong type.
    settings[u"802-11-wireless"_s] = TVariantMap{{u"ssid"_s, name.toUtf8()}};
    // A volatile profile is one NetworkManager drops once it is disconnected, rather than saving
    // it.
    const TVariantMap options{{u"persist"_s, u"volatile"_s}};
    QDBusMessage call = QDBusMessage::createMethodCall(
        u"org.freedesktop.NetworkManager"_s, u"/org/freedesktop/NetworkManager"_s,
        u"org.freedesktop.NetworkManager"_s, u"AddAndActivateConnection2"_s);
    call.setArguments({QVariant::fromValue(settings), QVariant::fromValue(QDBusObjectPath(device)),
                       QVariant::fromValue(QDBusObjectPath(accessPoint)), QVariant::fromValue(options)});
    const QDBusMessage reply = bus.call(call);
    // The reply carries the new profile's path first and the active connection's path second. The
    // second is the one to poll here, and main needs it afterwards to leave the network.
    active = reply.arguments().value(1).value<QDBusObjectPath>().path();
    for (;;) {
        QDBusMessage get = QDBusMessage::createMethodCall(u"org.freedesktop.NetworkManager"_s, active,
                                                          u"org.freedesktop.DBus.Properties"_s, u"Get"_s);
        get.setArguments({u"org.freedesktop.NetworkManager.Connection.Active"_s, u"State"_s});
        // Properties.Get wraps its value in a D-Bus variant, hence the double unwrapping. State 2
        // is NetworkManager's "activated".
        if (bus.call(get).arguments().value(0).value<QDBusVariant>().variant().toUInt() == 2)
            break;
        QThread::msleep(1);
    }
    return double(timer.nsecsElapsed()) / 1e6;
}

// Lets the round run to its end. Pauses really sleep, so they count in the measured time; the
// check for a positive length matters because a negative one would become a huge unsigned sleep.
class TNeverStop final : public TStopControl {
public:
    bool StopRequested() const override { return false; }
    void Pause(int milliseconds) override {
        if (milliseconds > 0)
            QThread::msleep(static_cast<unsigned long>(milliseconds));
    }
};

// Ignores the progress calls and takes a sample each time a beacon is recorded. Times are
// cumulative since Clock was started, so Clock must be running before the round begins, and main
// has to subtract neighbours to get the time of one beacon.
class TTimingReport final : public TNetworkRoundReport {
public:
    void WaitingForBeacon() override {}
    void WaitingForDeparture(quint16) override {}
    void Working(quint16, TProvisioningStep) override {}
    void Scanning() override {}
    void Joining(const QString &) override {}
    void BackOnEarlierNetwork(const QString &) override {}
    bool Record(const TBeaconRecord &record) override {
        Times.append(double(Clock.nsecsElapsed()) / 1e6);
        Memory.append(ResidentKilobytes());
        Outcomes.append(record.OutcomeText());
        return true;
    }
    QElapsedTimer Clock;
    QList<double> Times;
    QList<long> Memory;
    QStringList Outcomes;
};

// Sorts its own copy, so the caller's list keeps its order; main still needs the first beacon's
// time afterwards. An even count gives the upper of the two middle values: 1, 2, 3, 4 gives 3. An
// empty list gives 0.
double Median(QList<double> values) {
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication application(argc, argv);
    const int joinDelayMs = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 200;
    // Network names have two digits, hence at most 99. Text that is not a number reads as 0 and
    // becomes 1.
    if (argc > 2)
        Beacons = std::clamp(QString::fromLocal8Bit(argv[2]).toInt(), 1, 99);
    // Qt can send this nested map over D-Bus only once its type is registered, so this comes
    // before the first join.
    qDBusRegisterMetaType<TSettings>();

    TMockNetworkManager mock(joinDelayMs);
    if (!mock.Problem().isEmpty()) {
        std::fprintf(stderr, "network_round: %s\n", qPrintable(mock.Problem()));
        return 1;
    }
    const QString device = mock.AddWifiDevice();
    // NetworkManager's LastScan, so each scan the Wi-Fi asks for is counted.
    mock.SetLastScan(0);
    QStringList points;
    // The paths are kept in index order, so points[index] belongs to NetworkName(index) when the
    // floor joins.
    for (int index = 0; index < Beacons; ++index)
        points.append(mock.AddAccessPoint(NetworkName(index), 90 - index, false));
    TRunnerSettings runner;

    // The floor, on a fleet of its own.
    QList<double> floors;
    QList<long> floorMemory;
    {
        // The enclosing block destroys the floor's simulator before the round creates its own.
        TSimulatorOptions options;
        options.PresentFile = mock.PresentFile();
        options.NetworkFleet = Fleet();
        TSimulatorThread beacon(options);
        const TServerInfo endpoint = beacon.Endpoint();
        for (int index = 0; index < Beacons; ++index) {
            QString active;
            const double join = BareJoinMs(mock.Bus(), device, points[index], NetworkName(index), active);
            QElapsedTimer exchanges;
            exchanges.start();
            TNodeIdent node{};
            TBeaconInfo info{};
            TBeaconConfig config{};
            bool ok = false;
            // A thrown error waits a millisecond before the next try, while a plain false tries
            // again at once. The exchange timer is already running, so this wait is part of the
            // floor.
            for (int attempt = 0; attempt < 100 && !ok; ++attempt) { // until the simulator follows
                try {
                    ok = ReadNode(endpoint, node, runner);
                } catch (const std::exception &) {
                    QThread::msleep(1);
                }
            }
            // Together with the ReadNode above, these are the five exchanges; the first failure
            // skips the rest.
            ok = ok && ReadInfo(endpoint, info, runner) && ReadConfig(endpoint, config, runner) &&
                 WriteConfig(endpoint, Profile(), runner) && ReadConfig(endpoint, config, runner);
            floors.append(join + double(exchanges.nsecsElapsed()) / 1e6);
            floorMemory.append(ResidentKilobytes());
            if (!ok)
                std::fprintf(stderr, "network_round: the floor's exchanges failed on %s\n",
                             qPrintable(NetworkName(index)));
            // The network is left after the sample was taken, so leaving it is not billed to the
            // floor.
            QDBusMessage leave = QDBusMessage::createMethodCall(
                u"org.freedesktop.NetworkManager"_s, u"/org/freedesktop/NetworkManager"_s,
                u"org.freedesktop.NetworkManager"_s, u"DeactivateConnection"_s);
            leave.setArguments({QVariant::fromValue(QDBusObjectPath(active))});
            mock.Bus().call(leave);
        }
    }

    // The round, on a fresh fleet.
    TSimulatorOptions options;
    options.PresentFile = mock.PresentFile();
    options.NetworkFleet = Fleet();
    TSimulatorThread beacon(options);
    QTemporaryDir backups;
    TNetworkManagerWifi wifi(mock.Bus());
    TRunnerProvisioningLink link(beacon.Endpoint(), runner);
    TNeverStop stop;
    TTimingReport report;
    TProvisioner provisioner(link, Profile(), TBackupFolder(backups.path()), stop, report);
    TNetworkRoundOptions roundOptions;
    roundOptions.Pattern = u"BALISE-*"_s;
    roundOptions.Count = Beacons;
    roundOptions.ProbeIntervalMs = 50;
    TNetworkRound round(wifi, link, provisioner, stop, report, {}, roundOptions, u"simulator"_s);
    // The mock has served the floor already, so only the difference between two readings belongs
    // to the round.
    const int scansBefore = mock.ScanRequests();
    // Started after all the set-up, so the first beacon's time holds only what the round itself
    // does.
    report.Clock.start();
    const TNetworkRoundSummary summary = round.Run();
    const int scans = mock.ScanRequests() - scansBefore;

    QList<double> perBeacon;
    // Turns cumulative times into single ones: 300, 550, 810 becomes 300, 250, 260.
    for (qsizetype index = 0; index < report.Times.size(); ++index)
        perBeacon.append(report.Times[index] - (index == 0 ? 0 : report.Times[index - 1]));
    const double floor = Median(floors);
    // The last cumulative time covers the whole round, so dividing it by the count gives the mean:
    // 810 / 3 is 270 in that example, where the median is 260.
    const double mean = report.Times.isEmpty() ? 0 : report.Times.back() / double(report.Times.size());
    std::printf("join delay of the mock: %d ms; %d beacon networks; %d configured, %d failed\n", joinDelayMs,
                int(report.Times.size()), summary.Configured, summary.Failed);
    std::printf("floor per beacon (median): %.1f ms\n", floor);
    std::printf("round per beacon: median %.1f ms, mean %.1f ms (first %.1f ms)\n", Median(perBeacon), mean,
                perBeacon.value(0));
    std::printf("ratio to the floor: median %.2f, mean %.2f\n", Median(perBeacon) / floor, mean / floor);
    // A list younger than its age is used as it is: a scan between two beacons only once it has aged.
    std::printf("scans the round asked for: %d in %.1f s (the list is taken fresh for %d ms)\n", scans,
                report.Times.isEmpty() ? 0.0 : report.Times.back() / 1000, DefaultScanAgeMs);
    std::printf("resident memory after each beacon of the floor (kB):");
    for (const long kilobytes : floorMemory)
        std::printf(" %ld", kilobytes);
    std::printf("\nresident memory after each beacon of the round (kB):");
    for (const long kilobytes : report.Memory)
        std::printf(" %ld", kilobytes);
    std::printf("\n");
    // Only the number of configured beacons decides the exit code; a slow round still ends with 0.
    return summary.Configured == Beacons ? 0 : 1;
}
