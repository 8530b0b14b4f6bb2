/*
 * Turns a history of visits into a fleet report with one row per beacon and a summary of counts.
 * Visits are first folded into a state per node, which keeps the newest known value of each fact
 * and all battery readings, so they may arrive in any order. Finishing then sorts the readings,
 * fits a line through them to foresee when a battery gets low, and compares the newest readable
 * configuration with the standard if one is set. The curve frame at the end places the same
 * battery points in a box of size 1 by 1 for drawing.
 */
#include "report/FleetReport.h"

#include "profile/ConfigFile.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

constexpr double SecondsPerDay = 86400.0;

QDate DateIn(const QDateTime &time, const std::optional<QTimeZone> &zone) {
    return zone ? time.toTimeZone(*zone).date() : time.toLocalTime().date();
}

// A visit's place in time: the newer of two visits at the same second is the one recorded later.
struct TVisitKey {
    QDateTime At;
    qint64 Id = 0;
    bool Valid = false;
    // A key that was never set loses to any valid one, so the first visit is taken without a
    // special case. Equal keys are not newer than each other, which std::sort needs from its
    // comparison.
    bool IsNewerThan(const TVisitKey &other) const {
        if (!other.Valid)
            return Valid;
        return At != other.At ? At > other.At : Id > other.Id;
    }
};

// A visit from a computer whose clock ran ahead is placed at the team server's receipt, never in the future.
TVisitKey KeyOf(const THistoryVisit &visit) {
    return {visit.TrustedTime(), visit.Id, true};
}

// Puts the most urgent beacons on top: the earliest low date, then the lowest battery, with
// missing values after known ones. Presence is compared first, so the values are read only when
// both rows have them. The node number settles ties and is unique, as rows come from a map keyed
// by it.
bool ComesFirst(const TBeaconRow &a, const TBeaconRow &b) {
    if (a.LowDate.has_value() != b.LowDate.has_value())
        return a.LowDate.has_value();
    if (a.LowDate && *a.LowDate != *b.LowDate)
        return *a.LowDate < *b.LowDate;
    if (a.Battery.has_value() != b.Battery.has_value())
        return a.Battery.has_value();
    if (a.Battery && *a.Battery != *b.Battery)
        return *a.Battery < *b.Battery;
    return a.Node < b.Node;
}

} // namespace

bool IsFailedOutcome(const QString &outcome) {
    return outcome.startsWith(u"failed"_s) || outcome == VisitOutcome::ConfigAndInfoUnread;
}

// Each fact has its own key because the newest visit need not carry all of them. A visit without a
// network, for example, updates Newest but leaves the older Network in place.
struct TFleetReportBuilder::TBeacon {
    TVisitKey Newest;
    QString Outcome;
    QString WrongClockOrigin;
    QDateTime WrongClockTime;
    TVisitKey NetworkAt;
    QString Network;
    TVisitKey DriftAt;
    std::optional<TClockDrift> Drift;
    TVisitKey ConfigAt;
    std::optional<TBeaconConfig> Config;
    // The backups named by visits newer than the newest configuration kept in the history: read at the
    // end, newest first, the first readable one standing for the beacon's configuration.
    QList<QPair<TVisitKey, QString>> Backups;
    QList<QPair<TVisitKey, double>> Battery;
};

TFleetReportBuilder::TFleetReportBuilder(const TReportOptions &options)
    : FOptions(options), FBeacons(std::make_unique<QMap<quint16, TBeacon>>()) {}

// The destructor is defined here, where TBeacon is a complete type, as destroying the map of them
// requires.
TFleetReportBuilder::~TFleetReportBuilder() = default;

void TFleetReportBuilder::Restart() {
    FBeacons->clear();
}

void TFleetReportBuilder::Take(const THistoryVisit &visit) {
    TBeacon &beacon = (*FBeacons)[visit.Node];
    const TVisitKey key = KeyOf(visit);
    if (key.IsNewerThan(beacon.Newest)) {
        beacon.Newest = key;
        beacon.Outcome = visit.Outcome;
        // Emptied when the newest visit has no clock problem, so a warning from an older visit
        // does not linger.
        beacon.WrongClockOrigin = visit.RecordedAfterReceipt() ? visit.Origin : QString();
        beacon.WrongClockTime = visit.RecordedAfterReceipt() ? visit.RecordedAt : QDateTime();
    }
    if (!visit.Network.isEmpty() && key.IsNewerThan(beacon.NetworkAt)) {
        beacon.NetworkAt = key;
        beacon.Network = visit.Network;
    }
    if (const auto drift = visit.ClockDrift(); drift && key.IsNewerThan(beacon.DriftAt)) {
        beacon.DriftAt = key;
        beacon.Drift = drift;
    }
    // Readings are kept whatever their age and sorted later. One that is not finite would spoil
    // the means of the trend, so it is left out.
    if (visit.BatteryVolts && std::isfinite(*visit.BatteryVolts))
        beacon.Battery.append({key, *visit.BatteryVolts});
    if (!FOptions.Standard)
        return;
    if (visit.Config) {
        if (key.IsNewerThan(beacon.ConfigAt)) {
            beacon.ConfigAt = key;
            beacon.Config = visit.Config;
            // Backups no newer than this configuration can no longer matter. The check for backups
            // below covers the opposite order of arrival, so the result is the same either way.
            beacon.Backups.removeIf([&key](const auto &backup) { return !backup.first.IsNewerThan(key); });
        }
    } else if (!visit.BackupFile.isEmpty() && !visit.Received && key.IsNewerThan(beacon.ConfigAt)) {
        beacon.Backups.append({key, visit.BackupFile});
    }
}

