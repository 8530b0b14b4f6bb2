/*
 * Runs the Wi-Fi requests one after another on the worker's thread and reports their results by
 * signals. A join or a round gets its stop token before it is queued, so a stop can reach it while
 * it still waits its turn. Stops and passphrase answers come from other threads and are guarded by
 * locks, while the Wi-Fi object, the busy count and the last visits belong to the worker's thread
 * and have none. A round that needs a passphrase again blocks here until the window answers or the
 * round is stopped.
 */
#include "app/networks/WifiWorker.h"

#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <chrono>

using namespace Qt::StringLiterals;

namespace {

// The round's stop: the window's Cancel, seen between steps and in every pause.
class TTokenStop final : public TStopControl {
public:
    explicit TTokenStop(std::stop_token stop) : FStop(std::move(stop)) {}
    bool StopRequested() const override { return FStop.stop_requested(); }
    // Sleeps in slices of 1 to 20 ms, so a stop ends even a long pause within about 20 ms: a pause
    // of 50 ms takes slices of about 20, 20 and 10.
    void Pause(int milliseconds) override {
        QElapsedTimer paused;
        paused.start();
        while (!FStop.stop_requested() && paused.elapsed() < milliseconds)
            QThread::msleep(std::clamp<unsigned long>(ulong(milliseconds - paused.elapsed()), 1, 20));
    }

private:
    std::stop_token FStop;
};

// What the round does for each network, told to the window; the session keeps each record in the log and
// the history exactly as the client's provisioning does.
class TWorkerRoundReport final : public TRoundSessionReport {
public:
    explicit TWorkerRoundReport(TWifiWorker &worker) : FWorker(worker) {}

    void Started(const QString &, const QString &) override {}
    void HistoryProblem(const THistoryReport &report) override { emit FWorker.RoundHistoryProblem(report); }
    void Scanning() override {}
    void Joining(const QString &network) override {
        FNetwork = network;
        // The index starts at -1, so the first network joined is reported as 0.
        ++FIndex;
        Step(TRoundStep::Joining);
    }
    void WaitingForBeacon() override { Step(TRoundStep::Waiting); }
    void WaitingForDeparture(quint16) override {}
    void Working(quint16 node, TProvisioningStep step) override {
        // Indexed by the step's own number, so the order here has to follow that of
        // TProvisioningStep.
        static constexpr TRoundStep steps[] = {TRoundStep::Reading, TRoundStep::Writing,
                                               TRoundStep::Checking};
        Step(steps[int(step)], node);
    }
    void GoingBackToEarlierNetwork() override { Step(TRoundStep::GoingBack); }
    void BackOnEarlierNetwork(const QString &) override {}

    bool Record(const TBeaconRecord &record) override {
        emit FWorker.RoundRecorded(record);
        return true;
    }

private:
    void Step(TRoundStep step, quint16 node = 0) { emit FWorker.RoundStepped(FIndex, FNetwork, step, node); }

    TWifiWorker &FWorker;
    QString FNetwork;
    int FIndex = -1;
};

} // namespace

void TPassphraseQuestion::Answer(std::optional<QString> passphrase) {
    {
        const std::lock_guard lock(FLock);
        if (FDone)
            return;
        FDone = true;
        FPassphrase = std::move(passphrase);
    }
    FAnswered.notify_all();
}

std::optional<QString> TPassphraseQuestion::Wait(const std::stop_token &stop) {
    std::unique_lock lock(FLock);
    // In short turns, so that a Cancel or the window's closing ends the wait.
    while (!FDone && !stop.stop_requested())
        FAnswered.wait_for(lock, std::chrono::milliseconds(20));
    // A stop wins over an answer that came at the same moment, so a cancelled round does not go on
    // with it.
    return FDone && !stop.stop_requested() ? FPassphrase : std::nullopt;
}

TWifiWorker::TWifiWorker(TWifiFactory makeWifi, QString historyFile)
    : FMakeWifi(std::move(makeWifi)), FHistoryFile(std::move(historyFile)) {}

TWifiWorker::~TWifiWorker() = default;

// Calls can nest when the Wi-Fi runs an event loop, so only the last one to end carries out a
// release put off meanwhile: with a count of 2 the inner end leaves 1 and the object stays.
TWifiWorker::TBusy::~TBusy() {
    if (--FWorker.FBusy == 0 && FWorker.FReleaseWanted) {
        FWorker.FReleaseWanted = false;
        FWorker.FWifi.reset();
    }
}

