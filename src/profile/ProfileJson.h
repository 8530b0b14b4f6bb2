#pragma once

// The readable JSON profile of a configuration (the format is described in docs/command-line.md).
// Reading checks everything the window's controls would keep within bounds and names the first field
// that is wrong; it touches no file and no socket, so it can be tested and fuzzed on its own.

#include "profile/BeaconProfile.h"
#include "profile/ConfigInput.h"

#include <QByteArray>

#include <optional>

// Keys in a fixed, readable order; two-space indentation; ends with a newline.
QByteArray ProfileToJson(const TBeaconProfile &profile);

struct TProfileInput {
    std::optional<TBeaconProfile> Profile;
    TInputError Error;
};
TProfileInput ProfileFromJson(const QByteArray &json);

// The profile the window would show for this record, as JSON.
QByteArray ConfigToProfileJson(const TBeaconConfig &config);
// The record the window would write for this profile.
TConfigInput ConfigFromProfileJson(const QByteArray &json);
// Whether writing the record's profile back gives the very same 86 bytes.
bool ProfileKeepsEveryByte(const TBeaconConfig &config);
