#pragma once

// The window's side of the visit history: each refresh that reads a node records a visit, and the history
// button opens the history of the beacon last read, whose visits load into the editor. Held by the window,
// which places the button in its tab order.

#include "history/HistoryRecorder.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>

class QPushButton;
class TStatusLine;
class TfrmMain;
struct TBeaconConfig;
struct TBeaconInfo;

class THistoryFeature {
public:
    // Makes the history button, in the language the window has chosen. historyFile: the history each
    // refresh records into, empty for history.sqlite in the user's data folder.
    THistoryFeature(TfrmMain &window, TStatusLine &statusLine, QString historyFile);
    ~THistoryFeature();

    QPushButton &Button() const { return *FButton; }
    QString File() const;

    // The visit of a refresh that read the node, with what of the reads after it is the node's. Never
    // throws: it runs while an error from the refresh may be on its way out.
    void RecordVisit(quint16 node, const std::optional<TBeaconConfig> &config,
                     const std::optional<TBeaconInfo> &info, const QDateTime &infoReadAt,
                     const QString &backupFile);

private:
    void ButtonClicked();
    void LoadVisit(const THistoryVisit &visit);
    void ShowReport(const THistoryReport &report);

    TfrmMain &FWindow;
    TStatusLine &FStatusLine;
    QString FHistoryFile;
    QPushButton *FButton = nullptr;
    std::unique_ptr<THistoryRecorder> FRecorder; // opened at the first visit recorded
};
