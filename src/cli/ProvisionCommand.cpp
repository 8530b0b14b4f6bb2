#include "cli/ProvisionCommand.h"

#include "cli/InterruptStop.h"
#include "cli/NetworkRoundOptions.h"
#include "cli/Passphrase.h"
#include "cli/ProgressLine.h"
#include "history/HistoryRecorder.h"
#include "link/BeaconEndpoint.h"
#include "link/BeaconText.h"
#include "profile/ConfigFile.h"
#include "round/NetworkRound.h"
#include "round/ProvisionLog.h"
#include "round/ProvisioningVisit.h"
#include "round/RoundSession.h"
#include "round/RunnerProvisioningLink.h"
#include "round/SecretHolding.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

// --probe-interval: quick enough for tests, never a flood; about once a second by default.
constexpr int MinimumProbeIntervalMs = 50;
constexpr int MaximumProbeIntervalMs = 60000;

QString Native(const QString &path) {
    return QDir::toNativeSeparators(path);
}

QString NodeText(quint16 node) {
    return u"node "_s + NodeAddressText(node);
}

// The terminal's line for a record: the log's columns, readable.
QString RecordLine(const TBeaconRecord &record) {
    const QString network = record.Network.isEmpty() ? QString() : u"  network "_s + record.Network;
    // Without a node there is no version, battery or backup to show, so the line ends after the
    // outcome and the network.
    if (!record.HasNode)
        return u"%1  %2%3"_s.arg(RecordTime(record), record.OutcomeText(), network);
    const QString version = RecordVersion(record);
    const QString volts = RecordVolts(record);
    return u"%1  %2  version %3  battery %4  %5  backup %6%7"_s.arg(
        RecordTime(record), NodeText(record.Node.NodeAddress), version.isEmpty() ? u"n/a"_s : version,
        volts.isEmpty() ? u"n/a"_s : volts + u" V"_s, record.OutcomeText(),
        record.BackupPath.isEmpty() ? u"none"_s : Native(record.BackupPath), network);
}

class TConsoleReport final : public TRoundSessionReport {
public:
    TConsoleReport(const TProvisionRequest &request, QTextStream &output, QTextStream &errors,
                   const QString &source, int resumed, bool terminal)
        : FRequest(request), FOutput(output), FErrors(errors), FSource(source), FResumed(resumed),
          FBeacon(EndpointText(request.Beacon)), FProgress(output, terminal && !request.Verbose) {}

    TProgressLine &Progress() { return FProgress; }

    void Started(const QString &logPath, const QString &backupRoot) override {
        const bool round = FRequest.NetworkPattern.has_value();
        FOutput << "Provisioning the beacons at " << FBeacon << " with " << FSource << "." << Qt::endl
                << "Log: " << Native(QFileInfo(logPath).absoluteFilePath())
                << "; backups: " << Native(backupRoot) << "." << Qt::endl
                << (round ? u"Joining the networks %1 in range in turn; press Ctrl+C to stop."_s.arg(
                                *FRequest.NetworkPattern)
                          : u"Join each beacon's Wi-Fi in turn; press Ctrl+C to stop."_s)
                << Qt::endl;
        if (round && FResumed > 0)
            FOutput << "Resuming: " << FResumed << " networks of " << Native(FRequest.ResumeLog)
                    << " already done." << Qt::endl;
    }

    void HistoryProblem(const THistoryReport &problem) override {
        FErrors << "zybeacon: " << problem.Text << Qt::endl;
    }

    void WaitingForBeacon() override { FProgress.Announce(u"Waiting for a beacon at %1 ..."_s.arg(FBeacon)); }

    void Scanning() override { FProgress.Status(u"Looking for beacon networks ..."_s); }

    void Joining(const QString &network) override { FProgress.Announce(u"Joining %1 ..."_s.arg(network)); }

    void GoingBackToEarlierNetwork() override {
        FProgress.Announce(u"Going back to the computer's own network; press Ctrl+C to stop waiting ..."_s);
    }

    void BackOnEarlierNetwork(const QString &problem) override {
        if (problem.isEmpty())
            return;
        // The error stream may share the terminal with the status line, so that line is wiped
        // first or the message would be appended to it.
        FProgress.Clear();
        FErrors << "zybeacon: " << problem << Qt::endl;
    }

    void WaitingForDeparture(quint16 node) override {
        FProgress.Announce(
            u"Waiting for %1 to go away, or for another beacon to answer ..."_s.arg(NodeText(node)));
    }

    void Working(quint16 node, TProvisioningStep step) override {
        // Indexed by the numeric value of the step, so the order here must match
        // TProvisioningStep, and a new step needs its text at the same position.
        static const QStringList steps{u"reading its configuration"_s, u"writing the profile"_s,
                                       u"reading it back"_s};
        FProgress.Status(u"Node %1: %2 ..."_s.arg(NodeAddressText(node), steps[int(step)]));
    }

