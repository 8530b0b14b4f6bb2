// zybeacon-sim: a simulated beacon on the network, for trying the tools without a beacon at hand.

#include "sim/BeaconFleet.h"
#include "sim/BeaconSimulator.h"
#include "sim/FleetPlayer.h"
#include "sim/NetworkFleetPlayer.h"
#include "sim/SimulatorCommandLine.h"
#include "sim/SimulatorServer.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTimer>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Set in a signal handler and read by the timer in main. A handler may do little more than store
// to an atomic, so the Qt calls are left to the event loop.
std::atomic<bool> StopRequested{false};

extern "C" void RequestStop(int) {
    StopRequested = true;
}

// SIGUSR1: a fleet moves on to its next beacon.
std::atomic<bool> NextBeaconRequested{false};

extern "C" void RequestNextBeacon(int) {
    NextBeaconRequested = true;
}

// Flushes after each line, so that a program reading the output through a pipe sees it at once.
void PrintLine(FILE *stream, const QString &line) {
    std::fputs(qUtf8Printable(line + u'\n'), stream);
    std::fflush(stream);
}

// Help, version and a stop by signal exit with 0, a port that cannot be opened with 1, and bad
// arguments or an unusable state or fleet file with 2.
constexpr int ExitStopped = 0;
constexpr int ExitCannotListen = 1;
constexpr int ExitBadArguments = 2;

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(u"zybeacon-sim"_s);
    QCoreApplication::setApplicationVersion(QStringLiteral(ZY_VERSION));

    const TSimulatorCommandLine commandLine = ParseSimulatorCommandLine(QCoreApplication::arguments());
    // Looked at before Help and Version, so a command line with an error exits with 2 even when it
    // also asks for help.
    if (!commandLine.Error.isEmpty()) {
        PrintLine(stderr, u"zybeacon-sim: "_s + commandLine.Error);
        PrintLine(stderr, u"Try 'zybeacon-sim --help'."_s);
        return ExitBadArguments;
    }
    if (commandLine.Help) {
        std::fputs(qUtf8Printable(SimulatorHelpText()), stdout);
        return ExitStopped;
    }
    if (commandLine.Version) {
        PrintLine(stdout, u"zybeacon-sim "_s + QCoreApplication::applicationVersion());
        return ExitStopped;
    }
    if (commandLine.Verbose)
        QLoggingCategory::setFilterRules(u"zybeacon.sim.debug=true"_s);

    // A copy, because the state file and the fleet below replace parts of what the command line
    // gave.
    TSimulatorOptions options = commandLine.Options;
    if (!options.StateFile.isEmpty()) {
        // A state file that exists wins over the state in options. A missing one is written from
        // that state right away, so a path that cannot be written ends the program before it
        // listens.
        if (QFileInfo::exists(options.StateFile)) {
            const TBeaconStateParseResult loaded = LoadBeaconState(options.StateFile);
            if (!loaded.State) {
                PrintLine(stderr, u"zybeacon-sim: "_s + loaded.Error);
                return ExitBadArguments;
            }
            options.State = *loaded.State;
            PrintLine(stdout, u"zybeacon-sim: state loaded from "_s + options.StateFile);
        } else {
            const QString error = SaveBeaconState(options.State, options.StateFile);
            if (!error.isEmpty()) {
                PrintLine(stderr, u"zybeacon-sim: "_s + error);
                return ExitBadArguments;
            }
            PrintLine(stdout, u"zybeacon-sim: new state file "_s + options.StateFile);
        }
    }
    QList<TFleetBeacon> fleet;
    if (!commandLine.FleetFile.isEmpty()) {
        const TFleetParseResult loaded = LoadFleet(commandLine.FleetFile);
        if (!loaded.Error.isEmpty()) {
            PrintLine(stderr, u"zybeacon-sim: "_s + loaded.Error);
            return ExitBadArguments;
        }
        fleet = loaded.Beacons;
        // --fault applies to every beacon of the fleet, after its own.
        for (TFleetBeacon &beacon : fleet)
            beacon.Faults.append(options.Faults);
        // The simulator is built from options further down, so it starts as the fleet's first
        // beacon, whatever state was loaded above. Its fault list already ends with the --fault
        // entries: one fault of its own and two from the command line make three.
        options.State = fleet.front().State;
        options.Faults = fleet.front().Faults;
        PrintLine(stdout,
                  u"zybeacon-sim: fleet of %1 from %2"_s.arg(fleet.size()).arg(commandLine.FleetFile));
    }
    for (const TFault &fault : std::as_const(options.Faults))
        PrintLine(stdout, u"zybeacon-sim: fault "_s + FaultText(fault));

    TBeaconSimulator simulator(options.State, options.Faults, options.StateFile);
    TSimulatorServer server(simulator);
    // An IPv6 address gets brackets to keep its colons apart from the one before the port, as in
    // [::1]:5000.
    const QString where = (options.Address.protocol() == QAbstractSocket::IPv6Protocol
                               ? u"[%1]"_s.arg(options.Address.toString())
                               : options.Address.toString());
    if (!server.Listen(options.Address, options.Port)) {
        PrintLine(stderr, u"zybeacon-sim: cannot listen on %1:%2: %3"_s.arg(where)
                              .arg(options.Port)
                              .arg(server.ErrorText()));
        return ExitCannotListen;
    }
    if (!options.Address.isLoopback())
        PrintLine(stdout, u"zybeacon-sim: note: %1 is not a loopback address; other computers can reach the "
                          u"simulator"_s.arg(where));
    // The port is the one the server reports, not the one asked for. The node address is padded to
    // five digits, so 42 is shown as 00042.
    PrintLine(stdout, u"zybeacon-sim: listening on %1:%2 (node address %3); press Ctrl+C to stop"_s.arg(where)
                          .arg(server.Port())
                          .arg(options.State.Node.NodeAddress, 5, 10, QLatin1Char('0')));

    // At most one of the two is created: the network player for a fleet with a present file, the
    // timed player for a fleet without one. They are declared after the simulator and server they
    // work on, so they are destroyed first.
    std::unique_ptr<TFleetPlayer> player;
    std::unique_ptr<TNetworkFleetPlayer> networkPlayer;
    if (!fleet.isEmpty() && !commandLine.PresentFile.isEmpty()) {
        networkPlayer = std::make_unique<TNetworkFleetPlayer>(
            simulator, server, fleet, commandLine.PresentFile,
            [](const QString &line) { PrintLine(stdout, u"zybeacon-sim: "_s + line); });
        networkPlayer->Start();
    } else if (!fleet.isEmpty()) {
        player = std::make_unique<TFleetPlayer>(
            simulator, server, fleet, commandLine.StayMs, commandLine.AwayMs,
            [](const QString &line) { PrintLine(stdout, u"zybeacon-sim: "_s + line); });
        player->Start();
#ifdef SIGUSR1
        // Installed only for the timed player; in the other modes the signal keeps the action it
        // had.
        std::signal(SIGUSR1, RequestNextBeacon);
#endif
    }

    std::signal(SIGINT, RequestStop);
    std::signal(SIGTERM, RequestStop);
    // Carries the signal flags into the event loop's thread. The lambda refers to player, which is
    // declared earlier and so outlives the timer.
    QTimer stopWatch;
    QObject::connect(&stopWatch, &QTimer::timeout, &application, [&player] {
        if (StopRequested)
            QCoreApplication::quit();
        // The exchange clears the flag as it reads it, so a signal moves the fleet once. Two
        // signals within the same 100 ms tick count as one move.
        if (NextBeaconRequested.exchange(false) && player)
            player->MoveOn();
    });
    stopWatch.start(100);

    application.exec();
    PrintLine(stdout, u"zybeacon-sim: stopped"_s);
    return ExitStopped;
}
