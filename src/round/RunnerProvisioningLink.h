#pragma once

// Provisioning's beacon through the exchange runner, as every other command reaches it. The probe is one
// node read with short time-outs, no retry and no pause, so that waiting for a beacon stays light and a
// Ctrl+C is seen soon.

#include "link/ZyCommUnit.h"
#include "round/Provisioning.h"

// The probe's connect and reply time-outs by default, at most; shorter ones of the runner are kept.
inline constexpr int ProbeTimeoutMs = 1000;

class TRunnerProvisioningLink final : public TProvisioningLink {
public:
    TRunnerProvisioningLink(const TServerInfo &beacon, const TRunnerSettings &runner,
                            int probeTimeoutMs = ProbeTimeoutMs);

    std::optional<TNodeIdent> Probe() override;
    bool ReadNode(TNodeIdent &node) override;
    bool ReadInfo(TBeaconInfo &info) override;
    bool ReadConfig(TBeaconConfig &config) override;
    bool TryWriteConfig(const TBeaconConfig &config) override;
    int WriteAttempts() const override;
    void PauseAfterFailedAttempt() override;

    // The probe's runner settings for a run with these settings.
    static TRunnerSettings ProbeSettings(const TRunnerSettings &runner, int probeTimeoutMs = ProbeTimeoutMs);

private:
    TServerInfo FBeacon;
    TRunnerSettings FRunner;
    TRunnerSettings FProbe;
    TRunnerSettings FOneAttempt;
};
