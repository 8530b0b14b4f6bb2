#pragma once

// The form of a configuration that the window writes on Apply, checked here independently of the
// code under test: Mode 0, 1 or 2; Flash 0 in mode 0, a pattern index (0..3) x 16 in mode 1 and 3 in
// mode 2; slave addresses up to 30000; every schedule element zero unless the mode is 2; in mode 2 at
// least one element in use and every element either all zero or with Enabled 1, days from 1 to the
// length of their month (February 28), months 0..11, hours 0..23, minutes 0..59, DaysOfWeek with bit 7
// clear and FlashMode a pattern index x 16.

#include "ZyStruct.h"

#include <cstdint>

inline constexpr int EditorLargestSlave = 30000;
inline constexpr int EditorPatternCount = 4;

// The largest day of a month 0..11 in the editor: a date range carries no year, so February has 28.
int EditorLargestDay(int month);

bool IsCanonicalRecord(const TBeaconConfig &config);

bool SameBytes(const TBeaconConfig &left, const TBeaconConfig &right);
