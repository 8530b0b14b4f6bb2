#pragma once

// When the last connection to a database in write-ahead-log mode closes, SQLite copies the log into the
// file and deletes it, and waits for the disk twice to do so safely: most of what recording one visit
// costs a program that records one and ends. Left in place, the log is read by the next connection like
// any log (a tool that opens the file reads it too); the store copies it in once it has grown.
//
// Qt SQL has no setting for it; SQLite's C interface has (SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE). It is
// reached through the copy of SQLite that Qt's driver plug-in itself calls, looked up from the plug-in,
// so that a connection is never handed to another copy's code (on Windows: the plug-in's own exports, then
// the DLLs it imports from, such as the sqlite3.dll our Windows build ships). Where the plug-in carries a
// private copy that it does not export (Qt's own builds for Windows and macOS), nothing is found: the call
// changes nothing and says so, and the log is copied in at close as before.

class QSqlDatabase;

// True when the open connection will leave the log as it is when it closes.
bool SkipCheckpointAtClose(const QSqlDatabase &database);
