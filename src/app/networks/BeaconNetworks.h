#pragma once

// The beacons in range, held by the window: the "Beacons in range…" button in the strip of added buttons,
// the dialog it opens, and what lasts beyond one dialog: the Wi-Fi worker and its thread (started when the
// dialog is first opened), the network the window joined itself, and the passphrases given this session.
// When the window joined a network itself, closing the window leaves it and the computer goes back to the
// network it had.

#include "app/networks/PassphraseRule.h"
#include "app/networks/WifiWorker.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>

class QPushButton;
class TBeaconNetworksDialog;
class TfrmMain;
class TsiLang;

class TBeaconNetworks : public QObject {
    Q_OBJECT

public:
    explicit TBeaconNetworks(TfrmMain &window);
    ~TBeaconNetworks() override;

    QPushButton *Button() const { return FButton; }
    // The dialog while it is open (tests drive it), otherwise none.
    TBeaconNetworksDialog *Dialog() const;
    void OpenDialog();

    TfrmMain &Window() const { return FWindow; }
    const TsiLang &Lang() const;
    TWifiWorker &Worker();
    bool WorkerStarted() const { return FWorker != nullptr; }

    // The provisioning log Apply to all appends to: the window's, or the one zybeacon provision keeps.
    QString ProvisioningLog() const;

    // The name pattern of the beacon networks, remembered between runs.
    QString Pattern() const;
    void SavePattern(const QString &pattern);

    // Which passphrase a join gives, the ones given this session and the system's keyring.
    TPassphraseRule &Passphrases() { return FPassphrases; }

    // The window joined a network itself (Join), or a round left the computer on its own network again.
    void NoteJoined(const QString &network) { FJoined = network; }
    void NoteBackOnOwnNetwork() { FJoined.clear(); }
    const QString &JoinedNetwork() const { return FJoined; }

private:
    void LeaveJoinedNetwork();
    void StopWorker();

    TfrmMain &FWindow;
    QPushButton *FButton = nullptr;
    QPointer<TBeaconNetworksDialog> FDialog;
    QThread FThread;
    TWifiWorker *FWorker = nullptr; // lives on FThread
    TPassphraseRule FPassphrases;
    QString FJoined; // the network the window joined itself and has not left
};
