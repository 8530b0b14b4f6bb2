#pragma once

// zybeacon write FILE: writes a profile or a backup; --verify reads it back and compares.

#include "cli/ClientCommand.h"
#include "profile/ConfigFile.h"

#include <optional>

class TWriteCommand final : public TClientCommand {
public:
    QString TakePositional(const QString &command, const QStringList &positional) override;
    QString TakeOptions(const TCommandArguments &arguments) override;
    int Run(const TCommandContext &context) override;

private:
    QString FInputName; // the file, or "-"
    TServerInfo FBeacon;
    std::optional<TConfigFormat> FFormat;
    bool FVerify = false;
};
