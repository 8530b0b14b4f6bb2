/*
 * Builds the SELECTs for visits, nodes and networks and turns their rows into values.
 * SelectFromHistory does the shared work inside THistoryFile::Read: it resets the caller's result,
 * has the statement made for the layout just opened, binds, runs and passes on the rows. The
 * callers capture their result by reference, so their restart function must empty it, or a
 * repeated reading would add the same rows twice. Nullopt or false means the reading failed, while
 * an empty result is a history with nothing to show.
 */
#include "history/HistoryQueries.h"

#include "history/HistoryFile.h"
#include "history/HistorySchema.h"
#include "history/VisitOrigin.h"
#include "history/VisitRow.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <utility>

using namespace Qt::StringLiterals;

bool SelectFromHistory(THistoryFile &file, const std::function<QString()> &statement,
                       const QVariantList &values, const std::function<void()> &restart,
                       const std::function<void(const QSqlQuery &)> &row) {
    return file.Read([&] {
        restart();
        if (file.Missing())
            return true;
        // Asked for only here, inside Read, because the version and columns that shape the
        // statement are those of the file now open.
        const QString select = statement();
        if (select.isEmpty())
            return true;
        QSqlQuery query(file.Database());
        // Rows can only be walked forward, once, which spares Qt from caching a long history in
        // memory.
        query.setForwardOnly(true);
        bool ran = false;
        if (values.isEmpty()) {
            ran = query.exec(select);
        } else {
            query.prepare(select); // a statement that does not prepare fails to run, with SQLite's reason
            // Bound by position: the first value goes to the first question mark.
            for (const QVariant &value : values)
                query.addBindValue(value);
            ran = query.exec();
        }
        if (!ran)
            return file.FailTo(u"read"_s, query.lastError().text());
        while (query.next())
            row(query);
        return true;
    });
}

// The file's own conversion can leave the origin out for older visits; FOrigin completes it, so
// the queries here convert rows through this method.
THistoryVisit THistoryQueries::VisitOfRow(const QSqlQuery &row) {
    return FOrigin.Given(FFile.VisitOfRow(row));
}

std::optional<QList<THistoryVisit>> THistoryQueries::Visits(std::optional<quint16> node, bool newestFirst) {
    QList<THistoryVisit> visits;
    const auto statement = [&] {
        const QString order = newestFirst ? u"DESC"_s : u"ASC"_s;
        // The id settles the order of visits with equal times, and follows the same direction, so
        // newest first is the exact reverse of oldest first.
        return u"SELECT %1 FROM visit %2 ORDER BY recorded_utc %3, id %3"_s.arg(
            FFile.VisitSelection(), node ? u"WHERE node = ?"_s : QString(), order);
    };
    // Must hold a value exactly when the statement has its WHERE clause.
    const QVariantList values = node ? QVariantList{int(*node)} : QVariantList();
    if (!SelectFromHistory(
            FFile, statement, values, [&] { visits.clear(); },
            [&](const QSqlQuery &row) { visits.append(VisitOfRow(row)); }))
        return std::nullopt;
    return visits;
}

bool THistoryQueries::EachVisit(const std::function<void()> &restart,
                                const std::function<void(const THistoryVisit &)> &take) {
    // Set while the statement is made, thus before the first row arrives, and again at each
    // reading, since the layout may differ by then.
    int receivedColumn = 0;
    const auto statement = [&] {
        // An earlier layout, read as it stands, had no team yet: nothing in it was received.
        const QString received = FFile.HasVisitColumn(u"team_seq"_s) ? u"team_seq IS NOT NULL"_s : u"0"_s;
        const bool identities = FFile.HasVisitColumn(u"uuid"_s);
        // The received flag follows the visit's columns, and value() counts from 0, so the number
        // of columns before it is its index. A layout without uuid selects one column more: were
        // the list 14 long, the flag would be at 14 with uuid and at 15 without.
        receivedColumn = int(VisitSelectColumns(TVisitDatabase::Sqlite).size()) + (identities ? 0 : 1);
        return u"SELECT %1, %2 FROM visit"_s.arg(FFile.VisitSelection(), received);
    };
    return SelectFromHistory(FFile, statement, {}, restart, [&](const QSqlQuery &row) {
        THistoryVisit visit = VisitOfRow(row);
        visit.Received = row.value(receivedColumn).toBool();
        take(visit);
    });
}

std::optional<QList<THistoryNode>> THistoryQueries::Nodes() {
    QList<THistoryNode> nodes;
    const auto statement = [&] {
        // Counted as the visits come (a trigger) rather than over every visit at each look; a file of the
        // first layout, which kept no counts, is counted here.
        const QString counts = FFile.Version() >= HistoryIdentityVersion
                                   ? u"visit_node"_s
                                   : u"(SELECT node, count(*) AS visits, max(recorded_utc) AS last_utc "
                                     u"FROM visit GROUP BY node)"_s;
        return u"SELECT node, visits, last_utc FROM %1 ORDER BY last_utc DESC, node"_s.arg(counts);
    };
    if (!SelectFromHistory(
            FFile, statement, {}, [&] { nodes.clear(); },
            [&](const QSqlQuery &row) {
                // The positions follow the SELECT above: node, visits, last_utc.
                nodes.append({static_cast<quint16>(row.value(0).toUInt()), row.value(1).toInt(),
                              TimeFromStore(row.value(2))});
            }))
        return std::nullopt;
    return nodes;
}

std::optional<QHash<QString, THistoryVisit>> THistoryQueries::NetworkVisits() {
    QHash<QString, THistoryVisit> visits;
    const auto statement = [&] {
        // A file of a layout before networks were kept knows of none.
        if (!FFile.HasVisitColumn(u"network"_s))
            return QString();
        // Oldest first, so the newest of each network is the one kept.
        return u"SELECT %1 FROM visit WHERE network IS NOT NULL AND network <> '' ORDER BY recorded_utc, id"_s
            .arg(FFile.VisitSelection());
    };
    if (!SelectFromHistory(
            FFile, statement, {}, [&] { visits.clear(); },
            [&](const QSqlQuery &row) {
                THistoryVisit visit = VisitOfRow(row);
                // Inserting under a name already present replaces the earlier visit, which is why
                // the order of the SELECT matters.
                visits.insert(visit.Network, std::move(visit));
            }))
        return std::nullopt;
    return visits;
}
