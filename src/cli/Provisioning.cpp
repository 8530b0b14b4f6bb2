/*
 * Probes for a beacon, provisions the one that answers and then waits until it has gone or another
 * node answers in its place. Run owns that loop and the counts; ProvisionBeacon handles one beacon
 * in a fixed order: read, back up, compare, write, read back. Each beacon yields one record, which
 * Run counts and hands to the report. The stop control is asked between rounds and once more just
 * before the write.
 */
#include "Provisioning.h"

#include "BeaconFrame.h"
#include "ConfigDiff.h"
#include "TcpClient.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstring>

using namespace Qt::StringLiterals;

namespace {

// Names the first differing field and counts the rest, so three differences give the first "(and 2
// more)". The bytes can differ without a named field doing so, hence the general text for an empty
// list.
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

QString TBeaconRecord::OutcomeText() const {
    switch (Outcome) {
    case TOutcome::Configured:
        return u"configured"_s;
    case TOutcome::AlreadyConfigured:
        return u"already configured"_s;
    case TOutcome::Failed:
        break;
    }
    return u"failed: "_s + Reason;
}

TProvisioner::TProvisioner(TProvisioningLink &link, const TBeaconConfig &profile,
                           const TBackupFolder &backups, TStopControl &stop, TProvisioningReport &report,
                           const TProvisioningOptions &options)
    : FLink(link), FProfile(profile), FBackups(backups), FStop(stop), FReport(report), FOptions(options) {}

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
        // A different address is taken at once, even if the previous beacon was not yet counted as
        // gone. The same address is passed over, also after a failure, so a failed beacon is tried
        // again only once it has left and come back.
        if (node && (!present || node->NodeAddress != *present)) {
            const TBeaconRecord record = ProvisionBeacon(*node);
            ++done;
            if (record.Outcome == TOutcome::Configured) {
                ++summary.Configured;
            } else if (record.Outcome == TOutcome::AlreadyConfigured) {
                ++summary.AlreadyConfigured;
            } else {
                ++summary.Failed;
                summary.FailedNodes.append(node->NodeAddress);
            }
            // The beacon is already counted when its record cannot be kept; the run ends here so
            // that no further beacon is changed without a record.
            if (!FReport.Record(record)) {
                summary.RecordLost = true;
                break;
            }
            // Failed beacons count towards the limit too, and a Count of 0 sets no limit.
            if (FOptions.Count > 0 && done >= FOptions.Count)
                break;
            present = quint16(node->NodeAddress); // a copy: the record is packed
            missed = 0;
            FReport.WaitingForDeparture(*present);
            // Provisioning may take longer than a whole interval; restarting the clock keeps that
            // time from using up the pause before the next probe.
            sinceProbe.start();
        } else if (node) {
            missed = 0;
        } else if (present && ++missed >= MissedProbesForGone) {
            // Only misses in a row add up, since an answer in between sets the count back to 0.
            // One lost probe thus need not make a beacon look new and have it provisioned twice.
            present.reset();
            FReport.WaitingForBeacon();
        }
        // The time spent probing is part of the interval: with 2000 ms and a probe of 300 ms the
        // pause is 1700 ms, and a probe of 2500 ms gives 0 instead of a negative pause.
        FStop.Pause(std::max(0, FOptions.ProbeIntervalMs - int(sinceProbe.elapsed())));
    }
    summary.Stopped = FStop.StopRequested();
    return summary;
}

TBeaconRecord TProvisioner::ProvisionBeacon(const TNodeIdent &node) {
    TBeaconRecord record;
    record.Node = node;
    const auto finish = [&record](TOutcome outcome, const QString &reason = {}) {
        record.Outcome = outcome;
        record.Reason = reason;
        record.Time = QDateTime::currentDateTimeUtc();
        return record;
    };
    try {
        FReport.Working(node.NodeAddress, TProvisioningStep::Reading);
        TBeaconInfo info{};
        // A failed read of the info does not stop the work: the record just stays without version
        // and voltage. The configuration read below is different, as the backup depends on it.
        if (FLink.ReadInfo(info)) {
            record.Info = info;
            record.InfoReadAt = QDateTime::currentDateTimeUtc();
        }
        TBeaconConfig before{};
        const QDateTime readAt = QDateTime::currentDateTimeUtc();
        if (!FLink.ReadConfig(before))
            return finish(TOutcome::Failed, u"configuration not read (no valid answer); nothing written"_s);
        record.Config = before;
        // Without a backup nothing is written: what the beacon held could not be restored.
        const TBackupResult backup = FBackups.Store(node.NodeAddress, before, readAt);
        if (!backup.Ok())
            return finish(TOutcome::Failed, u"no backup (%1); nothing written"_s.arg(backup.Error));
        record.BackupPath = backup.Path;
        if (SameBytes(before, FProfile))
            return finish(TOutcome::AlreadyConfigured);
        // The last moment to stop: from here on the write and its read-back belong together.
        if (FStop.StopRequested())
            return finish(TOutcome::Failed, u"stopped before writing; nothing written"_s);

        FReport.Working(node.NodeAddress, TProvisioningStep::Writing);
        if (!FLink.WriteConfig(FProfile))
            return finish(TOutcome::Failed, u"no acknowledgement"_s);
        FReport.Working(node.NodeAddress, TProvisioningStep::Checking);
        TBeaconConfig readBack{};
        if (!FLink.ReadConfig(readBack))
            return finish(TOutcome::Failed, u"written, but the read-back got no valid answer"_s);
        // From here the record shows what the beacon holds now, even when that differs from the
        // profile; the earlier configuration remains in the backup.
        record.Config = readBack;
        if (!SameBytes(readBack, FProfile))
            return finish(TOutcome::Failed, ReadBackDifference(readBack, FProfile));
        return finish(TOutcome::Configured);
    } catch (const TConnectError &error) {
        // The connection can be lost at any step, also after the write was sent. The record keeps
        // what was filled in by then, such as the backup path.
        return finish(TOutcome::Failed, u"connection lost (%1)"_s.arg(QString::fromUtf8(error.what())));
    }
}
