#pragma once

// Demo mode: a simulated beacon inside the program, on a free loopback port, so every feature of the
// window can be tried without hardware.

#include "ZyCommUnit.h"

#include <QString>

#include <memory>

class TSimulatorThread;
class TfrmMain;

class TDemoBeacon {
public:
    TDemoBeacon();
    ~TDemoBeacon();
    TDemoBeacon(const TDemoBeacon &) = delete;
    TDemoBeacon &operator=(const TDemoBeacon &) = delete;

    bool IsListening() const;
    QString ErrorText() const;
    TServerInfo Endpoint() const;

private:
    std::unique_ptr<TSimulatorThread> FSimulator;
};

// Marks the window as a demo, in its title and in its bottom bar, in the window's language (1 or 2).
void MarkAsDemo(TfrmMain &window, int language);
