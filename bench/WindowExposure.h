#pragma once

// "Shown" for the start-up measures: the window's platform window is exposed and its first paint has
// been handled. Header only, so the minimal comparison program needs nothing but Qt Widgets.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWidget>
#include <QWindow>

inline bool WaitUntilExposed(QWidget &window, int timeoutMs = 5000) {
    QElapsedTimer clock;
    clock.start();
    while (!(window.windowHandle() && window.windowHandle()->isExposed())) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents();
    }
    // The paint that the expose event asked for.
    QCoreApplication::processEvents();
    return true;
}
