// The rules that keep the configuration editor consistent, and its reset.

#include "app/MainForm.h"
#include "app/controls/Weekdays.h"
#include "profile/ProfileNames.h"

#include <QTabBar>

using namespace Qt::StringLiterals;

namespace {

const QColor InUseCaption = QColor::fromRgba(0xFF008000);
const QColor NotInUseCaption = QColor::fromRgba(0xFF000000);

int Tag(const QObject &control) {
    return control.property("Tag").toInt();
}

} // namespace

void TfrmMain::cbModeChange(QObject *) {
    TabControl1->setEnabled(cbMode->currentIndex() == 2 || cbMode->currentIndex() == 3);
    LabelFlashing0->setVisible(cbMode->currentIndex() == 1);
    cbFlashMode0->setVisible(cbMode->currentIndex() == 1);
}

void TfrmMain::cbEnabledChange(QObject *Sender) {
    auto *enabled = qobject_cast<QCheckBox *>(Sender);
    if (!enabled)
        return;
    ShowSlotCaption(Tag(*enabled), enabled->isChecked());
}

void TfrmMain::ShowSlotCaption(int slot, bool inUse) {
    // Only a change repaints: a refresh resets every slot whose page is not built, in use or not.
    const QColor colour = inUse ? InUseCaption : NotInUseCaption;
    if (TabControl1->tabBar()->tabTextColor(slot - 1) == colour)
        return;
    TabControl1->tabBar()->setTabTextColor(slot - 1, colour);
    TabControl1->update();
}

void TfrmMain::cbFromMonthChange(QObject *Sender) {
    MonthRule(Sender, u"sbFromDay"_s);
}

void TfrmMain::cbToMonthChange(QObject *Sender) {
    MonthRule(Sender, u"sbToDay"_s);
}

void TfrmMain::MonthRule(QObject *Sender, const QString &dayPrefix) {
    auto *month = qobject_cast<QComboBox *>(Sender);
    if (!month)
        return;
    const int slot = Tag(*month);
    const int index = month->currentIndex();
    if (index < 0 || index > 11)
        return;
    // Only the bound moves; the spin box lowers a day that no longer fits and keeps it when it grows.
    SlotControl<QSpinBox>(dayPrefix, slot)->setMaximum(LargestDay(index));
}

void TfrmMain::ResetScheduleControls() {
    cbMode->setCurrentIndex(1);
    editSlave1->setValue(0);
    editSlave2->setValue(0);
    editSlave3->setValue(0);
    for (int slot = 1; slot <= 7; ++slot) {
        TSchedulePageState &page = FSchedulePages[std::size_t(slot - 1)];
        if (page.Built) {
            ResetScheduleSlot(slot);
        } else {
            page.Values = TUnbuiltSlot::Reset;
            ShowSlotCaption(slot, false);
        }
    }
    cbModeChange(this);
}

void TfrmMain::ResetScheduleSlot(int slot) {
    SlotControl<QCheckBox>(u"cbEnabled"_s, slot)->setChecked(false);
    SlotControl<QComboBox>(u"cbFromMonth"_s, slot)->setCurrentIndex(0);
    SlotControl<QComboBox>(u"cbToMonth"_s, slot)->setCurrentIndex(11);
    SlotControl<QSpinBox>(u"sbFromDay"_s, slot)->setValue(1);
    SlotControl<QSpinBox>(u"sbToDay"_s, slot)->setValue(31);
    // The start and the end of the current year; only their time of day is ever read.
    SlotControl<QTimeEdit>(u"teFromTime"_s, slot)->setTime(QTime(0, 0, 0, 0));
    SlotControl<QTimeEdit>(u"teToTime"_s, slot)->setTime(QTime(23, 59, 59, 999));
    for (const TWeekday &day : Weekdays)
        SlotControl<QCheckBox>(QString::fromUtf16(day.Prefix), slot)->setChecked(true);
    SlotControl<QComboBox>(u"cbFlashMode"_s, slot)->setCurrentIndex(1);
}
