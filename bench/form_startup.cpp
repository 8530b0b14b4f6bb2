// The window program's start-up with the window's own code taken away: a Qt Widgets program that shows
// the window's form as the window shows it at first, and ends as soon as it is shown. What the window
// program costs beyond this is the window's own work; what this costs beyond the one-label program is
// the form and its first paint.

#include "bench/FormOnly.h"
#include "bench/WindowExposure.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

int main(int argc, char *argv[]) {
    QApplication application(argc, argv);
    TFormOnly form;
    form.show();
    const bool shown = WaitUntilExposed(form);
    if (!shown)
        std::fputs("form_startup: the form was not shown\n", stderr);
    std::fflush(nullptr);
    std::_Exit(shown ? EXIT_SUCCESS : EXIT_FAILURE);
}
