#pragma once

// zybeacon sync: the laptop's history and the team's PostgreSQL server brought up to date with each other;
// zybeacon sync --create-schema: the server's tables and roles made, by its administrator.

#include <QStringList>
#include <QTextStream>

struct TCommandLineSettings;

// Whether the command line names the sync command (its options are its own).
bool IsSyncCommand(const QStringList &arguments);
// arguments[0] is the program's name. Returns a TExitCode.
int RunSyncCommand(const QStringList &arguments, QTextStream &output, QTextStream &errors,
                   const TCommandLineSettings &settings);
