#pragma once

// A simulated beacon serving on a thread of its own, for code that calls the blocking beacon link from
// its own thread (the window's demo mode, tests). It listens as soon as it is constructed and stops
// cleanly when destroyed.

#include "link/ZyCommUnit.h"
#include "sim/BeaconFleet.h"
#include "sim/BeaconSimulator.h"
#include "sim/BeaconState.h"
#include "sim/SimulatorFaults.h"

#include <QHostAddress>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

struct TSimulatorOptions {
    QHostAddress Address = QHostAddress(QHostAddress::LocalHost);
    quint16 Port = 0; // 0: the system picks a free port
    TBeaconState State = DefaultBeaconState();
    QList<TFault> Faults;
    QString StateFile; // when set, the state is saved there after every accepted write
    // The computer's time in seconds since the epoch, which the beacon's clock follows; empty: the real
    // clock. A fixed time makes the clock stand still, so the information record reads back exactly.
    std::function<qint64()> Now;
    // When set, the simulator plays the beacon of NetworkFleet whose network this file names, and is gone
    // while it names none (see NetworkFleetPlayer.h).
    QString PresentFile;
    QList<TFleetBeacon> NetworkFleet;
};

class TSimulatorThread {
public:
    explicit TSimulatorThread(const TSimulatorOptions &options = {});
    ~TSimulatorThread();
    TSimulatorThread(const TSimulatorThread &) = delete;
    TSimulatorThread &operator=(const TSimulatorThread &) = delete;

    bool IsListening() const;
    QString ErrorText() const; // why it does not listen
    quint16 Port() const;
    TServerInfo Endpoint() const; // the address and port to hand to the beacon link

    TBeaconState State() const;
    void SetState(const TBeaconState &state);
    void SetFaults(const QList<TFault> &faults);
    // Each connection accepted from now on takes the next entry; then the standing faults apply again.
    void SetConnectionScript(const QList<TScriptedConnection> &script);
    // Away, the simulator is gone from the network (connects are refused, open connections dropped);
    // back, it listens on the same port again. False when the port cannot be taken again.
    bool SetAway(bool away);
    // With a PresentFile: each beacon of the fleet as it is now.
    QList<TFleetBeacon> FleetBeacons() const;
    int ConnectionCount() const;
    int RequestCount() const;
    // What the peers did: the requests received and when each connection was accepted (see
    // TBeaconSimulator), in milliseconds on Elapsed()'s clock.
    QList<QByteArray> Requests() const;
    QList<qint64> AcceptTimes() const;
    qint64 Elapsed() const;
    // Waits up to timeoutMs until no connection is open: every peer has been answered and has left.
    bool WaitIdle(int timeoutMs = 5000) const;

private:
    struct TImplementation;
    std::unique_ptr<TImplementation> F;
};
