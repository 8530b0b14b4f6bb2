#pragma once

// The one window: connection row, device details, the configuration editor and Apply.

#include "app/controls/FileChooser.h"
#include "app/ui_MainForm.h"
#include "history/ClockDrift.h"
#include "link/ZyCommUnit.h"
#include "round/NetworkRound.h"
#include "wifi/Wifi.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QHash>
#include <QSpinBox>
#include <QStringList>
#include <QTimeEdit>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

class QCloseEvent;
class QLabel;
class TBeaconNetworks;
class THistoryFeature;
class TPassphraseKeyring;
class TProfilesAndBackups;
class TStatusLine;
class TsiLang;
class TsiLangDispatcher;
struct TConfigInput;

struct TfrmMainOptions {
    // The computer's own IPv4 addresses; empty means the real network interfaces.
    std::function<QStringList()> LocalAddresses;
    // Where the beacon is; empty means the beacon's own access point.
    std::optional<TServerInfo> Endpoint;
    // 1 English, 2 French.
    int Language = 2;
    // Attempts, time-outs and pause of every beacon exchange.
    TRunnerSettings Runner;
    // Off only for tests that look at the window as its form describes it, before any handler runs.
    bool RunCreationHandler = true;
    // Where each configuration read by a refresh is kept; empty means the user's data folder
    // (TBackupFolder::DefaultRoot(), shared with zybeacon read --backup).
    QString BackupFolder;
    // The file dialogs of the profile buttons; empty means the system's.
    TFileChooser ChooseFile;
    // The visit history each refresh records into; empty means history.sqlite in the user's data folder.
    QString HistoryFile;
    // The computer's clock (UTC) the beacon's clock is compared with; empty means the real one.
    std::function<QDateTime()> ComputerClock;
    // The computer's Wi-Fi for the beacons in range, made on the thread that uses it; empty means the
    // system's (CreateSystemWifi).
    std::function<std::unique_ptr<TWifi>()> Wifi;
    // The provisioning log Apply to all appends to; empty means the one zybeacon provision keeps.
    QString ProvisioningLog;
    // The waits of joining a beacon network and of its beacon answering.
    TNetworkRoundOptions Round;
    // The keyring the passphrases of secured beacon networks may be kept in; empty means none.
    std::function<std::unique_ptr<TPassphraseKeyring>()> Keyring;
    // What the window remembers between runs (the beacon networks' name pattern); empty means window.ini in
    // the user's configuration folder.
    QString SettingsFile;
};

class TfrmMain : public QWidget, private Ui::TfrmMain {
    Q_OBJECT

public:
    explicit TfrmMain(TfrmMainOptions options = {}, QWidget *parent = nullptr);
    ~TfrmMain() override;

    // Event handlers. Signals reach them guarded: an error leaving one is shown in an error box.
    void FormCreate(QObject *Sender);
    void imgConnectionClick(QObject *Sender);
    void btnApplyConfigClick(QObject *Sender);
    void btnRefreshConnectionDetailsClick(QObject *Sender);
    void cbEnabledChange(QObject *Sender);
    void cbFromMonthChange(QObject *Sender);
    void cbModeChange(QObject *Sender);
    void cbToMonthChange(QObject *Sender);

    // The window's operations, public so that tests can drive each one on its own.
    void ResetScheduleControls();
    bool ControlsToConfig(TBeaconConfig &Config);
    void ConfigToControls(const TBeaconConfig &Config);
    void SetOperationRunning(bool Value);
    void ShowConnectionState();
    static float RawToVoltage(quint16 Raw);
    void RefreshConnectionDetails();
    void GetLocalAddresses(QStringList &List);
    void DetectAccessPoint();
    void LoadBitmapResource(class TImage *Image, const QString &Name);

    // Shows a configuration from outside the beacon (a profile, a backup, a recorded visit) once the
    // profile's checks have passed it; otherwise shows refusal and why (the input's error, or what the
    // checks found) in an error box and leaves the editor as it was. Returns the record as the editor
    // keeps it, or nothing when refused.
    std::optional<TBeaconConfig> ShowCheckedConfig(const TConfigInput &input, const QString &refusal);
    // The editor now holds a configuration opened or loaded and not written yet; replacedNotice is what the
    // bottom bar says when a refresh shows the beacon's in its place. A written Apply forgets it.
    void SetUnappliedConfig(const QString &replacedNotice);

    // The features beside the editor, each in a folder of its own, and the bottom bar's status line where
    // they tell the technician what they did.
    TProfilesAndBackups &Profiles() { return *FProfiles; }
    THistoryFeature &History() { return *FHistory; }
    TStatusLine &StatusLine() { return *FStatusLine; }

    // The beacon endpoint every exchange uses; replaceable after creation (tests, simulated beacons).
    void SetBeaconEndpoint(const TServerInfo &endpoint);
    const TServerInfo &BeaconEndpoint() const { return FZyHostInfo; }
    const TfrmMainOptions &Options() const { return FOptions; }
    // The beacons in range and the round: the feature behind the "Beacons in range…" button.
    TBeaconNetworks &BeaconNetworks() const { return *FBeaconNetworks; }
    // The beacon network the window joined itself and is still on; empty when none.
    QString JoinedNetwork() const;
    // The runner settings every exchange of the window uses (with the window's wait hook).
    const TRunnerSettings &RunnerSettings() const { return FRunnerSettings; }
    // Settings without a wait hook get the window's own, which keeps it painted while the link waits.
    void SetRunnerSettings(const TRunnerSettings &settings);

