// Profiles and backups in the window: Open and Save of a JSON profile or hex backup, the automatic backup
// of every configuration a refresh reads, and the Backups button that opens their folder.

#include "MainForm.h"

#include "BackupFolder.h"
#include "BeaconFrame.h"
#include "BeaconText.h"
#include "ConfigFile.h"
#include "MessageBoxes.h"
#include "ProfileJson.h"
#include "TsiLang.h"
#include "WindowLook.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QStandardPaths>

#include <cstring>

using namespace Qt::StringLiterals;

namespace {

// The section of the translation table that holds this file's texts.
constexpr QStringView ProfileSection = u"ProfilesAndBackups";

QString ShownPath(const QString &path) {
    return QDir::toNativeSeparators(path);
}

// What was refused, then the field and what is wrong with it.
void ShowRefusal(const QString &refusal, const TInputError &why) {
    ShowErrorBox(refusal + u"\n\n"_s + why.Text());
}

} // namespace

void TfrmMain::SetUpProfileButtons() {
    // The bottom bar's status line: laid over the bar, hidden while there is nothing to tell.
    FProfileStatus = new QLabel(Footer);
    FProfileStatus->setObjectName(u"ProfileStatus"_s);
    FProfileStatus->setGeometry(0, 0, 405, 23);
    FProfileStatus->setContentsMargins(6, 0, 6, 0);
    PaintStatusLine(*FProfileStatus);
    FProfileStatus->hide();

    connect(btnOpenProfile, &QPushButton::clicked, this,
            OperationSlot(&TfrmMain::btnOpenProfileClick, btnOpenProfile));
    connect(btnSaveProfile, &QPushButton::clicked, this,
            OperationSlot(&TfrmMain::btnSaveProfileClick, btnSaveProfile));
    connect(btnBackups, &QPushButton::clicked, this, OperationSlot(&TfrmMain::btnBackupsClick, btnBackups));
    // After the form's buttons, in the order they are shown.
    QWidget::setTabOrder(btnApplyConfig, btnOpenProfile);
    QWidget::setTabOrder(btnOpenProfile, btnSaveProfile);
    QWidget::setTabOrder(btnSaveProfile, btnBackups);
    // The documents folder, or the home folder where there is none (a dialog would start in the program's
    // working folder otherwise).
    FProfileFolder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!QFileInfo(FProfileFolder).isDir())
        FProfileFolder = QDir::homePath();
}

void TfrmMain::ShowProfileTexts() {
    btnOpenProfile->setText(ProfileText(u"IDS_OPEN_PROFILE_BUTTON"_s));
    btnSaveProfile->setText(ProfileText(u"IDS_SAVE_PROFILE_BUTTON"_s));
    btnBackups->setText(ProfileText(u"IDS_BACKUPS_BUTTON"_s));
    // A button's text replaces its shortcut, so the shortcuts come after the texts.
    btnOpenProfile->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    btnSaveProfile->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
}

QString TfrmMain::ProfileText(const QString &key) const {
    return siLang->AddedText(ProfileSection, key);
}

QString TfrmMain::CheckText(const QString &key) const {
    return siLang->AddedText(SECTION_WINDOW_CHECKS, key);
}

QString TfrmMain::ChooseFile(const TFileRequest &request) {
    return FOptions.ChooseFile ? FOptions.ChooseFile(this, request) : ChooseFileWithDialog(this, request);
}

QString TfrmMain::BackupFolder() const {
    return FOptions.BackupFolder.isEmpty() ? TBackupFolder::DefaultRoot() : FOptions.BackupFolder;
}

QString TfrmMain::ProfileStatus() const {
    return FProfileStatus && FProfileStatus->isVisibleTo(Footer) ? FProfileStatus->toolTip() : QString();
}

void TfrmMain::ShowProfileStatus(const QString &text) {
    // The bar is one line: a long path is cut in its middle, the whole text stays in the tooltip.
    const int width = FProfileStatus->width() - FProfileStatus->contentsMargins().left() -
                      FProfileStatus->contentsMargins().right();
    FProfileStatus->setText(FProfileStatus->fontMetrics().elidedText(text, Qt::ElideMiddle, width));
    FProfileStatus->setToolTip(text);
    FProfileStatus->setVisible(!text.isEmpty());
    FProfileStatus->raise();
}

void TfrmMain::btnOpenProfileClick(QObject *) {
    const QString path = ChooseFile({TFilePurpose::OpenProfile, ProfileText(u"IDS_OPEN_PROFILE_TITLE"_s),
                                     FProfileFolder, QString(), ProfileText(u"IDS_OPEN_FILTER"_s)});
    if (path.isEmpty())
        return;
    FProfileFolder = QFileInfo(path).absolutePath();
    OpenProfile(path);
}

