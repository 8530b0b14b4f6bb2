#pragma once

// The fleet at a glance: one row per beacon of the history, with its battery's trend and the date it is
// expected to fall below the low mark, its clock drift and whether it holds the site's standard
// configuration. Built from the visits alone, with the clock handed in, so the same history gives the
// same report; the writers (CSV, HTML, PDF) only lay it out.

#include "history/ClockDrift.h"
#include "history/HistoryVisit.h"
#include "profile/ConfigDiff.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QTimeZone>

#include <memory>
#include <optional>

inline constexpr double DefaultLowVolts = 11.5;
inline constexpr int DefaultStaleDays = 90;
// A beacon whose predicted date lies this close counts as low soon.
inline constexpr int LowSoonDays = 30;
// The trend's month: a twelfth of a year of 365.25 days.
inline constexpr double DaysPerMonth = 365.25 / 12.0;
// A trend predicts a date only when it is more than noise: at least this many readings, over at least
// this many days, falling by more than TrendErrorFactor times the slope's standard error.
inline constexpr int TrendLeastReadings = 3;
inline constexpr int TrendLeastDays = 14;
inline constexpr double TrendErrorFactor = 2.0;

struct TReportOptions {
    double LowVolts = DefaultLowVolts;
    int StaleDays = DefaultStaleDays;
    int Language = 1; // LANGUAGE_ENGLISH; the differences' words and the HTML and PDF texts
    std::optional<TBeaconConfig> Standard;
    QString StandardName;          // the file, as the operator named it
    QDateTime Now;                 // when the report is made
    std::optional<QTimeZone> Zone; // of the dates; empty: the computer's local time
};

struct TBatteryPoint {
    QDateTime Time; // UTC
    double Volts = 0;
};

enum class TStandardState { NoStandard, Holds, Differs, NeverRead };

struct TBeaconRow {
    quint16 Node = 0;
    QString Network;     // the Wi-Fi network of its newest visit that knew one; empty when none did
    QDateTime LastVisit; // UTC; a visit recorded after the team's server received it: its receipt
    // The newest visit came from a computer whose clock ran ahead (recorded after the team's server
    // received it): that computer, and the time its clock gave. Empty otherwise.
    QString WrongClockOrigin;
    QDateTime WrongClockTime;
    QDate LastVisitDate; // in the report's zone
    qint64 DaysSinceVisit = 0;
    QString LastOutcome;
    bool LastFailed = false;             // the last visit failed, or read nothing beyond the node address
    std::optional<double> Battery;       // volts at the last visit that read them
    QList<TBatteryPoint> BatteryHistory; // oldest first
    std::optional<double> TrendPerMonth; // volts per month, least squares over every reading
    bool TrendSure = false;              // the trend passes the rule above, so it may predict a date
    std::optional<QDate> LowDate; // when the trend reaches the low mark; the last reading's date when low now
    bool LowNow = false;
    std::optional<TClockDrift> Drift; // at the last visit that read the clock
    bool DriftFlagged() const { return Drift && Drift->Flagged(); }
    TStandardState Standard = TStandardState::NoStandard;
    QList<TFieldDifference> Differences; // the last configuration read against the standard
};

struct TFleetSummary {
    int Beacons = 0;
    int LowNow = 0;
    int LowSoon = 0; // not low now, but expected to be within LowSoonDays
    int Stale = 0;   // not visited for StaleDays or more
    int Differing = 0;
    int LastFailed = 0;
    int Drifting = 0; // clock beyond ClockDriftLimitSeconds at the last visit that read it
};

struct TFleetReport {
    TReportOptions Options;
    QDate Today;            // in the report's zone
    QList<TBeaconRow> Rows; // lowest predicted date first, then lowest battery
    TFleetSummary Summary;
};

// Whether an outcome as the history keeps it is a failed visit: a provisioning that failed, or a visit
// that read neither the configuration nor the device information.
bool IsFailedOutcome(const QString &outcome);

// The report built from visits taken one at a time, of any nodes and in any order: each beacon keeps only
// what its row needs (its newest visit, network, clock and configuration, and its battery readings), so a
// history of millions of visits is never held whole. The configuration of a visit that kept none in the
// history is read from the backup it names, when there is one and the visit was recorded on this
// computer: a received visit's path names a file of another computer.
class TFleetReportBuilder {
public:
    explicit TFleetReportBuilder(const TReportOptions &options);
    ~TFleetReportBuilder();
    TFleetReportBuilder(const TFleetReportBuilder &) = delete;
    TFleetReportBuilder &operator=(const TFleetReportBuilder &) = delete;

    void Take(const THistoryVisit &visit);
    // Forgets every visit taken, for a reading that starts again.
    void Restart();
    TFleetReport Finish() const;

private:
    struct TBeacon;
    TReportOptions FOptions;
    std::unique_ptr<QMap<quint16, TBeacon>> FBeacons;
};

TFleetReport BuildFleetReport(const QList<THistoryVisit> &visits, const TReportOptions &options);

// Where a beacon's battery curve puts its points, as fractions of its box (0 to 1: left to right, top to
// bottom), so the HTML and the PDF draw the same curve: time across the readings, volts from a little
// below the lowest reading or the low mark to a little above the highest.
class TCurveFrame {
public:
    TCurveFrame(const QList<TBatteryPoint> &points, double lowVolts);
    double X(const QDateTime &time) const; // the middle for a single reading
    double Y(double volts) const;

private:
    qint64 FFirst = 0;
    qint64 FLast = 0;
    double FLowest = 0;
    double FHighest = 0;
};

// Least squares slope of the readings in volts per day; none with fewer than two readings or when they
// span less than a day.
std::optional<double> VoltsPerDay(const QList<TBatteryPoint> &points);

struct TBatteryTrend {
    double PerDay = 0;        // the least squares slope, volts a day
    double StandardError = 0; // of that slope; infinite with two readings
    double Days = 0;          // from the first reading to the last
    qsizetype Readings = 0;
    // Falling by more than noise: the rule of TrendLeastReadings, TrendLeastDays and TrendErrorFactor.
    bool SurelyFalling() const;
};
std::optional<TBatteryTrend> BatteryTrend(const QList<TBatteryPoint> &points);
