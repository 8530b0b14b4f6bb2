#pragma once

// One owner for a provisioning run, whoever drives it (the client's provision command, the window's worker
// thread): it checks that the log and the backup folder can be written before any traffic, makes the link,
// the provisioner and the round, keeps each record in the log and the history, and hands back what
// happened as data. Its callers only present it: they choose the profile, the access points (or none: the
// beacon is waited for at its address), the passphrases and the stop, and show the steps and records.

#include "history/HistoryRecorder.h"
#include "link/ZyCommUnit.h"
#include "round/NetworkRound.h"
#include "round/RunnerProvisioningLink.h"

#include <QList>
#include <QString>

#include <optional>

struct TRoundSessionRequest {
    TBeaconConfig Profile{};
    QString ProfileName; // as the log names it (TBeaconRecord::ProfileName)
    TServerInfo Beacon;
    TRunnerSettings Runner;
    int ProbeTimeoutMs = ::ProbeTimeoutMs; // one look for the beacon: its connect and reply, at most
    // The Wi-Fi to join the beacons' networks with; none: the operator joins each (Wi-Fi menu) and the
    // beacon is waited for at its address.
    TWifi *Wifi = nullptr;
    // With Wifi: the access points to visit in this order; none: those in range matching the pattern, as
    // they come.
    std::optional<QList<TWifiNetwork>> AccessPoints;
    TNetworkRoundOptions Round; // with Wifi
    TProvisioningOptions Provisioning;
    TPassphraseSource Passphrase; // with Wifi
    QString LogPath;
    QString BackupRoot; // empty: the user's backup folder
    QString HistoryFile;
};

// Why a run did not start; nothing was joined, sent or written then.
enum class TRoundRefusal { None, LogUnwritable, LogWithoutNetwork, BackupsUnwritable };

struct TRoundSessionResult {
    TRoundRefusal Refusal = TRoundRefusal::None;
    QString Detail; // the log's error (refused, or a record lost)
    TNetworkRoundSummary Summary;
    QString LogPath; // as opened
    QString BackupRoot;
};

// What the run tells its caller. Record is called once the record is in the log (or could not be put
// there: the run then ends) and offered to the history.
class TRoundSessionReport : public TNetworkRoundReport {
public:
    // The checks passed; the run begins with this log and backup folder.
    virtual void Started(const QString &logPath, const QString &backupRoot) = 0;
    // The history could not keep a visit; the run goes on.
    virtual void HistoryProblem(const THistoryReport &report) = 0;
};

TRoundSessionResult RunRoundSession(const TRoundSessionRequest &request, TStopControl &stop,
                                    TRoundSessionReport &report);
