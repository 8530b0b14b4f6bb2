// Between the editor's controls and a beacon configuration record, and the Apply button.

#include "app/MainForm.h"

#include "app/controls/MessageBoxes.h"
#include "app/controls/StatusLine.h"
#include "app/controls/Weekdays.h"
#include "app/lang/TsiLang.h"
#include "app/profiles/InputErrorText.h"
#include "link/BeaconText.h"
#include "profile/ConfigInput.h"
#include "profile/ProfileJson.h"

#include <QDir>
#include <QScopeGuard>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

constexpr std::uint16_t ModeAlwaysOn = 1;
constexpr std::uint16_t ModeScheduled = 2;
constexpr std::uint8_t ScheduledFlash = 3;

// A whole number from a control value, fraction dropped toward zero; a narrower field keeps the low bits.
template <class Field>
Field LowBits(double value) {
    return static_cast<Field>(static_cast<long long>(std::trunc(value)));
}

// The flash pattern index sits in the high nibble.
std::uint8_t PatternByte(int index) {
    return static_cast<std::uint8_t>(index * 16);
}
int PatternIndex(std::uint8_t byte) {
    return byte >> 4;
}

QTime EncodeTime(int hour, int minute) {
    if (hour > 23 || minute > 59)
        throw std::runtime_error("Invalid argument to time encode");
    return QTime(hour, minute, 0, 0);
}

} // namespace

bool TfrmMain::ControlsToConfig(TBeaconConfig &Config) {
    Config = TBeaconConfig{};
    Config.Slave1 = LowBits<std::uint16_t>(editSlave1->value());
    Config.Slave2 = LowBits<std::uint16_t>(editSlave2->value());
    Config.Slave3 = LowBits<std::uint16_t>(editSlave3->value());
    if (cbMode->currentIndex() == 0)
        return true;

    Config.Flash = ScheduledFlash;
    if (cbMode->currentIndex() == 1) {
        Config.Mode = ModeAlwaysOn;
        Config.Flash = PatternByte(cbFlashMode0->currentIndex());
        return true;
    }

    Config.Mode = ModeScheduled;
    int inUse = 0;
    for (int slot = 1; slot <= 7; ++slot) {
        if (!ScheduleSlotInUse(slot))
            continue;
        ReadScheduleSlot(slot, Config.Schedules[slot - 1]);
        ++inUse;
    }
    return inUse > 0;
}

void TfrmMain::ReadScheduleSlot(int slot, TBeaconSchedule &schedule) {
    const QTime from = SlotControl<QTimeEdit>(u"teFromTime"_s, slot)->time();
    const QTime to = SlotControl<QTimeEdit>(u"teToTime"_s, slot)->time();
    schedule.Enabled = 1;
    schedule.FromDay = LowBits<std::uint8_t>(SlotControl<QSpinBox>(u"sbFromDay"_s, slot)->value());
    schedule.FromMonth =
        LowBits<std::uint8_t>(SlotControl<QComboBox>(u"cbFromMonth"_s, slot)->currentIndex());
    schedule.FromHour = LowBits<std::uint8_t>(from.hour());
    schedule.FromMinute = LowBits<std::uint8_t>(from.minute());
    schedule.ToDay = LowBits<std::uint8_t>(SlotControl<QSpinBox>(u"sbToDay"_s, slot)->value());
    schedule.ToMonth = LowBits<std::uint8_t>(SlotControl<QComboBox>(u"cbToMonth"_s, slot)->currentIndex());
    schedule.ToHour = LowBits<std::uint8_t>(to.hour());
    schedule.ToMinute = LowBits<std::uint8_t>(to.minute());
    schedule.DaysOfWeek = 0;
    for (const TWeekday &day : Weekdays) {
        if (SlotControl<QCheckBox>(QString::fromUtf16(day.Prefix), slot)->isChecked())
            schedule.DaysOfWeek |= day.Bit;
    }
    schedule.FlashMode = PatternByte(SlotControl<QComboBox>(u"cbFlashMode"_s, slot)->currentIndex());
}

void TfrmMain::ConfigToControls(const TBeaconConfig &Config) {
    ResetScheduleControls();
    // The number fields keep their range, so an address above 30000 shows as 30000.
    editSlave1->setValue(Config.Slave1);
    editSlave2->setValue(Config.Slave2);
    editSlave3->setValue(Config.Slave3);

    if (Config.Mode & 0x01) {
        cbMode->setCurrentIndex(1);
        cbFlashMode0->setCurrentIndex(PatternIndex(Config.Flash));
        cbModeChange(this);
        return;
    }
    if (Config.Mode & 0x02) {
        cbMode->setCurrentIndex(2);
        for (int slot = 1; slot <= 7; ++slot) {
            if (Config.Schedules[slot - 1].Enabled == 1)
                ShowScheduleSlot(slot, Config.Schedules[slot - 1]);
        }
        cbModeChange(this);
        return;
    }
    cbMode->setCurrentIndex(0);
    cbModeChange(this);
}

