#pragma once

#include <QApplication>

// The application object. Its general error handling is the last guard: an error that leaves an event
// handler is shown in an error box instead of crossing Qt's event loop.
class TApplication : public QApplication {
    Q_OBJECT

public:
    TApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};
