#include "cli/InfoCommand.h"

#include "cli/BeaconCalls.h"
#include "cli/HistoryCommand.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace {

QString Clock(const TCommandLineSettings &settings, std::int32_t clock, const QString &timeSeparator) {
    return settings.Zone ? ClockText(clock, *settings.Zone, timeSeparator)
                         : LocalClockText(clock, timeSeparator);
}

} // namespace

QString TInfoCommand::TakeOptions(const TCommandArguments &arguments) {
    FBeacon = arguments.Beacon;
    FJson = arguments.IsSet(u"json"_s);
    FRecord = arguments.IsSet(u"record"_s);
    return {};
}

int TInfoCommand::Run(const TCommandContext &context) {
    const TCommandLineSettings &settings = context.Settings;
    TBeaconInfo info{};
    const int result = Exchange(context, FBeacon, [&] { return ReadInfo(FBeacon, info, settings.Runner); });
    if (result != ExitSuccess)
        return result;
    const QDateTime readAt = settings.ComputerClock();
    const TClockDrift drift = ClockDriftOf(info.Clock, readAt);
    const float volts = RawToVoltage(info.BatteryRaw);
    if (FJson) {
        const QJsonObject object{
            {u"version"_s, VersionText(info)},
            {u"clock"_s, int(info.Clock)},
            {u"clockText"_s, Clock(settings, info.Clock, u":"_s)},
            {u"batteryRaw"_s, int(info.BatteryRaw)},
            {u"battery"_s, VoltageText(volts, u"."_s)},
            // The number as history --json gives it, for a program to compare without parsing "12.2 V".
            {u"batteryVolts"_s, RoundedVolts(double(volts))},
            {u"clockDrift"_s, drift.Seconds},
            {u"clockDriftFlagged"_s, drift.Flagged()},
        };
        context.Output << QJsonDocument(object).toJson();
    } else {
        context.Output << "Version: " << VersionText(info) << Qt::endl
                       << "Clock: " << Clock(settings, info.Clock, settings.TimeSeparator) << Qt::endl
                       << "Battery: " << VoltageText(volts, settings.DecimalSeparator) << Qt::endl
                       << ClockDriftLine(drift) << Qt::endl;
    }
    context.Output.flush();
    if (FRecord) {
        THistoryVisit visit;
        visit.SetInfo(info, readAt);
        RecordVisit(context, FBeacon, visit, VisitSource::Info);
    }
    return ExitSuccess;
}
