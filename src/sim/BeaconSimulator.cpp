#include "BeaconSimulator.h"

#include "SimulatorLog.h"

#include <QDateTime>

#include <cstring>

TBeaconSimulator::TBeaconSimulator(const TBeaconState &state, const QList<TFault> &faults,
                                   const QString &stateFile)
    : FState(state), FFaults(faults), FStateFile(stateFile) {}

TReplyPlan TBeaconSimulator::Answer(const QByteArray &request) {
    std::lock_guard lock(FMutex);
    ++FRequests;
    const TBeaconConfig before = FState.Config;
    TReplyPlan plan = PlanReply(request, FState, QDateTime::currentSecsSinceEpoch(), FFaults);
    if (!FStateFile.isEmpty() && std::memcmp(&before, &FState.Config, sizeof before) != 0) {
        FSaveError = SaveBeaconState(FState, FStateFile);
        if (!FSaveError.isEmpty())
            qCWarning(lcSimulator).noquote() << FSaveError;
    }
    return plan;
}

bool TBeaconSimulator::AcceptConnection() {
    std::lock_guard lock(FMutex);
    ++FConnections;
    return !FFaults.RefusesConnection();
}

TBeaconState TBeaconSimulator::State() const {
    std::lock_guard lock(FMutex);
    return FState;
}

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

int TBeaconSimulator::ConnectionCount() const {
    std::lock_guard lock(FMutex);
    return FConnections;
}

int TBeaconSimulator::RequestCount() const {
    std::lock_guard lock(FMutex);
    return FRequests;
}

QString TBeaconSimulator::SaveError() const {
    std::lock_guard lock(FMutex);
    return FSaveError;
}
