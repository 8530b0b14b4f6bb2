/*
 * Turns the history, and a standard if given, into a report, renders it in the format the output
 * name asks for, and writes it last. Since the bytes are complete before the output is touched, a
 * failure to build or render leaves a file already there as it was.
 */
#include "app/report/ReportWriting.h"

#include "profile/WholeFile.h"
#include "report/ReportCsv.h"
#include "report/ReportFormat.h"
#include "report/ReportHtml.h"
#include "report/ReportPdf.h"
#include "report/ReportSource.h"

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
    // The output name is not altered: one that asks for no format gets HTML under the name as
    // given.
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
