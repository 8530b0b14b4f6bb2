#include "HistoryDriverWarmUp.h"

#include <QSqlDatabase>

using namespace Qt::StringLiterals;

THistoryDriverWarmUp::THistoryDriverWarmUp(bool recording) {
    if (!recording)
        return;
    FLoading = std::thread([] {
        // A connection made and removed on this thread loads the plug-in, which Qt keeps for the program;
        // the store's own connection is made on the program's thread as before.
        const QString name = u"zy-history-driver-warm-up"_s;
        if (!QSqlDatabase::isDriverAvailable(u"QSQLITE"_s))
            return;
        { const QSqlDatabase connection = QSqlDatabase::addDatabase(u"QSQLITE"_s, name); }
        QSqlDatabase::removeDatabase(name);
    });
}

THistoryDriverWarmUp::~THistoryDriverWarmUp() {
    if (FLoading.joinable())
        FLoading.join();
}