    // Every operation the window's controls start (the beacon's exchanges, the picture, the profile, backup
    // and history buttons, loading a visit, a network joined) goes through RunOperation, one at a time.
    void RunOperation(const std::function<void()> &operation);
    // An operation that runs elsewhere (the round of networks on its worker thread) holds the window's
    // operations: none starts until it releases them, and a close waits for that. False when one runs now.
    bool HoldOperations();
    void ReleaseOperations();
    bool OperationsHeld() const { return FOperationsHeld; }

    bool OperationRunning() const { return FOperationRunning; }
    bool NetworkAvailable() const { return FNetworkAvailable; }
    bool ApAvailable() const { return FApAvailable; }
    // Whether one of the computer's addresses is on the beacon's network now (the detection's rule, looked
    // at anew, the window left as it is): the history's sync waits for another network.
    bool OnBeaconNetwork();
    bool ValidNodeConfig() const { return FValidNodeConfig; }

    // The computer's clock the window uses (UTC).
    QDateTime ComputerClock() const;
    // The node of the last successful node read: the history opens on it, Save names the profile after it
    // and Backups opens its folder.
    std::optional<quint16> LastNode() const { return FLastNode; }

    // The tab page of a schedule slot (1 to 7) with its controls. A page is built when its tab is first
    // shown or when its controls are first needed; until then the editor keeps the slot's values itself.
    QWidget *SchedulePage(int slot);
    bool SchedulePageBuilt(int slot) const;

    TsiLang *siLang = nullptr;
    TsiLangDispatcher *siLangDispatcher = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;

signals:
    // The window was asked to close while its operations are held; the holder ends its work soon.
    void CloseWhileHeldRequested();
    // The window closes now (it will not wait for anything more).
    void Closed();

private:
    std::function<void()> OperationSlot(void (TfrmMain::*handler)(QObject *), QObject *sender);
    std::function<void()> GuardedSlot(void (TfrmMain::*handler)(QObject *), QObject *sender);
    void PrepareSchedulePages();
    void BuildSchedulePageOf(int slot);
    void ChainSchedulePageFocus(int slot);
    void ConnectScheduleHandlers(int slot);
    void SetTabOrder();
    void ApplyLook();
    void ConnectHandlers();
    QString AccessPointPrefix() const;
    bool EndpointIsOnThisComputer() const;
    void MonthRule(QObject *Sender, const QString &dayPrefix);
    QString ReadingText(const QString &key) const;
    void ShowDetailsReading();
    bool KeepWhatApplyReplaces();
    QString ConnectErrorText(const std::exception &error) const;
    void ReadScheduleSlot(int slot, TBeaconSchedule &schedule);
    void ShowScheduleSlot(int slot, const TBeaconSchedule &schedule);
    void ResetScheduleSlot(int slot);
    bool ScheduleSlotInUse(int slot);
    void ShowSlotCaption(int slot, bool inUse);

    // The control of a schedule slot, by its composed name; its page is built first if need be.
    template <class Control>
    Control *SlotControl(const QString &prefix, int slot);
    void IndexComponents();

    bool FOperationRunning = false;
    bool FInOperation = false;         // RunOperation is running one
    bool FOperationsHeld = false;      // an operation elsewhere holds them (HoldOperations)
    bool FCloseAfterOperation = false; // the window was closed meanwhile
    bool FNetworkAvailable = false;
    bool FApAvailable = false;
    TServerInfo FZyHostInfo;
    bool FValidNodeConfig = false;

    TfrmMainOptions FOptions;
    TRunnerSettings FRunnerSettings;
    // Every component by name, built once: the editor looks up more than a hundred composed names each
    // time it shows a configuration, and searching the whole widget tree for each one was most of its cost.
    QHash<QString, QObject *> FComponents;
    // A schedule page not built yet: its slot holds what the editor last did to it, nothing (the form's
    // own values), the reset, or a schedule shown after the reset. Building the page does the same to its
    // controls, which hold the slot's values from then on.
    enum class TUnbuiltSlot { FormValues, Reset, Shown };
    struct TSchedulePageState {
        bool Built = false;
        TUnbuiltSlot Values = TUnbuiltSlot::FormValues;
        TBeaconSchedule Shown{};
    };
    std::array<TSchedulePageState, 7> FSchedulePages;

    std::optional<quint16> FLastNode; // the node address of the last refresh that read one
    // Whether the details' labels show this moment's reading: the node address, and the device
    // information (version, clock, voltage) apart, since a refresh may end between the two.
    enum class TDetailsReading { NothingRead, Current, Earlier };
    TDetailsReading FNodeReading = TDetailsReading::NothingRead;
    TDetailsReading FInfoReading = TDetailsReading::NothingRead;
    QDateTime FDetailsReadAt;               // the computer's clock at the node read the labels show
    std::optional<TClockDrift> FClockDrift; // of the clock the time label shows
    QLabel *LabelDetailsNote = nullptr;     // on the details' title line
    QString FUnappliedConfig;               // what a refresh says when it replaces the editor's
    // Before the features, which tell in it until they are gone.
    std::unique_ptr<TStatusLine> FStatusLine;
    std::unique_ptr<TProfilesAndBackups> FProfiles;
    std::unique_ptr<THistoryFeature> FHistory;
    std::unique_ptr<TBeaconNetworks> FBeaconNetworks;
};

template <class Control>
Control *TfrmMain::SlotControl(const QString &prefix, int slot) {
    SchedulePage(slot);
    const QString name = prefix + QString::number(slot);
    if (auto *control = qobject_cast<Control *>(FComponents.value(name)))
        return control;
    // Every composed name exists for slots 1 to 7; anything else is a fault of the form itself.
    throw std::logic_error("The window has no control " + name.toStdString());
}
