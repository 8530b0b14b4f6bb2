#include "ReportWriting.h"

#include "ReportCsv.h"
#include "ReportFormat.h"
#include "ReportHtml.h"
#include "ReportPdf.h"
#include "ReportSource.h"
#include "WholeFile.h"

using namespace Qt::StringLiterals;

QString WriteFleetReportFile(const QString &historyFile, const QString &standardFile,
                             const QString &outputFile, int language, const QDateTime &now,
                             bool &standardUnreadable) {
    TReportOptions options;
    options.Language = language;
    options.Now = now;
    QString error;
    const auto report = FleetReportOfHistory(historyFile, standardFile, options, error, &standardUnreadable);
    if (!report)
        return error;
    QByteArray bytes;
    // As zybeacon report: the name's format, HTML for a name that asks for none.
    switch (ReportFormatOfFile(outputFile).value_or(TReportFormat::Html)) {
    case TReportFormat::Pdf:
        if (!FleetReportPdf(*report, bytes, error))
            return error;
        break;
    case TReportFormat::Csv:
        bytes = FleetReportCsv(*report);
        break;
    case TReportFormat::Html:
        bytes = FleetReportHtml(*report);
        break;
    }
    return ReplaceFileWhole(outputFile, bytes);
}
