/*
 * Keeps two positions for each server in a team_sync row, and lists the local visits that lie past
 * the sent one. SentThrough from State serves as afterId for VisitsToSend, and MarkSent then
 * stores how far the sending got, running MoveOn in a transaction of its own. TTeamPull::Receive
 * calls MoveOn inside its own write instead, so that the received cursor commits together with the
 * visits.
 */
#include "history/TeamCursors.h"

#include "history/HistoryFile.h"
#include "history/VisitOrigin.h"
#include "history/VisitRow.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

using namespace Qt::StringLiterals;

std::optional<TTeamSyncState> TTeamCursors::State(const QString &server) {
    QSqlQuery query(FFile.Database());
    query.prepare(u"SELECT sent_through, received_through FROM team_sync WHERE server = ?"_s);
    query.addBindValue(server);
    if (!query.exec()) {
        FFile.FailTo(u"read"_s, query.lastError().text());
        return std::nullopt;
    }
    TTeamSyncState state;
    // A server without a row leaves both at 0; nullopt is kept for a read that failed.
    if (query.next()) {
        state.SentThrough = query.value(0).toLongLong();
        state.ReceivedThrough = query.value(1).toLongLong();
    }
    return state;
}

std::optional<QList<THistoryVisit>> TTeamCursors::VisitsToSend(qint64 afterId, int limit) {
    QSqlQuery query(FFile.Database());
    query.setForwardOnly(true);
    // A pull stores the server's number in team_seq, so this filter keeps received visits from
    // being sent back.
    query.prepare(u"SELECT %1 FROM visit WHERE id > ? AND team_seq IS NULL ORDER BY id LIMIT ?"_s.arg(
        VisitSelectList(TVisitDatabase::Sqlite)));
    query.addBindValue(afterId);
    query.addBindValue(limit);
    if (!query.exec()) {
        FFile.FailTo(u"read"_s, query.lastError().text());
        return std::nullopt;
    }
    QList<THistoryVisit> visits;
    while (query.next())
        visits.append(FOrigin.Given(VisitFromRow(query)));
    return visits;
}

bool TTeamCursors::MoveOn(QSqlQuery &query, const QString &server, TTeamCursor cursor, qint64 value) {
    // For a new server the UPDATE below would match no row and still succeed, losing the value, so
    // the row is made first.
    query.prepare(u"INSERT INTO team_sync (server, sent_through, received_through) VALUES (?, 0, 0) "
                  u"ON CONFLICT (server) DO NOTHING"_s);
    query.addBindValue(server);
    if (!query.exec())
        return false;
    // Never backwards: a cursor only ever moves on.
    query.prepare(
        cursor == TTeamCursor::Sent
            ? u"UPDATE team_sync SET sent_through = max(sent_through, ?) WHERE server = ?"_s
            : u"UPDATE team_sync SET received_through = max(received_through, ?) WHERE server = ?"_s);
    // With 40 stored, 35 leaves 40 and 52 gives 52.
    query.addBindValue(value);
    query.addBindValue(server);
    return query.exec();
}

bool TTeamCursors::MarkSent(const QString &server, qint64 throughId) {
    QSqlQuery query(FFile.Database());
    if (!FFile.BeginWrite(query) || !MoveOn(query, server, TTeamCursor::Sent, throughId) ||
        !query.exec(u"COMMIT"_s)) {
        // Taken before the ROLLBACK, which runs on the same query and replaces its last error.
        const QString why = query.lastError().text();
        query.exec(u"ROLLBACK"_s);
        return FFile.FailTo(u"write to"_s, why);
    }
    return true;
}

bool TTeamCursors::Forget(const QString &server) {
    QSqlQuery query(FFile.Database());
    // A server without a row is no error: the DELETE matches nothing and succeeds.
    query.prepare(u"DELETE FROM team_sync WHERE server = ?"_s);
    query.addBindValue(server);
    if (!query.exec())
        return FFile.FailTo(u"write to"_s, query.lastError().text());
    return true;
}
