#pragma once

// zybeacon diff FILE: where the beacon's configuration differs from a profile or a backup, in the
// profile's field names or, with --lang, in the technician's words.

#include "cli/ClientCommand.h"
#include "profile/ConfigFile.h"

#include <optional>

class TDiffCommand final : public TClientCommand {
public:
    QString TakePositional(const QString &command, const QStringList &positional) override;
    QString TakeOptions(const TCommandArguments &arguments) override;
    int Run(const TCommandContext &context) override;

private:
    QString FInputName; // the file, or "-"
    TServerInfo FBeacon;
    std::optional<TConfigFormat> FFormat;
    bool FJson = false;
    int FLanguage = 0; // --lang: the differences in the technician's words; 0: the profile's field names
};
