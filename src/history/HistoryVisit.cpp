/*
 * Derives the stored values of a visit from what was read, and tells whether two visits are the
 * same.
 */
#include "history/HistoryVisit.h"

#include "link/BeaconText.h"

#include <cstring>

QString OutcomeOfReads(bool configRead, bool infoRead) {
    if (configRead && infoRead)
        return VisitOutcome::Complete;
    if (infoRead)
        return VisitOutcome::ConfigUnread;
    if (configRead)
        return VisitOutcome::InfoUnread;
    return VisitOutcome::ConfigAndInfoUnread;
}

void THistoryVisit::SetInfo(const TBeaconInfo &info, const QDateTime &readAt) {
    Version = VersionText(info);
    // Copies first: the record is packed, and an optional's assignment would bind a reference to the field.
    const quint16 batteryRaw = info.BatteryRaw;
    const qint32 deviceClock = info.Clock;
    BatteryRaw = batteryRaw;
    BatteryVolts = RawToVoltage(batteryRaw);
    DeviceClock = deviceClock;
    // Whole seconds, to match the beacon's clock: 1700000000999 ms becomes 1700000000.
    ComputerClock = readAt.toMSecsSinceEpoch() / 1000;
}

std::optional<TClockDrift> THistoryVisit::ClockDrift() const {
    if (!DeviceClock || !ComputerClock)
        return std::nullopt;
    return ClockDriftOf(*DeviceClock, *ComputerClock);
}

// Compares the raw bytes, so a difference anywhere in the record counts, even one that does not
// change its meaning.
bool SameConfig(const TBeaconConfig &a, const TBeaconConfig &b) {
    return std::memcmp(&a, &b, sizeof(TBeaconConfig)) == 0;
}

bool SameRecordedVisit(const THistoryVisit &a, const THistoryVisit &b) {
    // Both must have a configuration or both lack one before either is dereferenced; two without
    // one agree.
    const bool sameConfig =
        a.Config.has_value() == b.Config.has_value() && (!a.Config || SameConfig(*a.Config, *b.Config));
    // Id, Uuid, Origin, BackupFile and the receipt fields are left out, since they may differ
    // between copies of one visit.
    return sameConfig && a.RecordedAt == b.RecordedAt && a.Node == b.Node && a.Version == b.Version &&
           a.BatteryRaw == b.BatteryRaw && a.BatteryVolts == b.BatteryVolts &&
           a.DeviceClock == b.DeviceClock && a.ComputerClock == b.ComputerClock && a.Source == b.Source &&
           a.Outcome == b.Outcome && a.Network == b.Network;
}
