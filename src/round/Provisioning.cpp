/*
 * Writes one profile to beacons and proves each write by reading it back. ProvisionBeacon does a
 * single beacon: read, confirm the node, back up, compare, write, read again, confirm, compare; an
 * early exit becomes a failed record with its reason. Run feeds it from probes and skips the node
 * just done until it has been missed often enough. Since another beacon may come to answer over
 * the same link, CheckNode is called before a configuration read is ascribed to a node or a write
 * is repeated.
 */
#include "round/Provisioning.h"

#include "link/BeaconFrame.h"
#include "link/TcpClient.h"
#include "profile/ConfigDiff.h"

#include <QCryptographicHash>
#include <QElapsedTimer>

#include <algorithm>
#include <cstring>

using namespace Qt::StringLiterals;

namespace {

// Names the first differing field and counts the others: three differences give that field and
// "(and 2 more)". Should the bytes differ without a differing field, only the general text is
// left.
QString ReadBackDifference(const TBeaconConfig &readBack, const TBeaconConfig &profile) {
    const QList<TFieldDifference> differences = ConfigDifferences(readBack, profile);
    if (differences.isEmpty())
        return u"read-back differs"_s;
    QString text = u"read-back differs at "_s +
                   DifferenceText(differences.front(), u"on the beacon"_s, u"in the profile"_s);
    if (differences.size() > 1)
        text += u" (and %1 more)"_s.arg(differences.size() - 1);
    return text;
}

} // namespace