    bool Record(const TBeaconRecord &record) override {
        FProgress.Line(RecordLine(record));
        return true;
    }

private:
    const TProvisionRequest &FRequest;
    QTextStream &FOutput;
    QTextStream &FErrors;
    QString FSource;
    int FResumed = 0;
    QString FBeacon;
    TProgressLine FProgress;
};

// Three configured, one already configured and one failure on network BALISE-7 without a failed
// node give "Done. 3 configured, 1 already configured, 1 failed (networks BALISE-7)."
QString SummaryText(const TProvisioningSummary &summary) {
    QString text = u"%1 configured, %2 already configured, %3 failed"_s.arg(summary.Configured)
                       .arg(summary.AlreadyConfigured)
                       .arg(summary.Failed);
    if (!summary.FailedNodes.isEmpty()) {
        QStringList nodes;
        for (const quint16 node : summary.FailedNodes)
            nodes.append(NodeAddressText(node));
        text += u" ("_s + nodes.join(u", "_s) + u')';
    }
    if (!summary.FailedNetworks.isEmpty())
        text += u" (networks "_s + summary.FailedNetworks.join(u", "_s) + u')';
    return (summary.Stopped ? u"Stopped. "_s : u"Done. "_s) + text + u'.';
}

} // namespace

int RunProvisioning(const TProvisionRequest &request, QIODevice &input, QTextStream &output,
                    QTextStream &errors, const TCommandLineSettings &settings) {
    const auto unusable = [&errors](const QString &message) {
        errors << "zybeacon: " << message << "; nothing was sent" << Qt::endl;
        return int(ExitBadInput);
    };
    const QString source = request.ProfileName == u"-" ? u"standard input"_s : request.ProfileName;
    const TConfigInput profile =
        request.ProfileName == u"-" ? ReadConfigDevice(input) : ReadConfigFile(request.ProfileName);
    if (!profile.Config)
        return unusable(source + u": "_s + profile.Error.Text());

    const QString logName = request.LogName.isEmpty() ? DefaultProvisioningLog() : request.LogName;
    const bool round = request.NetworkPattern.has_value();
    std::unique_ptr<TWifi> wifi;
    TNetworkRoundOptions roundOptions;
    std::optional<QString> passphrase;
    // The passphrase, read or asked, is in this process's memory until the end of the run.
    std::optional<TSecretHolding> secretHolding;
    if (round) {
        secretHolding.emplace();
        wifi = settings.Wifi ? settings.Wifi() : CreateSystemWifi();
        if (const QString why = wifi->Unavailable(); !why.isEmpty()) {
            errors << "zybeacon: " << why << "; provision without --networks, joining each beacon's network "
                   << "from the computer's Wi-Fi menu" << Qt::endl;
            return ExitNoWifi;
        }
        roundOptions.Pattern = *request.NetworkPattern;
        roundOptions.Count = request.Count;
        roundOptions.IdleSeconds = request.IdleSeconds;
        roundOptions.ProbeIntervalMs = request.ProbeIntervalMs;
        roundOptions.JoinTimeoutMs = request.JoinTimeoutMs.value_or(settings.JoinTimeoutMs);
        roundOptions.AnswerTimeoutMs = request.AnswerTimeoutMs.value_or(settings.AnswerTimeoutMs);
        roundOptions.ScanPauseMs = std::min(roundOptions.ScanPauseMs, request.ProbeIntervalMs * 2);
        if (!request.ResumeLog.isEmpty()) {
            const TResumeLog resume = ReadResumeLog(request.ResumeLog, ProfileHash(*profile.Config));
            if (!resume.Error.isEmpty())
                return unusable(u"--resume: "_s + resume.Error);
            roundOptions.Done = resume.Done;
        }
        if (!request.PassphraseFile.isEmpty()) {
            const TPassphraseFile file = ReadPassphraseFile(request.PassphraseFile);
            if (!file.Error.isEmpty())
                return unusable(u"--passphrase-file: "_s + file.Error);
            passphrase = file.Passphrase;
        }
    }
    TRoundSessionRequest session;
    session.Profile = *profile.Config;
    session.ProfileName =
        request.ProfileName == u"-" ? request.ProfileName : QFileInfo(request.ProfileName).fileName();
    session.Beacon = request.Beacon;
    session.Runner = settings.Runner;
    session.ProbeTimeoutMs = request.AttemptTimeoutMs.value_or(ProbeTimeoutMs);
    session.Wifi = wifi.get();
    session.Round = roundOptions;
    session.Provisioning.Count = request.Count;
    session.Provisioning.ProbeIntervalMs = request.ProbeIntervalMs;
    session.LogPath = logName;
    session.HistoryFile = settings.HistoryPath;

    TRoundSessionResult result;
    int stopSignal = 0;
    {
        TConsoleReport report(request, output, errors, source, int(roundOptions.Done.Size()),
                              settings.OutputIsTerminal);
        TInterruptStop stop;
        // Asked once, when the first secured beacon network is met, for all of them; never echoed, never
        // kept. A network that refuses it is asked for its own once more, where a terminal is.
        const bool fromFile = passphrase.has_value();
        session.Passphrase = [&](const TWifiNetwork &network, bool refused) -> std::optional<QString> {
            if (refused) {
                if (fromFile || !settings.AskPassword)
                    return std::nullopt;
                report.Progress().Clear();
                errors << "zybeacon: " << network.Name << " refused the passphrase" << Qt::endl;
                return settings.AskPassword(u"Passphrase of %1: "_s.arg(network.Name));
            }
            if (passphrase)
                return *passphrase;
            report.Progress().Clear();
            const auto asked = settings.AskPassword
                                   ? settings.AskPassword(u"Passphrase of the beacon networks: "_s)
                                   : std::optional<QString>();
            if (stop.StopRequested())
                return std::nullopt;
            if (!asked)
                errors << "zybeacon: a secured beacon network needs a passphrase: give --passphrase-file"
                       << Qt::endl;
            passphrase = asked.value_or(QString());
            return *passphrase;
        };
        result = RunRoundSession(session, stop, report);
        if (result.Summary.Stopped)
            stopSignal = stop.Signal();
    }
    switch (result.Refusal) {
    case TRoundRefusal::None:
        break;
    case TRoundRefusal::LogUnwritable:
        return unusable(u"cannot write the log %1: %2"_s.arg(Native(logName), result.Detail));
    case TRoundRefusal::LogWithoutNetwork:
        return unusable(u"the log %1 was begun before networks were recorded and has no network column; "
                        u"give a new --log"_s.arg(Native(logName)));
    case TRoundRefusal::BackupsUnwritable:
        return unusable(u"cannot create the backup folder %1"_s.arg(Native(result.BackupRoot)));
    }
    const TNetworkRoundSummary &summary = result.Summary;
    if (summary.RecordLost)
        errors << "zybeacon: cannot write to the log " << Native(result.LogPath) << ": " << result.Detail
               << "; stopping" << Qt::endl;
    if (summary.Idle)
        output << "No new beacon network for " << request.IdleSeconds << " s." << Qt::endl;
    const bool wifiOff = summary.WifiOff;
    output << SummaryText(summary) << Qt::endl;
    // A run that a signal stopped says so to its caller, as the shell would for a program that signal ended.
    if (stopSignal != 0)
        return StoppedBySignalExitCode(stopSignal);
    if (wifiOff) {
        errors << "zybeacon: the computer's " << WifiOffText() << "; switch it on and provision again"
               << Qt::endl;
        return ExitNoWifi;
    }
    return summary.AllWell() ? ExitSuccess : ExitNoAnswer;
}

