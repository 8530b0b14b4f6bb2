#pragma once

// Several beacons for one simulator to play one after the other, as a technician meets them on a site:
// each with its own state and, if wanted, faults of its own. Read from a fleet file (JSON):
//
//   {"beacons": [{"nodeAddress": 1001}, {"nodeAddress": 1002, "faults": ["nak"]}]}
//
// Each entry takes the fields of a state file (missing ones keep the default state's values),
// "faults", a list in the form of --fault, and "network", the name of the beacon's Wi-Fi network (for a
// fleet that follows the network the computer has joined, see NetworkFleetPlayer.h).

#include "sim/BeaconState.h"
#include "sim/SimulatorFaults.h"

#include <QByteArray>
#include <QList>
#include <QString>

struct TFleetBeacon {
    TBeaconState State;
    QList<TFault> Faults;
    QString Network; // empty: none given
};

struct TFleetParseResult {
    QList<TFleetBeacon> Beacons; // at least one when Error is empty
    QString Error;
};

TFleetParseResult FleetFromJson(const QByteArray &json);
// Errors name the file.
TFleetParseResult LoadFleet(const QString &path);
