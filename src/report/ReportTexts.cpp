/*
 * Words the values of a report row for people: each method takes a value or a row and returns
 * plain text, which is not escaped for HTML. Texts are looked up in the built-in translation table
 * by section and key, in the language given at construction. Number sets the decimal mark and
 * minus sign for the volts and the trend, and a missing value gives the text of REPORT_NONE.
 */
#include "report/ReportTexts.h"

#include "lang/TranslationTable.h"
#include "report/WordedOutcome.h"

#include <QLocale>

using namespace Qt::StringLiterals;

namespace {

constexpr QStringView SectionReport = u"Report";
constexpr QStringView SectionHistory = u"History";
// The texts added for the report a manager hands over.
constexpr QStringView SectionManagers = u"ReportForManagers";
// The team server's trust: a visit from a computer whose clock ran ahead.
constexpr QStringView SectionTrust = u"TeamTrust";

} // namespace

TReportTexts::TReportTexts(int language) : FLanguage(language) {}

// An empty text counts as missing and sends the lookup on to the managers' section. A key present
// in both sections therefore gives the one from Report.
QString TReportTexts::Text(const QString &key) const {
    const QString text = TTranslationTable::Builtin().Text(SectionReport, key, FLanguage);
    return text.isEmpty() ? TTranslationTable::Builtin().Text(SectionManagers, key, FLanguage) : text;
}

// The number is first written with '.' and '-', then adapted: -0.5 with one decimal becomes "−0,5"
// in any language but English.
QString TReportTexts::Number(double value, int decimals) const {
    QString text = QString::number(value, 'f', decimals);
    if (FLanguage != LANGUAGE_ENGLISH)
        text.replace(u'.', u',');
    // A true minus sign: a hyphen before a number reads as a dash in a table.
    if (text.startsWith(u'-'))
        text.replace(0, 1, QChar(0x2212));
    return text;
}

QString TReportTexts::Volts(double volts) const {
    return Number(volts, 1) + u" V"_s;
}

QString TReportTexts::Date(const QDate &date) const {
    return date.toString(Qt::ISODate);
}

// Zero and negative counts both read as today.
QString TReportTexts::DaysAgo(qint64 days) const {
    if (days <= 0)
        return Text(u"REPORT_TODAY"_s);
    if (days == 1)
        return Text(u"REPORT_ONE_DAY_AGO"_s);
    return Text(u"REPORT_DAYS_AGO"_s).arg(days);
}

// Callers may rely on the first two lines being there. The wrong clock's date is given in UTC,
// while the visit's own date is in the report's zone.
QStringList TReportTexts::LastVisit(const TBeaconRow &row) const {
    QStringList lines{Date(row.LastVisitDate), DaysAgo(row.DaysSinceVisit)};
    if (!row.WrongClockOrigin.isEmpty())
        lines.append(TTranslationTable::Builtin()
                         .Text(SectionTrust, u"REPORT_WRONG_CLOCK"_s, FLanguage)
                         .arg(row.WrongClockOrigin, Date(row.WrongClockTime.toUTC().date())));
    return lines;
}

QString TReportTexts::Trend(const TBeaconRow &row) const {
    if (!row.TrendPerMonth)
        return Text(u"REPORT_NONE"_s);
    const QString number = Number(*row.TrendPerMonth, 2);
    // Number has already written the minus of a falling trend; only a rising one needs its sign
    // added, as in "+0.05".
    return Text(u"REPORT_PER_MONTH"_s).arg(*row.TrendPerMonth > 0 ? u"+"_s + number : number);
}

QString TReportTexts::LowDate(const TBeaconRow &row) const {
    // Tested before the date, because a beacon that is low now carries a date too, that of its
    // last reading.
    if (row.LowNow)
        return Text(u"REPORT_LOW_ALREADY"_s);
    return row.LowDate ? Date(*row.LowDate) : Text(u"REPORT_NONE"_s);
}

QString TReportTexts::Drift(const TBeaconRow &row) const {
    if (!row.Drift)
        return Text(u"REPORT_NONE"_s);
    const auto history = [this](const QString &key) {
        return TTranslationTable::Builtin().Text(SectionHistory, key, FLanguage);
    };
    TDriftUnits units;
    units.Day = history(u"IDS_UNIT_DAY"_s);
    units.Days = history(u"IDS_UNIT_DAYS"_s);
    units.Hours = history(u"IDS_UNIT_HOURS"_s);
    units.Minutes = history(u"IDS_UNIT_MINUTES"_s);
    units.Seconds = history(u"IDS_UNIT_SECONDS"_s);
    const QString amount = DriftAmountText(row.Drift->Seconds, units);
    // A clock that is exactly right is neither fast nor slow, so it gets no sign.
    if (row.Drift->Seconds == 0)
        return amount;
    return (row.Drift->Fast() ? u"+"_s : QString(QChar(0x2212))) + amount;
}

// Words the limit by passing it through Drift as if a beacon had drifted that far, so the limit
// and the drifts share one wording. The plus sign is then removed, as the limit holds both ways.
QString TReportTexts::DriftLimit() const {
    TBeaconRow limit;
    limit.Drift = TClockDrift{ClockDriftLimitSeconds};
    QString text = Drift(limit);
    if (text.startsWith(u'+'))
        text.remove(0, 1);
    return text;
}

// Each arg fills the lowest placeholder left, so a translation must number them in this order: low
// mark, readings, days, error factor. The factor 2.0 is written as "2".
QString TReportTexts::TrendRule(double lowVolts) const {
    return Text(u"REPORT_TREND_RULE"_s)
        .arg(Number(lowVolts, 1))
        .arg(TrendLeastReadings)
        .arg(TrendLeastDays)
        .arg(TrendErrorFactor);
}

QString TReportTexts::Outcome(const QString &outcome) const {
    return WordedOutcome(outcome, FLanguage);
}

QString TReportTexts::StandardState(const TBeaconRow &row) const {
    switch (row.Standard) {
    case TStandardState::NoStandard:
        return {};
    case TStandardState::Holds:
        return Text(u"REPORT_HOLDS"_s);
    case TStandardState::Differs:
        return Text(u"REPORT_DIFFERS"_s);
    case TStandardState::NeverRead:
        return Text(u"REPORT_NOT_READ"_s);
    }
    // Reached only by a value outside the enumeration; the cases above cover all its names.
    return {};
}