void TfrmMain::ShowScheduleSlot(int slot, const TBeaconSchedule &schedule) {
    // A slot without its page keeps the schedule until the page is built. Times that cannot be shown
    // stop the controls half-way, and so they do at once: the page is built for them.
    if (TSchedulePageState &page = FSchedulePages[std::size_t(slot - 1)]; !page.Built) {
        if (schedule.FromHour <= 23 && schedule.FromMinute <= 59 && schedule.ToHour <= 23 &&
            schedule.ToMinute <= 59) {
            page.Values = TUnbuiltSlot::Shown;
            page.Shown = schedule;
            ShowSlotCaption(slot, true);
            return;
        }
    }
    // Each day is set before its month, so the month rule brings a day that does not fit into range.
    SlotControl<QCheckBox>(u"cbEnabled"_s, slot)->setChecked(true);
    SlotControl<QSpinBox>(u"sbFromDay"_s, slot)->setValue(schedule.FromDay);
    SlotControl<QComboBox>(u"cbFromMonth"_s, slot)->setCurrentIndex(schedule.FromMonth);
    SlotControl<QTimeEdit>(u"teFromTime"_s, slot)
        ->setTime(EncodeTime(schedule.FromHour, schedule.FromMinute));
    SlotControl<QSpinBox>(u"sbToDay"_s, slot)->setValue(schedule.ToDay);
    SlotControl<QComboBox>(u"cbToMonth"_s, slot)->setCurrentIndex(schedule.ToMonth);
    SlotControl<QTimeEdit>(u"teToTime"_s, slot)->setTime(EncodeTime(schedule.ToHour, schedule.ToMinute));
    for (const TWeekday &day : Weekdays)
        SlotControl<QCheckBox>(QString::fromUtf16(day.Prefix), slot)
            ->setChecked(schedule.DaysOfWeek & day.Bit);
    SlotControl<QComboBox>(u"cbFlashMode"_s, slot)->setCurrentIndex(PatternIndex(schedule.FlashMode));
}

void TfrmMain::btnApplyConfigClick(QObject *) {
    SetOperationRunning(true);
    const auto stop = qScopeGuard([this] { SetOperationRunning(false); });
    TBeaconConfig config;
    if (!ControlsToConfig(config)) {
        // Deliberately not translated: the same words in every language.
        ShowMessage(u"Configuration invalide"_s);
        return;
    }
    if (!KeepWhatApplyReplaces())
        return;
    const bool written = WriteConfig(FZyHostInfo, config, FRunnerSettings);
    if (written)
        FUnappliedConfig.clear();
    ShowMessage(siLang->GetText(written ? u"IDS_OPERATION_SUCCESS"_s : u"IDS_OPERATION_FAILED"_s));
}

bool TfrmMain::KeepWhatApplyReplaces() {
    // The write replaces whatever the beacon holds, refreshed or not: it is read and kept first, as a
    // refresh keeps it (nothing new when the node's newest backup already holds it). When it cannot be,
    // or the beacon is not the one last refreshed, the technician decides.
    const auto ask = [this](const QString &text) {
        const bool proceed = AskQuestion(
            {text, ReadingText(u"IDS_APPLY_WRITE_ANYWAY"_s), ReadingText(u"IDS_APPLY_DO_NOT_WRITE"_s)});
        if (!proceed)
            FStatusLine->Show(ReadingText(u"IDS_APPLY_NOT_WRITTEN"_s));
        return proceed;
    };
    TNodeIdent node{};
    if (!ReadNode(FZyHostInfo, node, FRunnerSettings))
        return ask(ReadingText(u"IDS_APPLY_NODE_UNREAD"_s));
    const QString nodeText = NodeAddressText(node.NodeAddress);
    if (FLastNode && *FLastNode != node.NodeAddress &&
        !ask(ReadingText(u"IDS_APPLY_OTHER_NODE"_s).arg(nodeText, NodeAddressText(*FLastNode))))
        return false;
    // Kept under the node only when it came at the first attempt right after the node read, as a
    // refresh's: a retry may have reached another beacon.
    int attempts = 0;
    TBeaconConfig held{};
    if (!ReadConfig(FZyHostInfo, held, FRunnerSettings, &attempts) || attempts != 1)
        return ask(ReadingText(u"IDS_APPLY_CONFIG_UNREAD"_s).arg(nodeText));
    // Announced as a refresh's, so the backups keep it; what they would tell of it, Apply tells itself.
    TRefreshReading reading;
    reading.Node = node.NodeAddress;
    reading.Config = held;
    for (TReadingListener *listener : FReadingListeners)
        listener->ConfigRead(reading, held, true);
    if (reading.BackupFile.isEmpty())
        return ask(ReadingText(u"IDS_APPLY_NOT_KEPT"_s).arg(nodeText, reading.BackupError));
    FStatusLine->Show(
        ReadingText(u"IDS_APPLY_KEPT"_s).arg(nodeText, QDir::toNativeSeparators(reading.BackupFile)));
    return true;
}

std::optional<TBeaconConfig> TfrmMain::ShowCheckedConfig(const TConfigInput &input, const QString &refusal) {
    // A record from outside may hold values the editor has no place for (an hour of 25, a thirteenth
    // month): the editor would stop half-way through showing it. The profile's checks name them first.
    const TConfigInput shown =
        input.Config ? ConfigFromProfileJson(ConfigToProfileJson(*input.Config)) : input;
    if (!shown.Config) {
        // What was refused, then the field and what is wrong with it.
        ShowErrorBox(refusal + u"\n\n"_s + InputErrorText(shown.Error, *siLang));
        return std::nullopt;
    }
    ConfigToControls(*input.Config);
    return shown.Config;
}
