// The configuration window program.

#include "Application.h"
#include "CommandLine.h"
#include "MainForm.h"

#include <QLoggingCategory>

#include <cstdio>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[]) {
    TApplication application(argc, argv);
    QApplication::setApplicationName(u"zybeaconcfg"_s);
    QApplication::setApplicationVersion(QStringLiteral(ZY_VERSION));

    const TCommandLine options = ParseCommandLine(QApplication::arguments());
    if (options.ExitNow) {
        std::fputs(qPrintable(options.Output + u'\n'), options.ExitCode == 0 ? stdout : stderr);
        return options.ExitCode;
    }
    if (options.Verbose)
        QLoggingCategory::setFilterRules(u"zybeacon.link.debug=true"_s);

    TfrmMainOptions windowOptions;
    windowOptions.Endpoint = options.Endpoint;
    windowOptions.Language = options.Language;
    TfrmMain frmMain(windowOptions);
    frmMain.show();
    return application.exec();
}
