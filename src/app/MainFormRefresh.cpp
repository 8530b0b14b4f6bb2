// The device details refresh: node address, configuration, version, clock and battery voltage.

#include "MainForm.h"

#include "BeaconText.h"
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

    TBeaconConfig config{};
    if (ReadConfig(FZyHostInfo, config, FRunnerSettings)) {
        KeepBackup(node.NodeAddress, config);
        ConfigToControls(config);
    }

    TBeaconInfo info{};
    if (ReadInfo(FZyHostInfo, info, FRunnerSettings)) {
        LabelDeviceVersion->setText(VersionText(info));
        SetTextToFit(*LabelDeviceTime, LocalClockText(info.Clock, SystemTimeSeparator()));
        LabelDeviceVBatt->setText(
            VoltageText(RawToVoltage(info.BatteryRaw), QLocale::system().decimalPoint()));
    } else {
        LabelDeviceVersion->setText(siLang->GetText(u"IDS_NA"_s));
        SetTextToFit(*LabelDeviceTime, siLang->GetText(u"IDS_NA"_s));
        LabelDeviceVBatt->setText(siLang->GetText(u"IDS_NA"_s));
    }
}
