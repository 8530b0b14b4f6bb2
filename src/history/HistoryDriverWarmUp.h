#pragma once

// Loading Qt's SQLite driver (its plug-in and SQLite itself) is most of what recording a visit adds to a
// client run. Begun as the program starts, the dynamic loader's part of it runs on a thread of its own
// while the application object is made and the beacon answers, and the history store finds the plug-in
// mapped when the visit is recorded. Nothing touches the history file here, and no Qt code runs on the
// thread; a driver that is not installed is left for the store to report.

#include <thread>

class THistoryDriverWarmUp {
public:
    // Starts loading the driver when the run will record a visit; otherwise does nothing. May be made
    // before the program's application object.
    explicit THistoryDriverWarmUp(bool recording);
    // Waits for the loading to end.
    ~THistoryDriverWarmUp();
    THistoryDriverWarmUp(const THistoryDriverWarmUp &) = delete;
    THistoryDriverWarmUp &operator=(const THistoryDriverWarmUp &) = delete;

private:
    std::thread FLoading;
};
