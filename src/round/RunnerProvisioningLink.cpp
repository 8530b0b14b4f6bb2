/*
 * Passes each beacon exchange to the runner's free functions, choosing among three sets of
 * settings fixed at construction. Reads use the caller's settings with their retries, probes a
 * shortened single attempt, and writes a single attempt with the caller's time-outs. Repeating a
 * write is therefore up to the caller, which gets the limit and the pause from here.
 */
#include "round/RunnerProvisioningLink.h"

#include <QThread>

#include <algorithm>
#include <stdexcept>

TRunnerProvisioningLink::TRunnerProvisioningLink(const TServerInfo &beacon, const TRunnerSettings &runner,
                                                 int probeTimeoutMs)
    : FBeacon(beacon), FRunner(runner), FProbe(ProbeSettings(runner, probeTimeoutMs)), FOneAttempt(runner) {
    FOneAttempt.MaxAttempts = 1;
    FOneAttempt.RetryPauseMs = 0;
}

TRunnerSettings TRunnerProvisioningLink::ProbeSettings(const TRunnerSettings &runner, int probeTimeoutMs) {
    TRunnerSettings probe = runner;
    // The smaller limit wins: with a probe limit of 1000, a runner's 3000 becomes 1000 and its 500
    // stays 500.
    probe.ConnectTimeoutMs = std::min(runner.ConnectTimeoutMs, probeTimeoutMs);
    probe.ReadTimeoutMs = std::min(runner.ReadTimeoutMs, probeTimeoutMs);
    probe.MaxAttempts = 1;
    probe.RetryPauseMs = 0;
    return probe;
}

std::optional<TNodeIdent> TRunnerProvisioningLink::Probe() {
    TNodeIdent node{};
    try {
        if (::ReadNode(FBeacon, node, FProbe))
            return node;
    } catch (const std::runtime_error &) {
        // Refused, timed out, no route: no beacon there (yet).
    }
    return std::nullopt;
}

bool TRunnerProvisioningLink::ReadInfo(TBeaconInfo &info) {
    return ::ReadInfo(FBeacon, info, FRunner);
}

bool TRunnerProvisioningLink::ReadConfig(TBeaconConfig &config) {
    return ::ReadConfig(FBeacon, config, FRunner);
}

bool TRunnerProvisioningLink::ReadNode(TNodeIdent &node) {
    return ::ReadNode(FBeacon, node, FRunner);
}

bool TRunnerProvisioningLink::TryWriteConfig(const TBeaconConfig &config) {
    return ::WriteConfig(FBeacon, config, FOneAttempt);
}

int TRunnerProvisioningLink::WriteAttempts() const {
    return FRunner.MaxAttempts;
}

void TRunnerProvisioningLink::PauseAfterFailedAttempt() {
    // msleep takes an unsigned value, so a negative pause, unclamped, would become a very long
    // one.
    QThread::msleep(static_cast<unsigned long>(std::max(0, FRunner.RetryPauseMs)));
}
