#pragma once

// What the window's editor must give back when a record is shown with ConfigToControls and read again
// with ControlsToConfig, worked out from the editor's rules alone. Some bytes are left to the combo
// boxes (a month above December or a pattern above 3 has no entry to show); those are not settled.

#include "link/ZyStruct.h"

#include <array>

struct TEditorReadBack {
    TBeaconConfig Record{};                            // what ControlsToConfig builds
    std::array<bool, sizeof(TBeaconConfig)> Settled{}; // bytes the rules decide
    bool Valid = true;                                 // ControlsToConfig's result
    bool TimeEncodeError = false;                      // ConfigToControls stops at an invalid time
};

TEditorReadBack ExpectedReadBack(const TBeaconConfig &shown);

bool AllSettled(const TEditorReadBack &readBack);
// Equal in every settled byte.
bool MatchesSettled(const TEditorReadBack &expected, const TBeaconConfig &actual);
