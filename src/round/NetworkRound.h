#pragma once

// The fleet round without the Wi-Fi menu: for each beacon network in range not yet done in this round,
// join it, wait until the beacon answers, provision it as TProvisioner does, record the outcome with the
// network's name, leave; scan again until the count is reached, no new beacon network has appeared for
// the idle time, or the operator stops; then go back to the network the computer had. A network that
// cannot be joined, or whose beacon does not answer, is a record with that outcome, never the end of the
// round. No terminal here: the Wi-Fi, the beacon, the stop and the report are handed in, so a worker
// thread of the window can run it as well as the client.

#include "round/ProvisionLog.h"
#include "round/Provisioning.h"
#include "round/RoundOptions.h"
#include "wifi/NetworkPattern.h"
#include "wifi/Wifi.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <functional>

// What the round tells beyond what provisioning tells.
class TNetworkRoundReport : public TProvisioningReport {
public:
    virtual void Scanning() = 0;
    virtual void Joining(const QString &network) = 0;
    // About to go back to the earlier network, at the end (a Ctrl+C more gives up the wait).
    virtual void GoingBackToEarlierNetwork() {}
    // Going back to the earlier network at the end; problem is empty when that went well.
    virtual void BackOnEarlierNetwork(const QString &problem) = 0;
};

struct TNetworkRoundSummary : TProvisioningSummary {
    bool Idle = false;    // ended because no new beacon network appeared for the idle time
    bool WifiOff = false; // ended because the computer's Wi-Fi is switched off
    QString BackProblem;  // why the earlier network could not be joined again; empty when it was
};

// The passphrase of a secured beacon network, asked as it is joined (the caller may give every network the
// same one, asked once). refused: the network refused the one given, and this is its one more try. None:
// nothing (more) to give, or the operator stopped the round while asked.
using TPassphraseSource = std::function<std::optional<QString>(const TWifiNetwork &network, bool refused)>;

class TNetworkRound {
public:
    TNetworkRound(TWifi &wifi, TProvisioningLink &link, TProvisioner &provisioner, TStopControl &stop,
                  TNetworkRoundReport &report, TPassphraseSource passphrase,
                  const TNetworkRoundOptions &options, QString beaconText);

    TNetworkRoundSummary Run();
    // The chosen networks in turn, each once, in the order given; then back to the earlier network. Ends
    // early when the operator stops (never between a write and its read-back) or a record cannot be kept.
    TNetworkRoundSummary RunOver(const QList<TWifiNetwork> &networks);

    // One network: join, wait for the beacon, provision, leave. Nothing when the operator stopped the
    // round before anything was done there.
    std::optional<TBeaconRecord> VisitNetwork(const TWifiNetwork &network);

private:
    // Counts the record in and keeps it; false when the round must end there (the record was lost).
    bool Take(const TBeaconRecord &record, TNetworkRoundSummary &summary);
    void GoBack(TNetworkRoundSummary &summary);
    TBeaconRecord NetworkFailure(const TWifiNetwork &network, const QString &reason) const;
    std::optional<TNodeIdent> WaitForBeacon(bool &stopped);
    // The join, with one more passphrase when the first is refused; none when the operator stopped.
    std::optional<TJoinResult> JoinNetwork(const TWifiNetwork &network);

    TWifi &FWifi;
    TProvisioningLink &FLink;
    TProvisioner &FProvisioner;
    TStopControl &FStop;
    TNetworkRoundReport &FReport;
    TPassphraseSource FPassphraseSource;
    TNetworkRoundOptions FOptions;
    QString FBeaconText;
    QHash<quint16, TWifiNetwork> FNodesDone; // node -> the access point it answered on in this round
};
