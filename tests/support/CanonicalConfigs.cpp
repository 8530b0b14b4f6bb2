/*
 * Draws random beacon configurations in canonical form, and checks that form with separate code,
 * so that a slip in the drawing is not repeated in the check. The two sides share only the limits
 * and LargestDay. RandomConfigBytes stands apart: it fills the structure with bytes that need not
 * be canonical at all.
 */
#include "tests/support/CanonicalConfigs.h"

#include "link/BeaconFrame.h"
#include "profile/ProfileNames.h"

#include <array>

namespace {

int Between(QRandomGenerator &random, int lowest, int highest) {
    // Edges are where the faults are: pick one a quarter of the time.
    const quint32 roll = random.bounded(8u);
    if (roll == 0)
        return lowest;
    if (roll == 1)
        return highest;
    // bounded() excludes its argument, so the + 1 keeps highest reachable: for 1 to 28 it draws
    // 0..27 and adds 1. highest must not be below lowest.
    return lowest + int(random.bounded(quint32(highest - lowest + 1)));
}

std::uint8_t PatternByte(QRandomGenerator &random) {
    return std::uint8_t(Between(random, 0, EditorPatternCount - 1) * 16);
}

TBeaconSchedule RandomSchedule(QRandomGenerator &random) {
    TBeaconSchedule schedule{};
    schedule.Enabled = 1;
    schedule.FromMonth = std::uint8_t(Between(random, 0, 11));
    // The month has to be drawn first because it limits the day: month 1, February, allows 1..28.
    // Nothing orders the From date before the To date.
    schedule.FromDay = std::uint8_t(Between(random, 1, LargestDay(schedule.FromMonth)));
    schedule.FromHour = std::uint8_t(Between(random, 0, 23));
    schedule.FromMinute = std::uint8_t(Between(random, 0, 59));
    schedule.ToMonth = std::uint8_t(Between(random, 0, 11));
    schedule.ToDay = std::uint8_t(Between(random, 1, LargestDay(schedule.ToMonth)));
    schedule.ToHour = std::uint8_t(Between(random, 0, 23));
    schedule.ToMinute = std::uint8_t(Between(random, 0, 59));
    schedule.DaysOfWeek = std::uint8_t(Between(random, 0, 0x7F));
    schedule.FlashMode = PatternByte(random);
    return schedule;
}

bool IsZero(const TBeaconSchedule &schedule) {
    return SameBytes(schedule, TBeaconSchedule{});
}

bool IsPatternByte(std::uint8_t value) {
    // The low four bits must be clear and the high four hold the index: 0x30 passes as index 3,
    // while 0x31 and 0x40 fail.
    return (value & 0x0F) == 0 && (value >> 4) < EditorPatternCount;
}

bool IsCanonicalSchedule(const TBeaconSchedule &s) {
    // Each month is tested before its day, so LargestDay is only called with 0..11.
    return s.Enabled == 1 && s.FromMonth <= 11 && s.FromDay >= 1 && s.FromDay <= LargestDay(s.FromMonth) &&
           s.FromHour <= 23 && s.FromMinute <= 59 && s.ToMonth <= 11 && s.ToDay >= 1 &&
           s.ToDay <= LargestDay(s.ToMonth) && s.ToHour <= 23 && s.ToMinute <= 59 &&
           (s.DaysOfWeek & 0x80) == 0 && IsPatternByte(s.FlashMode);
}

} // namespace

TBeaconConfig RandomCanonicalConfig(QRandomGenerator &random) {
    TBeaconConfig config{};
    config.Slave1 = std::uint16_t(Between(random, 0, EditorLargestSlave));
    config.Slave2 = std::uint16_t(Between(random, 0, EditorLargestSlave));
    config.Slave3 = std::uint16_t(Between(random, 0, EditorLargestSlave));
    config.Mode = std::uint16_t(random.bounded(3u));
    if (config.Mode == 1) {
        config.Flash = PatternByte(random);
    } else if (config.Mode == 2) {
        config.Flash = 3;
        // A non-empty set of slots in use.
        const int inUse = 1 + int(random.bounded(127u));
        // inUse is 1..127, one bit per slot, so at least one slot is filled: 5 fills slots 0 and
        // 2. The others keep the zeros from the initialiser.
        for (int slot = 0; slot < 7; ++slot) {
            if (inUse & (1 << slot))
                config.Schedules[slot] = RandomSchedule(random);
        }
    }
    return config;
}

bool IsCanonicalConfig(const TBeaconConfig &config) {
    if (config.Slave1 > EditorLargestSlave || config.Slave2 > EditorLargestSlave ||
        config.Slave3 > EditorLargestSlave)
        return false;
    if (config.Mode == 0 || config.Mode == 1) {
        for (const TBeaconSchedule &schedule : config.Schedules) {
            if (!IsZero(schedule))
                return false;
        }
        return config.Mode == 0 ? config.Flash == 0 : IsPatternByte(config.Flash);
    }
    if (config.Mode != 2 || config.Flash != 3)
        return false;
    int inUse = 0;
    for (const TBeaconSchedule &schedule : config.Schedules) {
        if (IsZero(schedule))
            continue;
        // An element that is not all zero but has Enabled 0 fails here, so a switched-off slot
        // must be wholly clear.
        if (!IsCanonicalSchedule(schedule))
            return false;
        ++inUse;
    }
    return inUse > 0;
}

TBeaconConfig RandomConfigBytes(QRandomGenerator &random) {
    static constexpr std::array<std::uint8_t, 8> edges{0x00, 0x01, 0x02, 0x03, 0x7F, 0x80, 0xFE, 0xFF};
    TBeaconConfig config;
    auto *bytes = reinterpret_cast<std::uint8_t *>(&config);
    // Every byte is written, which is why config needs no initialiser. About one byte in four
    // comes from edges, the rest from the full range.
    for (std::size_t i = 0; i < sizeof config; ++i)
        bytes[i] = random.bounded(4u) == 0 ? edges[random.bounded(quint32(edges.size()))]
                                           : std::uint8_t(random.bounded(256u));
    return config;
}
