/*
 * Defines the simulator's log category, with debug output off by default.
 */
#include "sim/SimulatorLog.h"

Q_LOGGING_CATEGORY(lcSimulator, "zybeacon.sim", QtInfoMsg)
