// zybeacon: the command-line client. Everything but the standard streams lives in zycli.

#include "cli/BeaconCalls.h"
#include "cli/CommandLine.h"
#include "cli/ReportCommand.h"
#include "cli/TerminalPassword.h"
#include "history/HistoryDriverWarmUp.h"
#include "report/ReportPdf.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <cstdio>
#include <memory>

#if defined(Q_OS_WIN)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

// Asks about standard output alone; standard input or error may be redirected without changing the
// answer.
bool OutputIsTerminal() {
#if defined(Q_OS_WIN)
    return _isatty(_fileno(stdout)) != 0;
#else
    return isatty(fileno(stdout)) != 0;
#endif
}

} // namespace

int main(int argc, char *argv[]) {
    // First, so that the driver loads while everything else starts.
    const THistoryDriverWarmUp historyDriver(AsksToRecordVisit(argc, argv));
    // A PDF report paints text, which needs QtGui's application object: the PDF module makes it. Every other
    // command runs without any graphical library loaded.
    std::unique_ptr<QCoreApplication> application;
    if (AsksForPdfReport(argc, argv)) {
        QString why; // told by the report command, which finds the module missing too
        application = MakeReportPdfApplication(argc, argv, why);
    }
    if (!application)
        application = std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zybeacon"));
    QCoreApplication::setApplicationVersion(ZyBeaconVersion());

    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly))
        return ExitBadInput;
    QTextStream output(stdout);
    QTextStream errors(stderr);
    TCommandLineSettings settings;
    settings.OutputIsTerminal = OutputIsTerminal();
    if (HasTerminal())
        settings.AskPassword = AskPasswordOnTerminal;
    return RunZyBeacon(QCoreApplication::arguments(), input, output, errors, settings);
}
