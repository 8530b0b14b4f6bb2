/*
 * Takes beacon access points one after another through join, wait for an answer, provisioning and
 * leave. Run picks its targets from fresh scans and RunOver from a given list; both pass the
 * record of VisitNetwork through Take and finish with GoBack when the loop ends. An empty result
 * from VisitNetwork means the operator stopped, and no record is kept. The node-to-access-point
 * table is shared by the visits of one object, so a beacon done earlier is recognised when it
 * answers on another network.
 */
#include "round/NetworkRound.h"

#include "round/PolledStop.h"

#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

TNetworkRound::TNetworkRound(TWifi &wifi, TProvisioningLink &link, TProvisioner &provisioner,
                             TStopControl &stop, TNetworkRoundReport &report, TPassphraseSource passphrase,
                             const TNetworkRoundOptions &options, QString beaconText)
    : FWifi(wifi), FLink(link), FProvisioner(provisioner), FStop(stop), FReport(report),
      FPassphraseSource(std::move(passphrase)), FOptions(options), FBeaconText(std::move(beaconText)) {}

TNetworkRoundSummary TNetworkRound::Run() {
    TNetworkRoundSummary summary;
    QSet<QString> visited; // this round's access points, whatever their outcome
    // Counts visits that gave a record, failed ones included: a Count of 3 with one failed join
    // still ends after three.
    int done = 0;
    QElapsedTimer sinceNew;
    sinceNew.start();
    while (!FStop.StopRequested()) {
        FReport.Scanning();
        const TNetworkList list = FWifi.Networks();
        if (list.Problem == TListProblem::WifiOff) {
            summary.WifiOff = true; // nothing can be in range: said as such, not as an idle round
            break;
        }
        std::optional<TWifiNetwork> next;
        if (list.Networks) {
            for (const TWifiNetwork &network : *list.Networks) { // strongest first
                if (MatchesNetworkPattern(FOptions.Pattern, network.Name) &&
                    !visited.contains(AccessPointKey(network.Name, network.Bssid)) &&
                    !FOptions.Done.Contains(network)) {
                    next = network;
                    break;
                }
            }
        }
        if (!next) {
            // The cast comes before the multiplication, since in 32 bits anything above 2147483
            // seconds would overflow. Zero idle seconds end the round at the first scan that
            // offers nothing new.
            if (sinceNew.elapsed() >= qint64(FOptions.IdleSeconds) * 1000) {
                summary.Idle = true;
                break;
            }
            FStop.Pause(FOptions.ScanPauseMs);
            continue;
        }
        // Marked before the outcome is known, so a failed access point is not picked again by the
        // next scan and cannot hold the round in a loop.
        visited.insert(AccessPointKey(next->Name, next->Bssid));
        const std::optional<TBeaconRecord> record = VisitNetwork(*next);
        sinceNew.start();
        if (!record)
            break; // stopped before anything was done there
        ++done;
        if (!Take(*record, summary))
            break;
        if (FOptions.Count > 0 && done >= FOptions.Count)
            break;
    }
    GoBack(summary);
    return summary;
}

// The caller's choice is taken as it is: the pattern, the done set, Count and the idle time play
// no part here.
TNetworkRoundSummary TNetworkRound::RunOver(const QList<TWifiNetwork> &networks) {
    TNetworkRoundSummary summary;
    for (const TWifiNetwork &network : networks) {
        if (FStop.StopRequested())
            break;
        const std::optional<TBeaconRecord> record = VisitNetwork(network);
        if (!record || !Take(*record, summary))
            break;
    }
    GoBack(summary);
    return summary;
}

// The record is counted and reported even when it ends the round, so the row of the join that
// found the Wi-Fi off is kept too.
bool TNetworkRound::Take(const TBeaconRecord &record, TNetworkRoundSummary &summary) {
    if (record.Join == TJoinOutcome::WifiOff)
        summary.WifiOff = true; // no network further can be joined
    summary.Count(record);
    if (!FReport.Record(record)) {
        summary.RecordLost = true;
        return false;
    }
    return !summary.WifiOff;
}

void TNetworkRound::GoBack(TNetworkRoundSummary &summary) {
    // Read before the restore, so a stop first asked during that wait does not mark a finished
    // round as stopped.
    summary.Stopped = FStop.StopRequested();
    FReport.GoingBackToEarlierNetwork();
    FWifi.Leave();
    // The wait for the computer's own network is the operator's to give up: a Ctrl+C more than the
    // ones that stopped the round ends it.
    const int asked = FStop.StopsAsked();
    const TPolledStop giveUp([this, asked] { return FStop.StopsAsked() > asked; });
    summary.BackProblem = FWifi.Restore(FOptions.JoinTimeoutMs, giveUp.Token());
    FReport.BackOnEarlierNetwork(summary.BackProblem);
}

