#pragma once

// Profiles and backups in the window: Open and Save of a JSON profile or hex backup, the automatic backup
// of every configuration a refresh reads, and the Backups button that opens their folder. Held by the
// window, which hands it its three buttons; it listens to the window's readings for the backups.

#include "app/controls/FileChooser.h"
#include "app/profiles/BackupOptions.h"
#include "app/services/RefreshReading.h"
#include "profile/BackupFolder.h"

#include <QString>

#include <optional>
#include <utility>

class QPushButton;
class TWindowServices;

// The backup of a configuration read from a beacon.
struct TKeptBackup {
    QString Path;   // the backup holding it; empty when it could not be kept
    QString Error;  // why not, when not
    QString Notice; // what the bottom bar should say of it: a failure, told once until one succeeds again
};

struct TProfileButtons {
    QPushButton *Open = nullptr;
    QPushButton *Save = nullptr;
    QPushButton *Backups = nullptr;
};

class TProfilesAndBackups : private TReadingListener {
public:
    TProfilesAndBackups(TWindowServices &window, const TProfileButtons &buttons, TBackupOptions options);

    // The buttons' texts and shortcuts, in the language the window has chosen.
    void ShowTexts();

    // Without their dialogs. Open shows a profile or backup in the editor (nothing is sent before Apply),
    // or tells what is wrong with it and leaves the editor as it was. Save writes the editor's
    // configuration atomically, as a hex backup for a name ending in ".hex", else as a JSON profile. Both
    // return whether they did it.
    bool Open(const QString &path);
    bool Save(const QString &path);
    // The file name of the profile opened or saved last, while the editor holds exactly its configuration;
    // none once the editor holds anything else.
    std::optional<QString> ProfileHeld(const TBeaconConfig &editor) const;
    QString BackupFolder() const;

private:
    // A configuration read from the node (by a refresh, or by Apply before it writes) is kept as the
    // node's backup; the reader tells the notice in the bottom bar with the rest of its outcome. One it
    // cannot tell is the node's is shown, not kept, and said so at each refresh that reads one.
    void ConfigRead(TRefreshReading &reading, const TBeaconConfig &config, bool nodes) override;
    TKeptBackup KeepBackup(quint16 node, const TBeaconConfig &config);

    void OpenClicked();
    void SaveClicked();
    void BackupsClicked();
    QString Text(const QString &key) const;
    QString ChooseFile(const TFileRequest &request);

    TWindowServices &FWindow;
    TProfileButtons FButtons;
    QString FBackupFolder;
    QString FProfileFolder; // where Open and Save start: the folder used last
    // A failed backup is told once, until one succeeds again.
    bool FBackupFailing = false;
    // The refreshes' backups, made at the first one.
    std::optional<TBackupFolder> FBackups;
    // The profile last opened or saved: its file name and the configuration the editor then held.
    std::optional<std::pair<QString, TBeaconConfig>> FProfileHeld;
};
