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
    BatteryRaw = info.BatteryRaw;
    BatteryVolts = RawToVoltage(info.BatteryRaw);
    DeviceClock = info.Clock;
    ComputerClock = readAt.toMSecsSinceEpoch() / 1000;
}

std::optional<TClockDrift> THistoryVisit::ClockDrift() const {
    if (!DeviceClock || !ComputerClock)
        return std::nullopt;
    return ClockDriftOf(*DeviceClock, *ComputerClock);
}

bool SameConfig(const TBeaconConfig &a, const TBeaconConfig &b) {
    return std::memcmp(&a, &b, sizeof(TBeaconConfig)) == 0;
}
