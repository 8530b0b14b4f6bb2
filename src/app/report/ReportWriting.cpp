#include "ReportWriting.h"

#include "ReportCsv.h"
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
    const QString name = outputFile.toLower();
    if (name.endsWith(u".pdf"_s)) {
        if (!FleetReportPdf(*report, bytes, error))
            return error;
    } else if (name.endsWith(u".csv"_s)) {
        bytes = FleetReportCsv(*report);
    } else {
        bytes = FleetReportHtml(*report);
    }
    return ReplaceFileWhole(outputFile, bytes);
}
