#pragma once

// Which networks are beacons: a name pattern where '*' stands for any run of characters (none too) and
// '?' for exactly one; every other character stands for itself, case and all, as network names do.

#include <QString>

inline const QString DefaultNetworkPattern = QStringLiteral("*");

bool MatchesNetworkPattern(const QString &pattern, const QString &name);
