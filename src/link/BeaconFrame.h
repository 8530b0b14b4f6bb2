#pragma once

// Records and frames as bytes: the one place that knows a frame's layout, for the exchanges, the
// simulator, the profile's backups, the tests and the fuzz targets. Every frame is STX, the command, the
// data section and ETX; a record is the data section's exact image.

#include "link/ZyCommUnit.h"

#include <QByteArray>

#include <cstdint>
#include <cstring>
#include <type_traits>

template <class Record>
QByteArray RecordBytes(const Record &record) {
    static_assert(std::is_trivially_copyable_v<Record>);
    return QByteArray(reinterpret_cast<const char *>(&record), qsizetype(sizeof record));
}

// The record whose image is the first sizeof(Record) bytes; those bytes must be there.
template <class Record>
Record RecordFromBytes(const QByteArray &bytes) {
    static_assert(std::is_trivially_copyable_v<Record>);
    Record record;
    std::memcpy(&record, bytes.constData(), sizeof record);
    return record;
}

template <class Record>
bool SameBytes(const Record &left, const Record &right) {
    return std::memcmp(&left, &right, sizeof left) == 0;
}

// Where the command and the data section stand in a frame; STX is its first byte, ETX its last.
inline constexpr int FrameCommandIndex = 1;
inline constexpr int FrameDataOffset = 2;

QByteArray BeaconFrame(std::uint8_t command, const QByteArray &data);

// Whether the first size bytes are a whole frame of this command: STX, the command, and ETX at size - 1.
bool IsWholeFrame(const QByteArray &bytes, std::uint8_t command, int size);

template <class Record>
QByteArray RecordFrame(std::uint8_t command, const Record &record) {
    return BeaconFrame(command, RecordBytes(record));
}
