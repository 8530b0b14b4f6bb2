// The window program's start-up as a whole process: the same steps as its main block, ending as soon as
// the window is shown. The beacon is a loopback address and the address list is fixed, so nothing touches
// the network (nothing is sent at start-up either way).

#include "app/MainForm.h"
#include "app/startup/Application.h"
#include "bench/WindowExposure.h"

#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[]) {
    TApplication application(argc, argv);
    QApplication::setApplicationName(u"zybeaconcfg"_s);

    TfrmMainOptions windowOptions;
    windowOptions.Endpoint = TServerInfo{u"127.0.0.1"_s, 40020};
    windowOptions.LocalAddresses = [] { return QStringList{u"10.0.0.5"_s}; };
    TfrmMain frmMain(windowOptions);
    frmMain.show();
    const bool shown = WaitUntilExposed(frmMain);
    if (!shown)
        std::fputs("window_startup: the window was not shown\n", stderr);
    // Start-up ends here; tearing the window down is not part of it.
    std::fflush(nullptr);
    std::_Exit(shown ? EXIT_SUCCESS : EXIT_FAILURE);
}
