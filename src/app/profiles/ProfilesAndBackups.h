#pragma once

// Profiles and backups in the window: Open and Save of a JSON profile or hex backup, the automatic backup
// of every configuration a refresh reads, and the Backups button that opens their folder. Held by the
// window, which hands it its three buttons and the bottom bar's status line.

#include "BackupFolder.h"
#include "FileChooser.h"

#include <QString>

#include <optional>
#include <utility>

class QPushButton;
class TStatusLine;
class TfrmMain;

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

    // The refresh's backup of the configuration it read; the backup's path, empty when it could not be
    // kept (told in the status line, once until one succeeds again).
    QString KeepBackup(quint16 node, const TBeaconConfig &config);
    // The refresh read a configuration it cannot tell is the node's: shown, not kept.
    void ShowConfigNotKept();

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
    // What the status line tells about the backups of the refreshes: a failed backup is shown once, until
    // one succeeds again; a configuration not kept is shown at each refresh that reads one.
    enum class TBackupNotice { None, Failing, NotKept };
    TBackupNotice FBackupNotice = TBackupNotice::None;
    // The refreshes' backups, made at the first one.
    std::optional<TBackupFolder> FBackups;
    // The profile last opened or saved: its file name and the configuration the editor then held.
    std::optional<std::pair<QString, TBeaconConfig>> FProfileHeld;
};
