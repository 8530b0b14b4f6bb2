#pragma once

// Plays the beacons of a fleet on one simulator, one after the other: a beacon stays until its time is up
// (or until MoveOn), then the simulator is gone from the network for a while, as when the computer leaves
// one beacon's access point for the next, and comes back as the next beacon. After the last comes the
// first again. Each beacon keeps what was written to it for its next turn. Runs on the server's thread
// and needs that thread's event loop.

#include "sim/BeaconFleet.h"

#include <QList>
#include <QString>
#include <QTimer>

#include <functional>

class TBeaconSimulator;
class TSimulatorServer;

class TFleetPlayer {
public:
    // stayMs 0: a beacon stays until MoveOn. awayMs 0: the next beacon answers at once.
    TFleetPlayer(TBeaconSimulator &simulator, TSimulatorServer &server, QList<TFleetBeacon> beacons,
                 int stayMs, int awayMs, std::function<void(const QString &)> say);
    TFleetPlayer(const TFleetPlayer &) = delete;
    TFleetPlayer &operator=(const TFleetPlayer &) = delete;

    // Plays the first beacon; the server is already listening.
    void Start();
    // Leaves the beacon now and comes back as the next one; nothing while already away.
    void MoveOn();

    int Current() const { return FCurrent; }
    bool IsAway() const { return FAway; }
    // Each beacon as it is now: the one playing with what was written to it so far.
    QList<TFleetBeacon> Beacons() const;

private:
    void Play(int index);
    void Arrive();
    QString Name(int index) const;
    int NextIndex() const; // the beacon after the current one, round the fleet

    TBeaconSimulator &FSimulator;
    TSimulatorServer &FServer;
    QList<TFleetBeacon> FBeacons;
    int FStayMs;
    int FAwayMs;
    std::function<void(const QString &)> FSay;
    int FCurrent = 0;
    bool FAway = false;
    QTimer FStayTimer;
    QTimer FAwayTimer;
};
