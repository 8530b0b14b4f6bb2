#pragma once

// The layout of the history file, by version. The file's PRAGMA user_version is the version it holds;
// opening it for recording runs each later step in turn, so a file from an older program is brought up
// to date in place and nothing in it is lost.

#include <QList>
#include <QStringList>

inline constexpr int HistorySchemaVersion = 1;

// Steps()[n] brings a file from version n to version n + 1. Version 0 is a new, empty file.
const QList<QStringList> &HistorySchemaSteps();
