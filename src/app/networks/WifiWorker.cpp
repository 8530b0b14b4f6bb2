#include "WifiWorker.h"

#include "BackupFolder.h"
#include "BeaconEndpoint.h"
#include "PolledStop.h"
#include "ProvisionLog.h"
#include "ProvisioningVisit.h"
#include "RunnerProvisioningLink.h"

#include <QDir>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The round's stop: the window's Cancel, seen between steps and in every pause.
class TFlagStop final : public TStopControl {
public:
    explicit TFlagStop(const std::atomic<bool> &stop) : FStop(stop) {}
    bool StopRequested() const override { return FStop; }
    void Pause(int milliseconds) override {
        QElapsedTimer paused;
        paused.start();
        while (!FStop && paused.elapsed() < milliseconds)
            QThread::msleep(std::clamp<unsigned long>(ulong(milliseconds - paused.elapsed()), 1, 20));
    }

private:
    const std::atomic<bool> &FStop;
};

// What the round does for each network, told to the window; each record goes to the log and the history
// exactly as the client's provisioning keeps it.
class TWorkerRoundReport final : public TNetworkRoundReport {
public:
    TWorkerRoundReport(TWifiWorker &worker, TProvisionLog &log, THistoryRecorder &history)
        : FWorker(worker), FLog(log), FHistory(history) {}

    void Scanning() override {}
    void Joining(const QString &network) override {
        FNetwork = network;
        ++FIndex;
        Step(TRoundStep::Joining);
    }
    void WaitingForBeacon() override { Step(TRoundStep::Waiting); }
    void WaitingForDeparture(quint16) override {}
    void Working(quint16 node, TProvisioningStep step) override {
        static constexpr TRoundStep steps[] = {TRoundStep::Reading, TRoundStep::Writing,
                                               TRoundStep::Checking};
        Step(steps[int(step)], node);
    }
    void GoingBackToEarlierNetwork() override { Step(TRoundStep::GoingBack); }
    void BackOnEarlierNetwork(const QString &) override {}

    bool Record(const TBeaconRecord &record) override {
        // The history is the technician's memory of the beacon: it never stops the round. A network where
        // no beacon answered has no node to keep it under.
        if (record.HasNode)
            FHistory.Record(VisitOfProvisioning(record));
        const bool kept = FLog.Append(record);
        emit FWorker.RoundRecorded(record);
        return kept;
    }

private:
    void Step(TRoundStep step, quint16 node = 0) { emit FWorker.RoundStepped(FIndex, FNetwork, step, node); }

    TWifiWorker &FWorker;
    TProvisionLog &FLog;
    THistoryRecorder &FHistory;
    QString FNetwork;
    int FIndex = -1;
};

} // namespace

TWifiWorker::TWifiWorker(TWifiFactory makeWifi, QString historyFile)
    : FMakeWifi(std::move(makeWifi)), FHistoryFile(std::move(historyFile)) {}

TWifiWorker::~TWifiWorker() = default;

TWifi &TWifiWorker::Wifi() {
    if (!FWifi)
        FWifi = FMakeWifi ? FMakeWifi() : CreateSystemWifi();
    return *FWifi;
}

void TWifiWorker::Release() {
    FWifi.reset();
}

void TWifiWorker::List(int maxAgeMs, bool historyToo) {
    if (const QString why = Wifi().Unavailable(); !why.isEmpty()) {
        emit Listed(why, {}, {});
        return;
    }
    const TNetworkList list = Wifi().Networks(maxAgeMs);
    if (!list.Networks) {
        emit Listed({}, {}, list.Error);
        return;
    }
    if (historyToo) {
        // Only looked at: a history that cannot be read shows no last visits, and the list stays useful.
        THistoryStore store(FHistoryFile, THistoryAccess::ReadOnly);
        FLastVisits = store.NetworkVisits().value_or(QHash<QString, THistoryVisit>());
    }
    QList<TNetworkInRange> networks;
    networks.reserve(list.Networks->size());
    for (const TWifiNetwork &network : *list.Networks) {
        TNetworkInRange entry{network, std::nullopt};
        if (const auto visit = FLastVisits.constFind(network.Name); visit != FLastVisits.constEnd())
            entry.LastVisit = *visit;
        networks.append(entry);
    }
    emit Listed({}, networks, {});
}

void TWifiWorker::Join(const QString &network, const QString &passphrase, int timeoutMs) {
    FStop = false;
    const TFlagStop flag(FStop);
    const TPolledStop stop(flag);
    const TJoinResult result = Wifi().Join({network, {}, passphrase, timeoutMs, stop.Token()});
    emit JoinEnded(network, result);
}

void TWifiWorker::LeaveAndGoBack(int timeoutMs) {
    Wifi().Leave();
    emit WentBack(Wifi().Restore(timeoutMs));
}

void TWifiWorker::RunRound(const TRoundRequest &request) {
    FStop = false;
    TProvisionLog log;
    if (!log.Open(request.LogPath)) {
        emit RoundEnded({}, TRoundRefusal::LogUnwritable, log.Error());
        return;
    }
    if (!log.HasNetworkColumn()) {
        emit RoundEnded({}, TRoundRefusal::LogWithoutNetwork, {});
        return;
    }
    const TBackupFolder backups(request.BackupRoot);
    if (!QDir().mkpath(backups.Root())) {
        emit RoundEnded({}, TRoundRefusal::BackupsUnwritable, {});
        return;
    }
    THistoryRecorder history(request.HistoryFile,
                             [this](const THistoryReport &report) { emit RoundHistoryProblem(report); });
    TWorkerRoundReport report(*this, log, history);
    TRunnerProvisioningLink link(request.Beacon, request.Runner);
    TFlagStop stop(FStop);
    TProvisioningOptions provisioning;
    provisioning.ProbeIntervalMs = request.Options.ProbeIntervalMs;
    TProvisioner provisioner(link, request.Profile, backups, stop, report, provisioning);
    const QHash<QString, QString> passphrases = request.Passphrases;
    TNetworkRound round(
        Wifi(), link, provisioner, stop, report,
        [passphrases](const QString &network) { return passphrases.value(network); }, request.Options,
        EndpointText(request.Beacon));
    const TNetworkRoundSummary summary = round.RunOver(request.Networks);
    const QString lost = summary.RecordLost ? log.Error() : QString();
    emit RoundEnded(summary, TRoundRefusal::None, lost);
}
