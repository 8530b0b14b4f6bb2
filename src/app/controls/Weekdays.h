#pragma once

// The weekday boxes of a schedule slot and their bits in the slot's DaysOfWeek, Sunday first. The bits
// come from here, never from the boxes' tags (those of the first slot run the other way).

#include <QString>

#include <array>
#include <cstdint>

struct TWeekday {
    const char16_t *Prefix;
    std::uint8_t Bit;
};

inline constexpr std::array<TWeekday, 7> Weekdays{{
    {u"cbSunday", 0x01},
    {u"cbMonday", 0x02},
    {u"cbTuesday", 0x04},
    {u"cbWednesday", 0x08},
    {u"cbThursday", 0x10},
    {u"cbFriday", 0x20},
    {u"cbSaturday", 0x40},
}};
