// The device details refresh: node address, configuration, version, clock and battery voltage, and what
// the technician is told of what it got.

#include "app/MainForm.h"

#include "app/controls/DetailsNote.h"
#include "app/controls/FitLabel.h"
#include "app/controls/StatusLine.h"
#include "app/history/ClockDriftLabel.h"
#include "app/lang/TsiLang.h"
#include "link/BeaconText.h"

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

QString TfrmMain::ReadingText(const QString &key) const {
    return siLang->AddedText(SECTION_WINDOW_READINGS, key);
}

void TfrmMain::SetUnappliedConfig(const QString &replacedNotice) {
    FUnappliedConfig = replacedNotice;
}

void TfrmMain::RefreshConnectionDetails() {
    FValidNodeConfig = false;
    SetOperationRunning(true);
    // What the labels show stays until this refresh writes it anew: until then it is an earlier read's.
    if (FNodeReading == TDetailsReading::Current)
        FNodeReading = TDetailsReading::Earlier;
    if (FInfoReading == TDetailsReading::Current)
        FInfoReading = TDetailsReading::Earlier;
    ShowDetailsReading();
    // The bottom bar tells what this refresh got, however it ends; nothing when it got everything.
    TRefreshReading reading;
    bool told = false;
    const auto tell = [this, &reading, &told] {
        if (std::exchange(told, true))
            return;
        // A read that did not come (its reply, or its connect, which the error box tells) leaves its
        // labels as they were.
        if (FNodeReading != TDetailsReading::Current)
            reading.Notices.append(ReadingText(FNodeReading == TDetailsReading::NothingRead
                                                   ? u"IDS_NODE_UNREAD_NOTHING"_s
                                                   : u"IDS_NODE_UNREAD_EARLIER"_s));
        else if (FInfoReading != TDetailsReading::Current)
            reading.Notices.append(ReadingText(u"IDS_INFO_UNREAD"_s));
        ShowDetailsReading();
        FStatusLine->Show(reading.Notices.join(u' '));
    };
    const auto stop = qScopeGuard([this, &tell] {
        tell();
        SetOperationRunning(false);
    });

    TNodeIdent node{};
    if (!ReadNode(FZyHostInfo, node, FRunnerSettings))
        return;
    FValidNodeConfig = true;
    FLastNode = node.NodeAddress;
    LabelNodeAddress->setText(NodeAddressText(node.NodeAddress));
    FNodeReading = TDetailsReading::Current;
    FDetailsReadAt = ComputerClock();

    // The node answered: this is a visit, whose end is announced however the reads after this one end,
    // with what of them is the node's.
    reading.Node = node.NodeAddress;
    const auto ended = qScopeGuard([&] {
        for (TReadingListener *listener : FReadingListeners)
            listener->RefreshEnded(reading);
    });
    // Told before the end is announced, so what the history has to say about the visit comes last.
    const auto tellFirst = qScopeGuard(tell);
    for (TReadingListener *listener : FReadingListeners)
        listener->NodeRead(reading);

    // A record is the node's only while every exchange since the node read that brought one succeeded at
    // its first attempt, over a connection opened right after the one before. A retry may reach another
    // beacon: the laptop can roam to the next beacon's access point meanwhile. What came after one is
    // still shown, since it is what the beacon at the address holds now, but it is neither kept as the
    // node's backup nor recorded with its visit. A configuration read that brought nothing at all leaves
    // the device information to stand on its own first attempt: the visit then records what was read.
    int attempts = 0;
    TBeaconConfig config{};
    const bool configWasRead = ReadConfig(FZyHostInfo, config, FRunnerSettings, &attempts);
    const bool sameBeacon = !configWasRead || attempts == 1;
    if (configWasRead) {
        if (sameBeacon)
            reading.Config = config;
        // The backups keep the node's, or say why they do not.
        for (TReadingListener *listener : FReadingListeners)
            listener->ConfigRead(reading, config, sameBeacon);
        if (!FUnappliedConfig.isEmpty())
            reading.Notices.append(std::exchange(FUnappliedConfig, QString()));
        ConfigToControls(config);
    } else {
        reading.Notices.append(ReadingText(u"IDS_CONFIG_UNREAD"_s));
    }

    TBeaconInfo info{};
    const bool infoWasRead = ReadInfo(FZyHostInfo, info, FRunnerSettings, &attempts);
    FInfoReading = TDetailsReading::Current;
    if (infoWasRead) {
        const QDateTime infoReadAt = ComputerClock();
        if (sameBeacon && attempts == 1) {
            reading.Info = info;
            reading.InfoReadAt = infoReadAt;
        }
        LabelDeviceVersion->setText(VersionText(info));
        SetTextToFit(*LabelDeviceTime, LocalClockText(info.Clock, SystemTimeSeparator()));
        FClockDrift = ClockDriftOf(info.Clock, infoReadAt);
        LabelDeviceVBatt->setText(
            VoltageText(RawToVoltage(info.BatteryRaw), QLocale::system().decimalPoint()));
        for (TReadingListener *listener : FReadingListeners)
            listener->InfoRead(reading);
    } else {
        LabelDeviceVersion->setText(siLang->GetText(u"IDS_NA"_s));
        SetTextToFit(*LabelDeviceTime, siLang->GetText(u"IDS_NA"_s));
        FClockDrift.reset();
        LabelDeviceVBatt->setText(siLang->GetText(u"IDS_NA"_s));
        reading.Notices.append(ReadingText(u"IDS_INFO_UNREAD"_s));
    }
}

void TfrmMain::ShowDetailsReading() {
    // The labels keep their texts (the form's placeholders before the first read); a value that is not
    // this moment's reading is greyed and says why in its tooltip and its accessible description, and the
    // note on the group's title line says it in words.
    const QString nothingRead = ReadingText(u"IDS_NOTHING_READ"_s);
    const QString earlier =
        ReadingText(u"IDS_EARLIER_READ"_s).arg(FDetailsReadAt.toLocalTime().time().toString(u"HH:mm"_s));
    const auto stateText = [&](TDetailsReading reading) {
        switch (reading) {
        case TDetailsReading::NothingRead:
            return nothingRead;
        case TDetailsReading::Earlier:
            return earlier;
        case TDetailsReading::Current:
            break;
        }
        return QString();
    };
    const QString nodeState = stateText(FNodeReading);
    const QString infoState = stateText(FInfoReading);
    MarkNotCurrent(*LabelNodeAddress, nodeState);
    MarkNotCurrent(*LabelDeviceVersion, infoState);
    MarkNotCurrent(*LabelDeviceVBatt, infoState);
    if (infoState.isEmpty()) {
        ShowClockDrift(*LabelDeviceTime, *LabelDetailsNote, FClockDrift, *siLang);
        if (!nodeState.isEmpty())
            ShowDetailsNote(*LabelDetailsNote, nodeState);
        return;
    }
    ShowClockDrift(*LabelDeviceTime, *LabelDetailsNote, std::nullopt, *siLang);
    MarkNotCurrent(*LabelDeviceTime, infoState);
    ShowDetailsNote(*LabelDetailsNote, FNodeReading == TDetailsReading::Earlier ? earlier : infoState);
}