QString TProvisionCommand::TakePositional(const QString &, const QStringList &positional) {
    if (positional.size() != 1)
        return u"provision needs one PROFILE: a JSON profile or a hex backup"_s;
    FRequest.ProfileName = positional.front();
    return {};
}

QString TProvisionCommand::TakeOptions(const TCommandArguments &arguments) {
    // An absent option counts as right and leaves the default in place; the target is written only
    // after all checks pass. The digit test refuses "+5", which toInt would accept.
    const auto number = [&arguments](const QString &option, int lowest, int highest, int &into) {
        if (!arguments.IsSet(option))
            return true;
        const QString text = arguments.Value(option);
        bool ok = false;
        const int value = text.toInt(&ok);
        if (!ok || value < lowest || value > highest || !text.front().isDigit())
            return false;
        into = value;
        return true;
    };
    FRequest.Beacon = arguments.Beacon;
    FRequest.Verbose = arguments.IsSet(u"verbose"_s);
    FRequest.LogName = arguments.Value(u"log"_s);
    // An empty LogName later means the default log, so an empty value given on purpose must be
    // caught here or the run would quietly write there.
    if (arguments.IsSet(u"log"_s) && FRequest.LogName.isEmpty())
        return u"--log needs a FILE"_s;
    // The lower bound is 1, so --count 0 is refused; the value 0, no limit, comes only from
    // leaving the option out.
    if (!number(u"count"_s, 1, 1000000, FRequest.Count))
        return u"--count \"%1\": expected a whole number of beacons from 1"_s.arg(
            arguments.Value(u"count"_s));
    if (!number(u"probe-interval"_s, MinimumProbeIntervalMs, MaximumProbeIntervalMs,
                FRequest.ProbeIntervalMs))
        return u"--probe-interval \"%1\": expected milliseconds from %2 to %3"_s
            .arg(arguments.Value(u"probe-interval"_s))
            .arg(MinimumProbeIntervalMs)
            .arg(MaximumProbeIntervalMs);
    // Its empty text is also this method's success, so the checks above must return early with
    // their own message.
    return ReadNetworkRoundOptions(arguments, FRequest);
}

int TProvisionCommand::Run(const TCommandContext &context) {
    return RunProvisioning(FRequest, context.Input, context.Output, context.Errors, context.Settings);
}
