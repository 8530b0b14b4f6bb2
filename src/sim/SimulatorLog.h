#pragma once

#include <QLoggingCategory>

// What the simulated beacon does: connections, requests and replies in hex, faults applied. Debug output
// is off unless enabled (zybeacon-sim --verbose, or QT_LOGGING_RULES="zybeacon.sim.debug=true").
Q_DECLARE_LOGGING_CATEGORY(lcSimulator)
