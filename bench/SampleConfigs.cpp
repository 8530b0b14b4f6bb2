/*
 * Builds three fixed beacon configurations on the first call and hands out the same list from then
 * on. The always-on and scheduled ones start from the off one and differ from it only in the
 * fields they set.
 */
#include "bench/SampleConfigs.h"

namespace {

TBeaconConfig Off() {
    TBeaconConfig config{};
    config.Slave1 = 12;
    config.Slave3 = 30000;
    return config;
}

TBeaconConfig AlwaysOn() {
    TBeaconConfig config = Off();
    config.Mode = 1;
    config.Flash = 2 * 16;
    return config;
}

TBeaconConfig ScheduledAllSlots() {
    TBeaconConfig config = Off();
    config.Mode = 2;
    config.Flash = 3;
    // Slot 6, for example, runs from day 7, month 6, 12:30 to day 28, month 5, 20:53, with
    // DaysOfWeek 0x7F and FlashMode 32.
    for (int slot = 0; slot < 7; ++slot) {
        TBeaconSchedule &schedule = config.Schedules[slot];
        schedule.Enabled = 1;
        schedule.FromDay = static_cast<std::uint8_t>(1 + slot);
        schedule.FromMonth = static_cast<std::uint8_t>(slot);
        schedule.FromHour = static_cast<std::uint8_t>(6 + slot);
        schedule.FromMinute = static_cast<std::uint8_t>(5 * slot);
        schedule.ToDay = 28;
        schedule.ToMonth = static_cast<std::uint8_t>(11 - slot);
        schedule.ToHour = 20;
        schedule.ToMinute = static_cast<std::uint8_t>(59 - slot);
        schedule.DaysOfWeek = static_cast<std::uint8_t>(0x7F >> (slot % 3));
        schedule.FlashMode = static_cast<std::uint8_t>((slot % 4) * 16);
    }
    return config;
}

} // namespace

const std::vector<TSampleConfig> &SampleConfigs() {
    // The editor benchmarks pick samples by position, 0 to 2.
    static const std::vector<TSampleConfig> samples{
        {"off", Off()}, {"always-on", AlwaysOn()}, {"scheduled-7", ScheduledAllSlots()}};
    return samples;
}
