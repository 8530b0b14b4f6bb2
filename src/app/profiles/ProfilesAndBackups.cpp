/*
 * Moves configurations between the editor and files: profiles opened and saved, backups opened,
 * and a backup kept of the configuration a refresh reads. A button's handler settles on a path,
 * then opening or saving works on that path. Both remember the file's name with its configuration,
 * which later tells whether the editor still holds that profile. The backup folder object and the
 * failing flag carry over from one refresh to the next.
 */
#include "app/profiles/ProfilesAndBackups.h"

#include "app/controls/MessageBoxes.h"
#include "app/controls/StatusLine.h"
#include "app/lang/TsiLang.h"
#include "app/profiles/InputErrorText.h"
#include "app/services/WindowServices.h"
#include "link/BeaconFrame.h"
#include "link/BeaconText.h"
#include "profile/ConfigFile.h"

#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace {

// The section of the translation table that holds this file's texts.
constexpr QStringView ProfileSection = u"ProfilesAndBackups";

QString ShownPath(const QString &path) {
    return QDir::toNativeSeparators(path);
}

} // namespace

TProfilesAndBackups::TProfilesAndBackups(TWindowServices &window, const TProfileButtons &buttons,
                                         TBackupOptions options)
    : FWindow(window), FButtons(buttons), FBackupFolder(std::move(options.BackupFolder)) {
    FWindow.SubscribeToReadings(*this);
    // Each click goes through RunOperation() instead of calling the handler directly. The closure
    // keeps this object's address, so the object must live as long as the buttons can be clicked.
    const auto operation = [this](void (TProfilesAndBackups::*handler)()) {
        return [this, handler] { FWindow.RunOperation([this, handler] { (this->*handler)(); }); };
    };
    QObject::connect(FButtons.Open, &QPushButton::clicked, &FWindow.Window(),
                     operation(&TProfilesAndBackups::OpenClicked));
    QObject::connect(FButtons.Save, &QPushButton::clicked, &FWindow.Window(),
                     operation(&TProfilesAndBackups::SaveClicked));
    QObject::connect(FButtons.Backups, &QPushButton::clicked, &FWindow.Window(),
                     operation(&TProfilesAndBackups::BackupsClicked));
    // The documents folder, or the home folder where there is none (a dialog would start in the program's
    // working folder otherwise).
    FProfileFolder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!QFileInfo(FProfileFolder).isDir())
        FProfileFolder = QDir::homePath();
}

void TProfilesAndBackups::ShowTexts() {
    FButtons.Open->setText(Text(u"IDS_OPEN_PROFILE_BUTTON"_s));
    FButtons.Save->setText(Text(u"IDS_SAVE_PROFILE_BUTTON"_s));
    FButtons.Backups->setText(Text(u"IDS_BACKUPS_BUTTON"_s));
    // A button's text replaces its shortcut, so the shortcuts come after the texts.
    FButtons.Open->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    FButtons.Save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
}

QString TProfilesAndBackups::Text(const QString &key) const {
    return FWindow.Lang().AddedText(ProfileSection, key);
}

QString TProfilesAndBackups::ChooseFile(const TFileRequest &request) {
    return FWindow.ChooseFile(&FWindow.Window(), request);
}

QString TProfilesAndBackups::BackupFolder() const {
    return FBackupFolder.isEmpty() ? TBackupFolder::DefaultRoot() : FBackupFolder;
}

void TProfilesAndBackups::OpenClicked() {
    const QString path = ChooseFile({TFilePurpose::OpenProfile, Text(u"IDS_OPEN_PROFILE_TITLE"_s),
                                     FProfileFolder, QString(), Text(u"IDS_OPEN_FILTER"_s)});
    if (path.isEmpty())
        return;
    // Remembered only once a file was chosen, so a cancelled dialog leaves the folder as it was;
    // opening and saving share it.
    FProfileFolder = QFileInfo(path).absolutePath();
    Open(path);
}

void TProfilesAndBackups::SaveClicked() {
    // Checked before the dialog: there is nothing to save when Apply would refuse it.
    TBeaconConfig config;
    if (!FWindow.ControlsToConfig(config)) {
        ShowMessage(u"Configuration invalide"_s);
        return;
    }
    const std::optional<quint16> node = FWindow.LastNode();
    const QString name = node ? NodeAddressText(*node) + u".json"_s : u"profile.json"_s;
    const QString path = ChooseFile({TFilePurpose::SaveProfile, Text(u"IDS_SAVE_PROFILE_TITLE"_s),
                                     FProfileFolder, name, Text(u"IDS_SAVE_FILTER"_s)});
    if (path.isEmpty())
        return;
    FProfileFolder = QFileInfo(path).absolutePath();
    Save(path);
}

