#pragma once

// Configurations of the form the window writes on Apply (the only ones whose readable form gives the
// same 86 bytes back), drawn at random for property tests, and an independent check of that form.
//
// The form: Mode 0, 1 or 2; Flash 0 in mode 0, a pattern index (0..3) x 16 in mode 1 and 3 in mode 2;
// slave addresses up to 30000; every schedule element zero unless the mode is 2; in mode 2 at least one
// element in use and every element either all zero or with Enabled 1, days from 1 to the length of
// their month (February 28), months 0..11, hours 0..23, minutes 0..59, DaysOfWeek with bit 7 clear and
// FlashMode a pattern index x 16.

#include "link/ZyStruct.h"

#include <QRandomGenerator>

inline constexpr int EditorLargestSlave = 30000;
inline constexpr int EditorPatternCount = 4;

TBeaconConfig RandomCanonicalConfig(QRandomGenerator &random);
bool IsCanonicalConfig(const TBeaconConfig &config);

// Any 86 bytes, with a bias towards the values at the edges of each field.
TBeaconConfig RandomConfigBytes(QRandomGenerator &random);
