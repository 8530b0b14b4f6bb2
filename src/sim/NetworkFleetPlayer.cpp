#include "sim/NetworkFleetPlayer.h"

#include "sim/BeaconSimulator.h"
#include "sim/SimulatorServer.h"

#include <QFile>
#include <QFileInfo>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

// A network name is at most 32 bytes, and a BSSID 17 characters; anything longer is not a name.
constexpr qint64 LongestPresentFile = 256;

// A file that cannot be read gives the same empty text as an empty one, so both mean that no
// network is joined. Trimming removes the newline a writer may leave at the end.
QString NetworkInFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.read(LongestPresentFile)).trimmed();
}

} // namespace

TNetworkFleetPlayer::TNetworkFleetPlayer(TBeaconSimulator &simulator, TSimulatorServer &server,
                                         QList<TFleetBeacon> beacons, QString presentFile,
                                         std::function<void(const QString &)> say)
    : FSimulator(simulator), FServer(server), FBeacons(std::move(beacons)),
      FPresentFile(std::move(presentFile)), FSay(std::move(say)) {
    QObject::connect(&FPoll, &QTimer::timeout, &FPoll, [this] { Follow(); });
    // The folder too: a file written anew, or made for the first time, is a change of the folder.
    QObject::connect(&FWatcher, &QFileSystemWatcher::fileChanged, &FPoll, [this] { Follow(); });
    QObject::connect(&FWatcher, &QFileSystemWatcher::directoryChanged, &FPoll, [this] { Follow(); });
}

void TNetworkFleetPlayer::Start() {
    // Switch suspends only when a beacon is playing, and at first none is, so the listening server
    // has to be suspended here.
    FServer.Suspend();
    Switch(NetworkInFile(FPresentFile));
    FWatcher.addPath(QFileInfo(FPresentFile).absolutePath());
    if (QFileInfo::exists(FPresentFile))
        FWatcher.addPath(FPresentFile);
    FPoll.start(PresentFilePollMs);
}

QList<TFleetBeacon> TNetworkFleetPlayer::Beacons() const {
    QList<TFleetBeacon> beacons = FBeacons;
    if (FCurrent >= 0)
        beacons[FCurrent].State = FSimulator.State();
    return beacons;
}

void TNetworkFleetPlayer::Follow() {
    // QFileSystemWatcher stops watching a file that is removed or replaced, so the path is added
    // again once the file exists.
    if (!FWatcher.files().contains(FPresentFile) && QFileInfo::exists(FPresentFile))
        FWatcher.addPath(FPresentFile);
    const QString network = NetworkInFile(FPresentFile);
    if (network != FNetwork)
        Switch(network);
}

void TNetworkFleetPlayer::Switch(const QString &network) {
    FNetwork = network;
    if (FCurrent >= 0) {
        FBeacons[FCurrent].State = FSimulator.State();
        FServer.Suspend();
        FCurrent = -1;
    }
    // "NAME" or "NAME<line break>BSSID": a beacon of "NAME@BSSID" plays that access point alone, one of
    // "NAME" every access point of the name.
    const QString name = network.section(u'\n', 0, 0).trimmed();
    const QString accessPoint = name + u'@' + network.section(u'\n', 1, 1).trimmed();
    qsizetype found = -1;
    for (qsizetype index = 0; index < FBeacons.size() && !name.isEmpty(); ++index) {
        if (FBeacons[index].Network == accessPoint || (found < 0 && FBeacons[index].Network == name))
            found = index;
    }
    if (found >= 0) {
        const int index = int(found);
        FSimulator.SetState(FBeacons[index].State);
        FSimulator.SetFaults(FBeacons[index].Faults);
        if (!FServer.Resume()) {
            FSay(u"cannot listen again: %1"_s.arg(FServer.ErrorText()));
            FNetwork.clear(); // tried again at the next poll
            return;
        }
        FCurrent = index;
        FSay(u"network %1: playing node address %2"_s.arg(FBeacons[index].Network)
                 .arg(FBeacons[index].State.Node.NodeAddress, 5, 10, QLatin1Char('0')));
        return;
    }
    FSay(name.isEmpty() ? u"no network joined: gone"_s
                        : u"network %1 has no beacon of the fleet: gone"_s.arg(name));
}
