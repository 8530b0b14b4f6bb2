#pragma once

// zybeacon node: the beacon's node address.

#include "cli/ClientCommand.h"

class TNodeCommand final : public TClientCommand {
public:
    QString TakeOptions(const TCommandArguments &arguments) override;
    int Run(const TCommandContext &context) override;

private:
    TServerInfo FBeacon;
    bool FJson = false;
};