// Works on copies and leaves the gathered state alone, so more visits can be taken and the report
// built again.
TFleetReport TFleetReportBuilder::Finish() const {
    TFleetReport report;
    report.Options = FOptions;
    report.Today = DateIn(FOptions.Now, FOptions.Zone);
    const TReportOptions &options = FOptions;
    for (auto beacon = FBeacons->cbegin(); beacon != FBeacons->cend(); ++beacon) {
        TBeaconRow row;
        row.Node = beacon.key();
        row.LastVisit = beacon->Newest.At.toUTC();
        row.LastVisitDate = DateIn(row.LastVisit, options.Zone);
        row.DaysSinceVisit = row.LastVisitDate.daysTo(report.Today);
        row.LastOutcome = beacon->Outcome;
        row.WrongClockOrigin = beacon->WrongClockOrigin;
        row.WrongClockTime = beacon->WrongClockTime;
        row.LastFailed = IsFailedOutcome(row.LastOutcome);
        row.Network = beacon->Network;
        row.Drift = beacon->Drift;

        QList<QPair<TVisitKey, double>> battery = beacon->Battery;
        // The arguments are swapped in the comparison to sort oldest first. The code below relies
        // on this when it takes back() as the current reading.
        std::sort(battery.begin(), battery.end(),
                  [](const auto &a, const auto &b) { return b.first.IsNewerThan(a.first); });
        row.BatteryHistory.reserve(battery.size());
        for (const auto &[key, volts] : std::as_const(battery))
            row.BatteryHistory.append({key.At.toUTC(), volts});
        if (!row.BatteryHistory.isEmpty())
            row.Battery = row.BatteryHistory.back().Volts;
        const std::optional<TBatteryTrend> trend = BatteryTrend(row.BatteryHistory);
        if (trend) {
            row.TrendPerMonth = trend->PerDay * DaysPerMonth;
            row.TrendSure = trend->SurelyFalling();
        }
        // A battery already below the mark gets the date of that reading, not a forecast and not
        // today.
        if (row.Battery && *row.Battery < options.LowVolts) {
            row.LowNow = true;
            row.LowDate = DateIn(row.BatteryHistory.back().Time, options.Zone);
        } else if (row.Battery && trend && row.TrendSure) {
            // TrendSure implies a falling slope, so the divisor is positive. With 3.0 V, a mark of
            // 2.8 V and a fall of 0.004 V per day, 0.2 / 0.004 gives 50 days, counted from the
            // last reading and not from now.
            const double days = (*row.Battery - options.LowVolts) / -trend->PerDay;
            // Far beyond any battery's life a date means nothing; it also keeps the sum in range.
            if (days < 36500.0) {
                const QDateTime when = row.BatteryHistory.back().Time.addSecs(qint64(days * SecondsPerDay));
                row.LowDate = DateIn(when, options.Zone);
            }
        }

        if (options.Standard) {
            std::optional<TBeaconConfig> config;
            QList<QPair<TVisitKey, QString>> backups = beacon->Backups;
            std::sort(backups.begin(), backups.end(),
                      [](const auto &a, const auto &b) { return a.first.IsNewerThan(b.first); });
            // Files are read newest first and only until one can be read. The configuration from
            // the history is the fallback, because every backup kept is newer than it.
            for (const auto &backup : std::as_const(backups)) {
                if ((config = ReadConfigFile(backup.second).Config))
                    break;
            }
            if (!config)
                config = beacon->Config;
            row.Standard = TStandardState::NeverRead;
            if (config) {
                row.Differences = ConfigDifferences(*config, *options.Standard);
                row.Standard = row.Differences.isEmpty() ? TStandardState::Holds : TStandardState::Differs;
            }
        }
        report.Rows.append(row);
    }
    std::sort(report.Rows.begin(), report.Rows.end(), ComesFirst);

    TFleetSummary &summary = report.Summary;
    summary.Beacons = int(report.Rows.size());
    for (const TBeaconRow &row : std::as_const(report.Rows)) {
        // Beacons already low are not counted again as low soon. A forecast date that has already
        // passed gives a negative number of days and does count as soon.
        if (row.LowNow)
            ++summary.LowNow;
        else if (row.LowDate && report.Today.daysTo(*row.LowDate) <= LowSoonDays)
            ++summary.LowSoon;
        if (row.DaysSinceVisit >= options.StaleDays)
            ++summary.Stale;
        if (row.Standard == TStandardState::Differs)
            ++summary.Differing;
        if (row.LastFailed)
            ++summary.LastFailed;
        if (row.DriftFlagged())
            ++summary.Drifting;
    }
    return report;
}

