#pragma once

// Records for tests whose bytes are all non-zero and differ from their neighbours, so that any byte that
// is moved, lost or zeroed on the way shows. The same size and seed always give the same bytes.

#include "BeaconFrame.h"
#include "ZyStruct.h"

#include <QByteArray>

QByteArray Pattern(int size, int seed = 0x41);

template <class Record>
Record PatternRecord(int seed = 0x41) {
    return RecordFromBytes<Record>(Pattern(int(sizeof(Record)), seed));
}

inline TBeaconConfig PatternConfig(int seed = 0x41) {
    return PatternRecord<TBeaconConfig>(seed);
}
