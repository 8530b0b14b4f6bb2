// The configuration window program.

#include "Application.h"
#include "CommandLine.h"
#include "DemoMode.h"
#include "MainForm.h"

#include <QIcon>
#include <QLoggingCategory>

#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[]) {
    TApplication application(argc, argv);
    QApplication::setApplicationName(u"zybeaconcfg"_s);
    QApplication::setApplicationVersion(QStringLiteral(ZY_VERSION));
    QApplication::setWindowIcon(QIcon(u":/bitmaps/BITMAP_1"_s));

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
    std::unique_ptr<TDemoBeacon> demo;
    if (options.Demo) {
        demo = std::make_unique<TDemoBeacon>();
        if (!demo->IsListening()) {
            std::fputs(qPrintable(u"Cannot start the simulated beacon: "_s + demo->ErrorText() + u'\n'),
                       stderr);
            return 1;
        }
        windowOptions.Endpoint = demo->Endpoint();
        windowOptions.BackupFolder = demo->BackupFolder();
    }
    TfrmMain frmMain(windowOptions);
    if (demo)
        MarkAsDemo(frmMain, options.Language);
    frmMain.show();
    return application.exec();
}
