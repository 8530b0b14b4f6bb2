#pragma once

// A visit as a row, for both databases that hold visits: the laptop's SQLite history and the team's
// PostgreSQL server. The columns, how a visit's values are bound and how a row is read back are written
// once here; the two databases differ only in how a time and a UUID are written in their SQL.

#include "history/HistoryVisit.h"

#include <QString>
#include <QStringList>

class QSqlQuery;
class QVariant;

enum class TVisitDatabase { Sqlite, Postgres };

// The columns a visit fills, in binding order (the store's own id and bookkeeping left out).
QString VisitValueColumns();
// One row's placeholders for those columns: "(?, ?, ...)".
QString VisitValuePlaceholders(TVisitDatabase database);
// Binds the visit's values from placeholder `first` on, in the order of VisitValueColumns().
void BindVisit(QSqlQuery &query, int first, const THistoryVisit &visit);
inline constexpr int VisitValueCount = 14;

// The select list that VisitFromRow reads: the id (or another key of the database's own) comes first.
QString VisitSelectList(TVisitDatabase database, const QString &idColumn = QStringLiteral("id"));
// The same, one entry per column (in SQLite each is the column's plain name).
QStringList VisitSelectColumns(TVisitDatabase database, const QString &idColumn = QStringLiteral("id"));
THistoryVisit VisitFromRow(const QSqlQuery &row);

// Times are kept as UTC ISO 8601 text with milliseconds, which sorts as the times do.
QString StoredTime(const QDateTime &time);
QDateTime TimeFromStore(const QVariant &stored);

// A new visit identity: a random UUID, lower case, without braces.
QString NewVisitUuid();
