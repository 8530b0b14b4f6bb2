#pragma once

// What the commands that talk to the beacon share: an exchange turned into an exit code, the node address
// read without an exit code of its own, a visit added to the history, and the profile or backup to send.

#include "cli/ClientCommand.h"
#include "history/HistoryVisit.h"
#include "profile/ConfigFile.h"

#include <functional>
#include <optional>

// Runs one runner call; on failure one line on standard error and the exit code that says what failed.
int Exchange(const TCommandContext &context, const TServerInfo &beacon, const std::function<bool()> &call);

// The node address, or nothing with why in the operator's words; never an exit code of its own.
std::optional<quint16> ReadNodeQuietly(const TCommandContext &context, const TServerInfo &beacon,
                                       QString &why);

// After the command's own read has been shown. The node address keys the visit, so it is read now unless
// the command read it already. Whatever goes wrong here is told on standard error and changes neither the
// output nor the exit code.
void RecordVisit(const TCommandContext &context, const TServerInfo &beacon, THistoryVisit &visit,
                 const QString &source, std::optional<quint16> knownNode = std::nullopt);

// Whether the command line asks to record a visit (info and read), so that the history's driver starts
// loading as the program starts (HistoryDriverWarmUp.h). Looked at before the application object exists:
// plain argv.
bool AsksToRecordVisit(int argc, char **argv);

// The profile or backup named on the command line ("-": standard input), or the line that says what is
// wrong with it.
std::optional<TBeaconConfig> ReadInputConfig(const TCommandContext &context, const QString &inputName,
                                             std::optional<TConfigFormat> format);

// --format json|hex; an empty text when it is right or not given.
QString ReadFormatOption(const TCommandArguments &arguments, std::optional<TConfigFormat> &format);
