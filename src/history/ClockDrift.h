#pragma once

// How far the beacon's clock is from the computer's. A schedule runs on the beacon's own clock and the
// beacon can only be asked for it, never set, so a drifted clock must be pointed out to the technician.

#include <QDateTime>
#include <QString>

#include <cstdint>

// Beyond this many seconds either way the drift is pointed out; up to it, it is ordinary.
inline constexpr qint64 ClockDriftLimitSeconds = 120;

struct TClockDrift {
    qint64 Seconds = 0; // the beacon's clock minus the computer's: positive when the beacon is fast
    bool Flagged() const { return Seconds > ClockDriftLimitSeconds || Seconds < -ClockDriftLimitSeconds; }
    bool Fast() const { return Seconds > 0; }
};

// deviceClock: the beacon's clock as it sends it (signed seconds since 1970 UTC); computerClock: the
// computer's clock when that reply came.
TClockDrift ClockDriftOf(std::int32_t deviceClock, const QDateTime &computerClock);
TClockDrift ClockDriftOf(std::int32_t deviceClock, qint64 computerSecondsSinceEpoch);

// The words for each unit; "%1" is the number. English by default; the window takes them from its
// translation table.
struct TDriftUnits {
    QString Day = QStringLiteral("%1 day");
    QString Days = QStringLiteral("%1 days");
    QString Hours = QStringLiteral("%1 h");
    QString Minutes = QStringLiteral("%1 min");
    QString Seconds = QStringLiteral("%1 s");
};

// The size of a drift, without its direction, in the two largest units that matter and truncated, so
// that just past the limit still reads past it: "2 min 1 s", "7 min", "3 h", "1 h 5 min", "1 day",
// "2 days 3 h". Zero is "0 s".
QString DriftAmountText(qint64 seconds, const TDriftUnits &units = {});
