/*
 * Adapts the Native Wifi client to TWifi: Qt strings become standard ones on the way in, and the
 * client's networks and replies become the interface's types on the way out. The list and the join
 * first ask whether Wi-Fi can be used at all, then work from the client's own list. Joining,
 * leaving and going back are handed to the one client object; beside it only the time since the
 * last scan is kept here.
 */
#include "wifi/WindowsWifi.h"

#include <algorithm>

namespace {

TWifiSecurity SecurityOf(NativeWifi::TSecurity security) {
    switch (security) {
    case NativeWifi::TSecurity::Open:
        return TWifiSecurity::Open;
    case NativeWifi::TSecurity::WpaPsk:
    case NativeWifi::TSecurity::Wpa2Psk:
        return TWifiSecurity::WpaPersonal;
    case NativeWifi::TSecurity::Wpa3Sae:
        return TWifiSecurity::Wpa3Personal;
    case NativeWifi::TSecurity::Unsupported:
        break;
    }
    // Also reached by a value outside the enum, so an unknown security is never taken for an open
    // network.
    return TWifiSecurity::Unsupported;
}

} // namespace

QString TWindowsWifi::Unavailable() {
    return QString::fromStdString(FClient.Unavailable());
}

TNetworkList TWindowsWifi::Networks(int maxAgeMs, std::stop_token stop) {
    if (const QString why = Unavailable(); !why.isEmpty())
        return {std::nullopt, why, TListProblem::NotAvailable};
    // Before the first scan the timer is invalid, which counts as too old. With maxAgeMs 5000, a
    // call 4999 ms after the last scan takes the list as it is; at 5000 ms it scans.
    const bool scan = !FSinceScan.isValid() || FSinceScan.elapsed() >= maxAgeMs;
    std::vector<NativeWifi::TNetwork> found;
    std::string error;
    if (!FClient.Networks(scan, found, error, stop))
        return {std::nullopt, QString::fromStdString(error), TListProblem::Failed};
    // Restarted only once the scan has succeeded, so the next call after a failure scans again.
    if (scan)
        FSinceScan.start();
    QList<TWifiNetwork> networks;
    for (const NativeWifi::TNetwork &network : found) {
        TWifiNetwork entry;
        entry.Name = QString::fromStdString(network.Name);
        entry.Signal = network.Signal;
        entry.Bssid = QString::fromStdString(network.Bssid);
        entry.Security = SecurityOf(network.Security);
        // True for Unsupported too: whatever is not open counts as secured.
        entry.Secured = entry.Security != TWifiSecurity::Open;
        networks.append(entry);
    }
    return {networks, {}, TListProblem::None};
}

TJoinResult TWindowsWifi::Join(const TJoinRequest &request) {
    if (request.Stop.stop_requested())
        return {TJoinOutcome::Cancelled, {}};
    if (const QString why = Unavailable(); !why.isEmpty())
        return {TJoinOutcome::NotAvailable, why};
    std::vector<NativeWifi::TNetwork> found;
    std::string error;
    if (!FClient.Networks(false, found, error))
        return {TJoinOutcome::Failed, QString::fromStdString(error)};
    const std::string name = request.Name.toStdString();
    // The comparison below is exact, so an address typed in lower case is raised to the
    // interface's upper-case form first.
    const std::string bssid = request.Bssid.toUpper().toStdString();
    // The first match wins: without a Bssid that is the first access point of this name in the
    // client's order.
    const auto network =
        std::find_if(found.begin(), found.end(), [&name, &bssid](const NativeWifi::TNetwork &candidate) {
            return candidate.Name == name && (bssid.empty() || candidate.Bssid == bssid);
        });
    if (network == found.end())
        return {TJoinOutcome::NotInRange, {}};
    // An Unsupported network is not answered with PassphraseNeeded here; it goes on to the client,
    // whose reply decides.
    if (network->Security != NativeWifi::TSecurity::Open &&
        network->Security != NativeWifi::TSecurity::Unsupported && request.Passphrase.isEmpty())
        return {TJoinOutcome::PassphraseNeeded, {}};
    NativeWifi::TNetwork target = *network;
    target.Bssid = bssid; // locked to the access point only when one was asked for
    const NativeWifi::TJoinReply reply =
        FClient.Join(target, request.Passphrase.toStdString(), request.TimeoutMs, request.Stop);
    const QString detail = QString::fromStdString(reply.Detail);
    switch (reply.Outcome) {
    case NativeWifi::TJoin::Joined:
        return {TJoinOutcome::Joined, {}};
    case NativeWifi::TJoin::NotInRange:
        return {TJoinOutcome::NotInRange, detail};
    case NativeWifi::TJoin::PassphraseRefused:
        return {TJoinOutcome::PassphraseRefused, detail};
    case NativeWifi::TJoin::NoAddress:
        return {TJoinOutcome::NoAddress, detail};
    case NativeWifi::TJoin::TimedOut:
        return {TJoinOutcome::TimedOut, detail};
    case NativeWifi::TJoin::Cancelled:
        return {TJoinOutcome::Cancelled, detail};
    case NativeWifi::TJoin::Failed:
        break;
    }
    return {TJoinOutcome::Failed, detail};
}

void TWindowsWifi::Leave() {
    FClient.Leave();
}

QString TWindowsWifi::Restore(int timeoutMs, std::stop_token stop) {
    return QString::fromStdString(FClient.Restore(timeoutMs, stop));
}
