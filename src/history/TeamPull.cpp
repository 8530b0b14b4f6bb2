#include "history/TeamPull.h"

#include "history/HistoryFile.h"
#include "history/HistorySchema.h"
#include "history/SqliteResult.h"
#include "history/TeamCursors.h"
#include "history/VisitOrigin.h"
#include "history/VisitRow.h"

#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

// The indexes a large pull leaves out until its end (their statements are the schema's).
const QString VisitIdentityIndex = u"visit_by_uuid"_s;
const QString VisitNodeIndex = u"visit_by_node"_s;
// Rows to one INSERT of a pull without the index of identities (SQLite takes up to 32,766 values).
constexpr int RowsPerInsert = 64;

// SQLite's page cache while receiving a batch from the team server.
constexpr int ReceiveCacheKiB = 64 * 1024;

// Binds a visit received from the team's server: its values, its number there, its receipt there.
void BindReceivedVisit(QSqlQuery &query, int first, const THistoryVisit &visit) {
    BindVisit(query, first, visit);
    query.bindValue(first + VisitValueCount, visit.Id); // the server's number
    query.bindValue(first + VisitValueCount + 1,
                    visit.ReceivedAt.isValid() ? QVariant(StoredTime(visit.ReceivedAt)) : QVariant());
}

// Whether the statement makes the index of that name.
bool HasIndexStatement(const QString &statement, const QString &index) {
    return statement.contains(u" INDEX "_s + index + u' ');
}

} // namespace

std::optional<int> TTeamPull::Receive(const QString &server, const QList<THistoryVisit> &visits,
                                      qint64 throughSeq, QList<THistoryVisit> *conflicting) {
    const QSqlDatabase database = FFile.Database();
    QSqlQuery query(database);
    QSqlQuery insert(database);
    const auto fail = [&](const QSqlQuery &failed) {
        const QString why = failed.lastError().text();
        query.exec(u"ROLLBACK"_s);
        FFile.FailTo(u"write to"_s, why);
        return std::nullopt;
    };
    // A batch touches pages all over the indexes: with the small cache of recording, SQLite would write
    // them to the log over and over before the commit. The batch's pages stay in memory until then.
    query.exec(u"PRAGMA cache_size = -%1"_s.arg(ReceiveCacheKiB));
    const auto smallCacheAgain =
        qScopeGuard([&] { query.exec(u"PRAGMA cache_size = -%1"_s.arg(THistoryFile::RecordCacheKiB)); });
    if (!FFile.BeginWrite(query))
        return fail(query);
    // A visit already here (recorded here, or received before) is the same visit: it is left as it is.
    // Without the index of identities (a pull that deferred it), FinishReceiving sorts that out.
    const bool identitiesIndexed = HasIndex(VisitIdentityIndex);
    const QString row = VisitValuePlaceholders(TVisitDatabase::Sqlite).chopped(1) + u", ?, ?)"_s;
    if (!insert.prepare(u"INSERT INTO visit (%1, team_seq, received_utc) VALUES %2%3"_s.arg(
            VisitValueColumns(), row, identitiesIndexed ? u" ON CONFLICT (uuid) DO NOTHING"_s : QString())))
        return fail(insert);
    QSqlQuery held(database);
    held.setForwardOnly(true);
    if (!held.prepare(u"SELECT %1 FROM visit WHERE uuid = ?"_s.arg(VisitSelectList(TVisitDatabase::Sqlite))))
        return fail(held);
    int added = 0;
    qsizetype first = 0;
    if (!identitiesIndexed) {
        // Nothing to tell apart visit by visit: many rows to a statement, far fewer calls for each.
        QStringList rows;
        rows.fill(row, RowsPerInsert);
        QSqlQuery many(database);
        if (!many.prepare(u"INSERT INTO visit (%1, team_seq, received_utc) VALUES %2"_s.arg(
                VisitValueColumns(), rows.join(u", "_s))))
            return fail(many);
        constexpr int PerRow = VisitValueCount + 2;
        for (; first + RowsPerInsert <= visits.size(); first += RowsPerInsert) {
            for (int index = 0; index < RowsPerInsert; ++index)
                BindReceivedVisit(many, index * PerRow, visits[first + index]);
            if (!many.exec())
                return fail(many);
            added += RowsPerInsert;
        }
    }
    for (const THistoryVisit &visit : visits.sliced(first)) {
        BindReceivedVisit(insert, 0, visit);
        if (!insert.exec())
            return fail(insert);
        if (insert.numRowsAffected() > 0) {
            ++added;
            continue;
        }
        if (!identitiesIndexed)
            continue;
        // Most often this laptop's own visit, or one received before; another visit under its identity is
        // told, never taken for it.
        held.bindValue(0, visit.Uuid);
        if (!held.exec())
            return fail(held);
        if (held.next()) {
            THistoryVisit here = FOrigin.Given(FFile.VisitOfRow(held));
            if (conflicting && !SameRecordedVisit(here, visit))
                conflicting->append(std::move(here));
        }
        held.finish();
    }
    insert.finish();
    if (!TTeamCursors::MoveOn(query, server, TTeamCursor::Received, throughSeq) || !query.exec(u"COMMIT"_s))
        return fail(query);
    FFile.KeepLogShort();
    return added;
}

