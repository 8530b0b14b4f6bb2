#pragma once

// The window's side of the visit history: each refresh that reads a node records a visit, and the history
// button opens the history of the beacon last read, whose visits load into the editor. Held by the window,
// which places the button in its tab order; it listens to the window's readings for the visits.

#include "app/history/HistoryOptions.h"
#include "app/services/RefreshReading.h"
#include "history/HistoryRecorder.h"

#include <QString>

#include <functional>
#include <memory>

class QPushButton;
class TWindowServices;

class THistoryFeature : private TReadingListener {
public:
    // Makes the history button, in the language the window has chosen. joinedNetwork: the beacon network
    // the window joined itself and is still on, empty when none.
    THistoryFeature(TWindowServices &window, THistoryOptions options, std::function<QString()> joinedNetwork);
    ~THistoryFeature();

    QPushButton &Button() const { return *FButton; }
    QString File() const;

private:
    // The visit of a refresh that read the node, with what of the reads after it is the node's.
    void RefreshEnded(const TRefreshReading &reading) noexcept override;

    void ButtonClicked();
    void LoadVisit(const THistoryVisit &visit);
    void ShowReport(const THistoryReport &report);

    TWindowServices &FWindow;
    QString FHistoryFile;
    std::function<QString()> FJoinedNetwork;
    QPushButton *FButton = nullptr;
    std::unique_ptr<THistoryRecorder> FRecorder; // opened at the first visit recorded
};
