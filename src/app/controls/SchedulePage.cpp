#include "app/controls/SchedulePage.h"

#include "app/controls/Weekdays.h"
#include "app/controls/ui_SchedulePage.h"

#include <QVBoxLayout>

#include <array>

using namespace Qt::StringLiterals;

namespace {

// Names of the labels and the panel, which follow no rule, per slot.
struct TSlotNames {
    int Panel, FromLabel, ToLabel, FlashingLabel;
};
constexpr std::array<TSlotNames, 7> SlotNames{{
    {2, 1, 2, 17},
    {4, 4, 5, 18},
    {5, 6, 7, 19},
    {6, 8, 9, 20},
    {7, 10, 11, 21},
    {8, 12, 13, 22},
    {9, 14, 15, 16},
}};

// Controls named by prefix and slot number, in focus order.
const QStringList SlotPrefixesInFocusOrder{u"cbEnabled"_s, u"sbFromDay"_s,  u"cbFromMonth"_s, u"teFromTime"_s,
                                           u"sbToDay"_s,   u"cbToMonth"_s,  u"teToTime"_s,    u"cbSunday"_s,
                                           u"cbMonday"_s,  u"cbTuesday"_s,  u"cbWednesday"_s, u"cbThursday"_s,
                                           u"cbFriday"_s,  u"cbSaturday"_s, u"cbFlashMode"_s};

// Tags that name the slot; the handlers of the in-use box and the month lists read them.
const QStringList SlotTaggedPrefixes{u"cbEnabled"_s, u"cbFromMonth"_s, u"cbToMonth"_s, u"teFromTime"_s,
                                     u"teToTime"_s,  u"sbFromDay"_s,   u"sbToDay"_s};

QString Label(int number) {
    return u"Label"_s + QString::number(number);
}

} // namespace

void BuildSchedulePage(QWidget &page, int slot) {
    auto *panel = new QFrame(&page);
    Ui::SchedulePage form;
    form.setupUi(panel);

    const TSlotNames &names = SlotNames[std::size_t(slot - 1)];
    const QString number = QString::number(slot);
    for (const QString &prefix : SlotPrefixesInFocusOrder)
        panel->findChild<QWidget *>(prefix)->setObjectName(prefix + number);
    panel->setObjectName(u"Panel"_s + QString::number(names.Panel));
    form.FromLabel->setObjectName(Label(names.FromLabel));
    form.ToLabel->setObjectName(Label(names.ToLabel));
    form.FlashingLabel->setObjectName(Label(names.FlashingLabel));
    form.cbEnabled->setText(u"Schedule %1 Enabled"_s.arg(slot));

    for (const QString &prefix : SlotTaggedPrefixes)
        panel->findChild<QWidget *>(prefix + number)->setProperty("Tag", slot);
    // The first slot's weekday boxes carry tags from 64 (Sunday) down to 1 (Saturday); nothing reads them.
    if (slot == 1) {
        int tag = 64;
        for (const TWeekday &day : Weekdays) {
            panel->findChild<QWidget *>(QString::fromUtf16(day.Prefix) + number)->setProperty("Tag", tag);
            tag /= 2;
        }
    }

    auto *layout = new QVBoxLayout(&page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(panel);
    if (page.isVisible()) // a page built as its tab is shown
        panel->show();
}

QList<QWidget *> SchedulePageTabOrder(QWidget &page, int slot) {
    QList<QWidget *> order;
    for (const QString &prefix : SlotPrefixesInFocusOrder)
        order.append(page.findChild<QWidget *>(prefix + QString::number(slot)));
    return order;
}
