/*
 * Sets up what the demo puts in place of the real things: a simulated beacon, a Wi-Fi that is
 * unavailable, and paths for backups, history and log inside one temporary folder. TDemoBeacon
 * answers even without a simulator, so callers check IsListening and take the reason from
 * ErrorText.
 */
#include "app/startup/DemoMode.h"

#include "app/MainForm.h"
#include "app/lang/TsiLang.h"
#include "wifi/UnavailableWifi.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>

using namespace Qt::StringLiterals;

// FWhyNoSimulator must stay declared before FSimulator: members are built in that order, and the
// reason is written into it while FSimulator is being made.
TDemoBeacon::TDemoBeacon() : FSimulator(MakeDemoSimulator(FWhyNoSimulator)) {}

TDemoBeacon::~TDemoBeacon() = default;

bool TDemoBeacon::IsListening() const {
    return FSimulator && FSimulator->IsListening();
}

QString TDemoBeacon::ErrorText() const {
    return FSimulator ? FSimulator->ErrorText() : FWhyNoSimulator;
}

TServerInfo TDemoBeacon::Endpoint() const {
    return FSimulator ? FSimulator->Endpoint() : TServerInfo{};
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
    // The text is captured by value, so the returned function works after this one ends, and each
    // call makes a new object.
    return [why] { return std::make_unique<TUnavailableWifi>(why); };
}

void MarkAsDemo(TfrmMain &window, int language) {
    const TTranslationTable &table = window.siLang->TranslationData();
    // Added to the title the window already has, so the title must be set before this, and a
    // second call would add the mark twice.
    window.setWindowTitle(window.windowTitle() +
                          table.Text(SECTION_ADDED_TEXTS, u"IDS_DEMO_TITLE", language));
    auto *footer = window.findChild<QWidget *>(u"Footer"_s);
    auto *notice = new QLabel(table.Text(SECTION_ADDED_TEXTS, u"IDS_DEMO_NOTICE", language), footer);
    notice->setObjectName(u"DemoNotice"_s);
    notice->setAlignment(Qt::AlignCenter);
    notice->setStyleSheet(u"color: #ffd54f; font-weight: bold;"_s);
    // A widget takes one layout only, so the footer must not have its own yet.
    auto *layout = new QHBoxLayout(footer);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(notice);
}
