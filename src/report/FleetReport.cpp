/*
 * Reduces a list of visits to one row per node, then sorts the rows by urgency and counts the
 * summary from them. Each node's visits are sorted newest first before its row is made, because
 * the row takes the first visit that has a given value as the latest. The battery readings are
 * turned round to oldest first, which the prediction and the curve frame rely on. Dates go through
 * a single conversion, so day counts compare dates of the same zone.
 */
#include "FleetReport.h"

#include "ConfigFile.h"

#include <QMap>

#include <algorithm>
#include <cmath>

namespace {

constexpr double SecondsPerDay = 86400.0;

// The zone decides the day: 23:30 UTC is already the next date in a zone one hour ahead.
QDate DateIn(const QDateTime &time, const std::optional<QTimeZone> &zone) {
    return zone ? time.toTimeZone(*zone).date() : time.toLocalTime().date();
}

// A configuration kept with the visit wins, so the backup is opened only when there is none. The
// file is read again on each call.
std::optional<TBeaconConfig> ConfigOf(const THistoryVisit &visit) {
    if (visit.Config)
        return visit.Config;
    if (visit.BackupFile.isEmpty())
        return std::nullopt;
    return ReadConfigFile(visit.BackupFile).Config;
}

// visits: one node's, newest first.
TBeaconRow RowOf(const QList<THistoryVisit> &visits, const TReportOptions &options, const QDate &today) {
    TBeaconRow row;
    // Needs at least one visit. BuildFleetReport creates a node's list only when it appends to it,
    // so no list arrives empty.
    const THistoryVisit &last = visits.front();
    row.Node = last.Node;
    row.LastVisit = last.RecordedAt.toUTC();
    row.LastVisitDate = DateIn(row.LastVisit, options.Zone);
    // Counts calendar dates, not spans of 24 hours: a visit at 23:00 yesterday is one day old at
    // 01:00 today.
    row.DaysSinceVisit = row.LastVisitDate.daysTo(today);
    row.LastOutcome = last.Outcome;
    // Newest first: the network the beacon was last reached through, when a visit knew it.
    for (const THistoryVisit &visit : visits) {
        if (!visit.Network.isEmpty()) {
            row.Network = visit.Network;
            break;
        }
    }

    // Walks backwards so the history ends with the newest reading, which back() below depends on.
    // A reading that is not finite is dropped, as it would spoil the means of the trend.
    for (auto visit = visits.crbegin(); visit != visits.crend(); ++visit) {
        if (visit->BatteryVolts && std::isfinite(*visit->BatteryVolts))
            row.BatteryHistory.append({visit->RecordedAt.toUTC(), *visit->BatteryVolts});
    }
    if (!row.BatteryHistory.isEmpty())
        row.Battery = row.BatteryHistory.back().Volts;
    const std::optional<double> perDay = VoltsPerDay(row.BatteryHistory);
    if (perDay)
        row.TrendPerMonth = *perDay * DaysPerMonth;
    // Strictly below the mark: a battery at exactly the mark is not low now, but with a falling
    // trend it gets zero days and so the date of its last reading.
    if (row.Battery && *row.Battery < options.LowVolts) {
        row.LowNow = true;
        row.LowDate = DateIn(row.BatteryHistory.back().Time, options.Zone);
    } else if (row.Battery && perDay && *perDay < 0) {
        // The slope is negative here, so the quotient is zero or more. With 12.1 V, a mark of 11.5
        // and -0.02 V per day, about 0.6 / 0.02 = 30 days remain, counted from the last reading
        // and not from today, so the date may already have passed.
        const double days = (*row.Battery - options.LowVolts) / -*perDay;
        // Far beyond any battery's life a date means nothing; it also keeps the sum in range.
        if (days < 36500.0) {
            const QDateTime when = row.BatteryHistory.back().Time.addSecs(qint64(days * SecondsPerDay));
            row.LowDate = DateIn(when, options.Zone);
        }
    }

    for (const THistoryVisit &visit : visits) {
        if (const auto drift = visit.ClockDrift()) {
            row.Drift = drift;
            break;
        }
    }

    if (options.Standard) {
        // Stays so unless some visit yields a configuration. The loop stops at the newest one that
        // does, so backups of older visits are not opened.
        row.Standard = TStandardState::NeverRead;
        for (const THistoryVisit &visit : visits) {
            if (const auto config = ConfigOf(visit)) {
                row.Differences = ConfigDifferences(*config, *options.Standard);
                row.Standard = row.Differences.isEmpty() ? TStandardState::Holds : TStandardState::Differs;
                break;
            }
        }
    }
    return row;
}

// Each has_value comparison comes first, so when a holds a value past it, b holds one too and can
// be dereferenced. The node number settles ties, and as each node has one row, the order is the
// same on every run.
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

// Starting both limits at the low mark keeps its line inside the box even when every reading is
// above it. Readings from 12.0 to 12.8 V with a mark of 11.5 give a frame from 11.4 to 12.9. The
// added room also keeps the height above zero, so Y can divide by it.
TCurveFrame::TCurveFrame(const QList<TBatteryPoint> &points, double lowVolts)
    : FLowest(lowVolts), FHighest(lowVolts) {
    for (const TBatteryPoint &point : points) {
        FLowest = std::min(FLowest, point.Volts);
        FHighest = std::max(FHighest, point.Volts);
    }
    // A tenth of a volt of room, so neither the curve nor the low mark runs along the box's edge.
    FLowest -= 0.1;
    FHighest += 0.1;
    // Takes the ends of the list as the ends of time, so the points must come oldest first.
    if (!points.isEmpty()) {
        FFirst = points.front().Time.toSecsSinceEpoch();
        FLast = points.back().Time.toSecsSinceEpoch();
    }
}

double TCurveFrame::X(const QDateTime &time) const {
    return FLast == FFirst ? 0.5 : double(time.toSecsSinceEpoch() - FFirst) / double(FLast - FFirst);
}

// Measured down from the top, so the highest voltage gets the smallest fraction.
double TCurveFrame::Y(double volts) const {
    return (FHighest - volts) / (FHighest - FLowest);
}

// The points may be in any order. For 12.6, 12.5 and 12.4 V at days 0, 10 and 20 the sums are -2
// and 200, a slope of -0.01 V per day.
std::optional<double> VoltsPerDay(const QList<TBatteryPoint> &points) {
    if (points.size() < 2)
        return std::nullopt;
    const auto [earliest, latest] =
        std::minmax_element(points.cbegin(), points.cend(),
                            [](const TBatteryPoint &a, const TBatteryPoint &b) { return a.Time < b.Time; });
    const QDateTime origin = earliest->Time;
    // Besides refusing a trend from too short a span, this ensures that the times differ, so the
    // variance divided by below is not zero.
    if (origin.secsTo(latest->Time) < qint64(SecondsPerDay))
        return std::nullopt;
    double meanX = 0;
    double meanY = 0;
    for (const TBatteryPoint &point : points) {
        meanX += double(origin.secsTo(point.Time)) / SecondsPerDay;
        meanY += point.Volts;
    }
    meanX /= double(points.size());
    meanY /= double(points.size());
    double covariance = 0;
    double variance = 0;
    for (const TBatteryPoint &point : points) {
        const double dx = double(origin.secsTo(point.Time)) / SecondsPerDay - meanX;
        covariance += dx * (point.Volts - meanY);
        variance += dx * dx;
    }
    // Both are plain sums; dividing each by the number of points would cancel out.
    return covariance / variance;
}

TFleetReport BuildFleetReport(const QList<THistoryVisit> &visits, const TReportOptions &options) {
    TFleetReport report;
    report.Options = options;
    report.Today = DateIn(options.Now, options.Zone);

    QMap<quint16, QList<THistoryVisit>> byNode;
    for (const THistoryVisit &visit : visits)
        byNode[visit.Node].append(visit);
    for (QList<THistoryVisit> &nodeVisits : byNode) {
        std::stable_sort(nodeVisits.begin(), nodeVisits.end(),
                         [](const THistoryVisit &a, const THistoryVisit &b) {
                             // The higher Id counts as newer when two visits carry the same time.
                             return a.RecordedAt != b.RecordedAt ? a.RecordedAt > b.RecordedAt : a.Id > b.Id;
                         });
        report.Rows.append(RowOf(nodeVisits, options, report.Today));
    }
    std::sort(report.Rows.begin(), report.Rows.end(), ComesFirst);

    TFleetSummary &summary = report.Summary;
    summary.Beacons = int(report.Rows.size());
    for (const TBeaconRow &row : std::as_const(report.Rows)) {
        if (row.LowNow)
            ++summary.LowNow;
        else if (row.LowDate && report.Today.daysTo(*row.LowDate) <= LowSoonDays)
            ++summary.LowSoon;
        if (row.DaysSinceVisit >= options.StaleDays)
            ++summary.Stale;
        if (row.Standard == TStandardState::Differs)
            ++summary.Differing;
    }
    return report;
}