TCurveFrame::TCurveFrame(const QList<TBatteryPoint> &points, double lowVolts)
    : FLowest(lowVolts), FHighest(lowVolts) {
    // Both limits start at the low mark, so it lies inside the frame even when all readings are on
    // one side of it.
    for (const TBatteryPoint &point : points) {
        FLowest = std::min(FLowest, point.Volts);
        FHighest = std::max(FHighest, point.Volts);
    }
    // A tenth of a volt of room, so neither the curve nor the low mark runs along the box's edge.
    FLowest -= 0.1;
    FHighest += 0.1;
    // Takes the first and last points as the ends of the time axis, so the points must be ordered
    // by time, as Finish leaves them.
    if (!points.isEmpty()) {
        FFirst = points.front().Time.toSecsSinceEpoch();
        FLast = points.back().Time.toSecsSinceEpoch();
    }
}

double TCurveFrame::X(const QDateTime &time) const {
    // With a single moment there is no width to divide by, so the point goes in the middle.
    return FLast == FFirst ? 0.5 : double(time.toSecsSinceEpoch() - FFirst) / double(FLast - FFirst);
}

double TCurveFrame::Y(double volts) const {
    // Measured from the top, so higher voltages give smaller values. For a frame from 2.7 to 3.3
    // V, 3.0 V lands at 0.5. The margin keeps the divisor above zero.
    return (FHighest - volts) / (FHighest - FLowest);
}

// Fits a straight line by least squares, with time in days since the earliest reading. The points
// may be in any order. Fewer than two readings, or less than a day between the first and last,
// give no trend; that span also keeps the variance above zero.
std::optional<TBatteryTrend> BatteryTrend(const QList<TBatteryPoint> &points) {
    if (points.size() < 2)
        return std::nullopt;
    const auto [earliest, latest] =
        std::minmax_element(points.cbegin(), points.cend(),
                            [](const TBatteryPoint &a, const TBatteryPoint &b) { return a.Time < b.Time; });
    const QDateTime origin = earliest->Time;
    if (origin.secsTo(latest->Time) < qint64(SecondsPerDay))
        return std::nullopt;
    const auto day = [&origin](const TBatteryPoint &point) {
        return double(origin.secsTo(point.Time)) / SecondsPerDay;
    };
    const double count = double(points.size());
    double meanX = 0;
    double meanY = 0;
    for (const TBatteryPoint &point : points) {
        meanX += day(point);
        meanY += point.Volts;
    }
    meanX /= count;
    meanY /= count;
    double covariance = 0;
    double variance = 0;
    for (const TBatteryPoint &point : points) {
        const double dx = day(point) - meanX;
        covariance += dx * (point.Volts - meanY);
        variance += dx * dx;
    }
    TBatteryTrend trend;
    // For 3.0 V on day 0 and 2.9 V on day 10 the covariance is -0.5 and the variance 50, a slope
    // of -0.01 V per day.
    trend.PerDay = covariance / variance;
    trend.Days = day(*latest);
    trend.Readings = points.size();
    // A line through two points fits exactly and says nothing about scatter, and count - 2 would
    // be zero below. The infinite error keeps SurelyFalling from being true.
    if (points.size() < 3) {
        trend.StandardError = std::numeric_limits<double>::infinity();
        return trend;
    }
    double residuals = 0;
    for (const TBatteryPoint &point : points) {
        const double residual = point.Volts - (meanY + trend.PerDay * (day(point) - meanX));
        residuals += residual * residual;
    }
    trend.StandardError = std::sqrt(residuals / (count - 2) / variance);
    return trend;
}

// Asks for enough readings over enough days, and for a fall that is larger than its own standard
// error by a set factor, so scattered readings alone do not produce a low date.
bool TBatteryTrend::SurelyFalling() const {
    return Readings >= TrendLeastReadings && Days >= TrendLeastDays && PerDay < 0 &&
           -PerDay > TrendErrorFactor * StandardError;
}

std::optional<double> VoltsPerDay(const QList<TBatteryPoint> &points) {
    const std::optional<TBatteryTrend> trend = BatteryTrend(points);
    return trend ? std::optional<double>(trend->PerDay) : std::nullopt;
}

TFleetReport BuildFleetReport(const QList<THistoryVisit> &visits, const TReportOptions &options) {
    TFleetReportBuilder builder(options);
    for (const THistoryVisit &visit : visits)
        builder.Take(visit);
    return builder.Finish();
}
