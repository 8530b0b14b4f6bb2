/*
 * Forwards each call to the native client, converting between QString and std::string and mapping
 * its reply codes to TJoinOutcome. Join checks availability, then takes a fresh list to learn
 * whether the network is in range and secured, and only then asks the client to connect.
 */
#include "WindowsWifi.h"

QString TWindowsWifi::Unavailable() {
    return QString::fromStdString(FClient.Unavailable());
}

TNetworkList TWindowsWifi::Networks(int maxAgeMs) {
    // With 5000 a list asked for 4999 ms after the last scan needs no new one, at 5000 ms it does;
    // the client is asked for its list either way.
    const bool scan = !FSinceScan.isValid() || FSinceScan.elapsed() >= maxAgeMs;
    std::vector<NativeWifi::TNetwork> found;
    std::string error;
    if (!FClient.Networks(scan, found, error))
        return {std::nullopt, QString::fromStdString(error)};
    // Restarted only after success, so a failed scan does not count as fresh and the next call can
    // scan again.
    if (scan)
        FSinceScan.start();
    FLast.clear();
    for (const NativeWifi::TNetwork &network : found)
        FLast.append({QString::fromStdString(network.Name), network.Signal, network.Secured});
    return {FLast, {}};
}

TJoinResult TWindowsWifi::Join(const QString &name, const QString &passphrase, int timeoutMs,
                               const std::function<bool()> &cancelled) {
    if (const QString why = Unavailable(); !why.isEmpty())
        return {TJoinOutcome::NotAvailable, why};
    // An age of 0 forces a scan, since the elapsed time is never below it.
    const TNetworkList list = Networks(0);
    if (!list.Networks)
        return {TJoinOutcome::Failed, list.Error};
    const auto network =
        std::find_if(list.Networks->begin(), list.Networks->end(),
                     [&name](const TWifiNetwork &candidate) { return candidate.Name == name; });
    if (network == list.Networks->end())
        return {TJoinOutcome::NotInRange, {}};
    // Settled before the client is called, so a missing passphrase is not reported as a refused
    // one.
    if (network->Secured && passphrase.isEmpty())
        return {TJoinOutcome::PassphraseNeeded, {}};
    const NativeWifi::TJoinReply reply =
        FClient.Join(name.toStdString(), passphrase.toStdString(), network->Secured, timeoutMs, cancelled);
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
    // Leaves the switch for the return below, which also catches a value outside the listed ones.
    case NativeWifi::TJoin::Failed:
        break;
    }
    return {TJoinOutcome::Failed, detail};
}

void TWindowsWifi::Leave() {
    FClient.Leave();
}

QString TWindowsWifi::Restore(int timeoutMs) {
    return QString::fromStdString(FClient.Restore(timeoutMs));
}
