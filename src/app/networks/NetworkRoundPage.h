#pragma once

// The second page of "Beacons in range": Apply to all under way and what it did. Its title, the progress
// over the networks, the step of the one being visited, each network's outcome as it comes, and the
// round's summary once it ends; Cancel while it runs, then Save as CSV, Back to the list and Close. What
// the buttons do is the dialog's.

#include "app/networks/WifiWorker.h"

#include <QString>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;
class TRoundOutcomes;
class TsiLang;

class TNetworkRoundPage : public QWidget {
    Q_OBJECT

public:
    TNetworkRoundPage(const TsiLang &lang, QWidget *parent);

    // A round of this many networks begins: nothing of the last one is left.
    void Begin(int networks);
    // The network visited and its step; once Cancel was pressed the line says the round is stopping.
    void ShowStep(int index, const QString &network, TRoundStep step, quint16 node);
    void ShowStopping();
    bool Stopping() const;
    void Add(const TBeaconRecord &record);
    // The round ended: its summary (with the lost record, the Wi-Fi switched off, the way back that
    // failed), and the buttons for what comes after. log: the provisioning log, as shown; detail: why
    // its record was lost.
    void Finish(const TNetworkRoundSummary &summary, const QString &log, const QString &detail);
    void SetSummary(const QString &text);
    // One more line under the summary: the keyring could not keep a passphrase, and why.
    void ShowKeyringFailed(const QString &error);

    QProgressBar *Progress() const { return FProgress; }
    QLabel *CurrentNetwork() const { return FCurrent; }
    QLabel *RoundSummary() const { return FSummary; }
    TRoundOutcomes *Outcomes() const { return FOutcomes; }
    QPushButton *CancelButton() const { return FCancel; }
    QPushButton *SaveCsvButton() const { return FSaveCsv; }

signals:
    void CancelAsked();
    void SaveCsvAsked();
    void BackAsked();
    void CloseAsked();

private:
    QString Text(const QString &key) const;

    const TsiLang &FLang;
    int FSize = 0;
    QLabel *FTitle = nullptr;
    QProgressBar *FProgress = nullptr;
    QLabel *FCurrent = nullptr;
    TRoundOutcomes *FOutcomes = nullptr;
    QLabel *FSummary = nullptr;
    QPushButton *FCancel = nullptr;
    QPushButton *FSaveCsv = nullptr;
    QPushButton *FBackToList = nullptr;
    QPushButton *FClose = nullptr;
};
