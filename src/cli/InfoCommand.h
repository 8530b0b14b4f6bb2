#pragma once

// zybeacon info: the beacon's firmware version, clock, battery and clock drift; --record adds the visit.

#include "cli/ClientCommand.h"

class TInfoCommand final : public TClientCommand {
public:
    QString TakeOptions(const TCommandArguments &arguments) override;
    int Run(const TCommandContext &context) override;

private:
    TServerInfo FBeacon;
    bool FJson = false;
    bool FRecord = false;
};
