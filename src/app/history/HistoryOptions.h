#pragma once

// The options of the visit history in the window.

#include <QString>

struct THistoryOptions {
    // The visit history each refresh records into; empty means history.sqlite in the user's data folder.
    QString HistoryFile;
};