// With HasNode false the summary lists the failure under the network's name and the log leaves the
// node column empty, even when a beacon of another network answered.
TBeaconRecord TNetworkRound::NetworkFailure(const TWifiNetwork &network, const QString &reason) const {
    TBeaconRecord record;
    FProvisioner.Stamp(record);
    record.HasNode = false;
    record.Network = network.Name;
    record.Bssid = network.Bssid;
    record.Outcome = TOutcome::Failed;
    record.Reason = reason;
    record.Time = QDateTime::currentDateTimeUtc();
    return record;
}

// Probes at least once, even with a timeout of zero, and an answer wins over a stop asked
// meanwhile. The flag is only ever raised here, so the caller must pass it in as false.
std::optional<TNodeIdent> TNetworkRound::WaitForBeacon(bool &stopped) {
    QElapsedTimer waited;
    waited.start();
    FReport.WaitingForBeacon();
    for (;;) {
        QElapsedTimer probe;
        probe.start();
        if (const std::optional<TNodeIdent> node = FLink.Probe())
            return node;
        if (FStop.StopRequested()) {
            stopped = true;
            return std::nullopt;
        }
        if (waited.elapsed() >= FOptions.AnswerTimeoutMs)
            return std::nullopt;
        // The probe's own time comes off the pause: with an interval of 1000 ms, a probe of 300 ms
        // leaves 700, and one of 1200 ms leaves 0 rather than a negative pause.
        FStop.Pause(std::max(0, FOptions.ProbeIntervalMs - int(probe.elapsed())));
    }
}

std::optional<TJoinResult> TNetworkRound::JoinNetwork(const TWifiNetwork &network) {
    const TPolledStop stop(FStop);
    // Locked to the access point listed: another beacon of the same name is never roamed to mid-visit.
    const auto join = [&](const QString &passphrase) {
        return FWifi.Join({network.Name, network.Bssid, passphrase, FOptions.JoinTimeoutMs, stop.Token()});
    };
    if (!network.Secured || !FPassphraseSource)
        return join({});
    const std::optional<QString> passphrase = FPassphraseSource(network, false);
    if (FStop.StopRequested())
        return std::nullopt; // stopped at the question: nothing was done there
    TJoinResult result = join(passphrase.value_or(QString()));
    if (result.Outcome != TJoinOutcome::PassphraseRefused)
        return result;
    const std::optional<QString> again = FPassphraseSource(network, true);
    if (FStop.StopRequested())
        return std::nullopt;
    if (again && !again->isEmpty())
        result = join(*again);
    return result;
}

std::optional<TBeaconRecord> TNetworkRound::VisitNetwork(const TWifiNetwork &network) {
    FReport.Joining(network.Name);
    const std::optional<TJoinResult> joined = JoinNetwork(network);
    if (!joined || joined->Outcome == TJoinOutcome::Cancelled)
        return std::nullopt;
    const TJoinResult &join = *joined;
    if (!join.Joined()) {
        TBeaconRecord record = NetworkFailure(network, join.Text());
        // Take looks at this to end the round when the Wi-Fi is off.
        record.Join = join.Outcome;
        return record;
    }

    bool stopped = false;
    const std::optional<TNodeIdent> node = WaitForBeacon(stopped);
    if (stopped) {
        FWifi.Leave();
        return std::nullopt;
    }
    if (!node) {
        FWifi.Leave();
        return NetworkFailure(network, u"no beacon answered at %1 within %2 s"_s.arg(FBeaconText)
                                           .arg(FOptions.AnswerTimeoutMs / 1000.0));
    }
    // The beacon that answers must be this network's: one already done on another network means the
    // computer is still reaching that one (a second network interface, say), and nothing is written.
    const quint16 address = node->NodeAddress; // a copy: the record is packed
    // The same access point may be visited again: equal name and BSSID, in either letter case,
    // pass this check.
    if (const auto earlier = FNodesDone.constFind(address);
        earlier != FNodesDone.constEnd() &&
        (earlier->Name != network.Name || earlier->Bssid.compare(network.Bssid, Qt::CaseInsensitive) != 0)) {
        FWifi.Leave();
        // Two access points of one name are told apart by their hardware address.
        const QString where =
            earlier->Name == network.Name ? u"%1 (%2)"_s.arg(earlier->Name, earlier->Bssid) : earlier->Name;
        // The number is filled in first, so a percent sign in a network name is not taken for a
        // placeholder; node 42 shows as 00042.
        return NetworkFailure(network,
                              u"the beacon that answered (node %1) is the one of network %2; nothing "
                              u"written"_s.arg(address, 5, 10, QLatin1Char('0'))
                                  .arg(where));
    }
    // Entered before provisioning, so a beacon whose write fails is still tied to this access
    // point.
    FNodesDone.insert(address, network);
    TBeaconRecord record = FProvisioner.ProvisionBeacon(*node);
    record.Network = network.Name;
    record.Bssid = network.Bssid;
    FWifi.Leave();
    return record;
}
