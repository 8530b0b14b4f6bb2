#include "round/RoundSession.h"

#include "link/BeaconEndpoint.h"
#include "profile/BackupFolder.h"
#include "round/ProvisionLog.h"
#include "round/ProvisioningVisit.h"
#include "round/RunnerProvisioningLink.h"

#include <QDir>

namespace {

// Keeps each record in the log and the history before the caller's report sees it; the rest goes on.
class TKeepingReport final : public TNetworkRoundReport {
public:
    TKeepingReport(TRoundSessionReport &report, TProvisionLog &log, THistoryRecorder &history)
        : FReport(report), FLog(log), FHistory(history) {}

    void Scanning() override { FReport.Scanning(); }
    void Joining(const QString &network) override { FReport.Joining(network); }
    void GoingBackToEarlierNetwork() override { FReport.GoingBackToEarlierNetwork(); }
    void BackOnEarlierNetwork(const QString &problem) override { FReport.BackOnEarlierNetwork(problem); }
    void WaitingForBeacon() override { FReport.WaitingForBeacon(); }
    void WaitingForDeparture(quint16 node) override { FReport.WaitingForDeparture(node); }
    void Working(quint16 node, TProvisioningStep step) override { FReport.Working(node, step); }

    bool Record(const TBeaconRecord &record) override {
        // The history is the technician's memory of the beacon, not the run's record: it never stops the
        // run. A network where no beacon answered has no node to keep it under.
        if (record.HasNode)
            FHistory.Record(VisitOfProvisioning(record));
        const bool kept = FLog.Append(record);
        const bool goOn = FReport.Record(record);
        return kept && goOn;
    }

private:
    TRoundSessionReport &FReport;
    TProvisionLog &FLog;
    THistoryRecorder &FHistory;
};

} // namespace

TRoundSessionResult RunRoundSession(const TRoundSessionRequest &request, TStopControl &stop,
                                    TRoundSessionReport &report) {
    TRoundSessionResult result;
    TProvisionLog log;
    if (!log.Open(request.LogPath)) {
        result.Refusal = TRoundRefusal::LogUnwritable;
        result.Detail = log.Error();
        return result;
    }
    result.LogPath = log.Path();
    // A round's rows name their network: a log begun without that column cannot take them.
    if (request.Wifi && !log.HasNetworkColumn()) {
        result.Refusal = TRoundRefusal::LogWithoutNetwork;
        return result;
    }
    const TBackupFolder backups =
        request.BackupRoot.isEmpty() ? TBackupFolder() : TBackupFolder(request.BackupRoot);
    result.BackupRoot = backups.Root();
    if (!QDir().mkpath(backups.Root())) {
        result.Refusal = TRoundRefusal::BackupsUnwritable;
        return result;
    }
    report.Started(result.LogPath, result.BackupRoot);

    THistoryRecorder history(request.HistoryFile,
                             [&report](const THistoryReport &problem) { report.HistoryProblem(problem); });
    TKeepingReport keeping(report, log, history);
    TRunnerProvisioningLink link(request.Beacon, request.Runner, request.ProbeTimeoutMs);
    TProvisioningOptions provisioning = request.Provisioning;
    provisioning.ProfileName = request.ProfileName;
    TProvisioner provisioner(link, request.Profile, backups, stop, keeping, provisioning);
    if (!request.Wifi) {
        static_cast<TProvisioningSummary &>(result.Summary) = provisioner.Run();
    } else {
        TNetworkRound round(*request.Wifi, link, provisioner, stop, keeping, request.Passphrase,
                            request.Round, EndpointText(request.Beacon));
        result.Summary = request.AccessPoints ? round.RunOver(*request.AccessPoints) : round.Run();
    }
    if (result.Summary.RecordLost)
        result.Detail = log.Error();
    return result;
}
