/*
 * Maps one provisioning record onto a history visit, filling in missing times and turning the
 * outcome into text.
 */
#include "round/ProvisioningVisit.h"

using namespace Qt::StringLiterals;

THistoryVisit VisitOfProvisioning(const TBeaconRecord &record) {
    THistoryVisit visit;
    // This time, falling back to now, also serves below when the information has no valid read
    // time.
    visit.RecordedAt = record.Time.isValid() ? record.Time : QDateTime::currentDateTimeUtc();
    visit.Node = record.Node.NodeAddress;
    if (record.Info)
        visit.SetInfo(*record.Info, record.InfoReadAt.isValid() ? record.InfoReadAt : visit.RecordedAt);
    visit.Config = record.Config;
    visit.Source = VisitSource::Provision;
    switch (record.Outcome) {
    case TOutcome::Configured:
        visit.Outcome = u"configured"_s;
        break;
    case TOutcome::AlreadyConfigured:
        // Hyphenated, unlike AlreadyConfiguredOutcomeName in the log, so the two texts do not
        // compare equal.
        visit.Outcome = u"already-configured"_s;
        break;
    case TOutcome::Failed:
        visit.Outcome = u"failed: "_s + record.Reason;
        break;
    }
    visit.BackupFile = record.BackupPath;
    visit.Network = record.Network;
    return visit;
}
