#include "app/networks/BeaconNetworks.h"

#include "app/MainForm.h"
#include "app/history/HistoryFeature.h"
#include "app/lang/TsiLang.h"
#include "app/networks/BeaconNetworksDialog.h"
#include "app/networks/NetworkTexts.h"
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

QString SettingsPath(const TfrmMainOptions &options) {
    if (!options.SettingsFile.isEmpty())
        return options.SettingsFile;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           u"/zybeaconcfg/window.ini"_s;
}

} // namespace

TBeaconNetworks::TBeaconNetworks(TfrmMain &window)
    : FWindow(window), FPassphrases([this]() -> std::unique_ptr<TPassphraseKeyring> {
          // The system's keyring, loaded at the first need; none when the window was given none to use.
          return FWindow.Options().Keyring ? FWindow.Options().Keyring() : nullptr;
      }) {
    // In the strip of added buttons, left of the history button and as high as it.
    constexpr int Gap = 6;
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
    connect(&window, &TfrmMain::CloseWhileHeldRequested, this, [this] {
        if (FWorker)
            FWorker->RequestStop();
    });
    connect(&window, &TfrmMain::Closed, this, [this] { LeaveJoinedNetwork(); });
}

TBeaconNetworks::~TBeaconNetworks() {
    // The dialog speaks of this feature and in the window's language: it goes first.
    delete FDialog.data();
    LeaveJoinedNetwork();
    StopWorker();
}

const TsiLang &TBeaconNetworks::Lang() const {
    return *FWindow.siLang;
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
    FDialog = new TBeaconNetworksDialog(*this, &FWindow);
    FDialog->setAttribute(Qt::WA_DeleteOnClose);
    FDialog->open();
}

TWifiWorker &TBeaconNetworks::Worker() {
    if (!FWorker) {
        FWorker = new TWifiWorker(FWindow.Options().Wifi, FWindow.History().File());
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
    const int timeoutMs = FWindow.Options().Round.JoinTimeoutMs;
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
    const QString &log = FWindow.Options().ProvisioningLog;
    return log.isEmpty() ? DefaultProvisioningLog() : log;
}

QString TBeaconNetworks::Pattern() const {
    const QSettings settings(SettingsPath(FWindow.Options()), QSettings::IniFormat);
    const QString pattern = settings.value(PatternKey).toString();
    return pattern.isEmpty() ? DefaultNetworkPattern : pattern;
}

void TBeaconNetworks::SavePattern(const QString &pattern) {
    QSettings settings(SettingsPath(FWindow.Options()), QSettings::IniFormat);
    settings.setValue(PatternKey, pattern);
}