std::stop_token TWifiWorker::NextRequest() {
    const std::lock_guard lock(FStopLock);
    // A stop source cannot be taken back once stopped, so each request gets a new one; tokens
    // handed out earlier keep their own state and are no longer reached by RequestStop().
    FRequestStop = std::stop_source();
    if (FStoppedForGood)
        FRequestStop.request_stop();
    return FRequestStop.get_token();
}

void TWifiWorker::RequestStop() {
    const std::lock_guard lock(FStopLock);
    FRequestStop.request_stop();
}

void TWifiWorker::StopForGood() {
    const std::lock_guard lock(FStopLock);
    FStoppedForGood = true;
    FRequestStop.request_stop();
}

// Made at the first use, which puts it on the thread of the calls below; after a release the next
// use makes a new one.
TWifi &TWifiWorker::Wifi() {
    if (!FWifi)
        FWifi = FMakeWifi ? FMakeWifi() : CreateSystemWifi();
    return *FWifi;
}

void TWifiWorker::Release() {
    // The Wi-Fi may wait in an event loop of its own, where this queued call can come: destroying it
    // there would pull it from under its own feet.
    if (FBusy > 0) {
        FReleaseWanted = true;
        return;
    }
    FWifi.reset();
}

void TWifiWorker::List(int maxAgeMs, bool historyToo) {
    const TBusy busy(*this);
    if (const QString why = Wifi().Unavailable(); !why.isEmpty()) {
        emit Listed(why, {}, {}, TListProblem::NotAvailable);
        return;
    }
    const TNetworkList list = Wifi().Networks(maxAgeMs);
    if (!list.Networks) {
        emit Listed({}, {}, list.Error, list.Problem);
        return;
    }
    if (historyToo) {
        // Only looked at: a history that cannot be read shows no last visits, and the list stays useful.
        THistoryStore store(FHistoryFile, THistoryAccess::ReadOnly);
        // Kept between lists, so a call without historyToo shows the visits read last; a failed
        // read empties them instead of leaving old ones.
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
    emit Listed({}, networks, {}, TListProblem::None);
}

void TWifiWorker::Join(const TWifiNetwork &network, const QString &passphrase, int timeoutMs,
                       std::stop_token stop) {
    const TBusy busy(*this);
    // Stopped while it waited its turn: nothing is joined.
    const TJoinResult result = stop.stop_requested()
                                   ? TJoinResult{TJoinOutcome::Cancelled, {}}
                                   : Wifi().Join({network.Name, network.Bssid, passphrase, timeoutMs, stop});
    emit JoinEnded(network.Name, result);
}

void TWifiWorker::LeaveAndGoBack(int timeoutMs) {
    const TBusy busy(*this);
    Wifi().Leave();
    emit WentBack(Wifi().Restore(timeoutMs));
}

void TWifiWorker::RunRound(const TRoundRequest &request) {
    const TBusy busy(*this);
    TRoundSessionRequest session;
    session.Profile = request.Profile;
    session.ProfileName = request.ProfileName;
    session.Beacon = request.Beacon;
    session.Runner = request.Runner;
    session.Wifi = &Wifi();
    session.AccessPoints = request.Networks;
    session.Round = request.Options;
    session.Provisioning.ProbeIntervalMs = request.Options.ProbeIntervalMs;
    // A copy, because answers given during the round are added to it. The callback below holds it
    // by reference, so it must not be called once this method has returned.
    QHash<QString, QString> passphrases = request.Passphrases;
    const auto askAgain = request.AskAgain;
    const std::stop_token roundStop = request.Stop;
    session.Passphrase = [&passphrases, askAgain, roundStop](const TWifiNetwork &network,
                                                             bool refused) -> std::optional<QString> {
        // A network with no entry gives an empty passphrase here, not none; none is returned only
        // after a refusal.
        if (!refused)
            return passphrases.value(network.Name);
        if (!askAgain)
            return std::nullopt;
        // Shared with the window, so a late answer still finds the question alive after a stop has
        // ended the wait.
        const auto question = std::make_shared<TPassphraseQuestion>();
        askAgain(network, question);
        const std::optional<QString> answer = question->Wait(roundStop);
        if (answer)
            passphrases.insert(network.Name, *answer); // the next access point of that name gets it too
        return answer;
    };
    session.LogPath = request.LogPath;
    session.BackupRoot = request.BackupRoot;
    session.HistoryFile = request.HistoryFile;
    TTokenStop stop(request.Stop);
    TWorkerRoundReport report(*this);
    const TRoundSessionResult result = RunRoundSession(session, stop, report);
    emit RoundEnded(result.Summary, result.Refusal, result.Detail);
}
