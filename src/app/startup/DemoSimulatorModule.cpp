// The module zydemobeacon: the demonstration's simulated beacon (see DemoSimulator.h).

#include "app/startup/DemoSimulator.h"
#include "sim/SimulatorThread.h"

#include <QtGlobal>

namespace {

// A beacon with something to show: a schedule on two tabs and relays to forward it to.
TBeaconState DemoState() {
    TBeaconState state = DefaultBeaconState();
    state.Node.NodeAddress = 4711;
    state.Info.Version[0] = 2;
    state.Info.Version[1] = 4;
    state.Info.Version[2] = 1;
    state.Info.BatteryRaw = 752;
    TBeaconConfig &config = state.Config;
    config.Mode = 2;
    config.Flash = 3;
    config.Slave1 = 4712;
    config.Slave2 = 4713;
    config.Schedules[0] = {1, 1, 10, 17, 0, 31, 2, 7, 30, 0x3E, 0x10};
    config.Schedules[2] = {1, 1, 3, 20, 30, 30, 9, 5, 0, 0x41, 0x30};
    return state;
}

class TSimulatedDemoBeacon : public TDemoSimulator {
public:
    TSimulatedDemoBeacon() : FSimulator(Options()) {}

    bool IsListening() const override { return FSimulator.IsListening(); }
    QString ErrorText() const override { return FSimulator.ErrorText(); }
    TServerInfo Endpoint() const override { return FSimulator.Endpoint(); }

private:
    static TSimulatorOptions Options() {
        TSimulatorOptions options; // loopback, a port the system picks
        options.State = DemoState();
        return options;
    }

    TSimulatorThread FSimulator;
};

} // namespace

extern "C" Q_DECL_EXPORT int ZyDemoSimulatorInterface() {
    return DemoSimulatorInterface;
}

extern "C" Q_DECL_EXPORT TDemoSimulator *ZyMakeDemoSimulator() {
    return new TSimulatedDemoBeacon();
}
