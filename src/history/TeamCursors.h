#pragma once

// Where the history stands with each team server (the table team_sync): the last visit recorded here
// that the server has, and the last of the server's visits seen here, each a cursor that only ever moves
// on. Every call needs the file open for recording.

#include "history/HistoryVisit.h"

#include <QList>
#include <QString>

#include <optional>

class QSqlQuery;
class THistoryFile;
class TVisitOrigin;

// Where the history stands with one team server.
struct TTeamSyncState {
    qint64 SentThrough = 0;     // the last visit recorded here (its id) that the server has
    qint64 ReceivedThrough = 0; // the server's sequence number of the last of its visits seen here
};

enum class TTeamCursor { Sent, Received };

class TTeamCursors {
public:
    TTeamCursors(THistoryFile &file, TVisitOrigin &origin) : FFile(file), FOrigin(origin) {}

    // For the team server named server (any stable key of it); both at 0 for a server not met yet.
    std::optional<TTeamSyncState> State(const QString &server);
    bool MarkSent(const QString &server, qint64 throughId);
    // Forgets where the history stands with the server: everything is sent and read again.
    bool Forget(const QString &server);
    // Within a write: moves the cursor to value, never back.
    static bool MoveOn(QSqlQuery &query, const QString &server, TTeamCursor cursor, qint64 value);

    // Visits recorded here (none received from a team server) after the id, oldest first: what the sent
    // cursor has yet to pass.
    std::optional<QList<THistoryVisit>> VisitsToSend(qint64 afterId, int limit);

private:
    THistoryFile &FFile;
    TVisitOrigin &FOrigin;
};
