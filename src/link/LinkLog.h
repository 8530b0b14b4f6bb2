#pragma once

#include <QLoggingCategory>

// Traffic log of the beacon link: every frame in hex, every attempt and its outcome. Off unless enabled
// (QT_LOGGING_RULES="zybeacon.link.debug=true", or the programs' --verbose).
Q_DECLARE_LOGGING_CATEGORY(lcBeaconLink)
