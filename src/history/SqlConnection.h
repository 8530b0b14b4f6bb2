#pragma once

// Qt SQL keeps its connections by name; one can be removed only once no QSqlDatabase copy holds it.

#include <QString>

// Closes the named connection and removes it; nothing when the name is empty. Queries on it must be gone.
void CloseSqlConnection(const QString &name);
