#pragma once

// A beacon configuration as the window sees it: the reader rules that turn the 86 bytes into what the
// window's controls show, and the writer rules that build the 86 bytes from them, exactly as the window
// builds them on Apply. A record of the form the writer produces survives reading and writing unchanged.

#include "link/ZyStruct.h"
#include "profile/ProfileNames.h"

#include <QList>

#include <array>
#include <cstdint>

inline constexpr int ScheduleSlotCount = 7;
inline constexpr int FlashPatternCount = 4; // "Alternate 500/500" .. "Alternate 200/200"
inline constexpr int LargestSlaveAddress = 30000;

// One end of a schedule's date range with its time of day.
struct TScheduleBoundary {
    int Day = 1;
    int Month = 0; // 0 = January
    int Hour = 0;
    int Minute = 0;
};

struct TProfileSchedule {
    int Slot = 1; // 1..7
    TScheduleBoundary From;
    TScheduleBoundary To;
    std::uint8_t DaysOfWeek = 0; // Sunday 0x01 .. Saturday 0x40
    int FlashPattern = 0;
};

struct TBeaconProfile {
    TProfileMode Mode = TProfileMode::Off;
    int FlashPattern = 0; // mode "always-on" only
    std::array<int, 3> SendScheduleTo{};
    QList<TProfileSchedule> Schedules; // mode "scheduled" only, in slot order
};

// Reader rules: mode by its bits (bit 0 "always-on" first, then bit 1 "scheduled", else "off"), the
// pattern from the high nibble, a slot in use only when Enabled is exactly 1, days brought into their
// month as the day fields do, addresses above 30000 shown as 30000. Hours, minutes, months and
// patterns outside their ranges are kept as they are, for the profile's checks to reject.
TBeaconProfile ProfileFromConfig(const TBeaconConfig &config);

// Writer rules: every byte zero but what the mode uses; each field takes the low bits of its value.
TBeaconConfig ConfigFromProfile(const TBeaconProfile &profile);
