#pragma once

// The report's three formats and the one a file's name asks for: zybeacon report and the window's report
// dialog both write what the name says, so a fleet.pdf always holds a PDF.

#include <QString>

#include <optional>

enum class TReportFormat { Html, Pdf, Csv };

// .html or .htm, .pdf, .csv, in any case; none for another extension or none.
std::optional<TReportFormat> ReportFormatOfFile(const QString &file);
