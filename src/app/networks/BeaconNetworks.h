#pragma once

// The beacons in range, held by the window: the "Beacons in range…" button in the strip of added buttons,
// the dialog it opens, and what lasts beyond one dialog: the Wi-Fi worker and its thread (started when the
// dialog is first opened), the network the window joined itself, and the passphrases given this session.
// When the window joined a network itself, closing the window leaves it and the computer goes back to the
// network it had.

#include "app/networks/NetworksOptions.h"
#include "app/networks/PassphraseRule.h"
#include "app/networks/WifiWorker.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>

#include <functional>
#include <optional>

class QPushButton;
class TBeaconNetworksDialog;
class TWindowServices;
class TsiLang;

// What the beacons in range take from the window's other features: the profile the editor holds (Apply to
// all names it), where the round keeps its backups, and the history it records its visits into.
struct TNetworksNeeds {
    std::function<std::optional<QString>(const TBeaconConfig &editor)> ProfileHeld;
    std::function<QString()> BackupFolder;
    std::function<QString()> HistoryFile;
};

class TBeaconNetworks : public QObject {
    Q_OBJECT

public:
    TBeaconNetworks(TWindowServices &window, TNetworksOptions options, TNetworksNeeds needs);
    ~TBeaconNetworks() override;

    QPushButton *Button() const { return FButton; }
    // The dialog while it is open (tests drive it), otherwise none.
    TBeaconNetworksDialog *Dialog() const;
    void OpenDialog();

    TWindowServices &Window() const { return FWindow; }
    const TNetworksOptions &Options() const { return FOptions; }
    // The file name of the profile opened or saved last, while the editor holds exactly its configuration.
    std::optional<QString> ProfileHeld(const TBeaconConfig &editor) const {
        return FNeeds.ProfileHeld(editor);
    }
    QString BackupFolder() const { return FNeeds.BackupFolder(); }
    QString HistoryFile() const { return FNeeds.HistoryFile(); }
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

    TWindowServices &FWindow;
    TNetworksOptions FOptions;
    TNetworksNeeds FNeeds;
    QPushButton *FButton = nullptr;
    QPointer<TBeaconNetworksDialog> FDialog;
    QThread FThread;
    TWifiWorker *FWorker = nullptr; // lives on FThread
    TPassphraseRule FPassphrases;
    QString FJoined; // the network the window joined itself and has not left
};
