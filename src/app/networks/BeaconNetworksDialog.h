#pragma once

// "Beacons in range": the beacon networks the computer hears, refreshed by themselves while the dialog is
// open; Join takes the technician to the selected beacon's details; Apply to all writes the editor's
// configuration to the beacon of each selected network in turn, as zybeacon provision --networks does.
// Nothing here waits: the Wi-Fi and the round run on the worker's thread, and their answers come back as
// signals, so the window paints and answers throughout. While a join or a round runs, the window's own
// operations are held. The dialog runs the join and the round between its two pages (TNetworkListPage,
// TNetworkRoundPage), the worker and the window; which passphrase each network gets is TPassphraseRule's.

#include "app/networks/NetworkListPage.h"
#include "app/networks/NetworkRoundPage.h"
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
class TBeaconNetworks;
class TNetworkListModel;
class TRoundOutcomes;

class TBeaconNetworksDialog : public QDialog {
    Q_OBJECT

public:
    // How often the list is asked for again while the dialog is open.
    static constexpr int DefaultRefreshMs = TNetworkListPage::DefaultRefreshMs;

    TBeaconNetworksDialog(TBeaconNetworks &feature, QWidget *parent);
    ~TBeaconNetworksDialog() override;

    void SetRefreshInterval(int milliseconds) { FListPage->SetRefreshInterval(milliseconds); }
    // The networks shown, whose names are given, become the selection (every access point of each name).
    void SelectNetworks(const QStringList &names) { FListPage->SelectNetworks(names); }
    QStringList ShownNetworks() const { return FListPage->ShownNetworks(); }

    void JoinSelected();
    void ApplyToSelected();
    void CancelRound();
    bool JoinRunning() const { return FJoinRunning; }
    bool RoundRunning() const { return FRoundRunning; }

    QLineEdit *PatternField() const { return FListPage->PatternField(); }
    QTableView *List() const { return FListPage->List(); }
    const TNetworkListModel &Model() const { return FListPage->Model(); }
    QLabel *StatusLine() const { return FListPage->StatusLine(); }
    QPushButton *JoinButton() const { return FListPage->JoinButton(); }
    QPushButton *ApplyAllButton() const { return FListPage->ApplyAllButton(); }
    QPushButton *CancelButton() const { return FRoundPage->CancelButton(); }
    QPushButton *SaveCsvButton() const { return FRoundPage->SaveCsvButton(); }
    QProgressBar *Progress() const { return FRoundPage->Progress(); }
    QLabel *CurrentNetwork() const { return FRoundPage->CurrentNetwork(); }
    QLabel *RoundSummary() const { return FRoundPage->RoundSummary(); }
    TRoundOutcomes *Outcomes() const { return FRoundPage->Outcomes(); }

signals:
    void ListShown();
    void JoinFinished(bool joined);
    void RoundFinished();

protected:
    // Escape and the window's close button: a running round is cancelled instead, a join waited for.
    void reject() override;

private:
    QString Text(const QString &key) const;
    // The pages' buttons follow what runs now.
    void ShowRunning();
    // The passphrase prompt of Join and Apply to all, question by the key of its text.
    TPassphraseRule::TAsk AskWith(const QString &questionKey);
    void OpenPrompt(const QString &question, bool offerKeyring, const TPassphraseRule::TAnswered &answered);

    void StartJoin(const TWifiNetwork &network, const QString &passphrase, bool remember);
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
    QStackedWidget *FPages = nullptr;
    TNetworkListPage *FListPage = nullptr;
    TNetworkRoundPage *FRoundPage = nullptr;

    bool FJoinRunning = false;
    bool FRoundRunning = false;
    // The join under way: its passphrase, to keep once it has worked.
    struct TPendingJoin {
        QString Network;
        QString Passphrase;
        bool Remember = false;
    } FPendingJoin;
    // The round under way.
    QString FRoundProfileName; // the profile's file the editor held when Apply to all was confirmed
    QHash<QString, QString> FRoundPassphrases;
    QStringList FRoundRemember; // networks whose passphrase goes to the keyring once it has worked
};
