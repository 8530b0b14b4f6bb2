#pragma once

// The layout of the history file, by version. The file's PRAGMA user_version is the version it holds;
// opening it for recording runs each later step in turn, so a file from an older program is brought up
// to date in place and nothing in it is lost.

#include <QList>
#include <QMap>
#include <QStringList>

#include <optional>

class QSqlDatabase;
class QSqlError;

inline constexpr int HistorySchemaVersion = 4;
// The first version whose visits have an identity (uuid, origin) and whose nodes are counted.
inline constexpr int HistoryIdentityVersion = 2;

// Steps()[n] brings a file from version n to version n + 1. Version 0 is a new, empty file.
const QList<QStringList> &HistorySchemaSteps();

// What a database holds, for telling whose it is: each table with its columns (name, type, NOT NULL,
// default, key), each view and trigger by name. Indexes are left out: they speed the reading and say
// nothing about what the rows mean.
using THistoryLayout = QMap<QString, QStringList>;

// The layout of the database; false (error set) when it cannot be read.
bool ReadHistoryLayout(const QSqlDatabase &database, THistoryLayout &layout, QSqlError &error);

// The version whose layout this is: 0 for an empty one, nothing when no version has it (another
// program's database). A copy of a history made with SQLite's .dump has every table and row but not the
// version number, which lives in the file's header; its layout still tells the version.
std::optional<int> HistoryVersionOfLayout(const THistoryLayout &layout);

// Gives each visit without an identity the one derived from what the file holds of it (the same in every
// copy of the file): run within the transaction that brings a file up to date.
bool GiveVisitsIdentities(const QSqlDatabase &database, QSqlError &error);

// The statements that make the indexes a file of that version has and this database lacks.
QStringList MissingHistoryIndexes(int version, const QSqlDatabase &database);
