#pragma once

// "Beacons in range": the beacon networks the computer hears, refreshed by themselves while the dialog is
// open; Join takes the technician to the selected beacon's details; Apply to all writes the editor's
// configuration to the beacon of each selected network in turn, as zybeacon provision --networks does.
// Nothing here waits: the Wi-Fi and the round run on the worker's thread, and their answers come back as
// signals, so the window paints and answers throughout. While a join or a round runs, the window's own
// operations are held.

#include "app/networks/PassphraseRule.h"
#include "app/networks/WifiWorker.h"

#include <QDialog>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTableView;
class QTimer;
class TBeaconNetworks;
class TNetworkListModel;
class TRoundOutcomes;

class TBeaconNetworksDialog : public QDialog {
    Q_OBJECT

public:
    // How often the list is asked for again while the dialog is open.
    static constexpr int DefaultRefreshMs = 3000;

    TBeaconNetworksDialog(TBeaconNetworks &feature, QWidget *parent);
    ~TBeaconNetworksDialog() override;

    void SetRefreshInterval(int milliseconds);
    // The networks shown, whose names are given, become the selection (every access point of each name).
    void SelectNetworks(const QStringList &names);
    QStringList ShownNetworks() const;

    void JoinSelected();
    void ApplyToSelected();
    void CancelRound();
    bool JoinRunning() const { return FJoinRunning; }
    bool RoundRunning() const { return FRoundRunning; }

    QLineEdit *PatternField() const { return FPattern; }
    QTableView *List() const { return FList; }
    const TNetworkListModel &Model() const { return *FModel; }
    QLabel *StatusLine() const { return FStatus; }
    QPushButton *JoinButton() const { return FJoin; }
    QPushButton *ApplyAllButton() const { return FApplyAll; }
    QPushButton *CancelButton() const { return FCancel; }
    QPushButton *SaveCsvButton() const { return FSaveCsv; }
    QProgressBar *Progress() const { return FProgress; }
    QLabel *CurrentNetwork() const { return FCurrent; }
    QLabel *RoundSummary() const { return FRoundSummary; }
    TRoundOutcomes *Outcomes() const { return FOutcomes; }

signals:
    void ListShown();
    void JoinFinished(bool joined);
    void RoundFinished();

protected:
    // Escape and the window's close button: a running round is cancelled instead, a join waited for.
    void reject() override;

private:
    QWidget *BuildListPage();
    QWidget *BuildRoundPage();
    QString Text(const QString &key) const;
    void RequestList(bool historyToo);
    void ShowList(const QString &unavailable, const QList<TNetworkInRange> &networks, const QString &error,
                  TListProblem problem);
    // An outcome the technician must be able to read: it stays until their next action.
    void HoldStatus(const QString &text);
    void ReleaseStatus();
    void ShowCount();
    QList<TWifiNetwork> SelectedNetworks() const;
    void UpdateButtons();
    void SetStatus(const QString &text);

    // The passphrase prompt of Join and Apply to all, question by the key of its text.
    TPassphraseRule::TAsk AskWith(const QString &questionKey);
    void OpenPrompt(const QString &question, bool offerKeyring, const TPassphraseRule::TAnswered &answered);
    void StartJoin(const TWifiNetwork &network, const QString &passphrase, bool remember, bool fromKeyring);
    void JoinEnded(const QString &network, const TJoinResult &result);
    void FinishJoin(bool stayOpen);

    void StartRound(const TBeaconConfig &config, const QList<TWifiNetwork> &networks,
                    const TFoundPassphrases &passphrases);
    void RoundStepped(int index, const QString &network, TRoundStep step, quint16 node);
    void RoundRecorded(const TBeaconRecord &record);
    // A network of the round refused its passphrase: the prompt again, its answer to the worker.
    void AskAgainInRound(const TWifiNetwork &network, const std::shared_ptr<TPassphraseQuestion> &question);
    void RoundEnded(const TNetworkRoundSummary &summary, TRoundRefusal refusal, const QString &detail);
    void KeepRememberedPassphrases();
    void SaveCsv();
    void BackToList();

    TBeaconNetworks &FFeature;
    TWifiWorker &FWorker;
    TPassphraseRule &FPassphrases;
    TNetworkListModel *FModel = nullptr;
    QStackedWidget *FPages = nullptr;
    QLabel *FPatternLabel = nullptr;
    QLineEdit *FPattern = nullptr;
    QLabel *FUnavailable = nullptr;
    QTableView *FList = nullptr;
    QLabel *FStatus = nullptr;
    QPushButton *FJoin = nullptr;
    QPushButton *FApplyAll = nullptr;
    QPushButton *FClose = nullptr;
    QLabel *FRoundTitle = nullptr;
    QProgressBar *FProgress = nullptr;
    QLabel *FCurrent = nullptr;
    TRoundOutcomes *FOutcomes = nullptr;
    QLabel *FRoundSummary = nullptr;
    QPushButton *FCancel = nullptr;
    QPushButton *FSaveCsv = nullptr;
    QPushButton *FBackToList = nullptr;
    QPushButton *FRoundClose = nullptr;
    QTimer *FRefresh = nullptr;

    bool FListPending = false;
    bool FStatusHeld = false;   // an outcome shown, not yet replaced by the list's count
    bool FHistoryStale = false; // a visit was recorded since the last visits were read
    bool FUnavailableShown = false;
    bool FJoinRunning = false;
    bool FRoundRunning = false;
    QList<TWifiNetwork> FSelectedBeforeReset; // the access points, by name and BSSID
    // The join under way: its passphrase, to keep once it has worked.
    struct TPendingJoin {
        QString Network;
        QString Passphrase;
        bool Remember = false;
        bool FromKeyring = false;
    } FPendingJoin;
    // The round under way.
    int FRoundSize = 0;
    QString FRoundProfileName; // the profile's file the editor held when Apply to all was confirmed
    QHash<QString, QString> FRoundPassphrases;
    QStringList FRoundRemember; // networks whose passphrase goes to the keyring once it has worked
};
