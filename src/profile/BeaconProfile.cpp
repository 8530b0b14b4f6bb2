/*
 * Converts between the raw beacon record and the profile, one function per direction, with small
 * helpers that clamp days and trim integers. Reading is lossy: it clamps days and addresses and
 * drops bits the profile has no place for. Writing starts from a zeroed record and fills in what
 * the mode uses, so a record holding more than that comes back changed. Neither direction reports
 * an error.
 */
#include "profile/BeaconProfile.h"

#include <algorithm>

namespace {

// The day a day field shows: kept within 1..31, then within the month when the month is one.
int ShownDay(int day, int month) {
    // Day 0 becomes 1 here; the month check below keeps LargestDay from being asked about a raw
    // month byte such as 200.
    const int inField = std::clamp(day, 1, 31);
    return month >= 0 && month < MonthCount ? std::min(inField, LargestDay(month)) : inField;
}

TScheduleBoundary ShownBoundary(std::uint8_t day, std::uint8_t month, std::uint8_t hour,
                                std::uint8_t minute) {
    return {ShownDay(day, month), month, hour, minute};
}

std::uint8_t LowByte(int value) {
    return static_cast<std::uint8_t>(value & 0xFF);
}

std::uint16_t LowWord(int value) {
    return static_cast<std::uint16_t>(value & 0xFFFF);
}

} // namespace

TBeaconProfile ProfileFromConfig(const TBeaconConfig &config) {
    TBeaconProfile profile;
    profile.SendScheduleTo = {std::min<int>(config.Slave1, LargestSlaveAddress),
                              std::min<int>(config.Slave2, LargestSlaveAddress),
                              std::min<int>(config.Slave3, LargestSlaveAddress)};
    // A Mode of 3 has both bits set and reads as always-on, which leaves the schedule list empty.
    if (config.Mode & 0x01) {
        profile.Mode = TProfileMode::AlwaysOn;
        profile.FlashPattern = config.Flash >> 4;
    } else if (config.Mode & 0x02) {
        profile.Mode = TProfileMode::Scheduled;
        for (int slot = 1; slot <= ScheduleSlotCount; ++slot) {
            const TBeaconSchedule &element = config.Schedules[slot - 1];
            // Skipped slots leave gaps: with elements 1 and 4 in use, the list holds two entries,
            // slots 2 and 5.
            if (element.Enabled != 1)
                continue;
            TProfileSchedule schedule;
            schedule.Slot = slot;
            schedule.From =
                ShownBoundary(element.FromDay, element.FromMonth, element.FromHour, element.FromMinute);
            schedule.To = ShownBoundary(element.ToDay, element.ToMonth, element.ToHour, element.ToMinute);
            schedule.DaysOfWeek = element.DaysOfWeek & 0x7F;
            schedule.FlashPattern = element.FlashMode >> 4;
            profile.Schedules.append(schedule);
        }
    } else {
        profile.Mode = TProfileMode::Off;
    }
    return profile;
}

TBeaconConfig ConfigFromProfile(const TBeaconProfile &profile) {
    TBeaconConfig config{};
    // Written before the early returns, so the addresses are kept in every mode, including off.
    config.Slave1 = LowWord(profile.SendScheduleTo[0]);
    config.Slave2 = LowWord(profile.SendScheduleTo[1]);
    config.Slave3 = LowWord(profile.SendScheduleTo[2]);
    if (profile.Mode == TProfileMode::Off)
        return config;
    if (profile.Mode == TProfileMode::AlwaysOn) {
        config.Mode = 1;
        // Pattern 3 becomes 0x30, which the reader's shift by four turns back into 3.
        config.Flash = LowByte(profile.FlashPattern * 16);
        return config;
    }
    config.Mode = 2;
    config.Flash = 3;
    for (const TProfileSchedule &schedule : profile.Schedules) {
        // Any other slot would index outside the array, so it is dropped silently. Of two entries
        // with the same slot, the later overwrites the earlier.
        if (schedule.Slot < 1 || schedule.Slot > ScheduleSlotCount)
            continue;
        TBeaconSchedule &element = config.Schedules[schedule.Slot - 1];
        element.Enabled = 1;
        element.FromDay = LowByte(schedule.From.Day);
        element.FromMonth = LowByte(schedule.From.Month);
        element.FromHour = LowByte(schedule.From.Hour);
        element.FromMinute = LowByte(schedule.From.Minute);
        element.ToDay = LowByte(schedule.To.Day);
        element.ToMonth = LowByte(schedule.To.Month);
        element.ToHour = LowByte(schedule.To.Hour);
        element.ToMinute = LowByte(schedule.To.Minute);
        element.DaysOfWeek = schedule.DaysOfWeek;
        element.FlashMode = LowByte(schedule.FlashPattern * 16);
    }
    return config;
}
