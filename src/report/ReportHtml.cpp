/*
 * Turns a finished report into one page, appended piece by piece to a single string: head and
 * style, summary boxes, a table row per beacon, then the rule for trends. The words and number
 * formats come from TReportTexts and the curve's positions from TCurveFrame; what is worked out
 * here is the scaling to the picture and the choice of CSS classes. Report and translated texts
 * are escaped as they enter the markup, after their placeholders are filled. Columns are known by
 * position, so the headers, the list of number columns and the cell calls must keep one order.
 */
#include "report/ReportHtml.h"

#include "link/BeaconText.h"
#include "report/ReportTexts.h"
#include "report/WordedDifference.h"
#include "report/WordedOutcome.h"

#include <QLocale>

using namespace Qt::StringLiterals;

namespace {

// Quotation marks are escaped too, so the result may also stand inside a double-quoted attribute
// such as aria-label or data-label.
QString Escaped(const QString &text) {
    return text.toHtmlEscaped();
}

// The battery over the visits: a polyline in a small box, the low mark dashed across it.
QString BatteryCurve(const TBeaconRow &row, double lowVolts, const QString &title, const QString &lowLabel) {
    // Without readings there is no time span to draw, so the cell gets no picture at all.
    if (row.BatteryHistory.isEmpty())
        return {};
    // These sizes are repeated as literals in the viewBox and in the low mark's x2 below; change
    // them together. The picture is shown at 120 by 30, three quarters of its drawing units.
    constexpr double width = 160;
    constexpr double height = 40;
    constexpr double margin = 3;
    const TCurveFrame frame(row.BatteryHistory, lowVolts);
    // The frame gives fractions from 0 to 1; the margin keeps strokes and dots from being cut at
    // the edge. Across, 0 lands on 3, 0.5 on 80 and 1 on 157.
    const auto x = [&](const QDateTime &time) { return margin + (width - 2 * margin) * frame.X(time); };
    // SVG's y grows downwards, as the frame's does, so nothing is flipped: 0 (top) lands on 3 and
    // 1 (bottom) on 37.
    const auto y = [&](double volts) { return margin + (height - 2 * margin) * frame.Y(volts); };
    QString points;
    for (const TBatteryPoint &point : row.BatteryHistory)
        points += u"%1,%2 "_s.arg(x(point.Time), 0, 'f', 1).arg(y(point.Volts), 0, 'f', 1);
    QString svg = u"<svg class=\"curve\" viewBox=\"0 0 160 40\" width=\"120\" height=\"30\" role=\"img\" "
                  u"aria-label=\"%1\"><title>%1</title>"_s.arg(Escaped(title));
    svg += u"<line x1=\"0\" y1=\"%1\" x2=\"160\" y2=\"%1\" class=\"low\"/>"_s.arg(y(lowVolts), 0, 'f', 1);
    // The mark's label on the side of the line away from the box's nearer edge.
    const bool above = y(lowVolts) > height / 2;
    // The text's y is its baseline. A mark at 30 lies in the lower half, so its label sits above
    // it at 28; a mark at 10 has its label below, at 21, where 11 units leave room for the 12px
    // letters.
    svg += u"<text x=\"2\" y=\"%1\" class=\"low\">%2</text>"_s
               .arg(above ? y(lowVolts) - 2 : y(lowVolts) + 11, 0, 'f', 1)
               .arg(Escaped(lowLabel));
    // A polyline of one point draws no line, so a single reading is shown as a dot, in the middle
    // of the box.
    if (row.BatteryHistory.size() == 1)
        svg += u"<circle cx=\"%1\" cy=\"%2\" r=\"2.5\"/>"_s.arg(x(row.BatteryHistory.front().Time), 0, 'f', 1)
                   .arg(y(row.BatteryHistory.front().Volts), 0, 'f', 1);
    else
        svg += u"<polyline points=\"%1\"/>"_s.arg(points.trimmed());
    return svg + u"</svg>"_s;
}

// The class names here are the ones the code below writes into the cells, so rename them in both
// places. On a narrow screen the header row is hidden and each cell shows its data-label in front
// of its content instead.
const char *const Style = R"(
body{font-family:sans-serif;margin:1em;color:#222}
h1{font-size:1.4em;margin:0 0 .3em}
p.meta{margin:.2em 0;color:#555}
.summary{display:flex;flex-wrap:wrap;gap:.6em;margin:1em 0}
.summary div{border:1px solid #ccc;border-radius:4px;padding:.4em .8em;min-width:8em}
.summary b{display:block;font-size:1.5em}
table{border-collapse:collapse;width:100%}
th,td{border-bottom:1px solid #ddd;padding:.3em .4em;text-align:left;vertical-align:top}
th{background:#f0f0f0}
td.num,th.num{text-align:right;white-space:nowrap}
th{white-space:nowrap}
.phrase{white-space:nowrap}
.drift-flag{color:#b00020;font-weight:bold}
.outcome-alert{color:#b00020}
p.rule{color:#555;font-size:.9em}
div.table{overflow-x:auto}
td.standard{min-width:14em}
.nowrap{white-space:nowrap}
.low-now{color:#b00020;font-weight:bold}
.differs{color:#b00020}
ul.diff{margin:.2em 0;padding-left:1.2em}
svg.curve polyline{fill:none;stroke:#1565c0;stroke-width:1.5}
svg.curve circle{fill:#1565c0}
svg.curve line.low{stroke:#b00020;stroke-width:1;stroke-dasharray:4 3}
svg.curve text.low{fill:#b00020;font-size:12px}
@media (max-width:700px){
 table,thead,tbody,tr,td{display:block}
 thead{display:none}
 tr{border:1px solid #ccc;border-radius:4px;margin:.6em 0;padding:.3em}
 td{border:none;padding:.15em .3em}
 td::before{content:attr(data-label) ": ";font-weight:bold}
 td.num{text-align:left}
 th{white-space:normal}
}
@media print{
 @page{size:A4 landscape;margin:12mm}
 body{margin:0;font-size:9pt}
 tr{break-inside:avoid}
 th{background:none}
}
)";

// An outcome broken only between its phrases: "Provisioning failed:" / "no acknowledgement".
QString PhrasesKeptWhole(const QString &outcome) {
    // Each phrase is escaped on its own and set in a span that does not wrap. The space between
    // two spans lies outside them and is where the line may break; the last one is trimmed off.
    QString html;
    for (const QString &phrase : OutcomePhrases(outcome))
        html += u"<span class=\"phrase\">%1</span> "_s.arg(Escaped(phrase));
    return html.trimmed();
}

} // namespace

QByteArray FleetReportHtml(const TFleetReport &report) {
    const TReportTexts texts(report.Options.Language);
    // Gives the translated text unescaped. Callers fill its placeholders first and escape the
    // whole, so that inserted values are escaped as well.
    const auto text = [&texts](const char *key) { return texts.Text(QString::fromLatin1(key)); };
    const QString low = texts.Number(report.Options.LowVolts, 1);
    const TFleetSummary &summary = report.Summary;

    // Language 1 marks the page as English, any other number as French.
    QString html = u"<!DOCTYPE html>\n<html lang=\"%1\"><head><meta charset=\"utf-8\">"
                   u"<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
                   u"<title>%2</title><style>"_s.arg(texts.Language() == 1 ? u"en"_s : u"fr"_s,
                                                     Escaped(text("REPORT_TITLE")));
    html += QString::fromLatin1(Style) + u"</style></head><body>\n"_s;
    html += u"<h1>%1</h1>\n"_s.arg(Escaped(text("REPORT_TITLE")));
    html += u"<p class=\"meta\">%1</p>\n"_s.arg(Escaped(text("REPORT_MADE").arg(texts.Date(report.Today))));
    // The standard's name is a file name given by the operator, so it is inserted before the
    // escaping, not after.
    html += u"<p class=\"meta\">%1</p>\n"_s.arg(
        Escaped(report.Options.Standard ? text("REPORT_STANDARD").arg(report.Options.StandardName)
                                        : text("REPORT_NO_STANDARD")));

    // The number is filled in before the label: a label holding a percent sign and a digit would
    // otherwise be taken for a placeholder by the next arg.
    const auto box = [](const QString &label, int number) {
        return u"<div><b>%1</b>%2</div>"_s.arg(number).arg(Escaped(label));
    };
    html += u"<div class=\"summary\">"_s + box(text("REPORT_BEACONS"), summary.Beacons) +
            box(text("REPORT_LOW_NOW").arg(low), summary.LowNow) +
            box(text("REPORT_LOW_SOON").arg(low), summary.LowSoon) +
            box(text("REPORT_STALE").arg(report.Options.StaleDays), summary.Stale);
    html += box(text("REPORT_LAST_FAILED"), summary.LastFailed) +
            box(text("REPORT_DRIFTING").arg(texts.DriftLimit()), summary.Drifting);
    // Without a standard a count of 0 would read as if every beacon had been compared and none
    // differed.
    if (report.Options.Standard)
        html += box(text("REPORT_DIFFERING"), summary.Differing);
    html += u"</div>\n"_s;

    // With no beacons the page ends here, after its summary boxes. This branch has to close body
    // and html itself, and it leaves out the table and the trend's rule.
    if (report.Rows.isEmpty()) {
        html += u"<p>%1</p>\n</body></html>\n"_s.arg(Escaped(text("REPORT_NO_BEACON")));
        return html.toUtf8();
    }

    // A header's index is its column number for the cells below, and its text doubles as the
    // cell's label on a narrow screen. The low mark is already filled in here, so both show the
    // same volts.
    QStringList headers{text("REPORT_COL_NODE"),
                        text("REPORT_COL_NETWORK"),
                        text("REPORT_COL_LAST_VISIT"),
                        text("REPORT_COL_OUTCOME"),
                        text("REPORT_COL_BATTERY"),
                        text("REPORT_COL_TREND"),
                        text("REPORT_COL_LOW_DATE").arg(low),
                        text("REPORT_COL_DRIFT")};
    if (report.Options.Standard)
        headers.append(text("REPORT_COL_STANDARD"));
    // A table wider than the screen scrolls rather than cut its last column.
    html += u"<div class=\"table\"><table><thead><tr>"_s;
    // The numbers' columns: right-aligned, their headers too.
    const QList<int> numbers{4, 5, 7};
    for (qsizetype column = 0; column < headers.size(); ++column)
        html += u"<th%1>%2</th>"_s.arg(numbers.contains(int(column)) ? u" class=\"num\""_s : QString(),
                                       Escaped(headers[column]));
    html += u"</tr></thead><tbody>\n"_s;

    const QString none = text("REPORT_NONE");
    const QString chartTitle = text("REPORT_CHART");
    const QString lowLabel = text("REPORT_LOW_MARK").arg(low);
    for (const TBeaconRow &row : report.Rows) {
        // The content is taken as ready markup, so the caller must have escaped its texts; the
        // label is escaped here. The three values are filled by one arg call, which does not
        // search them for placeholders, so a percent sign in a network name or an outcome stays as
        // it is. The column must be an index of headers.
        const auto cell = [&headers](int column, const QString &content, const QString &cssClass = {}) {
            return u"<td%1 data-label=\"%2\">%3</td>"_s.arg(
                cssClass.isEmpty() ? QString() : u" class=\"%1\""_s.arg(cssClass), Escaped(headers[column]),
                content);
        };
        html += u"<tr>"_s;
        html += cell(0, Escaped(NodeAddressText(row.Node)), u"nowrap"_s);
        html += cell(1, Escaped(row.Network.isEmpty() ? none : row.Network), u"nowrap"_s);
        // Two lines, or three when the visit came from a computer with a wrong clock; the third
        // line is also what turns the cell red.
        const QStringList lastVisit = texts.LastVisit(row);
        html += cell(2,
                     u"<span class=\"nowrap\">"_s + Escaped(lastVisit[0]) + u"</span><br>"_s +
                         Escaped(lastVisit[1]) +
                         (lastVisit.size() > 2 ? u"<br>"_s + Escaped(lastVisit[2]) : QString()),
                     lastVisit.size() > 2 ? u"drift-flag"_s : QString());
        // The outcome is translated first and split afterwards, so the phrases are those of the
        // report's language.
        html += cell(3, PhrasesKeptWhole(texts.Outcome(row.LastOutcome)),
                     row.LastFailed ? u"outcome-alert"_s : QString());
        // The latest volts stand above the curve. The mark is handed over as a number, because the
        // curve needs its position; lowLabel carries its wording.
        html += cell(4,
                     Escaped(row.Battery ? texts.Volts(*row.Battery) : none) + u"<br>"_s +
                         BatteryCurve(row, report.Options.LowVolts, chartTitle, lowLabel),
                     row.LowNow ? u"num low-now"_s : u"num"_s);
        html += cell(5, Escaped(texts.Trend(row)), u"num"_s);
        html += cell(6, Escaped(texts.LowDate(row)), row.LowNow ? u"nowrap low-now"_s : u"nowrap"_s);
        // The flag is written out as well as coloured, so it can still be read on a print without
        // colour.
        html += cell(7,
                     row.DriftFlagged()
                         ? Escaped(texts.Drift(row)) + u"<br>"_s + Escaped(text("REPORT_DRIFT_FLAG"))
                         : Escaped(texts.Drift(row)),
                     row.DriftFlagged() ? u"num drift-flag"_s : u"num"_s);
        // Column 8 exists in headers under this same condition; writing the cell without it would
        // read past the end of the list.
        if (report.Options.Standard) {
            QString standard = Escaped(texts.StandardState(row));
            // The differences are listed below the state, worded by the same function as in the
            // CSV; an empty list would leave a bare ul.
            if (!row.Differences.isEmpty()) {
                standard += u"<ul class=\"diff\">"_s;
                for (const TFieldDifference &difference : row.Differences)
                    standard += u"<li>%1</li>"_s.arg(Escaped(
                        WordedDifference(difference, report.Options.Language, TComparedWith::Standard)));
                standard += u"</ul>"_s;
            }
            html += cell(8, standard,
                         row.Standard == TStandardState::Differs ? u"standard differs"_s : u"standard"_s);
        }
        html += u"</tr>\n"_s;
    }
    html += u"</tbody></table></div>\n"_s;
    html += u"<p class=\"rule\">%1</p>\n</body></html>\n"_s.arg(
        Escaped(texts.TrendRule(report.Options.LowVolts)));
    return html.toUtf8();
}
