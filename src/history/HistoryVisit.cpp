/*
 * Words a visit's outcome, fills its fields from what was read off a beacon, and compares
 * configurations.
 */
#include "HistoryVisit.h"

#include "BeaconText.h"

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
    // Whole seconds, the unit of the beacon's clock, so that ClockDrift can compare the two:
    // 1700000000999 ms becomes 1700000000.
    ComputerClock = readAt.toMSecsSinceEpoch() / 1000;
}

std::optional<TClockDrift> THistoryVisit::ClockDrift() const {
    if (!DeviceClock || !ComputerClock)
        return std::nullopt;
    return ClockDriftOf(*DeviceClock, *ComputerClock);
}

bool SameConfig(const TBeaconConfig &a, const TBeaconConfig &b) {
    // Byte for byte: two configurations that differ in a single bit anywhere in the record count
    // as different.
    return std::memcmp(&a, &b, sizeof(TBeaconConfig)) == 0;
}
