#pragma once

// Where two configurations differ, field by field in the JSON profile's own names, so an operator can
// tell what a beacon holds against what it should hold ("schedules[slot 3].from.time: 21:30 ...").

#include "ZyStruct.h"

#include <QList>
#include <QString>

struct TFieldDifference {
    QString Field;    // "mode", "flashPattern", "sendScheduleTo[1]", "schedules[slot 3].from.time", "byte 17"
    QString Actual;   // the value in the first configuration, as the profile writes it
    QString Expected; // the value in the second
};

// Compares what the window would show of each; where both show the same but the 86 bytes still differ
// (bytes the window does not show), the differing bytes are listed by offset.
QList<TFieldDifference> ConfigDifferences(const TBeaconConfig &actual, const TBeaconConfig &expected);

// "schedules[slot 3].from.time: 21:30 on the beacon, 22:00 in the profile" for actualWhere "on the beacon"
// and expectedWhere "in the profile".
QString DifferenceText(const TFieldDifference &difference, const QString &actualWhere,
                       const QString &expectedWhere);
