#pragma once

// The words of the fleet report in one language, from the translation table (section Report, the
// history's outcomes and clock units): the HTML and PDF writers and the window take them from here.

#include "report/FleetReport.h"

#include <QString>

class TReportTexts {
public:
    explicit TReportTexts(int language);

    int Language() const { return FLanguage; }
    // The text of a key of the section Report.
    QString Text(const QString &key) const;

    QString Volts(double volts) const;     // "12.2 V" with the language's decimal mark
    QString Date(const QDate &date) const; // "2026-12-16"
    QString DaysAgo(qint64 days) const;    // "today", "1 day ago", "12 days ago"
    // The date of the last visit and how long ago, a line per part; for a visit from a computer whose
    // clock ran ahead, a third: "⚠ clock of origin laptop-b was wrong (it said 2031-06-01)".
    QStringList LastVisit(const TBeaconRow &row) const;
    QString Trend(const TBeaconRow &row) const;   // "−0.12 V/month" or "—"
    QString LowDate(const TBeaconRow &row) const; // "2027-03-01", "now" or "—"
    QString Drift(const TBeaconRow &row) const;   // "+7 min", "−2 min 1 s" or "—"
    QString Outcome(const QString &outcome) const;
    QString StandardState(const TBeaconRow &row) const; // empty without a standard
    QString Number(double value, int decimals) const;
    QString DriftLimit() const;               // "2 min": beyond it a drift is flagged
    QString TrendRule(double lowVolts) const; // when a trend predicts a date

private:
    int FLanguage;
};
