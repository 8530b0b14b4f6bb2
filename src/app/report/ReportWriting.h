#pragma once

// The window's fleet report: the history's report written to a file whose name says the format (.html,
// .pdf or .csv), in the window's language, from the window's own program (the PDF through the report
// module, ReportPdf.h).

#include <QDateTime>
#include <QString>

// standardFile: empty for none. Returns what went wrong, in English for the tooltip and the log, or an
// empty text; standardUnreadable tells the window which of its messages to show.
QString WriteFleetReportFile(const QString &historyFile, const QString &standardFile,
                             const QString &outputFile, int language, const QDateTime &now,
                             bool &standardUnreadable);
