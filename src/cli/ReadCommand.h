#pragma once

// zybeacon read: the configuration as a JSON profile or a hex backup; --backup keeps it in the backup
// folder, --record adds the visit to the history.

#include "cli/ClientCommand.h"
#include "profile/ConfigFile.h"

#include <optional>

class TReadCommand final : public TClientCommand {
public:
    QString TakeOptions(const TCommandArguments &arguments) override;
    int Run(const TCommandContext &context) override;

private:
    int KeepBackup(const TCommandContext &context, quint16 node, const TBeaconConfig &config, QString &path);

    TServerInfo FBeacon;
    std::optional<TConfigFormat> FFormat;
    bool FBackup = false;
    bool FRecord = false;
};
