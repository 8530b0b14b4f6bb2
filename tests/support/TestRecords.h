#pragma once

// Records for tests. Patterned ones have bytes that are all non-zero and differ from their neighbours, so
// that any byte that is moved, lost or zeroed on the way shows; the same size and seed always give the same
// bytes.

#include "link/BeaconFrame.h"
#include "link/ZyStruct.h"

#include <QByteArray>

QByteArray Pattern(int size, int seed = 0x41);

template <class Record>
Record PatternRecord(int seed = 0x41) {
    return RecordFromBytes<Record>(Pattern(int(sizeof(Record)), seed));
}

inline TBeaconConfig PatternConfig(int seed = 0x41) {
    return PatternRecord<TBeaconConfig>(seed);
}

// A valid "Always ON" configuration told apart from others by its flash byte alone, for tests that need
// several distinct configurations a profile can hold.
inline TBeaconConfig ConfigWithFlash(std::uint8_t flash) {
    TBeaconConfig config{};
    config.Mode = 1;
    config.Flash = flash;
    return config;
}
