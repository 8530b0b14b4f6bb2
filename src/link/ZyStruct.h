#pragma once

// The records exchanged with the beacon. Each is the exact byte image of a frame's data section and is
// copied to and from frames as one block, so the layout below is the wire format: packed, little-endian.

#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little,
              "the beacon records are little-endian byte images copied without conversion");

#pragma pack(push, 1)

struct TBeaconSchedule {
    std::uint8_t Enabled;    // 1 = slot in use; any other value reads as not in use
    std::uint8_t FromDay;    // 1..31
    std::uint8_t FromMonth;  // 0..11, 0 = January
    std::uint8_t FromHour;   // 0..23
    std::uint8_t FromMinute; // 0..59
    std::uint8_t ToDay;
    std::uint8_t ToMonth;
    std::uint8_t ToHour;
    std::uint8_t ToMinute;
    std::uint8_t DaysOfWeek; // Sunday 0x01 .. Saturday 0x40
    std::uint8_t FlashMode;  // flash pattern index in the high nibble
};

struct TBeaconConfig {
    std::uint8_t Flash;
    std::uint16_t Mode;
    TBeaconSchedule Schedules[7];
    std::uint16_t Slave1;
    std::uint16_t Slave2;
    std::uint16_t Slave3;
};

struct TBeaconInfo {
    std::int32_t Clock; // seconds since 1970-01-01 00:00:00 UTC
    std::uint8_t Version[3];
    std::uint8_t Reserved1[16];
    std::uint16_t BatteryRaw;
    std::uint8_t Reserved2[8];
};

struct TNodeIdent {
    std::uint16_t NodeAddress;
    std::uint8_t NodeReserved[3];
};

#pragma pack(pop)

static_assert(sizeof(TBeaconSchedule) == 11);
static_assert(sizeof(TBeaconConfig) == 86);
static_assert(sizeof(TBeaconInfo) == 33);
static_assert(sizeof(TNodeIdent) == 5);

static_assert(offsetof(TBeaconConfig, Mode) == 1);
static_assert(offsetof(TBeaconConfig, Schedules) == 3);
static_assert(offsetof(TBeaconConfig, Slave1) == 80);
static_assert(offsetof(TBeaconConfig, Slave2) == 82);
static_assert(offsetof(TBeaconConfig, Slave3) == 84);
static_assert(offsetof(TBeaconSchedule, DaysOfWeek) == 9);
static_assert(offsetof(TBeaconSchedule, FlashMode) == 10);
static_assert(offsetof(TBeaconInfo, Version) == 4);
static_assert(offsetof(TBeaconInfo, Reserved1) == 7);
static_assert(offsetof(TBeaconInfo, BatteryRaw) == 23);
static_assert(offsetof(TBeaconInfo, Reserved2) == 25);
static_assert(offsetof(TNodeIdent, NodeReserved) == 2);
