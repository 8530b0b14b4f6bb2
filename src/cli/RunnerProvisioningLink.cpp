/*
 * Carries out the four calls a provisioning run makes on its link through the runner's free
 * functions. Probe uses a shortened copy of the settings; the reads and the write use the full
 * ones.
 */
#include "RunnerProvisioningLink.h"

#include <algorithm>
#include <stdexcept>

TRunnerProvisioningLink::TRunnerProvisioningLink(const TServerInfo &beacon, const TRunnerSettings &runner)
    : FBeacon(beacon), FRunner(runner), FProbe(ProbeSettings(runner)) {}

TRunnerSettings TRunnerProvisioningLink::ProbeSettings(const TRunnerSettings &runner) {
    TRunnerSettings probe = runner;
    // The smaller value wins, so a timeout already set below ProbeTimeoutMs is kept. One attempt
    // is enough, since the provisioning loop itself probes again.
    probe.ConnectTimeoutMs = std::min(runner.ConnectTimeoutMs, ProbeTimeoutMs);
    probe.ReadTimeoutMs = std::min(runner.ReadTimeoutMs, ProbeTimeoutMs);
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
    // The leading :: picks the free function; without it the name would find this member.
    // Exceptions pass through to the caller, unlike in Probe.
    return ::ReadInfo(FBeacon, info, FRunner);
}

bool TRunnerProvisioningLink::ReadConfig(TBeaconConfig &config) {
    return ::ReadConfig(FBeacon, config, FRunner);
}

bool TRunnerProvisioningLink::WriteConfig(const TBeaconConfig &config) {
    return ::WriteConfig(FBeacon, config, FRunner);
}
