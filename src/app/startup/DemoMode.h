#pragma once

// Demo mode: a simulated beacon inside the program, on a free loopback port, so every feature of the
// window can be tried without hardware. The beacon comes from a module loaded only here (DemoSimulator.h).

#include "app/startup/DemoSimulator.h"
#include "link/ZyCommUnit.h"
#include "wifi/Wifi.h"

#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>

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
    // The window's automatic backups of the simulated beacon go here, not among the user's real ones; the
    // folder goes with the demo.
    QString BackupFolder() const;
    // The same for the visits the demo's refreshes record: a history of its own that goes with the demo.
    QString HistoryFile() const;
    // And for the log of Apply to all.
    QString ProvisioningLog() const;

private:
    QString FWhyNoSimulator;
    std::unique_ptr<TDemoSimulator> FSimulator; // empty when its module cannot be loaded
    QTemporaryDir FBackups;
};

// The demo's Wi-Fi: none. It talks to its simulated beacon only and never changes the computer's network;
// the beacons in range say so in the window's language (1 or 2).
std::function<std::unique_ptr<TWifi>()> DemoWifi(int language);

// Marks the window as a demo, in its title and in its bottom bar, in the window's language (1 or 2).
void MarkAsDemo(TfrmMain &window, int language);
