#pragma once

// One simulated beacon: its state, its faults and the file its state is kept in. The server calls it
// from its own thread while other code may look at the state, so every member takes a lock. It also
// keeps a log of what its peers did (the requests and when each connection came), for tests and support.

#include "sim/BeaconState.h"
#include "sim/SimulatorFaults.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QString>

#include <functional>
#include <mutex>
#include <optional>

// What one connection of a script does: these faults in place of the standing ones, and, when
// StopListening is set, the beacon leaves the network once it has accepted it (later connects are
// refused; this connection is still answered).
struct TScriptedConnection {
    QList<TFault> Faults;
    bool StopListening = false;
};

// How the server is to treat a connection it has just accepted.
struct TAcceptedConnection {
    bool Refused = false;
    bool StopListening = false;
    // The script's faults for this connection; none: the standing ones apply.
    std::optional<TFaultSchedule> OwnFaults;
};

class TBeaconSimulator {
public:
    // stateFile: when not empty, the state is written there after every accepted write. now: the
    // computer's time in seconds since the epoch, from which the beacon's clock follows; empty: the
    // real clock.
    explicit TBeaconSimulator(const TBeaconState &state, const QList<TFault> &faults = {},
                              const QString &stateFile = {}, std::function<qint64()> now = {});

    // Answers one complete request. connectionFaults: the connection's own faults, when it has any.
    TReplyPlan Answer(const QByteArray &request, TFaultSchedule *connectionFaults = nullptr);
    // A new connection: takes the next entry of the script, or else asks the standing faults whether a
    // "refuse" fault drops it. Counted and logged either way.
    TAcceptedConnection AcceptConnection();
    // Open connections, for waiting until every peer has been dealt with.
    void ConnectionOpened();
    void ConnectionClosed();
    int OpenConnections() const;

    TBeaconState State() const;
    void SetState(const TBeaconState &state);
    void SetFaults(const QList<TFault> &faults);
    QList<TFault> Faults() const;
    // Each connection accepted from now on takes the next entry; once they are used up, connections
    // follow the standing faults again.
    void SetConnectionScript(const QList<TScriptedConnection> &script);

    int ConnectionCount() const;
    int RequestCount() const;
    // The last LogLimit requests received, oldest first, whatever was done with them.
    QList<QByteArray> Requests() const;
    // When each of the last LogLimit connections was accepted, in milliseconds on Elapsed()'s clock.
    QList<qint64> AcceptTimes() const;
    // Milliseconds since the simulator was made.
    qint64 Elapsed() const;
    // The last failure to save the state file, empty when every save worked.
    QString SaveError() const;

    // The log keeps this many entries of each kind, so a simulator left running does not grow.
    static constexpr int LogLimit = 4096;

private:
    mutable std::mutex FMutex;
    TBeaconState FState;
    TFaultSchedule FFaults;
    QList<TScriptedConnection> FScript;
    QString FStateFile;
    QString FSaveError;
    std::function<qint64()> FNow;
    QElapsedTimer FClock;
    QList<QByteArray> FRequestLog;
    QList<qint64> FAcceptLog;
    int FConnections = 0;
    int FRequests = 0;
    int FOpenConnections = 0;
};
