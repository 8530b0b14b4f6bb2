#pragma once

// Where two configurations differ, field by field in the JSON profile's own names, so an operator can
// tell what a beacon holds against what it should hold ("schedules[slot 3].from.time: 21:30 ...").

#include "link/ZyStruct.h"

#include <QList>
#include <QString>

// What a difference is about, so that it can also be told in the window's words (WordedDifference.h).
enum class TDifferenceSubject {
    Mode,
    FlashPattern, // mode "always-on"
    SendScheduleTo,
    ScheduleInUse,
    FromDay,
    FromMonth,
    FromTime,
    ToDay,
    ToMonth,
    ToTime,
    Days,
    ScheduleFlashPattern,
    Byte, // a byte the window does not show
};

struct TFieldDifference {
    QString Field;    // "mode", "flashPattern", "sendScheduleTo[1]", "schedules[slot 3].from.time", "byte 17"
    QString Actual;   // the value in the first configuration, as the profile writes it
    QString Expected; // the value in the second
    TDifferenceSubject Subject = TDifferenceSubject::Byte;
    int Index = 0; // the schedule's slot (1..7), the device (0..2) of sendScheduleTo, the byte's offset
    // The values as numbers where words stand for them: the mode (TProfileMode), a flash pattern, a month
    // (0..11), the days (DaysOfWeek), in use (1) or not (0), the byte.
    int ActualValue = 0;
    int ExpectedValue = 0;
};

// Compares what the window would show of each; where both show the same but the 86 bytes still differ
// (bytes the window does not show), the differing bytes are listed by offset.
QList<TFieldDifference> ConfigDifferences(const TBeaconConfig &actual, const TBeaconConfig &expected);

// "schedules[slot 3].from.time: 21:30 on the beacon, 22:00 in the profile" for actualWhere "on the beacon"
// and expectedWhere "in the profile".
QString DifferenceText(const TFieldDifference &difference, const QString &actualWhere,
                       const QString &expectedWhere);
