/*
 * Defines the simulator's logging category, which by default starts at info.
 */
#include "SimulatorLog.h"

Q_LOGGING_CATEGORY(lcSimulator, "zybeacon.sim", QtInfoMsg)