void TfrmMain::btnSaveProfileClick(QObject *) {
    // Checked before the dialog: there is nothing to save when Apply would refuse it.
    TBeaconConfig config;
    if (!ControlsToConfig(config)) {
        ShowMessage(u"Configuration invalide"_s);
        return;
    }
    const QString name = FLastNode ? NodeAddressText(*FLastNode) + u".json"_s : u"profile.json"_s;
    const QString path = ChooseFile({TFilePurpose::SaveProfile, ProfileText(u"IDS_SAVE_PROFILE_TITLE"_s),
                                     FProfileFolder, name, ProfileText(u"IDS_SAVE_FILTER"_s)});
    if (path.isEmpty())
        return;
    FProfileFolder = QFileInfo(path).absolutePath();
    SaveProfile(path);
}

void TfrmMain::btnBackupsClick(QObject *) {
    const TBackupFolder backups(BackupFolder());
    QString folder = FLastNode ? backups.NodeFolder(*FLastNode) : QString();
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        folder = backups.Root();
        QDir().mkpath(folder); // so the dialog opens there even before the first backup
    }
    const QString path = ChooseFile({TFilePurpose::OpenBackup, ProfileText(u"IDS_BACKUPS_TITLE"_s), folder,
                                     QString(), ProfileText(u"IDS_BACKUP_FILTER"_s)});
    if (!path.isEmpty())
        OpenProfile(path);
}

bool TfrmMain::OpenProfile(const QString &path) {
    const QString refusal = ProfileText(u"IDS_PROFILE_NOT_OPENED"_s).arg(ShownPath(path));
    const TConfigInput input = ReadConfigFile(path);
    if (!input.Config) {
        ShowRefusal(refusal, input.Error);
        return false;
    }
    const std::optional<TBeaconConfig> shown = ShowCheckedConfig(*input.Config, refusal);
    if (!shown)
        return false;
    const bool exact = SameBytes(*shown, *input.Config);
    ShowProfileStatus(ProfileText(exact ? u"IDS_PROFILE_OPENED"_s : u"IDS_PROFILE_OPENED_INEXACT"_s)
                          .arg(QFileInfo(path).fileName()));
    return true;
}

std::optional<TBeaconConfig> TfrmMain::ShowCheckedConfig(const TBeaconConfig &config,
                                                         const QString &refusal) {
    // A record from outside may hold values the editor has no place for (an hour of 25, a thirteenth
    // month): the editor would stop half-way through showing it. The profile's checks name them first.
    const TConfigInput shown = ConfigFromProfileJson(ConfigToProfileJson(config));
    if (!shown.Config) {
        ShowRefusal(refusal, shown.Error);
        return std::nullopt;
    }
    ConfigToControls(config);
    return shown.Config;
}

bool TfrmMain::SaveProfile(const QString &path) {
    TBeaconConfig config;
    if (!ControlsToConfig(config)) {
        ShowMessage(u"Configuration invalide"_s);
        return false;
    }
    const QString error = SaveConfigFile(path, config, ConfigFormatForPath(path));
    if (!error.isEmpty()) {
        ShowErrorBox(ProfileText(u"IDS_PROFILE_NOT_SAVED"_s) + u"\n\n"_s + error);
        return false;
    }
    ShowProfileStatus(ProfileText(u"IDS_PROFILE_SAVED"_s).arg(ShownPath(path)));
    return true;
}

QString TfrmMain::KeepBackup(quint16 node, const TBeaconConfig &config) {
    FLastNode = node;
    // One folder object for the window's life: it remembers each node's newest backup between refreshes.
    if (!FBackups || FBackups->Root() != BackupFolder())
        FBackups.emplace(BackupFolder());
    const TBackupResult backup = FBackups->Store(node, config);
    if (backup.Ok()) {
        if (FBackupNotice != TBackupNotice::None)
            ShowProfileStatus({});
        FBackupNotice = TBackupNotice::None;
        return backup.Path;
    }
    // Never a reason to stop the refresh, and told once rather than at every refresh.
    if (FBackupNotice != TBackupNotice::Failing)
        ShowProfileStatus(ProfileText(u"IDS_BACKUP_FAILED"_s).arg(backup.Error));
    FBackupNotice = TBackupNotice::Failing;
    return {};
}

void TfrmMain::ShowConfigNotKept() {
    ShowProfileStatus(CheckText(u"IDS_CONFIG_NOT_KEPT"_s));
    FBackupNotice = TBackupNotice::NotKept;
}