// Starts in the last node's own folder when it exists, otherwise in the root. The profile folder
// is not touched, so a look at the backups does not move where the next profile dialog starts.
void TProfilesAndBackups::BackupsClicked() {
    const TBackupFolder backups(BackupFolder());
    const std::optional<quint16> node = FWindow.LastNode();
    QString folder = node ? backups.NodeFolder(*node) : QString();
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        folder = backups.Root();
        QDir().mkpath(folder); // so the dialog opens there even before the first backup
    }
    const QString path = ChooseFile({TFilePurpose::OpenBackup, Text(u"IDS_BACKUPS_TITLE"_s), folder,
                                     QString(), Text(u"IDS_BACKUP_FILTER"_s)});
    if (!path.isEmpty())
        Open(path);
}

bool TProfilesAndBackups::Open(const QString &path) {
    const TConfigInput input = ReadConfigFile(path);
    const std::optional<TBeaconConfig> shown =
        FWindow.ShowCheckedConfig(input, Text(u"IDS_PROFILE_NOT_OPENED"_s).arg(ShownPath(path)));
    if (!shown)
        return false;
    // The editor may show something other than the file held, so the configuration it gives back
    // is compared with the one read, and the status line has a text for each case.
    const bool exact = SameBytes(*shown, *input.Config);
    // What the editor shows is kept, not what the file held, or ProfileHeld() would find a
    // difference straight after an inexact opening.
    FProfileHeld.emplace(QFileInfo(path).fileName(), *shown);
    FWindow.SetUnappliedConfig(FWindow.Lang()
                                   .AddedText(SECTION_WINDOW_READINGS, u"IDS_PROFILE_REPLACED"_s)
                                   .arg(QFileInfo(path).fileName()));
    FWindow.StatusLine().Show(Text(exact ? u"IDS_PROFILE_OPENED"_s : u"IDS_PROFILE_OPENED_INEXACT"_s)
                                  .arg(QFileInfo(path).fileName()));
    return true;
}

bool TProfilesAndBackups::Save(const QString &path) {
    TBeaconConfig config;
    // The controls are read again, so what is written is what they hold once the dialog has
    // closed, not the configuration SaveClicked() checked before it.
    if (!FWindow.ControlsToConfig(config)) {
        ShowMessage(u"Configuration invalide"_s);
        return false;
    }
    const QString error = SaveConfigFile(path, config, ConfigFormatForPath(path));
    // A failed write leaves the profile held before as it was.
    if (!error.isEmpty()) {
        ShowErrorBox(Text(u"IDS_PROFILE_NOT_SAVED"_s) + u"\n\n"_s + error);
        return false;
    }
    FProfileHeld.emplace(QFileInfo(path).fileName(), config);
    FWindow.StatusLine().Show(Text(u"IDS_PROFILE_SAVED"_s).arg(ShownPath(path)));
    return true;
}

// Compared at each call rather than cleared on an edit: one changed byte gives none, and undoing
// the change gives the name back.
std::optional<QString> TProfilesAndBackups::ProfileHeld(const TBeaconConfig &editor) const {
    if (FProfileHeld && SameBytes(FProfileHeld->second, editor))
        return FProfileHeld->first;
    return std::nullopt;
}

// The folder object is made anew when its root differs from the current setting. The result holds
// a path on success and an error on failure, so the caller can copy both.
TKeptBackup TProfilesAndBackups::KeepBackup(quint16 node, const TBeaconConfig &config) {
    // One folder object for the window's life: it remembers each node's newest backup between refreshes.
    if (!FBackups || FBackups->Root() != BackupFolder())
        FBackups.emplace(BackupFolder());
    const TBackupResult backup = FBackups->Store(node, config);
    if (backup.Ok()) {
        FBackupFailing = false;
        return {backup.Path, {}, {}};
    }
    // Never a reason to stop the refresh, and told once rather than at every refresh.
    const QString why = WordedMessage(backup.ErrorKey, backup.ErrorArguments, backup.Error, FWindow.Lang());
    QString notice;
    // exchange() sets the flag and gives its earlier value: of three failures in a row the first
    // gives the notice, the other two only the error. A success clears the flag, and the next
    // failure is told again.
    if (!std::exchange(FBackupFailing, true))
        notice = Text(u"IDS_BACKUP_FAILED"_s).arg(why);
    return {{}, why, notice};
}

// The node in reading must be set before this call, as the backup is stored under it. With nodes
// false nothing is stored and a notice is added instead.
void TProfilesAndBackups::ConfigRead(TRefreshReading &reading, const TBeaconConfig &config, bool nodes) {
    if (!nodes) {
        reading.Notices.append(FWindow.Lang().AddedText(SECTION_WINDOW_CHECKS, u"IDS_CONFIG_NOT_KEPT"_s));
        return;
    }
    const TKeptBackup kept = KeepBackup(reading.Node, config);
    reading.BackupFile = kept.Path;
    reading.BackupError = kept.Error;
    if (!kept.Notice.isEmpty())
        reading.Notices.append(kept.Notice);
}
