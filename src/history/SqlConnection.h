#pragma once

// Qt SQL keeps its connections by name; one can be removed only once no QSqlDatabase copy holds it. Every
// connection of the history (the file, the team's server, the reference layouts) is added and removed
// here, whatever its driver.

#include <QSqlDatabase>
#include <QString>

// Whether the driver (QSQLITE, QPSQL) is installed.
bool SqlDriverAvailable(const QString &driver);

// A new connection of that driver under that name, not opened; invalid when the driver is not installed.
QSqlDatabase AddSqlConnection(const QString &driver, const QString &name);

// Closes the named connection and removes it; nothing when the name is empty. Queries on it must be gone.
void CloseSqlConnection(const QString &name);
