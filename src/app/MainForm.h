#pragma once

// The one window: connection row, device details, the configuration editor and Apply.

#include "app/controls/FileChooser.h"
#include "app/history/HistoryOptions.h"
#include "app/networks/NetworksOptions.h"
#include "app/profiles/BackupOptions.h"
#include "app/services/WindowServices.h"
#include "app/ui_MainForm.h"
#include "history/ClockDrift.h"
#include "link/ZyCommUnit.h"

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
#include <vector>

class QCloseEvent;
class QLabel;
class TBeaconNetworks;
class THistoryFeature;
class TProfilesAndBackups;
class TStatusLine;
class TsiLang;
class TsiLangDispatcher;
struct TConfigInput;

// The features' own options, gathered so that a program or a test fills them in one place.
struct TWindowFeatureOptions {
    TBackupOptions Backups;
    THistoryOptions History;
    TNetworksOptions Networks;
};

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
    // The computer's clock (UTC) the beacon's clock is compared with; empty means the real one.
    std::function<QDateTime()> ComputerClock;
    // The file dialogs of the window and its features; empty means the system's.
    TFileChooser ChooseFile;
    TWindowFeatureOptions Features;
};

// The features the window holds.
struct TWindowFeatures {
    TProfilesAndBackups &Profiles;
    THistoryFeature &History;
    TBeaconNetworks &BeaconNetworks;
};

class TfrmMain : public QWidget, public TWindowServices, private Ui::TfrmMain {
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
    bool ControlsToConfig(TBeaconConfig &Config) override;
    void ConfigToControls(const TBeaconConfig &Config);
    void SetOperationRunning(bool Value);
    void ShowConnectionState();
    static float RawToVoltage(quint16 Raw);
    void RefreshConnectionDetails();
    void GetLocalAddresses(QStringList &List);
    void DetectAccessPoint();
    void LoadBitmapResource(class TImage *Image, const QString &Name);

    bool OperationRunning() const { return FOperationRunning; }
    bool NetworkAvailable() const { return FNetworkAvailable; }
    bool ApAvailable() const { return FApAvailable; }
    bool ValidNodeConfig() const { return FValidNodeConfig; }

    // The tab page of a schedule slot (1 to 7) with its controls. A page is built when its tab is first
    // shown or when its controls are first needed; until then the editor keeps the slot's values itself.
    QWidget *SchedulePage(int slot);
    bool SchedulePageBuilt(int slot) const;

    // The beacon endpoint every exchange uses; replaceable after creation (tests, simulated beacons).
    void SetBeaconEndpoint(const TServerInfo &endpoint);

    // What the features ask of the window (and tests, as a feature would).
    TWindowServices &Services() { return *this; }
    // The features beside the editor, each in a folder of its own.
    TWindowFeatures Features() const;

    TsiLang *siLang = nullptr;
    TsiLangDispatcher *siLangDispatcher = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // The window's services to its features.
    QWidget &Window() override { return *this; }
    TsiLang &Lang() override { return *siLang; }
    TStatusLine &StatusLine() override { return *FStatusLine; }
    TWindowEvents &Events() override { return FEvents; }
    void RunOperation(const std::function<void()> &operation) override;
    bool HoldOperations() override;
    void ReleaseOperations() override;
    bool OperationsHeld() const override { return FOperationsHeld; }
    std::optional<TBeaconConfig> ShowCheckedConfig(const TConfigInput &input,
                                                   const QString &refusal) override;
    void SetUnappliedConfig(const QString &replacedNotice) override;
    std::optional<quint16> LastNode() const override { return FLastNode; }
    const TServerInfo &BeaconEndpoint() const override { return FZyHostInfo; }
    const TRunnerSettings &RunnerSettings() const override { return FRunnerSettings; }
    void FindAndRefreshBeacon() override;
    bool OnBeaconNetwork() override;
    QDateTime ComputerClock() const override;
    QString ChooseFile(QWidget *parent, const TFileRequest &request) override;
    void SubscribeToReadings(TReadingListener &listener) override;

    // Settings without a wait hook get the window's own, which keeps it painted while the link waits.
    void SetRunnerSettings(const TRunnerSettings &settings);
    // The beacon network the window joined itself and is still on; empty when none.
    QString JoinedNetwork() const;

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
    TWindowEvents FEvents;
    // Before the features, which tell in it and listen until they are gone.
    std::vector<TReadingListener *> FReadingListeners;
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
