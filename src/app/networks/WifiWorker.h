#pragma once

// The computer's Wi-Fi and the round of beacon networks, on a thread of their own: listing, joining,
// leaving and Apply to all wait for NetworkManager and the beacons for seconds at a time, and the window
// must keep painting and answering meanwhile. The worker owns the Wi-Fi object (made on its thread, where
// it must stay) and everything a round writes to: the provisioning log, the backups, its own history
// connection. It tells what happens through queued signals; the window's thread never waits on it except
// at the very end, to leave a network it joined.

#include "history/HistoryRecorder.h"
#include "history/HistoryVisit.h"
#include "link/ZyCommUnit.h"
#include "round/NetworkRound.h"
#include "round/RoundSession.h"
#include "wifi/Wifi.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>

struct TNetworkInRange {
    TWifiNetwork Network;
    std::optional<THistoryVisit> LastVisit; // the newest visit recorded on this network
};

// A passphrase asked again of the technician during a round, after a network refused the one given: the
// worker's thread waits for the window's answer, or for the round's stop.
class TPassphraseQuestion {
public:
    // From the window's thread; only the first answer counts. None: the technician gave none.
    void Answer(std::optional<QString> passphrase);
    // On the worker's thread: the answer; none when none was given or the round was stopped meanwhile.
    std::optional<QString> Wait(const std::stop_token &stop);

private:
    std::mutex FLock;
    std::condition_variable FAnswered;
    bool FDone = false;
    std::optional<QString> FPassphrase;
};

struct TRoundRequest {
    TBeaconConfig Profile{};
    QString ProfileName; // the profile's file the editor holds; empty: the editor's own configuration
    QList<TWifiNetwork> Networks;        // in the order they are taken
    QHash<QString, QString> Passphrases; // of the secured ones, by network
    TServerInfo Beacon;
    TRunnerSettings Runner; // without a wait hook: no window lives on the worker's thread
    TNetworkRoundOptions Options;
    QString LogPath;
    QString BackupRoot;
    QString HistoryFile;
    std::stop_token Stop; // from TWifiWorker::NextRequest(), when the round was asked for
    // Called on the worker's thread when a network refused its passphrase: the window asks again and
    // answers the question. None: a refusal is that network's outcome.
    std::function<void(const TWifiNetwork &network, std::shared_ptr<TPassphraseQuestion> question)> AskAgain;
};

enum class TRoundStep { Joining, Waiting, Reading, Writing, Checking, GoingBack };

class TWifiWorker : public QObject {
    Q_OBJECT

public:
    using TWifiFactory = std::function<std::unique_ptr<TWifi>()>;
    TWifiWorker(TWifiFactory makeWifi, QString historyFile);
    ~TWifiWorker() override;

    // From the window's thread, when a join or a round is about to be queued: the stop of that request.
    // A stop asked from then on is its own, even before the worker's thread has begun it.
    std::stop_token NextRequest();
    // From any thread: the request last begun stops: a join being waited for ends, a round stops at its
    // next safe point (never between a write and its read-back).
    void RequestStop();
    // From any thread, when the window goes: that request stops, and so does every one asked for later.
    void StopForGood();

    // These run on the worker's thread: call them through a queued invocation.
    // historyToo: read the last visits of each network again (the history changed, or the first list).
    void List(int maxAgeMs, bool historyToo);
    // Locked to the access point listed (its BSSID), as a round's visit is.
    void Join(const TWifiNetwork &network, const QString &passphrase, int timeoutMs, std::stop_token stop);
    // Leaves the network joined last and goes back to the one the computer had before the first join.
    void LeaveAndGoBack(int timeoutMs);
    void RunRound(const TRoundRequest &request);
    // Lets the Wi-Fi object go, on this thread, before the thread ends; when it comes while the Wi-Fi is
    // still at work (from an event loop run inside it), as soon as that work has returned.
    void Release();

signals:
    void Listed(const QString &unavailable, const QList<TNetworkInRange> &networks, const QString &error,
                TListProblem problem);
    void JoinEnded(const QString &network, const TJoinResult &result);
    void WentBack(const QString &problem);
    void RoundStepped(int index, const QString &network, TRoundStep step, quint16 node);
    void RoundRecorded(const TBeaconRecord &record);
    void RoundHistoryProblem(const THistoryReport &report);
    void RoundEnded(const TNetworkRoundSummary &summary, TRoundRefusal refusal, const QString &detail);

private:
    // Held by each call that uses the Wi-Fi: the object is let go only once none is under way.
    class TBusy {
    public:
        explicit TBusy(TWifiWorker &worker) : FWorker(worker) { ++FWorker.FBusy; }
        ~TBusy();
        TBusy(const TBusy &) = delete;
        TBusy &operator=(const TBusy &) = delete;

    private:
        TWifiWorker &FWorker;
    };

    TWifi &Wifi();

    TWifiFactory FMakeWifi;
    QString FHistoryFile;
    std::unique_ptr<TWifi> FWifi;
    QHash<QString, THistoryVisit> FLastVisits;
    int FBusy = 0;
    bool FReleaseWanted = false;
    std::mutex FStopLock; // the two below are asked for from the window's thread
    std::stop_source FRequestStop;
    bool FStoppedForGood = false;
};
