/*
 * Checks records byte by byte against the form that the header lays down, without calling the
 * editor or its model. IsCanonicalRecord settles the slave addresses first, then branches on Mode,
 * because Mode decides what Flash and the schedules may hold. The helpers judge one pattern byte
 * or one schedule element, and nothing is changed or kept between calls.
 */
#include "CanonicalRecord.h"

#include <array>
#include <cstring>

namespace {

// The index sits in the high four bits and the low four must be clear: 0x30 passes as index 3,
// 0x40 fails as index 4 and 0x13 fails on its low bits.
bool IsPatternByte(std::uint8_t value) {
    return (value & 0x0F) == 0 && (value >> 4) < EditorPatternCount;
}

bool AllZero(const TBeaconSchedule &schedule) {
    static const TBeaconSchedule zero{};
    return std::memcmp(&schedule, &zero, sizeof schedule) == 0;
}

// Nothing ties the two dates together, so a range may start in October and end in March. The month
// is tested before its day, so the day is measured against a real month.
bool IsCanonicalInUse(const TBeaconSchedule &schedule) {
    return schedule.Enabled == 1 && schedule.FromMonth < 12 && schedule.FromDay >= 1 &&
           schedule.FromDay <= EditorLargestDay(schedule.FromMonth) && schedule.FromHour < 24 &&
           schedule.FromMinute < 60 && schedule.ToMonth < 12 && schedule.ToDay >= 1 &&
           schedule.ToDay <= EditorLargestDay(schedule.ToMonth) && schedule.ToHour < 24 &&
           schedule.ToMinute < 60 && (schedule.DaysOfWeek & 0x80) == 0 && IsPatternByte(schedule.FlashMode);
}

} // namespace

int EditorLargestDay(int month) {
    static constexpr std::array<int, 12> largest{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month >= 0 && month < 12 ? largest[std::size_t(month)] : 31;
}

bool IsCanonicalRecord(const TBeaconConfig &config) {
    if (config.Slave1 > EditorLargestSlave || config.Slave2 > EditorLargestSlave ||
        config.Slave3 > EditorLargestSlave)
        return false;
    if (config.Mode == 0 || config.Mode == 1) {
        if (config.Mode == 0 ? config.Flash != 0 : !IsPatternByte(config.Flash))
            return false;
        for (const TBeaconSchedule &schedule : config.Schedules) {
            if (!AllZero(schedule))
                return false;
        }
        return true;
    }
    if (config.Mode != 2 || config.Flash != 3)
        return false;
    int inUse = 0;
    for (const TBeaconSchedule &schedule : config.Schedules) {
        // Only a wholly zero element counts as unused; one with Enabled 0 and a leftover day or
        // hour goes on to IsCanonicalInUse and fails there.
        if (AllZero(schedule))
            continue;
        if (!IsCanonicalInUse(schedule))
            return false;
        ++inUse;
    }
    return inUse > 0;
}

bool SameBytes(const TBeaconConfig &left, const TBeaconConfig &right) {
    return std::memcmp(&left, &right, sizeof left) == 0;
}
