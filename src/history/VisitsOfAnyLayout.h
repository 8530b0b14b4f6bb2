#pragma once

// Reading the visits of a history file of any layout this program has written, as it stands: a look
// never brings a file up to date, so the columns an earlier layout lacks read as empty, and the visits
// recorded before visits had an identity get the one they will be given when the file is brought up to
// date. That identity comes from what the file holds of the visit, so every copy of the file gives each
// visit the same one and the team's server keeps it once.

#include <QString>
#include <QStringList>

class QSqlDatabase;
class QSqlQuery;

// The columns of the file's visit table; empty when it has none.
QStringList VisitColumnsOf(const QSqlDatabase &database);

// VisitFromRow's select list for a visit table with these columns. With occurrence, one column more at
// VisitOccurrenceColumn: the visit's place (0, 1, ...) among the visits the file holds alike in every
// column that makes the identity, by id.
QString VisitSelectListOf(const QStringList &fileColumns, bool withOccurrence = false);
inline constexpr int VisitOccurrenceColumn = 16;

// The identity of a visit that has none, from a row of VisitSelectListOf(..., true).
QString DerivedVisitUuid(const QSqlQuery &row);
