#pragma once

// SQLite's result codes, as Qt's driver reports them with an error (extended codes, as text).

#include <QSqlError>

inline constexpr int SqliteBusy = 5;
inline constexpr int SqliteReadOnly = 8;
inline constexpr int SqliteCorrupt = 11;
inline constexpr int SqliteConstraint = 19;
inline constexpr int SqliteNotADatabase = 26;

// The primary code of the error; -1 when it carries none.
inline int SqlitePrimaryCode(const QSqlError &error) {
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    return ok ? code & 0xFF : -1;
}

// Whether the error says the file is no database SQLite can use (damaged, or not a database at all).
inline bool SqliteSaysUnreadable(const QSqlError &error) {
    const int code = SqlitePrimaryCode(error);
    return code == SqliteCorrupt || code == SqliteNotADatabase;
}
