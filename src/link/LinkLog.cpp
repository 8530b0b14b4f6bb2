/*
 * Defines the link's log category; by default it passes warnings and worse.
 */
#include "link/LinkLog.h"

Q_LOGGING_CATEGORY(lcBeaconLink, "zybeacon.link", QtWarningMsg)
