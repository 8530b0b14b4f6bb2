/*
 * Picks the format from the text after the name's last dot, so "fleet.csv.PDF" gives Pdf and
 * "fleet" gives none.
 */
#include "report/ReportFormat.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

std::optional<TReportFormat> ReportFormatOfFile(const QString &file) {
    const QString suffix = QFileInfo(file).suffix().toLower();
    if (suffix == u"html" || suffix == u"htm")
        return TReportFormat::Html;
    if (suffix == u"pdf")
        return TReportFormat::Pdf;
    if (suffix == u"csv")
        return TReportFormat::Csv;
    return std::nullopt;
}
