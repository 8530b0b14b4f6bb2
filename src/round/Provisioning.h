#pragma once

// Provisioning a fleet: wait for a beacon to answer, keep a backup of what it holds, write the profile
// unless it is already there, read it back to check, record the outcome, then wait until that beacon has
// gone (or another answers) before taking the next one. The beacon, the pauses, the way to stop and the
// report are handed in, so the whole sequence can be tested without sockets, clock or signals.

#include "link/ZyStruct.h"
#include "profile/BackupFolder.h"
#include "round/RoundWaits.h"
#include "wifi/Wifi.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The beacon as provisioning reaches it. The reads are the runner's: several attempts, and a failed
// connect leaves as TConnectError. Probe is one light attempt that never throws. The write is taken one
// attempt at a time, so that the node can be checked before each: a laptop that roams to the next
// beacon's access point between two attempts must not write a beacon whose configuration was never kept.
class TProvisioningLink {
public:
    virtual ~TProvisioningLink() = default;
    virtual std::optional<TNodeIdent> Probe() = 0;
    virtual bool ReadNode(TNodeIdent &node) = 0;
    virtual bool ReadInfo(TBeaconInfo &info) = 0;
    virtual bool ReadConfig(TBeaconConfig &config) = 0;
    // One write attempt; a failed connect leaves as TConnectError.
    virtual bool TryWriteConfig(const TBeaconConfig &config) = 0;
    // The attempts a write gets, as the runner gives any exchange, and the pause after a failed one.
    virtual int WriteAttempts() const = 0;
    virtual void PauseAfterFailedAttempt() = 0;
};

// Whether the operator asked to stop, and the waits between probes, which end early when they do.
class TStopControl {
public:
    virtual ~TStopControl() = default;
    virtual bool StopRequested() const = 0;
    virtual void Pause(int milliseconds) = 0;
    // How many times the operator asked (each Ctrl+C); one more after the round ended gives up the wait
    // for the computer's own network.
    virtual int StopsAsked() const { return StopRequested() ? 1 : 0; }
};

enum class TOutcome { Configured, AlreadyConfigured, Failed };

// The outcomes as the provisioning log writes them (a failure: "failed: " and its reason), and as --resume
// reads them back.
inline constexpr QStringView ConfiguredOutcomeName = u"configured";
inline constexpr QStringView AlreadyConfiguredOutcomeName = u"already configured";
inline constexpr QStringView FailedOutcomePrefix = u"failed: ";

// The profile's bytes as the log names them: SHA-256 of the 86-byte record, in lower-case hex.
QString ProfileHash(const TBeaconConfig &profile);

struct TBeaconRecord {
    QDateTime Time; // UTC, when the beacon was done
    TNodeIdent Node{};
    bool HasNode = true;              // false when no beacon answered (its network could not be joined, say)
    QString Network;                  // the Wi-Fi network joined to reach it; empty without --networks
    QString Bssid;                    // the access point of that network joined; empty when unknown
    std::optional<TJoinOutcome> Join; // why the network could not be joined, when that was the failure
    std::optional<TBeaconInfo> Info;  // none when the information could not be read
    QDateTime InfoReadAt;             // UTC, when Info came, for the drift of the beacon's clock
    std::optional<TBeaconConfig> Config; // the configuration last read from the beacon (read-back or before)
    TOutcome Outcome = TOutcome::Failed;
    QString Reason;      // why it failed
    QString BackupPath;  // the backup of what the beacon held before; empty when none was kept
    QString ProfileName; // the file of the profile written ("-": standard input); empty: the window's editor
    QString ProfileHash; // ProfileHash() of the configuration written
    // "configured", "already configured" or "failed: <reason>".
    QString OutcomeText() const;
};

// The steps of one beacon, for a progress line.
enum class TProvisioningStep { Reading, Writing, Checking };

// What the run tells the operator and the log.
class TProvisioningReport {
public:
    virtual ~TProvisioningReport() = default;
    virtual void WaitingForBeacon() = 0;
    virtual void WaitingForDeparture(quint16 node) = 0;
    virtual void Working(quint16 node, TProvisioningStep step) = 0;
    // False when the record could not be kept (the log cannot be written): the run then stops.
    virtual bool Record(const TBeaconRecord &record) = 0;
};

struct TProvisioningOptions {
    int Count = 0; // beacons to do before the run ends; 0: until stopped
    int ProbeIntervalMs = DefaultProbeIntervalMs;
    QString ProfileName; // for each record (TBeaconRecord::ProfileName)
};

struct TProvisioningSummary {
    int Configured = 0;
    int AlreadyConfigured = 0;
    int Failed = 0;
    QList<quint16> FailedNodes;
    QStringList FailedNetworks; // networks where no beacon was reached
    bool Stopped = false;       // the operator stopped the run
    bool RecordLost = false;    // a record could not be kept, and the run ended there
    bool AllWell() const { return Failed == 0 && !RecordLost; }
    // Counts one beacon's (or one network's) outcome in.
    void Count(const TBeaconRecord &record);
};

class TProvisioner {
public:
    TProvisioner(TProvisioningLink &link, const TBeaconConfig &profile, const TBackupFolder &backups,
                 TStopControl &stop, TProvisioningReport &report, const TProvisioningOptions &options = {});

    // Runs until Count beacons are done, the operator stops it or a record cannot be kept.
    TProvisioningSummary Run();

    // One beacon that has just answered with this node: backup, write, check. Never stops between the
    // write and its read-back; a stop requested before the write leaves the beacon as it was. The node is
    // read again after the configuration, before each further write attempt and after the read-back:
    // whatever another beacon answered is neither kept nor written nor recorded under this node.
    TBeaconRecord ProvisionBeacon(const TNodeIdent &node);
    // Names the profile in a record made elsewhere (a network where no beacon was reached).
    void Stamp(TBeaconRecord &record) const;

private:
    // Whether the beacon answering now is still the node; a failed connect leaves as TConnectError.
    enum class TNodeCheck { Same, Changed, NoAnswer };
    TNodeCheck CheckNode(const TNodeIdent &node);
    bool WriteProfile(const TNodeIdent &node, TNodeCheck &check);

    TProvisioningLink &FLink;
    TBeaconConfig FProfile;
    TBackupFolder FBackups; // a copy: callers may hand over a temporary
    TStopControl &FStop;
    TProvisioningReport &FReport;
    TProvisioningOptions FOptions;
    QString FProfileHash;
};
