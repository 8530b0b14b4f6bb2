// The device details refresh: node address, configuration, version, clock and battery voltage.

#include "MainForm.h"

#include "BeaconText.h"
#include "ClockDriftLabel.h"
#include "FitLabel.h"
#include "TsiLang.h"

#include <QLocale>
#include <QScopeGuard>

using namespace Qt::StringLiterals;

void TfrmMain::btnRefreshConnectionDetailsClick(QObject *) {
    RefreshConnectionDetails();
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
    LabelNodeAddress->setText(NodeAddressText(node.NodeAddress));

    // The node answered: this is a visit, recorded however the reads after this one end.
    std::optional<TBeaconConfig> configRead;
    std::optional<TBeaconInfo> infoRead;
    QDateTime infoReadAt;
    QString backupFile;
    const auto record =
        qScopeGuard([&] { RecordVisit(node.NodeAddress, configRead, infoRead, infoReadAt, backupFile); });

    TBeaconConfig config{};
    if (ReadConfig(FZyHostInfo, config, FRunnerSettings)) {
        backupFile = KeepBackup(node.NodeAddress, config);
        configRead = config;
        ConfigToControls(config);
    }

    TBeaconInfo info{};
    if (ReadInfo(FZyHostInfo, info, FRunnerSettings)) {
        infoReadAt = ComputerClock();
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
