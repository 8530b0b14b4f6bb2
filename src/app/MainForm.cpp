#include "app/MainForm.h"

#include "app/controls/DetailsNote.h"
#include "app/controls/ListFit.h"
#include "app/controls/MessageBoxes.h"
#include "app/controls/RefreshIcon.h"
#include "app/controls/StatusLine.h"
#include "app/controls/StylePictures.h"
#include "app/controls/WindowLook.h"
#include "app/history/HistoryFeature.h"
#include "app/lang/AccessibleNames.h"
#include "app/lang/TsiLang.h"
#include "app/networks/BeaconNetworks.h"
#include "app/profiles/ProfilesAndBackups.h"
#include "link/BeaconEndpoint.h"
#include "link/LinkErrors.h"

#include <QApplication>
#include <QCloseEvent>
#include <QScopeGuard>
#include <QTabBar>

using namespace Qt::StringLiterals;

namespace {

// Between the slices of a wait for the beacon: the window repaints and its busy indicator turns, while
// the operator's clicks and keys stay queued until the operation itself handles events.
void PaintWhileWaiting() {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

TfrmMain::TfrmMain(TfrmMainOptions options, QWidget *parent) : QWidget(parent), FOptions(std::move(options)) {
    SetRunnerSettings(FOptions.Runner);
    setupUi(this);
    PrepareSchedulePages();
    IndexComponents();
    SetTabOrder();
    ApplyLook();

    siLangDispatcher = new TsiLangDispatcher(this);
    siLangDispatcher->setObjectName(u"siLangDispatcher"_s);
    siLang = new TsiLang(this, this);
    siLang->setObjectName(u"siLang"_s);
    siLang->SetLangDispatcher(siLangDispatcher);

    // Connected only now: building the form raises no change events.
    ConnectHandlers();
    FStatusLine = std::make_unique<TStatusLine>(*Footer);
    FProfiles = std::make_unique<TProfilesAndBackups>(
        *this, TProfileButtons{btnOpenProfile, btnSaveProfile, btnBackups}, FOptions.Features.Backups);
    // Up to the refresh button, which stands on the title's line too.
    LabelDetailsNote = MakeDetailsNote(*GroupBox1, Layout5->x() - 4);
    if (FOptions.RunCreationHandler) {
        RunGuarded([this] { FormCreate(this); });
        // The placeholders of the form are no reading.
        ShowDetailsReading();
    }
    // In the language the creation handler chose.
    FProfiles->ShowTexts();
    FHistory = std::make_unique<THistoryFeature>(*this, FOptions.Features.History,
                                                 [this] { return JoinedNetwork(); });
    // The history button is last in the tab order.
    QWidget::setTabOrder(btnBackups, &FHistory->Button());
    FBeaconNetworks = std::make_unique<TBeaconNetworks>(
        *this, FOptions.Features.Networks,
        TNetworksNeeds{[this](const TBeaconConfig &editor) { return FProfiles->ProfileHeld(editor); },
                       [this] { return FProfiles->BackupFolder(); }, [this] { return FHistory->File(); }});
    FollowAccessibleNames(*this, *siLang, SECTION_ACCESSIBLE_NAMES);
    // The other schedule pages wait until their tab is chosen: six pages of controls nobody may look at
    // were about a tenth of the program's start-up.
    if (const int shown = TabControl1->currentIndex(); shown >= 0 && shown < int(FSchedulePages.size()))
        SchedulePage(shown + 1);
}

TfrmMain::~TfrmMain() = default;

TWindowFeatures TfrmMain::Features() const {
    return {*FProfiles, *FHistory, *FBeaconNetworks};
}

void TfrmMain::IndexComponents() {
    const auto components = findChildren<QObject *>();
    for (QObject *component : components) {
        if (!component->objectName().isEmpty())
            FComponents.insert(component->objectName(), component);
    }
}

void TfrmMain::SetTabOrder() {
    // Each schedule page's controls join the chain after the tab captions when the page is built.
    // The profile buttons after the form's own, in the order they are shown.
    const QList<QWidget *> order{
        rbConnectionAP, rbConnectNetwork, cbConnectLightID, btnRefreshConnectionDetails,
        TabControl1,    cbMode,           editSlave3,       editSlave2,
        editSlave1,     cbFlashMode0,     btnApplyConfig,   btnOpenProfile,
        btnSaveProfile, btnBackups};
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

void TfrmMain::ApplyLook() {
    PreloadStylePictures();
    FitListsToTheirItems(*this, *this);
    btnRefreshConnectionDetails->setIcon(RefreshIcon());
    PaintHeader(*Header, *HeaderLabel);
    PaintBottomBar(*Footer);
}

void TfrmMain::ConnectHandlers() {
    connect(imgConnection, &TImage::Click, this, OperationSlot(&TfrmMain::imgConnectionClick, imgConnection));
    connect(btnApplyConfig, &QPushButton::clicked, this,
            OperationSlot(&TfrmMain::btnApplyConfigClick, btnApplyConfig));
    connect(btnRefreshConnectionDetails, &QToolButton::clicked, this,
            OperationSlot(&TfrmMain::btnRefreshConnectionDetailsClick, btnRefreshConnectionDetails));
    connect(cbMode, &QComboBox::currentIndexChanged, this, GuardedSlot(&TfrmMain::cbModeChange, cbMode));
    // Those of the schedule pages are connected as each page is built.
}

void TfrmMain::ConnectScheduleHandlers(int slot) {
    auto *enabled = SlotControl<QCheckBox>(u"cbEnabled"_s, slot);
    auto *fromMonth = SlotControl<QComboBox>(u"cbFromMonth"_s, slot);
    auto *toMonth = SlotControl<QComboBox>(u"cbToMonth"_s, slot);
    connect(enabled, &QCheckBox::toggled, this, GuardedSlot(&TfrmMain::cbEnabledChange, enabled));
    connect(fromMonth, &QComboBox::currentIndexChanged, this,
            GuardedSlot(&TfrmMain::cbFromMonthChange, fromMonth));
    connect(toMonth, &QComboBox::currentIndexChanged, this, GuardedSlot(&TfrmMain::cbToMonthChange, toMonth));
}

std::function<void()> TfrmMain::GuardedSlot(void (TfrmMain::*handler)(QObject *), QObject *sender) {
    // Every handler runs guarded, so no error crosses Qt's event loop.
    return [this, handler, sender] { RunGuarded([this, handler, sender] { (this->*handler)(sender); }); };
}

std::function<void()> TfrmMain::OperationSlot(void (TfrmMain::*handler)(QObject *), QObject *sender) {
    return [this, handler, sender] { RunOperation([this, handler, sender] { (this->*handler)(sender); }); };
}

void TfrmMain::RunOperation(const std::function<void()> &operation) {
    // An operation handles events while it waits (its busy indicator turns, the window repaints), and a
    // click queued meanwhile is delivered there. Started inside the running one it would interleave its
    // exchanges with the first's and overwrite the editor behind its back, so it is refused: the operator
    // sees the busy indicator and clicks again once it has stopped.
    if (FInOperation || FOperationsHeld)
        return;
    {
        FInOperation = true;
        const auto ended = qScopeGuard([this] { FInOperation = false; });
        RunGuarded([this, &operation] {
            try {
                operation();
            } catch (const TConnectError &error) {
                // In the window's language, with what to look at; the system's words after it.
                ShowErrorBox(ConnectErrorText(error));
            }
        });
    }
    if (std::exchange(FCloseAfterOperation, false))
        close();
}

QString TfrmMain::ConnectErrorText(const std::exception &error) const {
    return ReadingText(u"IDS_CONNECT_FAILED"_s)
        .arg(EndpointText(FZyHostInfo), QString::fromUtf8(error.what()));
}

QString TfrmMain::JoinedNetwork() const {
    return FBeaconNetworks ? FBeaconNetworks->JoinedNetwork() : QString();
}

void TfrmMain::FindAndRefreshBeacon() {
    RunOperation([this] {
        imgConnectionClick(this);
        if (ApAvailable())
            RefreshConnectionDetails();
    });
}

QString TfrmMain::ChooseFile(QWidget *parent, const TFileRequest &request) {
    return FOptions.ChooseFile ? FOptions.ChooseFile(parent, request) : ChooseFileWithDialog(parent, request);
}

void TfrmMain::SubscribeToReadings(TReadingListener &listener) {
    FReadingListeners.push_back(&listener);
}

bool TfrmMain::HoldOperations() {
    if (FInOperation || FOperationsHeld)
        return false;
    FOperationsHeld = true;
    return true;
}

void TfrmMain::ReleaseOperations() {
    FOperationsHeld = false;
    if (std::exchange(FCloseAfterOperation, false))
        close();
}

void TfrmMain::closeEvent(QCloseEvent *event) {
    if (FOperationsHeld) {
        FCloseAfterOperation = true;
        event->ignore();
        emit FEvents.CloseWhileHeldRequested();
        return;
    }
    // Closed in the middle of an operation, the window would vanish under the operation's own message
    // and leave an exchange half told: it closes once the operation has ended.
    if (FInOperation) {
        FCloseAfterOperation = true;
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
    if (event->isAccepted())
        emit FEvents.Closed();
}

void TfrmMain::FormCreate(QObject *) {
    siLangDispatcher->SetActiveLanguage(FOptions.Language);
    TabControl1->setCurrentWidget(TabSchedule1);
    FOperationRunning = false;
    FNetworkAvailable = false;
    FApAvailable = false;
    FValidNodeConfig = false;
    FZyHostInfo = FOptions.Endpoint.value_or(DefaultBeaconEndpoint());
    LoadBitmapResource(imgConnection, u"Bitmap_2"_s);
    imgConnection->repaint();
    ResetScheduleControls();
    cbModeChange(this);
    rbConnectNetwork->setVisible(false);
    cbConnectLightID->setVisible(false);
    imgConnectionClick(this);
}

void TfrmMain::SetOperationRunning(bool Value) {
    FOperationRunning = Value;
    AniIndicator1->setEnabled(FOperationRunning);
    AniIndicator1->setVisible(FOperationRunning);
    // Pending events run here, and the change must be on screen before the caller blocks. Processing events
    // alone does not paint it: Qt paints on a short timer of its own, which a blocked thread never reaches.
    QCoreApplication::processEvents();
    Header->repaint();
}

void TfrmMain::SetRunnerSettings(const TRunnerSettings &settings) {
    FRunnerSettings = settings;
    if (!FRunnerSettings.WaitHook)
        FRunnerSettings.WaitHook = PaintWhileWaiting;
}

void TfrmMain::SetBeaconEndpoint(const TServerInfo &endpoint) {
    FOptions.Endpoint = endpoint;
    FZyHostInfo = endpoint;
}
