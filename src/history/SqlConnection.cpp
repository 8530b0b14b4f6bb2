#include "history/SqlConnection.h"

#include "history/SqlDriverPlugIn.h"

#include <QSqlDriverPlugin>

bool SqlDriverAvailable(const QString &driver) {
    return SqlDriverPlugInFromItsFile(driver) != nullptr || QSqlDatabase::isDriverAvailable(driver);
}

QSqlDatabase AddSqlConnection(const QString &driver, const QString &name) {
    if (QSqlDriverPlugin *plugIn = SqlDriverPlugInFromItsFile(driver)) {
        if (QSqlDriver *made = plugIn->create(driver))
            return QSqlDatabase::addDatabase(made, name); // which owns it from now on
    }
    return QSqlDatabase::addDatabase(driver, name);
}

void CloseSqlConnection(const QString &name) {
    if (name.isEmpty())
        return;
    {
        QSqlDatabase database = QSqlDatabase::database(name, false);
        database.close();
    } // the last copy gone, so that the removal does not warn of a connection still in use
    QSqlDatabase::removeDatabase(name);
}
