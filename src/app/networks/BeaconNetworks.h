#pragma once

// The beacons in range, held by the window: the "Beacons in range…" button in the strip of added buttons,
// the dialog it opens, and what lasts beyond one dialog: the Wi-Fi worker and its thread (started when the
// dialog is first opened), the network the window joined itself, and the passphrases given this session.
// When the window joined a network itself, closing the window leaves it and the computer goes back to the
// network it had.

#include "app/networks/NetworksOptions.h"
#include "app/networks/WifiWorker.h"
#include "round/SecretHolding.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>

#include <functional>
#include <memory>
#include <optional>

class QPushButton;
class TBeaconNetworksDialog;
class TPassphraseKeyring;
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

    // Passphrases given this session, by network; never written anywhere by us.
    std::optional<QString> SessionPassphrase(const QString &network) const;
    void KeepForSession(const QString &network, const QString &passphrase);
    void ForgetPassphrase(const QString &network);
    // From the first passphrase asked, read or kept on, the window holds a secret until it closes.
    void HoldSecrets();
    // The system's keyring, loaded at the first need; none when the window was given none to use.
    TPassphraseKeyring *Keyring();
    bool KeyringUsable();
    // A kept passphrase once refused is not offered again this session: the operator types the new one.
    bool KeyringRefused(const QString &network) const { return FKeyringRefused.contains(network); }
    void MarkKeyringRefused(const QString &network) { FKeyringRefused.insert(network, true); }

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
    QHash<QString, QString> FSessionPassphrases;
    QHash<QString, bool> FKeyringRefused;
    std::unique_ptr<TPassphraseKeyring> FKeyring;
    bool FKeyringLoaded = false;
    QString FJoined; // the network the window joined itself and has not left
    std::optional<TSecretHolding> FSecretHolding;
};
