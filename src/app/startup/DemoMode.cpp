#include "DemoMode.h"

#include "MainForm.h"
#include "SimulatorThread.h"
#include "TsiLang.h"
#include "UnavailableWifi.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>

using namespace Qt::StringLiterals;

namespace {

// A beacon with something to show: a schedule on two tabs and relays to forward it to.
TBeaconState DemoState() {
    TBeaconState state = DefaultBeaconState();
    state.Node.NodeAddress = 4711;
    state.Info.Version[0] = 2;
    state.Info.Version[1] = 4;
    state.Info.Version[2] = 1;
    state.Info.BatteryRaw = 752;
    TBeaconConfig &config = state.Config;
    config.Mode = 2;
    config.Flash = 3;
    config.Slave1 = 4712;
    config.Slave2 = 4713;
    config.Schedules[0] = {1, 1, 10, 17, 0, 31, 2, 7, 30, 0x3E, 0x10};
    config.Schedules[2] = {1, 1, 3, 20, 30, 30, 9, 5, 0, 0x41, 0x30};
    return state;
}

} // namespace

TDemoBeacon::TDemoBeacon() {
    TSimulatorOptions options; // loopback, a port the system picks
    options.State = DemoState();
    FSimulator = std::make_unique<TSimulatorThread>(options);
}

TDemoBeacon::~TDemoBeacon() = default;

bool TDemoBeacon::IsListening() const {
    return FSimulator->IsListening();
}

QString TDemoBeacon::ErrorText() const {
    return FSimulator->ErrorText();
}

TServerInfo TDemoBeacon::Endpoint() const {
    return FSimulator->Endpoint();
}

QString TDemoBeacon::BackupFolder() const {
    // Never empty, which would mean the user's own folder: failing a fresh temporary folder, a fixed one
    // under the system's temporary folder.
    return FBackups.isValid() ? FBackups.filePath(u"backups"_s)
                              : QDir::temp().filePath(u"zybeaconcfg-demo-unavailable/backups"_s);
}

QString TDemoBeacon::HistoryFile() const {
    return FBackups.isValid() ? FBackups.filePath(u"history.sqlite"_s)
                              : QDir::temp().filePath(u"zybeaconcfg-demo-unavailable/history.sqlite"_s);
}

QString TDemoBeacon::ProvisioningLog() const {
    return FBackups.isValid() ? FBackups.filePath(u"provisioning.csv"_s)
                              : QDir::temp().filePath(u"zybeaconcfg-demo-unavailable/provisioning.csv"_s);
}

std::function<std::unique_ptr<TWifi>()> DemoWifi(int language) {
    const QString why =
        TTranslationTable::Builtin().Text(u"BeaconNetworks", u"IDS_NET_DEMO_NO_WIFI", language);
    return [why] { return std::make_unique<TUnavailableWifi>(why); };
}

void MarkAsDemo(TfrmMain &window, int language) {
    const TTranslationTable &table = window.siLang->TranslationData();
    window.setWindowTitle(window.windowTitle() +
                          table.Text(SECTION_ADDED_TEXTS, u"IDS_DEMO_TITLE", language));
    auto *footer = window.findChild<QWidget *>(u"Footer"_s);
    auto *notice = new QLabel(table.Text(SECTION_ADDED_TEXTS, u"IDS_DEMO_NOTICE", language), footer);
    notice->setObjectName(u"DemoNotice"_s);
    notice->setAlignment(Qt::AlignCenter);
    notice->setStyleSheet(u"color: #ffd54f; font-weight: bold;"_s);
    auto *layout = new QHBoxLayout(footer);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(notice);
}
