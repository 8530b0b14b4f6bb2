#include "WindowsWifi.h"

QString TWindowsWifi::Unavailable() {
    return QString::fromStdString(FClient.Unavailable());
}

TNetworkList TWindowsWifi::Networks(int maxAgeMs, std::stop_token) {
    const bool scan = !FSinceScan.isValid() || FSinceScan.elapsed() >= maxAgeMs;
    std::vector<NativeWifi::TNetwork> found;
    std::string error;
    if (!FClient.Networks(scan, found, error))
        return {std::nullopt, QString::fromStdString(error), TListProblem::Failed};
    if (scan)
        FSinceScan.start();
    FLast.clear();
    for (const NativeWifi::TNetwork &network : found)
        FLast.append({QString::fromStdString(network.Name),
                      network.Signal,
                      network.Secured,
                      {},
                      network.Secured ? TWifiSecurity::WpaPersonal : TWifiSecurity::Open});
    return {FLast, {}};
}

TJoinResult TWindowsWifi::Join(const TJoinRequest &request) {
    const QString &name = request.Name;
    const QString &passphrase = request.Passphrase;
    if (const QString why = Unavailable(); !why.isEmpty())
        return {TJoinOutcome::NotAvailable, why};
    const TNetworkList list = Networks(0);
    if (!list.Networks)
        return {TJoinOutcome::Failed, list.Error};
    const auto network =
        std::find_if(list.Networks->begin(), list.Networks->end(),
                     [&name](const TWifiNetwork &candidate) { return candidate.Name == name; });
    if (network == list.Networks->end())
        return {TJoinOutcome::NotInRange, {}};
    if (network->Secured && passphrase.isEmpty())
        return {TJoinOutcome::PassphraseNeeded, {}};
    const NativeWifi::TJoinReply reply =
        FClient.Join(name.toStdString(), passphrase.toStdString(), network->Secured, request.TimeoutMs,
                     [&request] { return request.Stop.stop_requested(); });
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

QString TWindowsWifi::Restore(int timeoutMs, std::stop_token) {
    return QString::fromStdString(FClient.Restore(timeoutMs));
}