// Hashes the structure's bytes as they lie in memory. Resuming compares this text with the log's
// rows, so altering its form would make earlier rows count as another profile.
QString ProfileHash(const TBeaconConfig &profile) {
    const QByteArray bytes(reinterpret_cast<const char *>(&profile), sizeof profile);
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// The log's reader compares this text with the same two names, so what is given here decides what
// a resumed round skips.
QString TBeaconRecord::OutcomeText() const {
    switch (Outcome) {
    case TOutcome::Configured:
        return ConfiguredOutcomeName.toString();
    case TOutcome::AlreadyConfigured:
        return AlreadyConfiguredOutcomeName.toString();
    case TOutcome::Failed:
        break;
    }
    return FailedOutcomePrefix + Reason;
}

void TProvisioningSummary::Count(const TBeaconRecord &record) {
    if (record.Outcome == TOutcome::Configured) {
        ++Configured;
    } else if (record.Outcome == TOutcome::AlreadyConfigured) {
        ++AlreadyConfigured;
    } else {
        ++Failed;
        if (record.HasNode)
            FailedNodes.append(record.Node.NodeAddress);
        else
            FailedNetworks.append(record.Network);
    }
}

TProvisioner::TProvisioner(TProvisioningLink &link, const TBeaconConfig &profile,
                           const TBackupFolder &backups, TStopControl &stop, TProvisioningReport &report,
                           const TProvisioningOptions &options)
    : FLink(link), FProfile(profile), FBackups(backups), FStop(stop), FReport(report), FOptions(options),
      FProfileHash(ProfileHash(profile)) {}

void TProvisioner::Stamp(TBeaconRecord &record) const {
    record.ProfileName = FOptions.ProfileName;
    record.ProfileHash = FProfileHash;
}

TProvisioningSummary TProvisioner::Run() {
    TProvisioningSummary summary;
    int done = 0;
    // The node last done, for as long as it still answers: it is not done again until it has gone.
    std::optional<quint16> present;
    int missed = 0;
    FReport.WaitingForBeacon();
    QElapsedTimer sinceProbe;
    while (!FStop.StopRequested()) {
        sinceProbe.start();
        const std::optional<TNodeIdent> node = FLink.Probe();
        // A different address is taken at once, without waiting for the earlier node to go. Only
        // the last node is remembered, so the order A, B, A handles A twice.
        if (node && (!present || node->NodeAddress != *present)) {
            const TBeaconRecord record = ProvisionBeacon(*node);
            ++done;
            summary.Count(record);
            if (!FReport.Record(record)) {
                summary.RecordLost = true;
                break;
            }
            if (FOptions.Count > 0 && done >= FOptions.Count)
                break;
            present = quint16(node->NodeAddress); // a copy: the record is packed
            missed = 0;
            FReport.WaitingForDeparture(*present);
            // Started anew, since provisioning may have used up the whole interval and the next
            // probe would follow without a pause.
            sinceProbe.start();
        } else if (node) {
            // One answer wipes the earlier misses: only an unbroken run of MissedProbesForGone
            // counts as gone.
            missed = 0;
        } else if (present && ++missed >= MissedProbesForGone) {
            present.reset();
            FReport.WaitingForBeacon();
        }
        FStop.Pause(std::max(0, FOptions.ProbeIntervalMs - int(sinceProbe.elapsed())));
    }
    summary.Stopped = FStop.StopRequested();
    return summary;
}

TProvisioner::TNodeCheck TProvisioner::CheckNode(const TNodeIdent &node) {
    TNodeIdent now{};
    if (!FLink.ReadNode(now))
        return TNodeCheck::NoAnswer;
    return now.NodeAddress == node.NodeAddress ? TNodeCheck::Same : TNodeCheck::Changed;
}

// The runner's attempts, with the node checked before every attempt after the first (the first follows
// the check made after the configuration read). Stops at the first check that does not confirm the node.
bool TProvisioner::WriteProfile(const TNodeIdent &node, TNodeCheck &check) {
    // Same with a false return means that the attempts ran out without a check failing; the caller
    // picks its reason by this.
    check = TNodeCheck::Same;
    for (int attempt = 1; attempt <= FLink.WriteAttempts(); ++attempt) {
        if (attempt > 1) {
            // The pause comes before the check, so the node is confirmed right before the next
            // write and not before a wait in which it could change.
            FLink.PauseAfterFailedAttempt();
            check = CheckNode(node);
            if (check != TNodeCheck::Same)
                return false;
        }
        if (FLink.TryWriteConfig(FProfile))
            return true;
    }
    return false;
}

TBeaconRecord TProvisioner::ProvisionBeacon(const TNodeIdent &node) {
    TBeaconRecord record;
    record.Node = node;
    Stamp(record);
    // Works on the record outside the try block, so whatever was gathered before a failure, such
    // as the backup path, is in the row of each exit.
    const auto finish = [&record](TOutcome outcome, const QString &reason = {}) {
        record.Outcome = outcome;
        record.Reason = reason;
        record.Time = QDateTime::currentDateTimeUtc();
        return record;
    };
    const QString changedDuringWrite = u"the beacon changed during the write"_s;
    try {
        FReport.Working(node.NodeAddress, TProvisioningStep::Reading);
        TBeaconInfo info{};
        // Optional: without it the record has no version or voltage, and the visit goes on.
        if (FLink.ReadInfo(info)) {
            record.Info = info;
            record.InfoReadAt = QDateTime::currentDateTimeUtc();
        }
        TBeaconConfig before{};
        const QDateTime readAt = QDateTime::currentDateTimeUtc();
        if (!FLink.ReadConfig(before))
            return finish(TOutcome::Failed, u"configuration not read (no valid answer); nothing written"_s);
        // What was read is this node's only if the node still answers: only then is it kept as its backup.
        switch (CheckNode(node)) {
        case TNodeCheck::Same:
            break;
        case TNodeCheck::Changed:
            // Read before the check, so it may be the other beacon's.
            record.Info.reset();
            return finish(TOutcome::Failed, u"the beacon changed during the read; nothing written"_s);
        case TNodeCheck::NoAnswer:
            record.Info.reset();
            return finish(TOutcome::Failed, u"the node address was not read again (no valid answer); nothing "
                                            u"written"_s);
        }
        record.Config = before;
        // Without a backup nothing is written: what the beacon held could not be restored.
        const TBackupResult backup = FBackups.Store(node.NodeAddress, before, readAt);
        if (!backup.Ok())
            return finish(TOutcome::Failed, u"no backup (%1); nothing written"_s.arg(backup.Error));
        record.BackupPath = backup.Path;
        // Compared after the backup, so a beacon already configured gets its copy stored too.
        // Equal bytes spare it a write.
        if (SameBytes(before, FProfile))
            return finish(TOutcome::AlreadyConfigured);
        // The last moment to stop: from here on the write and its read-back belong together.
        if (FStop.StopRequested())
            return finish(TOutcome::Failed, u"stopped before writing; nothing written"_s);

        FReport.Working(node.NodeAddress, TProvisioningStep::Writing);
        TNodeCheck check = TNodeCheck::Same;
        if (!WriteProfile(node, check)) {
            if (check == TNodeCheck::Changed)
                return finish(TOutcome::Failed, changedDuringWrite);
            if (check == TNodeCheck::NoAnswer)
                return finish(TOutcome::Failed, u"no acknowledgement, and the node address was not read "
                                                u"again"_s);
            // This text does not claim that nothing was written: a write can arrive and only its
            // acknowledgement be lost.
            return finish(TOutcome::Failed, u"no acknowledgement"_s);
        }
        FReport.Working(node.NodeAddress, TProvisioningStep::Checking);
        TBeaconConfig readBack{};
        if (!FLink.ReadConfig(readBack))
            return finish(TOutcome::Failed, u"written, but the read-back got no valid answer"_s);
        // Confirmed before the comparison, because matching bytes read from another beacon would
        // prove nothing about this one.
        switch (CheckNode(node)) {
        case TNodeCheck::Same:
            break;
        case TNodeCheck::Changed:
            return finish(TOutcome::Failed, changedDuringWrite);
        case TNodeCheck::NoAnswer:
            return finish(TOutcome::Failed,
                          u"written, but the node address was not read again after the read-back"_s);
        }
        record.Config = readBack; // only now known to be this node's
        if (!SameBytes(readBack, FProfile))
            return finish(TOutcome::Failed, ReadBackDifference(readBack, FProfile));
        return finish(TOutcome::Configured);
    } catch (const TConnectError &error) {
        // Covers the steps before and after the write alike, so the reason leaves open how far it
        // got; a backup path already set stays in the record.
        return finish(TOutcome::Failed, u"connection lost (%1)"_s.arg(QString::fromUtf8(error.what())));
    }
}
