#include "app/networks/NetworkListModel.h"

#include "app/lang/TsiLang.h"
#include "app/networks/NetworkTexts.h"
#include "app/texts/HistoryTexts.h"
#include "link/BeaconText.h"
#include "wifi/NetworkPattern.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

bool SameRow(const TNetworkInRange &a, const TNetworkInRange &b) {
    const auto visitKey = [](const TNetworkInRange &entry) {
        return entry.LastVisit ? std::make_tuple(entry.LastVisit->Node, entry.LastVisit->RecordedAt,
                                                 entry.LastVisit->Outcome)
                               : std::make_tuple(quint16(0), QDateTime(), QString());
    };
    return a.Network.Name == b.Network.Name && a.Network.Bssid == b.Network.Bssid &&
           a.Network.Signal == b.Network.Signal && a.Network.Secured == b.Network.Secured &&
           a.LastVisit.has_value() == b.LastVisit.has_value() && visitKey(a) == visitKey(b);
}

} // namespace

TNetworkListModel::TNetworkListModel(const TsiLang &lang, QObject *parent)
    : QAbstractTableModel(parent), FLang(lang) {}

void TNetworkListModel::SetNetworks(const QList<TNetworkInRange> &networks, const QString &pattern) {
    FAll = networks;
    FPattern = pattern;
    QList<TNetworkInRange> shown;
    for (const TNetworkInRange &entry : FAll) {
        if (MatchesNetworkPattern(FPattern, entry.Network.Name))
            shown.append(entry);
    }
    std::stable_sort(shown.begin(), shown.end(), [](const TNetworkInRange &a, const TNetworkInRange &b) {
        return a.Network.Signal > b.Network.Signal;
    });
    Show(std::move(shown));
}

void TNetworkListModel::SetPattern(const QString &pattern) {
    SetNetworks(FAll, pattern);
}

void TNetworkListModel::Show(QList<TNetworkInRange> shown) {
    const bool sameNames =
        shown.size() == FShown.size() && std::equal(shown.cbegin(), shown.cend(), FShown.cbegin(),
                                                    [](const TNetworkInRange &a, const TNetworkInRange &b) {
                                                        return a.Network.Name == b.Network.Name &&
                                                               a.Network.Bssid == b.Network.Bssid;
                                                    });
    if (!sameNames) {
        beginResetModel();
        FShown = std::move(shown);
        endResetModel();
        return;
    }
    for (int row = 0; row < FShown.size(); ++row) {
        if (SameRow(FShown[row], shown[row]))
            continue;
        FShown[row] = shown[row];
        emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
    }
}

QList<int> TNetworkListModel::RowsOf(const QString &name) const {
    QList<int> rows;
    for (int row = 0; row < FShown.size(); ++row) {
        if (FShown[row].Network.Name == name)
            rows.append(row);
    }
    return rows;
}

int TNetworkListModel::RowOf(const TWifiNetwork &accessPoint) const {
    for (int row = 0; row < FShown.size(); ++row) {
        if (FShown[row].Network.Name == accessPoint.Name && FShown[row].Network.Bssid == accessPoint.Bssid)
            return row;
    }
    return -1;
}

int TNetworkListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(FShown.size());
}

int TNetworkListModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QString TNetworkListModel::Text(const TNetworkInRange &entry, int column) const {
    const std::optional<THistoryVisit> &visit = entry.LastVisit;
    switch (column) {
    case ColumnNetwork:
        return entry.Network.Name;
    case ColumnSignal:
        return NetworkText(FLang, u"IDS_NET_SIGNAL_VALUE"_s).arg(entry.Network.Signal);
    case ColumnSecurity:
        return NetworkText(FLang, entry.Network.Secured ? u"IDS_NET_SECURED"_s : u"IDS_NET_OPEN"_s);
    case ColumnNode:
        return visit ? NodeAddressText(visit->Node) : QString();
    case ColumnLastVisit:
        return visit ? VisitTimeText(visit->RecordedAt) : NetworkText(FLang, u"IDS_NET_NEVER_VISITED"_s);
    case ColumnOutcome:
        return visit ? VisitOutcomeText(visit->Outcome, FLang) : QString();
    default:
        return {};
    }
}

QVariant TNetworkListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= FShown.size())
        return {};
    const TNetworkInRange &entry = FShown[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return Text(entry, index.column());
    case Qt::ToolTipRole:
        // Two beacons of one name are told apart by their access point's address.
        if (index.column() == ColumnNetwork && !entry.Network.Bssid.isEmpty())
            return u"%1 (%2)"_s.arg(entry.Network.Name, entry.Network.Bssid);
        return index.column() == ColumnOutcome ? QVariant(Text(entry, index.column())) : QVariant();
    case SignalRole:
        return entry.Network.Signal;
    default:
        return {};
    }
}

QVariant TNetworkListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const QString keys[] = {u"IDS_NET_COL_NETWORK"_s,    u"IDS_NET_COL_SIGNAL"_s,
                                   u"IDS_NET_COL_SECURITY"_s,   u"IDS_NET_COL_NODE"_s,
                                   u"IDS_NET_COL_LAST_VISIT"_s, u"IDS_NET_COL_OUTCOME"_s};
    return section >= 0 && section < ColumnCount ? NetworkText(FLang, keys[section]) : QVariant();
}
