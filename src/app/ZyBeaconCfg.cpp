// The configuration window program.

#include "app/MainForm.h"
#include "app/startup/DemoMode.h"
#include "app/startup/QtTranslations.h"
#include "app/startup/StartUp.h"
#include "keyring/PassphraseKeyring.h"

#include <QIcon>
#include <QLoggingCategory>

#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[]) {
    QCoreApplication::setApplicationName(u"zybeaconcfg"_s);
    QCoreApplication::setApplicationVersion(QStringLiteral(ZY_VERSION));

    std::optional<TCommandLine> options = ParseCommandLineBeforeDisplay(argc, argv);
    if (options && options->ExitNow)
        return AnswerCommandLine(*options);
    // Before the application reads the system's regional settings. A command line that only the graphical
    // application can read is in the default language until then.
    UseWindowLocaleWhereTheSystemHasNone(options ? options->Language : TCommandLine{}.Language);
    const std::unique_ptr<TApplication> application = StartGraphicalApplication(argc, argv);
    if (!options) {
        // Qt's own options are out of the arguments now.
        options = ParseCommandLine(QApplication::arguments());
        if (options->ExitNow)
            return AnswerCommandLine(*options);
    }
    QApplication::setWindowIcon(QIcon(u":/bitmaps/BITMAP_1"_s));
    // Missing translations leave Qt's own texts in English; the window is whole without them.
    InstallQtTranslations(options->Language);
    if (options->Verbose)
        QLoggingCategory::setFilterRules(u"zybeacon.link.debug=true"_s);

    TfrmMainOptions windowOptions;
    windowOptions.Endpoint = options->Endpoint;
    windowOptions.Language = options->Language;
    windowOptions.Features.Networks.Keyring = [] { return LoadSystemKeyring(); };
    std::unique_ptr<TDemoBeacon> demo;
    if (options->Demo) {
        demo = std::make_unique<TDemoBeacon>();
        if (!demo->IsListening()) {
            std::fputs(qPrintable(u"Cannot start the simulated beacon: "_s + demo->ErrorText() + u'\n'),
                       stderr);
            return ExitWindowCannotStart;
        }
        windowOptions.Endpoint = demo->Endpoint();
        windowOptions.Features.Backups.BackupFolder = demo->BackupFolder();
        windowOptions.Features.History.HistoryFile = demo->HistoryFile();
        windowOptions.Features.Networks.ProvisioningLog = demo->ProvisioningLog();
        windowOptions.Features.Networks.Wifi = DemoWifi(options->Language);
    }
    TfrmMain frmMain(windowOptions);
    if (demo)
        MarkAsDemo(frmMain, options->Language);
    frmMain.show();
    return QApplication::exec();
}
