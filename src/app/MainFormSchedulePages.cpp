// The seven schedule pages, each built when its tab is first shown or when the editor first needs its
// controls.

#include "app/MainForm.h"

#include "app/controls/ListFit.h"
#include "app/controls/MessageBoxes.h"
#include "app/controls/SchedulePage.h"
#include "app/lang/AccessibleNames.h"
#include "app/lang/TsiLang.h"

#include <QTabBar>

#include <stdexcept>

using namespace Qt::StringLiterals;

void TfrmMain::PrepareSchedulePages() {
    for (int index = 0; index < TabControl1->count(); ++index)
        TabControl1->tabBar()->setTabTextColor(index, QColor::fromRgba(0xFF000000));
    connect(TabControl1, &QTabWidget::currentChanged, this, [this](int index) {
        if (index >= 0 && index < int(FSchedulePages.size()))
            RunGuarded([this, index] { SchedulePage(index + 1); });
    });
}

bool TfrmMain::SchedulePageBuilt(int slot) const {
    return slot >= 1 && slot <= int(FSchedulePages.size()) && FSchedulePages[std::size_t(slot - 1)].Built;
}

QWidget *TfrmMain::SchedulePage(int slot) {
    if (slot < 1 || slot > int(FSchedulePages.size()))
        throw std::logic_error("The window has no schedule page " + std::to_string(slot));
    if (!SchedulePageBuilt(slot))
        BuildSchedulePageOf(slot);
    return TabControl1->widget(slot - 1);
}

void TfrmMain::BuildSchedulePageOf(int slot) {
    TSchedulePageState &state = FSchedulePages[std::size_t(slot - 1)];
    state.Built = true; // from here on the slot's values are its controls'
    QWidget &page = *TabControl1->widget(slot - 1);
    BuildSchedulePage(page, slot);
    const auto components = page.findChildren<QObject *>();
    for (QObject *component : components) {
        if (!component->objectName().isEmpty())
            FComponents.insert(component->objectName(), component);
    }
    ChainSchedulePageFocus(slot);
    FitListsToTheirItems(page, *this);
    if (siLang) {
        siLang->ApplyActiveLanguageTo(page);
        ApplyAccessibleNames(page, *siLang, SECTION_ACCESSIBLE_NAMES);
    }
    ConnectScheduleHandlers(slot);

    // What the editor did to the slot while it had no page, done now to its controls, in the same order.
    if (state.Values == TUnbuiltSlot::FormValues)
        return;
    ResetScheduleSlot(slot);
    if (state.Values == TUnbuiltSlot::Shown)
        ShowScheduleSlot(slot, state.Shown);
}

void TfrmMain::ChainSchedulePageFocus(int slot) {
    // After the tab captions come the pages' controls in slot order: this page's follow those of the
    // nearest earlier page already built.
    QWidget *previous = TabControl1;
    for (int earlier = slot - 1; earlier >= 1; --earlier) {
        if (SchedulePageBuilt(earlier)) {
            previous = SchedulePageTabOrder(*TabControl1->widget(earlier - 1), earlier).constLast();
            break;
        }
    }
    const QList<QWidget *> order = SchedulePageTabOrder(*TabControl1->widget(slot - 1), slot);
    for (QWidget *control : order) {
        QWidget::setTabOrder(previous, control);
        previous = control;
    }
}

bool TfrmMain::ScheduleSlotInUse(int slot) {
    const TSchedulePageState &state = FSchedulePages[std::size_t(slot - 1)];
    if (!state.Built && state.Values != TUnbuiltSlot::FormValues)
        return state.Values == TUnbuiltSlot::Shown;
    return SlotControl<QCheckBox>(u"cbEnabled"_s, slot)->isChecked();
}
