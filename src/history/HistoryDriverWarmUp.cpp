#include "history/HistoryDriverWarmUp.h"

#include "history/SqlDriverPlugIn.h"

#include <QFile>

#include <string>

using namespace Qt::StringLiterals;

THistoryDriverWarmUp::THistoryDriverWarmUp(bool recording) {
    if (!recording)
        return;
    // Found on this thread: a thread's first Qt call before the application object exists would make it
    // Qt's main thread.
    const QString file = SqlDriverPlugInFile(u"QSQLITE"_s);
    if (file.isEmpty())
        return;
    FLoading = std::thread([path = QFile::encodeName(file).toStdString()] { MapSqlDriverPlugIn(path); });
}

THistoryDriverWarmUp::~THistoryDriverWarmUp() {
    if (FLoading.joinable())
        FLoading.join();
}
