/*
 * Paints a network's signal as four rising bars followed by the cell's text. The number of filled
 * bars comes from the model's signal role, the text from the item itself. The style draws the
 * cell's background and selection first, and the size hint adds the width that painting takes for
 * the bars.
 */
#include "app/networks/SignalBars.h"

#include "app/networks/NetworkListModel.h"

#include <QApplication>
#include <QPainter>

#include <algorithm>

namespace {

constexpr int BarCount = 4;
constexpr int BarWidth = 4;
constexpr int BarGap = 2;
constexpr int BarsWidth = BarCount * BarWidth + (BarCount - 1) * BarGap;
constexpr int TextGap = 6;

} // namespace

// Adding 24 makes the division round up: 25 gives 49 / 25 = 1 and 26 gives 50 / 25 = 2. The clamp
// holds a signal above 100 at four bars.
int SignalBarCount(int signal) {
    // 1 to 25 one bar, ... 76 to 100 four; nothing heard, none.
    return std::clamp((signal + 24) / 25, 0, BarCount);
}

void TSignalBarsDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                const QModelIndex &index) const {
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    const QString text = item.text;
    // Emptied so that the style does not draw the text under the bars; the copy is drawn after
    // them.
    item.text.clear();
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);

    const int filled = SignalBarCount(index.data(TNetworkListModel::SignalRole).toInt());
    const QRect area = option.rect.adjusted(4, 3, -4, -3);
    const bool selected = option.state & QStyle::State_Selected;
    const QColor on = option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    QColor off = on;
    off.setAlpha(60);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    for (int bar = 0; bar < BarCount; ++bar) {
        const int height = std::max(2, area.height() * (bar + 1) / BarCount);
        // bottom() is the last row inside the area, so the + 1 stands every bar on that row.
        const QRect shape(area.left() + bar * (BarWidth + BarGap), area.bottom() - height + 1, BarWidth,
                          height);
        painter->fillRect(shape, bar < filled ? on : off);
    }
    painter->setPen(on);
    painter->drawText(area.adjusted(BarsWidth + TextGap, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, text);
    painter->restore();
}

QSize TSignalBarsDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setWidth(size.width() + BarsWidth + TextGap);
    return size;
}
