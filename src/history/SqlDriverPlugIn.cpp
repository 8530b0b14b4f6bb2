/*
 * Turns a driver name into the plug-in's file, loads it if its description names that driver, and
 * keeps the answer for the whole program. An empty path or nullptr sends the caller to Qt's own
 * search.
 */
#include "history/SqlDriverPlugIn.h"

#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QMutex>
#include <QPluginLoader>
#include <QSqlDriverPlugin>

#if defined(Q_OS_UNIX)
#include <dlfcn.h>
#endif

using namespace Qt::StringLiterals;

namespace {

// QSQLITE gives qsqlite.dll on Windows, libqsqlite.dylib on macOS and libqsqlite.so elsewhere.
QString PlugInName(const QString &driver) {
    QString base;
    if (driver == u"QSQLITE")
        base = u"qsqlite"_s;
    else if (driver == u"QPSQL")
        base = u"qsqlpsql"_s;
    else
        return {};
#if defined(Q_OS_WIN)
    return base + u".dll"_s;
#elif defined(Q_OS_DARWIN)
    return u"lib"_s + base + u".dylib"_s;
#else
    return u"lib"_s + base + u".so"_s;
#endif
}

// Loaded once per driver and kept, as Qt keeps the plug-ins its search loads.
QSqlDriverPlugin *PlugInOf(const QString &driver) {
    static QMutex mutex;
    static QHash<QString, QSqlDriverPlugin *> plugIns;
    // Held while loading too, so a second thread asking for the same driver waits and gets the
    // first one's result.
    const QMutexLocker lock(&mutex);
    if (const auto known = plugIns.constFind(driver); known != plugIns.cend())
        return *known;
    QSqlDriverPlugin *plugIn = nullptr;
    const QString file = SqlDriverPlugInFile(driver);
    if (!file.isEmpty() && QFileInfo::exists(file)) {
        QPluginLoader loader(file);
        // The description is read without running the library's code; instance() loads it only
        // once the key matches.
        const QJsonArray keys = loader.metaData().value(u"MetaData"_s).toObject().value(u"Keys"_s).toArray();
        if (keys.contains(driver))
            plugIn = qobject_cast<QSqlDriverPlugin *>(loader.instance());
    }
    // A nullptr is kept as well, so a file put there later goes unnoticed until the program starts
    // again.
    plugIns.insert(driver, plugIn);
    return plugIn;
}

} // namespace

QString SqlDriverPlugInFile(const QString &driver) {
    const QString name = PlugInName(driver);
    // A variable set to an empty value counts as not set.
    if (name.isEmpty() || !qEnvironmentVariableIsEmpty("QT_PLUGIN_PATH"))
        return {};
    return QLibraryInfo::path(QLibraryInfo::PluginsPath) + u"/sqldrivers/"_s + name;
}

QSqlDriverPlugin *SqlDriverPlugInFromItsFile(const QString &driver) {
    return PlugInOf(driver);
}

void MapSqlDriverPlugIn(const std::string &file) {
#if defined(Q_OS_UNIX)
    if (file.empty())
        return;
    // Never closed: Qt opens the same file when it loads the plug-in, and finds it mapped.
    dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
#else
    Q_UNUSED(file);
#endif
}
