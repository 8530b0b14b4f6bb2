/*
 * Holds one simulated beacon for the server: a connection is taken with AcceptConnection, and its
 * complete requests go to Answer, which plans the reply and saves the state when the configuration
 * changed. State, standing faults, script, counters and logs sit behind one mutex. That mutex is
 * not recursive, so a locked member must not call another one.
 */
#include "sim/BeaconSimulator.h"

#include "sim/SimulatorLog.h"

#include <QDateTime>

#include <cstring>
#include <utility>

namespace {

// Drops the oldest entry before adding the new one, so the list never exceeds LogLimit: with 4096
// entries held, the first goes and the count is 4096 again.
template <typename T>
void AppendBounded(QList<T> &log, const T &entry) {
    if (log.size() >= TBeaconSimulator::LogLimit)
        log.removeFirst();
    log.append(entry);
}

} // namespace

TBeaconSimulator::TBeaconSimulator(const TBeaconState &state, const QList<TFault> &faults,
                                   const QString &stateFile, std::function<qint64()> now)
    : FState(state), FFaults(faults), FStateFile(stateFile), FNow(std::move(now)) {
    // Calling an empty std::function throws, and Answer calls FNow without a check, so an empty
    // one is replaced here.
    if (!FNow)
        FNow = [] { return QDateTime::currentSecsSinceEpoch(); };
    FClock.start();
}

TReplyPlan TBeaconSimulator::Answer(const QByteArray &request, TFaultSchedule *connectionFaults) {
    std::lock_guard lock(FMutex);
    ++FRequests;
    AppendBounded(FRequestLog, request);
    // PlanReply works on FState itself, so the old configuration must be copied before the call to
    // tell afterwards whether a write changed it.
    const TBeaconConfig before = FState.Config;
    // FNow runs with the lock held, so a clock passed in must not call back into a locked member
    // of this simulator.
    TReplyPlan plan =
        PlanReply(request, FState, FNow(), connectionFaults != nullptr ? *connectionFaults : FFaults);
    // The comparison is by bytes: a write that repeats the configuration already held saves
    // nothing.
    if (!FStateFile.isEmpty() && std::memcmp(&before, &FState.Config, sizeof before) != 0) {
        // Each save overwrites the text, so a later success clears an earlier failure. A failed
        // save does not alter the reply.
        FSaveError = SaveBeaconState(FState, FStateFile);
        if (!FSaveError.isEmpty())
            qCWarning(lcSimulator).noquote() << FSaveError;
    }
    return plan;
}

TAcceptedConnection TBeaconSimulator::AcceptConnection() {
    std::lock_guard lock(FMutex);
    ++FConnections;
    AppendBounded(FAcceptLog, FClock.elapsed());
    TAcceptedConnection accepted;
    if (FScript.isEmpty()) {
        // OwnFaults stays empty here, which tells the server to use the standing faults for this
        // connection.
        accepted.Refused = FFaults.RefusesConnection();
        return accepted;
    }
    const TScriptedConnection next = FScript.takeFirst();
    // The connection gets a schedule of its own, so a later SetFaults does not affect it.
    accepted.OwnFaults = TFaultSchedule(next.Faults);
    accepted.Refused = accepted.OwnFaults->RefusesConnection();
    accepted.StopListening = next.StopListening;
    return accepted;
}

void TBeaconSimulator::ConnectionOpened() {
    std::lock_guard lock(FMutex);
    ++FOpenConnections;
}

void TBeaconSimulator::ConnectionClosed() {
    std::lock_guard lock(FMutex);
    --FOpenConnections;
}

int TBeaconSimulator::OpenConnections() const {
    std::lock_guard lock(FMutex);
    return FOpenConnections;
}

TBeaconState TBeaconSimulator::State() const {
    std::lock_guard lock(FMutex);
    return FState;
}

// Does not write the state file; only Answer does, after a changed configuration.
void TBeaconSimulator::SetState(const TBeaconState &state) {
    std::lock_guard lock(FMutex);
    FState = state;
}

void TBeaconSimulator::SetFaults(const QList<TFault> &faults) {
    std::lock_guard lock(FMutex);
    FFaults = TFaultSchedule(faults);
}

QList<TFault> TBeaconSimulator::Faults() const {
    std::lock_guard lock(FMutex);
    return FFaults.Faults();
}

void TBeaconSimulator::SetConnectionScript(const QList<TScriptedConnection> &script) {
    std::lock_guard lock(FMutex);
    FScript = script;
}

int TBeaconSimulator::ConnectionCount() const {
    std::lock_guard lock(FMutex);
    return FConnections;
}

int TBeaconSimulator::RequestCount() const {
    std::lock_guard lock(FMutex);
    return FRequests;
}

QList<QByteArray> TBeaconSimulator::Requests() const {
    std::lock_guard lock(FMutex);
    return FRequestLog;
}

QList<qint64> TBeaconSimulator::AcceptTimes() const {
    std::lock_guard lock(FMutex);
    return FAcceptLog;
}

// Needs no lock: the constructor starts FClock and nothing changes it afterwards.
qint64 TBeaconSimulator::Elapsed() const {
    return FClock.elapsed();
}

QString TBeaconSimulator::SaveError() const {
    std::lock_guard lock(FMutex);
    return FSaveError;
}
