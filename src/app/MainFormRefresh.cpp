// The device details refresh: node address, configuration, version, clock and battery voltage.

#include "MainForm.h"

#include "BeaconText.h"
#include "ClockDriftLabel.h"
#include "FitLabel.h"
#include "HistoryFeature.h"
#include "ProfilesAndBackups.h"
#include "TsiLang.h"

#include <QLocale>
#include <QScopeGuard>

using namespace Qt::StringLiterals;

void TfrmMain::btnRefreshConnectionDetailsClick(QObject *) {
    RefreshConnectionDetails();
}

QDateTime TfrmMain::ComputerClock() const {
    return FOptions.ComputerClock ? FOptions.ComputerClock().toUTC() : QDateTime::currentDateTimeUtc();
}

float TfrmMain::RawToVoltage(quint16 Raw) {
    return ::RawToVoltage(Raw);
}

void TfrmMain::RefreshConnectionDetails() {
    FValidNodeConfig = false;
    SetOperationRunning(true);
    const auto stop = qScopeGuard([this] { SetOperationRunning(false); });

    TNodeIdent node{};
    if (!ReadNode(FZyHostInfo, node, FRunnerSettings))
        return;
    FValidNodeConfig = true;
    FLastNode = node.NodeAddress;
    LabelNodeAddress->setText(NodeAddressText(node.NodeAddress));

    // The node answered: this is a visit, recorded however the reads after this one end, with what of
    // them is the node's.
    std::optional<TBeaconConfig> configRead;
    std::optional<TBeaconInfo> infoRead;
    QDateTime infoReadAt;
    QString backupFile;
    const auto record = qScopeGuard(
        [&] { FHistory->RecordVisit(node.NodeAddress, configRead, infoRead, infoReadAt, backupFile); });

    // A record is the node's only while every exchange since the node read succeeded at its first
    // attempt, over a connection opened right after the one before. A retry may reach another beacon:
    // the laptop can roam to the next beacon's access point meanwhile. What came after one is still
    // shown, since it is what the beacon at the address holds now, but it is neither kept as the node's
    // backup nor recorded with its visit.
    int attempts = 0;
    TBeaconConfig config{};
    const bool configWasRead = ReadConfig(FZyHostInfo, config, FRunnerSettings, &attempts);
    const bool sameBeacon = configWasRead && attempts == 1;
    if (configWasRead) {
        if (sameBeacon) {
            backupFile = FProfiles->KeepBackup(node.NodeAddress, config);
            configRead = config;
        } else {
            FProfiles->ShowConfigNotKept();
        }
        ConfigToControls(config);
    }

    TBeaconInfo info{};
    if (ReadInfo(FZyHostInfo, info, FRunnerSettings, &attempts)) {
        infoReadAt = ComputerClock();
        if (sameBeacon && attempts == 1)
            infoRead = info;
        LabelDeviceVersion->setText(VersionText(info));
        SetTextToFit(*LabelDeviceTime, LocalClockText(info.Clock, SystemTimeSeparator()));
        ShowClockDrift(*LabelDeviceTime, ClockDriftOf(info.Clock, infoReadAt), *siLang);
        LabelDeviceVBatt->setText(
            VoltageText(RawToVoltage(info.BatteryRaw), QLocale::system().decimalPoint()));
    } else {
        LabelDeviceVersion->setText(siLang->GetText(u"IDS_NA"_s));
        SetTextToFit(*LabelDeviceTime, siLang->GetText(u"IDS_NA"_s));
        ShowClockDrift(*LabelDeviceTime, std::nullopt, *siLang);
        LabelDeviceVBatt->setText(siLang->GetText(u"IDS_NA"_s));
    }
}
