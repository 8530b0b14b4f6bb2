#include "ProvisionCommand.h"

#include "BeaconEndpoint.h"
#include "BeaconText.h"
#include "ConfigFile.h"
#include "HistoryRecorder.h"
#include "InterruptStop.h"
#include "ProgressLine.h"
#include "ProvisionLog.h"
#include "ProvisioningVisit.h"
#include "RunnerProvisioningLink.h"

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
    const QString version = RecordVersion(record);
    const QString volts = RecordVolts(record);
    return u"%1  %2  version %3  battery %4  %5  backup %6"_s.arg(
        RecordTime(record), NodeText(record.Node.NodeAddress), version.isEmpty() ? u"n/a"_s : version,
        volts.isEmpty() ? u"n/a"_s : volts + u" V"_s, record.OutcomeText(),
        record.BackupPath.isEmpty() ? u"none"_s : Native(record.BackupPath));
}

class TConsoleReport final : public TProvisioningReport {
public:
    TConsoleReport(TProgressLine &progress, TProvisionLog &log, THistoryRecorder &history,
                   QTextStream &errors, const TServerInfo &beacon)
        : FProgress(progress), FLog(log), FHistory(history), FErrors(errors), FBeacon(EndpointText(beacon)) {}

    void WaitingForBeacon() override { FProgress.Announce(u"Waiting for a beacon at %1 ..."_s.arg(FBeacon)); }

    void WaitingForDeparture(quint16 node) override {
        FProgress.Announce(
            u"Waiting for %1 to go away, or for another beacon to answer ..."_s.arg(NodeText(node)));
    }

    void Working(quint16 node, TProvisioningStep step) override {
        static const QStringList steps{u"reading its configuration"_s, u"writing the profile"_s,
                                       u"reading it back"_s};
        FProgress.Status(u"Node %1: %2 ..."_s.arg(NodeAddressText(node), steps[int(step)]));
    }

    bool Record(const TBeaconRecord &record) override {
        FProgress.Line(RecordLine(record));
        // The history is the technician's memory of the beacon, not the run's record: it never stops the run.
        FHistory.Record(VisitOfProvisioning(record));
        if (FLog.Append(record))
            return true;
        FErrors << "zybeacon: cannot write to the log " << Native(FLog.Path()) << ": " << FLog.Error()
                << "; stopping" << Qt::endl;
        return false;
    }

private:
    TProgressLine &FProgress;
    TProvisionLog &FLog;
    THistoryRecorder &FHistory;
    QTextStream &FErrors;
    QString FBeacon;
};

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
    return (summary.Stopped ? u"Stopped. "_s : u"Done. "_s) + text + u'.';
}

} // namespace

QString DefaultProvisioningLog() {
    return ZyDataFolder() + u"/provisioning.csv"_s;
}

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
    TProvisionLog log;
    if (!log.Open(logName))
        return unusable(u"cannot write the log %1: %2"_s.arg(Native(logName), log.Error()));
    const TBackupFolder backups;
    if (!QDir().mkpath(backups.Root()))
        return unusable(u"cannot create the backup folder %1"_s.arg(Native(backups.Root())));

    output << "Provisioning the beacons at " << EndpointText(request.Beacon) << " with " << source << "."
           << Qt::endl
           << "Log: " << Native(QFileInfo(logName).absoluteFilePath())
           << "; backups: " << Native(backups.Root()) << "." << Qt::endl
           << "Join each beacon's Wi-Fi in turn; press Ctrl+C to stop." << Qt::endl;

    TProvisioningSummary summary;
    {
        TProgressLine progress(output, settings.OutputIsTerminal && !request.Verbose);
        THistoryRecorder history(settings.HistoryPath, [&errors](const THistoryReport &problem) {
            errors << "zybeacon: " << problem.Text << Qt::endl;
        });
        TConsoleReport report(progress, log, history, errors, request.Beacon);
        TRunnerProvisioningLink link(request.Beacon, settings.Runner);
        TInterruptStop stop;
        TProvisioningOptions options;
        options.Count = request.Count;
        options.ProbeIntervalMs = request.ProbeIntervalMs;
        summary = TProvisioner(link, *profile.Config, backups, stop, report, options).Run();
    }
    output << SummaryText(summary) << Qt::endl;
    return summary.AllWell() ? ExitSuccess : ExitNoAnswer;
}

QString TProvisionCommand::TakePositional(const QString &, const QStringList &positional) {
    if (positional.size() != 1)
        return u"provision needs one PROFILE: a JSON profile or a hex backup"_s;
    FRequest.ProfileName = positional.front();
    return {};
}

QString TProvisionCommand::TakeOptions(const TCommandArguments &arguments) {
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
    if (arguments.IsSet(u"log"_s) && FRequest.LogName.isEmpty())
        return u"--log needs a FILE"_s;
    if (!number(u"count"_s, 1, 1000000, FRequest.Count))
        return u"--count \"%1\": expected a whole number of beacons from 1"_s.arg(
            arguments.Value(u"count"_s));
    if (!number(u"probe-interval"_s, MinimumProbeIntervalMs, MaximumProbeIntervalMs,
                FRequest.ProbeIntervalMs))
        return u"--probe-interval \"%1\": expected milliseconds from %2 to %3"_s
            .arg(arguments.Value(u"probe-interval"_s))
            .arg(MinimumProbeIntervalMs)
            .arg(MaximumProbeIntervalMs);
    return {};
}

int TProvisionCommand::Run(const TCommandContext &context) {
    return RunProvisioning(FRequest, context.Input, context.Output, context.Errors, context.Settings);
}
