#pragma once

// A fleet whose beacon is the one of the Wi-Fi network the computer has joined: a small file names that
// network (written by whatever plays the computer's Wi-Fi, in the tests the mocked NetworkManager), on a
// second line the access point's BSSID where it is known, and the simulator plays the fleet's beacon of that
// access point ("NAME@BSSID") or else of that name, or is gone from the network when the file names
// none of them (or is empty or missing). Switching beacons drops the open connections, as leaving an
// access point does. Each beacon keeps what was written to it. Runs on the server's thread.

#include "sim/BeaconFleet.h"

#include <QFileSystemWatcher>
#include <QList>
#include <QString>
#include <QTimer>

#include <functional>

class TBeaconSimulator;
class TSimulatorServer;

// The file is watched, and read this often too where a change is not told (some file systems).
inline constexpr int PresentFilePollMs = 20;

class TNetworkFleetPlayer {
public:
    TNetworkFleetPlayer(TBeaconSimulator &simulator, TSimulatorServer &server, QList<TFleetBeacon> beacons,
                        QString presentFile, std::function<void(const QString &)> say);
    TNetworkFleetPlayer(const TNetworkFleetPlayer &) = delete;
    TNetworkFleetPlayer &operator=(const TNetworkFleetPlayer &) = delete;

    // Takes the file's network now and then follows it; the server is already listening.
    void Start();
    // Each beacon as it is now, the one playing with what was written to it so far.
    QList<TFleetBeacon> Beacons() const;

private:
    void Follow();
    void Switch(const QString &network);

    TBeaconSimulator &FSimulator;
    TSimulatorServer &FServer;
    QList<TFleetBeacon> FBeacons;
    QString FPresentFile;
    std::function<void(const QString &)> FSay;
    QString FNetwork;  // the network the file named last
    int FCurrent = -1; // the beacon playing; -1: gone
    QTimer FPoll;
    QFileSystemWatcher FWatcher;
};
