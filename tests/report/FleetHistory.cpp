/*
 * Plays a series of past beacon visits into a temporary history database, so that reports over it
 * can be checked to the digit. For one visit the clock is set back, the single simulated beacon
 * takes on that node's number, battery and time, and the client runs against it with settings that
 * read the time from FClock. One further visit is written straight into the store. Constructing
 * the object prepares the settings and the standard's file; the visits come with Record, which
 * stops at the first one that fails.
 */
#include "tests/report/FleetHistory.h"

#include "history/HistoryStore.h"
#include "profile/HexBackup.h"
#include "profile/WholeFile.h"
#include "tests/support/ClientRun.h"
#include "tests/support/TestBeacon.h"

#include <QTimeZone>

using namespace Qt::StringLiterals;

TFleetHistory::TFleetHistory(const QDateTime &now) : FNow(now), FClock(now), FBeacon(StillBeacon()) {
    FSettings.Runner = QuickRunner();
    FSettings.Runner.ConnectTimeoutMs = 1000;
    FSettings.Zone = QTimeZone::utc();
    FSettings.DecimalSeparator = u"."_s;
    FSettings.TimeSeparator = u":"_s;
    FSettings.HistoryPath = FFolder.filePath(u"history.sqlite"_s);
    FSettings.BackupRoot = FFolder.filePath(u"backups"_s);
    // The time is read through this object at the moment of the call, so a change of FClock takes
    // effect at once. Copies of the settings still point here and must not outlive the object.
    FSettings.ComputerClock = [this] { return FClock; };
    ReplaceFileWhole(StandardFile(), ConfigToHex(Standard()) + '\n');
}

TBeaconConfig TFleetHistory::Standard() {
    TBeaconConfig config{};
    config.Mode = 2;
    config.Flash = 3;
    TBeaconSchedule &slot = config.Schedules[2];
    slot.Enabled = 1;
    slot.FromDay = 1;
    slot.FromMonth = 0;
    slot.FromHour = 21;
    slot.FromMinute = 30;
    slot.ToDay = 31;
    slot.ToMonth = 11;
    slot.ToHour = 6;
    slot.ToMinute = 0;
    // One bit a day with Sunday lowest: 0x7f is the whole week.
    slot.DaysOfWeek = 0x7f;
    slot.FlashMode = 0x10;
    return config;
}

TBeaconConfig TFleetHistory::AlwaysOn() {
    TBeaconConfig config{};
    config.Mode = 1;
    config.Flash = 0x30;
    return config;
}

bool TFleetHistory::Visit(quint16 node, int daysAgo, std::uint16_t batteryRaw, const TBeaconConfig *config,
                          QString &failure) {
    FClock = FNow.addDays(-daysAgo);
    SetNode(FBeacon, TNodeIdent{node, {0, 0, 0}});
    TBeaconInfo info{};
    info.Version[0] = 2;
    info.BatteryRaw = batteryRaw;
    info.Clock = static_cast<std::int32_t>(FClock.toSecsSinceEpoch() + (node == 1 ? 420 : 0));
    SetInfo(FBeacon, info);
    const QString beacon = u"127.0.0.1:%1"_s.arg(FBeacon.Port());
    QList<QStringList> runs{{u"info"_s, u"--record"_s, u"--beacon"_s, beacon}};
    if (config) {
        SetConfig(FBeacon, *config);
        runs.append({u"read"_s, u"--record"_s, u"--format"_s, u"hex"_s, u"--beacon"_s, beacon});
    }
    for (const QStringList &arguments : std::as_const(runs)) {
        const TRun run = RunClient(arguments, {}, FSettings);
        // Error text counts as a failure even with a success code, so a visit that ran with a
        // complaint is not kept as known data.
        if (run.Code != ExitSuccess || !run.Errors.isEmpty()) {
            failure = arguments.join(u' ') + u": "_s + run.Errors;
            return false;
        }
    }
    return true;
}

bool TFleetHistory::Record(QString &failure) {
    const TBeaconConfig standard = Standard();
    TBeaconConfig differing = Standard();
    differing.Schedules[2].FromHour = 20;
    // 0.0162 V a step of the raw value, from 0.7 V: 750 is 12.85 V, 690 is 11.878 V.
    const bool recorded = Visit(1, 60, 750, nullptr, failure) && Visit(1, 30, 720, nullptr, failure) &&
                          Visit(1, 0, 690, &standard, failure) && Visit(2, 20, 700, nullptr, failure) &&
                          Visit(2, 5, 710, &differing, failure) && Visit(3, 100, 680, nullptr, failure) &&
                          Visit(5, 40, 660, nullptr, failure) && Visit(5, 10, 650, nullptr, failure);
    if (!recorded)
        return false;
    // What the window records when only the node address answered.
    THistoryStore store(FSettings.HistoryPath);
    THistoryVisit nodeOnly;
    nodeOnly.Node = 4;
    nodeOnly.RecordedAt = FNow.addDays(-200);
    nodeOnly.Source = VisitSource::Window;
    nodeOnly.Outcome = VisitOutcome::ConfigAndInfoUnread;
    if (!store.Record(nodeOnly)) {
        failure = store.ErrorText();
        return false;
    }
    // The last Visit left the clock ten days back; reports made with these settings must count
    // their days from FNow.
    FClock = FNow;
    return true;
}
