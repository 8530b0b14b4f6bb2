#pragma once

// Loading Qt's SQLite driver (its plug-in and SQLite itself) is most of what recording a visit adds to a
// client run. Begun as the command starts, it runs on a thread of its own while the beacon answers, and
// the history store finds the driver loaded when the visit is recorded. Nothing touches the history file
// here; a driver that is not installed is left for the store to report.

#include <thread>

class THistoryDriverWarmUp {
public:
    // Starts loading the driver when the run will record a visit; otherwise does nothing.
    explicit THistoryDriverWarmUp(bool recording);
    // Waits for the loading to end: it must not outlive the program's application object.
    ~THistoryDriverWarmUp();
    THistoryDriverWarmUp(const THistoryDriverWarmUp &) = delete;
    THistoryDriverWarmUp &operator=(const THistoryDriverWarmUp &) = delete;

private:
    std::thread FLoading;
};
