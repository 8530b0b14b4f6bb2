#pragma once

// The first page of "Beacons in range": the name pattern, the beacon networks the computer hears with
// their last visits (asked of the Wi-Fi worker again every few seconds while the page can use them), the
// status line, and Join, Apply to all and Close. What the buttons do is the dialog's; while a join or a
// round runs, the page offers nothing that would start another and leaves an outcome on its status line
// until the technician's next action.

#include "app/networks/WifiWorker.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTimer;
class TNetworkListModel;
class TsiLang;

class TNetworkListPage : public QWidget {
    Q_OBJECT

public:
    // How often the list is asked for again while the page can use it.
    static constexpr int DefaultRefreshMs = 3000;

    // pattern: the name pattern the page starts with.
    TNetworkListPage(TWifiWorker &worker, const TsiLang &lang, const QString &pattern, QWidget *parent);

    void SetRefreshInterval(int milliseconds);
    // Asks the worker for the list, unless a list is awaited, a join or a round runs, or the Wi-Fi is not
    // there to ask. historyToo: the last visits too (they are read again anyway once the history changed).
    void RequestList(bool historyToo);
    // A visit was recorded since the last visits were read.
    void NoteHistoryChanged() { FHistoryStale = true; }
    // Whether a join or a round runs; the buttons follow at the next UpdateButtons().
    void SetRunning(bool join, bool round);
    void UpdateButtons();

    void SetStatus(const QString &text);
    // An outcome the technician must be able to read: it stays until their next action.
    void HoldStatus(const QString &text);
    void ReleaseStatus();
    // How many networks are shown, unless a join runs or an outcome is held.
    void ShowCount();

    // The networks shown, whose names are given, become the selection (every access point of each name).
    void SelectNetworks(const QStringList &names);
    QStringList ShownNetworks() const;
    // In the list's order: strongest first, as the client takes them.
    QList<TWifiNetwork> SelectedNetworks() const;

    QLineEdit *PatternField() const { return FPattern; }
    QTableView *List() const { return FList; }
    const TNetworkListModel &Model() const { return *FModel; }
    QLabel *StatusLine() const { return FStatus; }
    QPushButton *JoinButton() const { return FJoin; }
    QPushButton *ApplyAllButton() const { return FApplyAll; }

signals:
    void ListShown();
    void PatternChanged(const QString &pattern);
    void JoinAsked();
    void ApplyAsked();
    void CloseAsked();

private:
    QString Text(const QString &key) const;
    void ShowList(const QString &unavailable, const QList<TNetworkInRange> &networks, const QString &error,
                  TListProblem problem);
    void RestoreSelection();
    // These rows, whole, become the selection.
    void SelectRows(const QList<int> &rows);

    TWifiWorker &FWorker;
    const TsiLang &FLang;
    TNetworkListModel *FModel = nullptr;
    QLabel *FPatternLabel = nullptr;
    QLineEdit *FPattern = nullptr;
    QLabel *FUnavailable = nullptr;
    QTableView *FList = nullptr;
    QLabel *FStatus = nullptr;
    QPushButton *FJoin = nullptr;
    QPushButton *FApplyAll = nullptr;
    QPushButton *FClose = nullptr;
    QTimer *FRefresh = nullptr;

    bool FListPending = false;
    bool FStatusHeld = false;   // an outcome shown, not yet replaced by the list's count
    bool FHistoryStale = false; // a visit was recorded since the last visits were read
    bool FUnavailableShown = false;
    bool FJoinRunning = false;
    bool FRoundRunning = false;
    QList<TWifiNetwork> FSelectedBeforeReset; // the access points, by name and BSSID
};
