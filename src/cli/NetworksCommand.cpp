#include "cli/NetworksCommand.h"

#include "link/BeaconText.h"
#include "wifi/NetworkPattern.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

QString TNetworksRequest::DefaultNetworkPatternText() {
    return DefaultNetworkPattern;
}

namespace {

struct TLastVisit {
    quint16 Node = 0;
    QDateTime At; // UTC
};

// The newest visit of each network the history knows; a history that cannot be read lists none, said once.
QHash<QString, TLastVisit> LastVisits(const TCommandLineSettings &settings, QTextStream &errors) {
    QHash<QString, TLastVisit> last;
    THistoryStore store(settings.HistoryPath, THistoryAccess::ReadOnly);
    const auto visits = store.Visits(); // newest first
    if (!visits) {
        errors << "zybeacon: the last visits are not shown: " << store.ErrorText() << Qt::endl;
        return last;
    }
    for (const THistoryVisit &visit : *visits) {
        // The first row met for a network wins, which is right only while the rows come newest
        // first: visits to A at 10:00, B at 09:00 and A at 08:00 keep 10:00 for A. Visits without
        // a network name have nothing to be looked up by.
        if (!visit.Network.isEmpty() && !last.contains(visit.Network))
            last.insert(visit.Network, {visit.Node, visit.RecordedAt});
    }
    return last;
}

QString LocalTimeText(const QDateTime &utc, const TCommandLineSettings &settings) {
    const QDateTime shown = settings.Zone ? utc.toTimeZone(*settings.Zone) : utc.toLocalTime();
    return shown.toString(u"yyyy-MM-dd HH"_s + settings.TimeSeparator + u"mm"_s);
}

} // namespace

int ListNetworks(const TNetworksRequest &request, QTextStream &output, QTextStream &errors,
                 const TCommandLineSettings &settings) {
    const std::unique_ptr<TWifi> wifi = settings.Wifi ? settings.Wifi() : CreateSystemWifi();
    const TNetworkList list = wifi->Networks();
    if (!list.Networks) {
        const QString why =
            list.Problem == TListProblem::WifiOff && list.Error.isEmpty() ? WifiOffText() : list.Error;
        errors << "zybeacon: " << why << Qt::endl;
        return ExitNoWifi;
    }
    QList<TWifiNetwork> matching;
    for (const TWifiNetwork &network : *list.Networks) {
        if (MatchesNetworkPattern(request.Pattern, network.Name))
            matching.append(network);
    }
    const QHash<QString, TLastVisit> last = LastVisits(settings, errors);

    if (request.Json) {
        QJsonArray array;
        for (const TWifiNetwork &network : matching) {
            QJsonObject object{{u"name"_s, network.Name},
                               {u"signal"_s, network.Signal},
                               {u"secured"_s, network.Secured},
                               {u"bssid"_s, network.Bssid},
                               {u"lastVisit"_s, QJsonValue::Null}};
            if (const auto visit = last.constFind(network.Name); visit != last.constEnd())
                object[u"lastVisit"_s] = QJsonObject{{u"nodeAddress"_s, int(visit->Node)},
                                                     {u"time"_s, visit->At.toString(Qt::ISODate)}};
            array.append(object);
        }
        output << QJsonDocument(array).toJson();
        output.flush();
        return ExitSuccess;
    }
    if (matching.isEmpty()) {
        output << "No network in range matches " << request.Pattern << "." << Qt::endl;
        return ExitSuccess;
    }
    qsizetype width = 7;
    for (const TWifiNetwork &network : matching)
        width = std::max(width, network.Name.size());
    // Two beacons of one name are two lines, told apart by their access point's address.
    constexpr qsizetype BssidWidth = 17;
    output << "Signal  Security  " << u"Network"_s.leftJustified(width) << "  "
           << u"Access point"_s.leftJustified(BssidWidth) << "  Last visit" << Qt::endl;
    for (const TWifiNetwork &network : matching) {
        const auto visit = last.constFind(network.Name);
        const QString visitText =
            visit == last.constEnd()
                ? u"none"_s
                : u"node %1, %2"_s.arg(NodeAddressText(visit->Node), LocalTimeText(visit->At, settings));
        output << u"%1%"_s.arg(network.Signal, 5) << "   " << (network.Secured ? u"secured"_s : u"open   "_s)
               << "   " << network.Name.leftJustified(width) << "  "
               << (network.Bssid.isEmpty() ? u"unknown"_s : network.Bssid).leftJustified(BssidWidth) << "  "
               << visitText << Qt::endl;
    }
    return ExitSuccess;
}

QString TNetworksCommand::TakePositional(const QString &, const QStringList &positional) {
    if (positional.size() > 1)
        return u"networks takes at most one PATTERN, \"%1\" is one too many"_s.arg(positional[1]);
    if (positional.size() == 1)
        FRequest.Pattern = positional.front();
    return {};
}

QString TNetworksCommand::TakeOptions(const TCommandArguments &arguments) {
    FRequest.Json = arguments.IsSet(u"json"_s);
    return {};
}

int TNetworksCommand::Run(const TCommandContext &context) {
    return ListNetworks(FRequest, context.Output, context.Errors, context.Settings);
}
