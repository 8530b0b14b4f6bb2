#pragma once

// One simulated beacon: its state, its faults and the file its state is kept in. The server calls it
// from its own thread while other code may look at the state, so every member takes a lock.

#include "BeaconState.h"
#include "SimulatorFaults.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <mutex>

class TBeaconSimulator {
public:
    // stateFile: when not empty, the state is written there after every accepted write.
    explicit TBeaconSimulator(const TBeaconState &state, const QList<TFault> &faults = {},
                              const QString &stateFile = {});

    // Answers one complete request at the computer's current time.
    TReplyPlan Answer(const QByteArray &request);
    // Whether a "refuse" fault drops this new connection; counts the connection either way.
    bool AcceptConnection();

    TBeaconState State() const;
    void SetState(const TBeaconState &state);
    void SetFaults(const QList<TFault> &faults);
    QList<TFault> Faults() const;

    int ConnectionCount() const;
    int RequestCount() const;
    // The last failure to save the state file, empty when every save worked.
    QString SaveError() const;

private:
    mutable std::mutex FMutex;
    TBeaconState FState;
    TFaultSchedule FFaults;
    QString FStateFile;
    QString FSaveError;
    int FConnections = 0;
    int FRequests = 0;
};
