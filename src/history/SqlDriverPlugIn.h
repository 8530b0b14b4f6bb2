#pragma once

// Qt finds a database driver by its name: it lists every plug-in folder it knows (their paths resolved
// link by link), reads the description of every plug-in in them (the PostgreSQL driver's too) and loads
// the first that names the driver. For the two drivers the history uses, the plug-in is loaded from the
// one file where that search would find it first: Qt's own plug-in folder, unless QT_PLUGIN_PATH names
// folders to search before it. Anything else (no such file, a file that is not that driver, a driver of
// another name) is left to Qt's search, so the driver used is always the one Qt would use.

#include <QString>

#include <string>

class QSqlDriverPlugin;

// The file of the driver's plug-in in Qt's plug-in folder; empty when Qt's search must find it.
QString SqlDriverPlugInFile(const QString &driver);

// The plug-in loaded from that file, kept for the program; nullptr when Qt's search must find it.
QSqlDriverPlugin *SqlDriverPlugInFromItsFile(const QString &driver);

// Only the dynamic loader's part of loading a plug-in: the file (in the system's encoding) and the
// libraries it needs mapped and bound, most of what loading a driver costs. No Qt code runs, so it may
// run on a thread of its own before the program's application object exists; Qt, loading the same file
// later, finds it mapped. Nothing where the system has no such loader or the file is not there.
void MapSqlDriverPlugIn(const std::string &file);
