#pragma once

// The command line of zybeacon-sim, read into options without touching files or sockets.

#include "link/BeaconEndpoint.h"
#include "sim/SimulatorThread.h"

#include <QString>
#include <QStringList>

#include <optional>

// The simulated beacon's port unless told otherwise: the one the real beacon uses.
inline constexpr quint16 DefaultSimulatorPort = DefaultBeaconPort;

// Between two beacons of a fleet the simulator is gone this long unless told otherwise: long enough for
// "zybeacon provision" (probing once a second) to see that the beacon has gone.
inline constexpr int DefaultFleetAwayMs = 3000;

struct TSimulatorCommandLine {
    TSimulatorOptions Options; // State is the default state; the program loads --state itself
    // --fleet: the beacons to play one after the other (the program loads the file), each for StayMs
    // (0: until SIGUSR1), gone AwayMs between two of them.
    QString FleetFile;
    int StayMs = 0;
    int AwayMs = DefaultFleetAwayMs;
    // --present-file: the fleet follows the network this file names instead of taking turns.
    QString PresentFile;
    bool Help = false;
    bool Version = false;
    bool Verbose = false;
    QString Error; // a usage error, for the operator
};

// arguments[0] is the program's name.
TSimulatorCommandLine ParseSimulatorCommandLine(const QStringList &arguments);

// "ADDRESS", "ADDRESS:PORT" or "[IPV6]:PORT"; an address without a port gets defaultPort.
struct TListenAddress {
    QHostAddress Address;
    quint16 Port = 0;
};
std::optional<TListenAddress> ParseListenAddress(const QString &text, quint16 defaultPort);

QString SimulatorHelpText();
