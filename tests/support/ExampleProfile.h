#pragma once

// Profiles as an operator would write them, and the records they stand for; the window's and the
// client's tests read the same files.

#include "link/ZyStruct.h"

#include <QByteArray>

inline const QByteArray ExampleProfile =
    R"({"mode": "scheduled", "sendScheduleTo": [12, 0, 30000], "schedules": [
    {"slot": 3, "from": {"day": 15, "month": "june", "time": "21:30"},
     "to": {"day": 15, "month": "september", "time": "05:45"}, "days": ["fri", "sat"], "flashPattern": 3}]})";

// An always-on profile, as the provisioning and round tests give it, and the 86 bytes the window's Apply
// builds from it.
inline const QByteArray AlwaysOnProfile =
    R"({"mode": "always-on", "flashPattern": 3, "sendScheduleTo": [11, 0, 0]})";

inline TBeaconConfig AlwaysOnProfileConfig() {
    TBeaconConfig config{};
    config.Mode = 1;
    config.Flash = 0x30;
    config.Slave1 = 11;
    return config;
}

inline TBeaconConfig ExampleConfig() {
    TBeaconConfig config{};
    config.Mode = 2;
    config.Flash = 3;
    config.Slave1 = 12;
    config.Slave3 = 30000;
    config.Schedules[2] = TBeaconSchedule{1, 15, 5, 21, 30, 15, 8, 5, 45, 0x60, 0x30};
    return config;
}
