// The floor for the window program's start-up: a minimal Qt Widgets program with one empty window of the
// same size, ending as soon as it is shown. With --label the window holds one line of text, which is
// what makes a process load the font database.

#include "bench/WindowExposure.h"

#include <QApplication>
#include <QLabel>

#include <cstdio>
#include <cstdlib>

int main(int argc, char *argv[]) {
    QApplication application(argc, argv);
    QWidget window;
    window.resize(405, 614);
    if (application.arguments().contains(QStringLiteral("--label")))
        new QLabel(QStringLiteral("ZyBeaconCfg"), &window);
    window.show();
    const bool shown = WaitUntilExposed(window);
    if (!shown)
        std::fputs("minimal_window_startup: the window was not shown\n", stderr);
    std::fflush(nullptr);
    std::_Exit(shown ? EXIT_SUCCESS : EXIT_FAILURE);
}
