#pragma once

// What the simulated beacon holds: its node identity, its configuration and its device information.
// The clock is not stored: it follows the computer's clock, shifted by ClockOffsetSeconds.

#include "link/ZyStruct.h"

#include <QByteArray>
#include <QString>

#include <optional>

struct TBeaconState {
    TNodeIdent Node{};
    TBeaconConfig Config{};
    TBeaconInfo Info{}; // Clock is ignored: it is computed when the beacon is asked
    qint64 ClockOffsetSeconds = 0;
};

// Node 1234, firmware 1.0.0, a 12 V battery, mode "Always ON" with the second flash pattern.
TBeaconState DefaultBeaconState();

// The clock the beacon reports at the given moment: its low 32 bits, as the record carries them.
std::int32_t BeaconClock(const TBeaconState &state, qint64 nowSecondsSinceEpoch);

// The state as a JSON document (the --state file). Fields missing from a file keep their defaults;
// unknown fields and bad values are errors naming the field.
QByteArray BeaconStateToJson(const TBeaconState &state);

struct TBeaconStateParseResult {
    std::optional<TBeaconState> State;
    QString Error;
};
TBeaconStateParseResult BeaconStateFromJson(const QByteArray &json);

// Reads a state file; a missing file is an error too (the caller decides whether to start afresh).
TBeaconStateParseResult LoadBeaconState(const QString &path);
// Writes the file in one step, so a crash leaves either the old or the new state. Empty when saved.
QString SaveBeaconState(const TBeaconState &state, const QString &path);
