#include "app/networks/BeaconNetworks.h"

#include "app/lang/TsiLang.h"
#include "app/networks/BeaconNetworksDialog.h"
#include "app/networks/NetworkTexts.h"
#include "app/services/WindowServices.h"
#include "keyring/PassphraseKeyring.h"
#include "round/ProvisionLog.h"
#include "wifi/NetworkPattern.h"

#include <QDir>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace {

const QString PatternKey = u"BeaconNetworks/Pattern"_s;

QString SettingsPath(const TNetworksOptions &options) {
    if (!options.SettingsFile.isEmpty())
        return options.SettingsFile;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           u"/zybeaconcfg/window.ini"_s;
}

} // namespace

TBeaconNetworks::TBeaconNetworks(TWindowServices &services, TNetworksOptions options, TNetworksNeeds needs)
    : FWindow(services), FOptions(std::move(options)), FNeeds(std::move(needs)),
      FPassphrases([this]() -> std::unique_ptr<TPassphraseKeyring> {
          // The system's keyring, loaded at the first need; none when the window was given none to use.
          return FOptions.Keyring ? FOptions.Keyring() : nullptr;
      }) {
    // In the strip of added buttons, left of the history button and as high as it.
    constexpr int Gap = 6;
    QWidget &window = services.Window();
    QWidget *history = window.findChild<QWidget *>(u"btnHistory"_s);
    FButton = new QPushButton(&window);
    FButton->setObjectName(u"btnBeaconNetworks"_s);
    FButton->setText(NetworkText(Lang(), u"btnBeaconNetworks.Text"_s));
    const int width = FButton->sizeHint().width();
    const QRect beside = history ? history->geometry() : QRect(window.width() - 8, 537, 0, 22);
    FButton->setGeometry(beside.left() - Gap - width, beside.top(), width, beside.height());
    if (history) {
        QWidget *before = window.findChild<QWidget *>(u"btnBackups"_s);
        if (before)
            QWidget::setTabOrder(before, FButton);
        QWidget::setTabOrder(FButton, history);
    }
    // Through the window's one gate, as every button's operation: not while a refresh or an Apply runs.
    connect(FButton, &QPushButton::clicked, this, [this] { FWindow.RunOperation([this] { OpenDialog(); }); });
    connect(&services.Events(), &TWindowEvents::CloseWhileHeldRequested, this, [this] {
        if (FWorker)
            FWorker->RequestStop();
    });
    connect(&services.Events(), &TWindowEvents::Closed, this, [this] { LeaveJoinedNetwork(); });
}

TBeaconNetworks::~TBeaconNetworks() {
    // The dialog speaks of this feature and in the window's language: it goes first.
    delete FDialog.data();
    LeaveJoinedNetwork();
    StopWorker();
}

const TsiLang &TBeaconNetworks::Lang() const {
    return FWindow.Lang();
}

TBeaconNetworksDialog *TBeaconNetworks::Dialog() const {
    return FDialog;
}

void TBeaconNetworks::OpenDialog() {
    if (FDialog) {
        FDialog->raise();
        FDialog->activateWindow();
        return;
    }
    FDialog = new TBeaconNetworksDialog(*this, &FWindow.Window());
    FDialog->setAttribute(Qt::WA_DeleteOnClose);
    FDialog->open();
}

TWifiWorker &TBeaconNetworks::Worker() {
    if (!FWorker) {
        FWorker = new TWifiWorker(FOptions.Wifi, HistoryFile());
        FWorker->moveToThread(&FThread);
        connect(&FThread, &QThread::finished, FWorker, &QObject::deleteLater);
        FThread.setObjectName(u"Wi-Fi"_s);
        FThread.start();
    }
    return *FWorker;
}

void TBeaconNetworks::LeaveJoinedNetwork() {
    if (FJoined.isEmpty() || !FWorker)
        return;
    FJoined.clear();
    // The window is going: it waits for the computer to be back on its network, at most the join's time.
    FWorker->RequestStop();
    const int timeoutMs = FOptions.Round.JoinTimeoutMs;
    QMetaObject::invokeMethod(
        FWorker, [worker = FWorker, timeoutMs] { worker->LeaveAndGoBack(timeoutMs); },
        Qt::BlockingQueuedConnection);
}

void TBeaconNetworks::StopWorker() {
    if (!FWorker)
        return;
    FWorker->StopForGood();
    QMetaObject::invokeMethod(
        FWorker, [worker = FWorker] { worker->Release(); }, Qt::BlockingQueuedConnection);
    FThread.quit();
    FThread.wait();
    FWorker = nullptr;
}

QString TBeaconNetworks::ProvisioningLog() const {
    const QString &log = FOptions.ProvisioningLog;
    return log.isEmpty() ? DefaultProvisioningLog() : log;
}

QString TBeaconNetworks::Pattern() const {
    const QSettings settings(SettingsPath(FOptions), QSettings::IniFormat);
    const QString pattern = settings.value(PatternKey).toString();
    return pattern.isEmpty() ? DefaultNetworkPattern : pattern;
}

void TBeaconNetworks::SavePattern(const QString &pattern) {
    QSettings settings(SettingsPath(FOptions), QSettings::IniFormat);
    settings.setValue(PatternKey, pattern);
}
