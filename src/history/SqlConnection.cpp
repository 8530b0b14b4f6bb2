#include "SqlConnection.h"

#include <QSqlDatabase>

void CloseSqlConnection(const QString &name) {
    if (name.isEmpty())
        return;
    {
        QSqlDatabase database = QSqlDatabase::database(name, false);
        database.close();
    } // the last copy gone, so that the removal does not warn of a connection still in use
    QSqlDatabase::removeDatabase(name);
}
