#pragma once

// Profiles and backups in the window: Open and Save of a JSON profile or hex backup, the automatic backup
// of every configuration a refresh reads, and the Backups button that opens their folder. Held by the
// window, which hands it its three buttons and the bottom bar's status line.

#include "app/controls/FileChooser.h"
#include "profile/BackupFolder.h"

#include <QString>

#include <optional>
#include <utility>

class QPushButton;
class TStatusLine;
class TfrmMain;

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

class TProfilesAndBackups {
public:
    // backupFolder: where each configuration read by a refresh is kept, empty for the user's data folder;
    // chooseFile: the file dialogs, empty for the system's.
    TProfilesAndBackups(TfrmMain &window, const TProfileButtons &buttons, TStatusLine &statusLine,
                        QString backupFolder, TFileChooser chooseFile);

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

    // The backup of a configuration read from the node (by a refresh, or by Apply before it writes);
    // the caller tells the notice in the bottom bar with the rest of its outcome.
    TKeptBackup KeepBackup(quint16 node, const TBeaconConfig &config);
    // What the bottom bar says when a refresh read a configuration it cannot tell is the node's: shown,
    // not kept. Said at each refresh that reads one.
    QString ConfigNotKeptNotice();

private:
    void OpenClicked();
    void SaveClicked();
    void BackupsClicked();
    QString Text(const QString &key) const;
    QString ChooseFile(const TFileRequest &request);

    TfrmMain &FWindow;
    TProfileButtons FButtons;
    TStatusLine &FStatusLine;
    QString FBackupFolder;
    TFileChooser FChooseFile;
    QString FProfileFolder; // where Open and Save start: the folder used last
    // A failed backup is told once, until one succeeds again.
    bool FBackupFailing = false;
    // The refreshes' backups, made at the first one.
    std::optional<TBackupFolder> FBackups;
    // The profile last opened or saved: its file name and the configuration the editor then held.
    std::optional<std::pair<QString, TBeaconConfig>> FProfileHeld;
};
