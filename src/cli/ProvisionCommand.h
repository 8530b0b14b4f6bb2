#pragma once

// zybeacon provision: the command around the provisioning run. It checks the profile, opens the log and
// the backup folder before any traffic, then runs until the count is reached or Ctrl+C, with a status line
// on a terminal, one line per beacon and a summary at the end.

#include "cli/ClientCommand.h"
#include "cli/CommandLine.h"
#include "round/NetworkRound.h"
#include "round/Provisioning.h"

#include <QIODevice>
#include <QString>
#include <QTextStream>

#include <optional>

struct TProvisionRequest {
    QString ProfileName; // a file, or "-" for standard input
    QString LogName;     // empty: DefaultProvisioningLog()
    TServerInfo Beacon;
    int Count = 0; // 0: until Ctrl+C
    int ProbeIntervalMs = DefaultProbeIntervalMs;
    bool Verbose = false;
    // --networks: the round joins each beacon network in range itself (see NetworkRound.h).
    std::optional<QString> NetworkPattern;
    int IdleSeconds = DefaultIdleSeconds;
    // --join-timeout, --answer-timeout, --attempt-timeout; none: the settings' (today's defaults).
    std::optional<int> JoinTimeoutMs;
    std::optional<int> AnswerTimeoutMs;
    std::optional<int> AttemptTimeoutMs;
    QString ResumeLog;      // --resume: skip what this log records as done
    QString PassphraseFile; // --passphrase-file
};

// Returns ExitSuccess when no beacon failed, ExitNoAnswer (1) when one did, ExitBadInput before any
// traffic when the profile, the log or the backup folder is unusable.
int RunProvisioning(const TProvisionRequest &request, QIODevice &input, QTextStream &output,
                    QTextStream &errors, const TCommandLineSettings &settings);

// The command's side: the profile named on the command line and the options --log, --count and
// --probe-interval.
class TProvisionCommand final : public TClientCommand {
public:
    QString TakePositional(const QString &command, const QStringList &positional) override;
    QString TakeOptions(const TCommandArguments &arguments) override;
    int Run(const TCommandContext &context) override;

private:
    TProvisionRequest FRequest;
};
