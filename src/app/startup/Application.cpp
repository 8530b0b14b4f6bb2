/*
 * Catches errors derived from std::exception that escape an event handler and reports them, so the
 * event loop goes on.
 */
#include "app/startup/Application.h"

#include "app/controls/MessageBoxes.h"

TApplication::TApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject *receiver, QEvent *event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &error) {
        HandleUncaughtError(error);
        return false;
    }
}
