#pragma once

// The seven schedule pages are one form used seven times: each copy gets its slot number appended to the
// names of its controls, the slot's tags, and the names its labels and panel have in that slot.

#include <QList>

class QWidget;

// Fills the tab page of the given slot (1 to 7) with its panel and controls.
void BuildSchedulePage(QWidget &page, int slot);

// The page's controls in keyboard focus order.
QList<QWidget *> SchedulePageTabOrder(QWidget &page, int slot);
