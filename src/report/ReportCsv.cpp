/*
 * Writes the report as one text, a header line and then a line per beacon in the order of
 * report.Rows, and converts it to UTF-8 at the end. Each row is built as a list of fields in the
 * header's column order, so a column added to one must be added to the other at the same place.
 */
#include "report/ReportCsv.h"

#include "link/BeaconText.h"
#include "profile/CsvField.h"
#include "report/WordedDifference.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

// Without a standard the field stays empty; a beacon whose configuration was never read says so,
// to keep it apart from one that differs.
QString StandardMatch(TStandardState state) {
    switch (state) {
    case TStandardState::NoStandard:
        return {};
    case TStandardState::Holds:
        return u"yes"_s;
    case TStandardState::Differs:
        return u"no"_s;
    case TStandardState::NeverRead:
        return u"not read"_s;
    }
    return {};
}

} // namespace

QByteArray FleetReportCsv(const TFleetReport &report) {
    QString text =
        u"node,network,last_visit,days_since_visit,last_outcome,battery_volts,trend_volts_per_month,"
        u"low_date,clock_drift_seconds,standard_match,standard_differences\r\n"_s;
    for (const TBeaconRow &row : report.Rows) {
        QStringList differences;
        for (const TFieldDifference &difference : row.Differences)
            differences.append(
                WordedDifference(difference, report.Options.Language, TComparedWith::Standard));
        // Only the free texts go through CsvField, since they may hold a comma or a quote.
        // QString::number writes '.' whatever the computer's locale, so a decimal comma cannot
        // split a field.
        const QStringList fields{
            // Five digits, as the beacon, the window and the provisioning log write a node.
            NodeAddressText(row.Node),
            CsvField(row.Network),
            row.LastVisitDate.toString(Qt::ISODate),
            QString::number(row.DaysSinceVisit),
            CsvField(row.LastOutcome),
            row.Battery ? QString::number(*row.Battery, 'f', 2) : QString(),
            row.TrendPerMonth ? QString::number(*row.TrendPerMonth, 'f', 3) : QString(),
            row.LowDate ? row.LowDate->toString(Qt::ISODate) : QString(),
            row.Drift ? QString::number(row.Drift->Seconds) : QString(),
            StandardMatch(row.Standard),
            CsvField(differences.join(u"; "_s)),
        };
        text += fields.join(u',') + u"\r\n"_s;
    }
    return text.toUtf8();
}
