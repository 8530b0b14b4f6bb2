#pragma once

// Configurations of the three kinds the window shows and writes, each of the form Apply produces, so
// that showing one and reading it back from the controls gives the same 86 bytes.

#include "link/ZyStruct.h"

#include <string>
#include <vector>

struct TSampleConfig {
    std::string Name;
    TBeaconConfig Config;
};

// "off", "always-on" and "scheduled-7" (all seven schedules in use), in that order.
const std::vector<TSampleConfig> &SampleConfigs();
