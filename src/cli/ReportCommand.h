#pragma once

// zybeacon report: the fleet at a glance from the history, as HTML, PDF or CSV.

#include "cli/ClientCommand.h"
#include "report/FleetReport.h"
#include "report/ReportFormat.h"

class TReportCommand final : public TClientCommand {
public:
    QString TakeOptions(const TCommandArguments &arguments) override;
    int Run(const TCommandContext &context) override;

private:
    QString FStandardFile;
    QString FOutputFile;
    TReportFormat FFormat = TReportFormat::Html;
    TReportOptions FOptions;
};

// Whether the command line asks for a PDF report, so the program starts with the application object the
// PDF writer needs (ReportPdf.h). Looked at before that object exists: plain argv.
bool AsksForPdfReport(int argc, char **argv);
