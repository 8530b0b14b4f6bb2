/*
 * Builds a visit whose clock, version, battery and configuration all follow from its node,
 * sequence and time, so that a test can work out what it must read back.
 */
#pragma once

// Visits with known contents for the history tests and the concurrent writer.

#include "history/HistoryVisit.h"

inline TBeaconConfig HistoryTestConfig(int variant) {
    TBeaconConfig config{};
    config.Mode = 2;
    config.Flash = 0x10;
    config.Slave1 = static_cast<std::uint16_t>(variant);
    config.Schedules[0] = {1, 1, 5, 21, 30, 15, 8, 5, 45, 0x60, 0x30};
    return config;
}

inline THistoryVisit HistoryTestVisit(quint16 node, int sequence, const QDateTime &at) {
    THistoryVisit visit;
    visit.RecordedAt = at;
    visit.Node = node;
    TBeaconInfo info{};
    // The beacon runs fast by sequence % 300 seconds: sequence 3 drifts 3 s, 300 none.
    info.Clock = static_cast<std::int32_t>(at.toSecsSinceEpoch() + sequence % 300);
    info.Version[0] = 2;
    info.Version[1] = 4;
    // Sequences 256 apart share a version.
    info.Version[2] = static_cast<std::uint8_t>(sequence % 256);
    info.BatteryRaw = static_cast<std::uint16_t>(700 + sequence % 50);
    visit.SetInfo(info, at);
    visit.Config = HistoryTestConfig(sequence);
    visit.Source = VisitSource::Window;
    visit.Outcome = VisitOutcome::Complete;
    return visit;
}
