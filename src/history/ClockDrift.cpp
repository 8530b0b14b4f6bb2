/*
 * Measures how far a beacon's clock is from the computer's and puts the size of that drift into
 * words. The sign stays in TClockDrift; the text drops it.
 */
#include "history/ClockDrift.h"

namespace {

constexpr qint64 Minute = 60;
constexpr qint64 Hour = 60 * Minute;
constexpr qint64 Day = 24 * Hour;

} // namespace

TClockDrift ClockDriftOf(std::int32_t deviceClock, const QDateTime &computerClock) {
    // Whole seconds, as the beacon counts them: the computer's fraction of a second is dropped.
    return ClockDriftOf(deviceClock, computerClock.toMSecsSinceEpoch() / 1000);
}

TClockDrift ClockDriftOf(std::int32_t deviceClock, qint64 computerSecondsSinceEpoch) {
    // Widened to 64 bits before subtracting, so a device clock at either end of its 32-bit range
    // cannot overflow.
    return {static_cast<qint64>(deviceClock) - computerSecondsSinceEpoch};
}

QString DriftAmountText(qint64 seconds, const TDriftUnits &units) {
    const qint64 amount = seconds < 0 ? -seconds : seconds;
    const auto join = [](const QString &first, const QString &second) {
        return second.isEmpty() ? first : first + QLatin1Char(' ') + second;
    };
    // A zero second part becomes empty and join leaves it out.
    const auto part = [](const QString &unit, qint64 value) {
        return value == 0 ? QString() : unit.arg(value);
    };
    // 90061 seconds gives "1 day 1 h", the rest cut off; 86700 gives "1 day", its five minutes
    // unmentioned.
    if (amount >= Day) {
        const qint64 days = amount / Day;
        return join((days == 1 ? units.Day : units.Days).arg(days), part(units.Hours, amount % Day / Hour));
    }
    if (amount >= Hour)
        return join(units.Hours.arg(amount / Hour), part(units.Minutes, amount % Hour / Minute));
    if (amount >= Minute)
        return join(units.Minutes.arg(amount / Minute), part(units.Seconds, amount % Minute));
    return units.Seconds.arg(amount);
}
