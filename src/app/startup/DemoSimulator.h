#pragma once

// The demonstration's simulated beacon, made by a module of its own (zydemobeacon): the simulator and
// Qt Network, which it listens with, are loaded only by --demo, so the window starts without them. The
// module is looked for beside the program, then where it is installed.

#include "link/ZyCommUnit.h"

#include <QString>

#include <memory>

class TDemoSimulator {
public:
    virtual ~TDemoSimulator() = default;

    virtual bool IsListening() const = 0;
    virtual QString ErrorText() const = 0; // why it does not listen
    virtual TServerInfo Endpoint() const = 0;
};

// What the program and the module must agree on; raised with every change of TDemoSimulator.
inline constexpr int DemoSimulatorInterface = 1;

// The demonstration's beacon, listening on a free loopback port; empty when the module cannot be loaded,
// and why says why.
std::unique_ptr<TDemoSimulator> MakeDemoSimulator(QString &why);