bool TTeamPull::HasIndex(const QString &name) {
    QSqlQuery query(FFile.Database());
    query.prepare(u"SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?"_s);
    query.addBindValue(name);
    return query.exec() && query.next();
}

bool TTeamPull::DeferIndexes() {
    QSqlQuery query(FFile.Database());
    if (!FFile.BeginWrite(query) || !query.exec(u"DROP INDEX IF EXISTS %1"_s.arg(VisitIdentityIndex)) ||
        !query.exec(u"DROP INDEX IF EXISTS %1"_s.arg(VisitNodeIndex)) || !query.exec(u"COMMIT"_s)) {
        const QString why = query.lastError().text();
        query.exec(u"ROLLBACK"_s);
        return FFile.FailTo(u"write to"_s, why);
    }
    return true;
}

std::optional<int> TTeamPull::Finish(QList<THistoryVisit> *conflicting) {
    const QSqlDatabase database = FFile.Database();
    if (MissingHistoryIndexes(HistorySchemaVersion, database).isEmpty())
        return 0;
    QSqlQuery query(database);
    const auto fail = [&](const QSqlQuery &failed) -> std::optional<int> {
        const QString why = failed.lastError().text();
        query.exec(u"ROLLBACK"_s);
        FFile.FailTo(u"write to"_s, why);
        return std::nullopt;
    };
    if (!FFile.BeginWrite(query))
        return fail(query);
    // Made in one go; only when a visit came twice does the index of identities refuse to be made.
    int removed = 0;
    for (const QString &statement : MissingHistoryIndexes(HistorySchemaVersion, database)) {
        if (query.exec(statement))
            continue;
        if (SqlitePrimaryCode(query.lastError()) != SqliteConstraint ||
            !HasIndexStatement(statement, VisitIdentityIndex))
            return fail(query);
        const std::optional<int> twice = RemoveVisitsReceivedTwice(conflicting);
        if (!twice)
            return fail(query);
        removed = *twice;
        if (!query.exec(statement))
            return fail(query);
    }
    if (!query.exec(u"COMMIT"_s))
        return fail(query);
    FFile.KeepLogShort();
    return removed;
}

std::optional<int> TTeamPull::RemoveVisitsReceivedTwice(QList<THistoryVisit> *conflicting) {
    const QSqlDatabase database = FFile.Database();
    // The visits under an identity held more than once, the one to keep first.
    QSqlQuery twice(database);
    twice.setForwardOnly(true);
    if (!twice.exec(
            u"SELECT %1, row_number() OVER (PARTITION BY uuid ORDER BY team_seq IS NOT NULL, id) "
            u"FROM visit WHERE uuid IN (SELECT uuid FROM visit GROUP BY uuid HAVING count(*) > 1)"_s.arg(
                VisitSelectList(TVisitDatabase::Sqlite))))
        return std::nullopt;
    const int place = int(VisitSelectColumns(TVisitDatabase::Sqlite).size());
    QList<qint64> extra;
    THistoryVisit kept;
    while (twice.next()) {
        THistoryVisit visit = FOrigin.Given(FFile.VisitOfRow(twice));
        if (twice.value(place).toLongLong() == 1) {
            kept = std::move(visit);
            continue;
        }
        extra.append(visit.Id);
        if (conflicting && !SameRecordedVisit(kept, visit))
            conflicting->append(kept);
    }
    twice.finish();
    QSqlQuery remove(database);
    remove.prepare(u"DELETE FROM visit WHERE id = ?"_s);
    for (const qint64 id : extra) {
        remove.bindValue(0, id);
        if (!remove.exec())
            return std::nullopt;
    }
    // The nodes' counts took every row as it came.
    QSqlQuery recount(database);
    if (!extra.isEmpty() && (!recount.exec(u"DELETE FROM visit_node"_s) ||
                             !recount.exec(u"INSERT INTO visit_node SELECT node, count(*), max(recorded_utc) "
                                           u"FROM visit GROUP BY node"_s)))
        return std::nullopt;
    return int(extra.size());
}

std::optional<qint64> TTeamPull::VisitCount() {
    QSqlQuery query(FFile.Database());
    if (!query.exec(u"SELECT coalesce(sum(visits), 0) FROM visit_node"_s) || !query.next()) {
        FFile.FailTo(u"read"_s, query.lastError().text());
        return std::nullopt;
    }
    return query.value(0).toLongLong();
}
