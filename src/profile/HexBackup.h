#pragma once

// The exact backup of a configuration: its 86 bytes as 172 hex digits. Reading accepts either case and
// whitespace anywhere (so a backup may be wrapped), nothing else.

#include "profile/ConfigInput.h"

#include <QByteArray>

QByteArray ConfigToHex(const TBeaconConfig &config); // lowercase, no separators
TConfigInput ConfigFromHex(const QByteArray &text);
