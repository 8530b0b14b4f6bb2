#include "ListFit.h"

#include <QComboBox>
#include <QFontMetricsF>
#include <QProxyStyle>
#include <QStyleOptionComboBox>

namespace {

constexpr int ArrowWidth = 10;
constexpr int FrameWidth = 2;
constexpr qreal SmallestPointSize = 6.0;
constexpr qreal Step = 0.5;

// The application's style with a narrower arrow area in drop-down lists; the arrow itself is drawn by
// the style as usual, in the narrower area.
class TListStyle : public QProxyStyle {
public:
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl part,
                         const QWidget *widget) const override {
        if (control != CC_ComboBox || (part != SC_ComboBoxArrow && part != SC_ComboBoxEditField))
            return QProxyStyle::subControlRect(control, option, part, widget);
        const QRect area = option->rect.adjusted(FrameWidth, FrameWidth, -FrameWidth, -FrameWidth);
        const QRect arrow(area.right() - ArrowWidth + 1, area.top(), ArrowWidth, area.height());
        const QRect field(area.left(), area.top(), area.width() - ArrowWidth, area.height());
        return visualRect(option->direction, option->rect, part == SC_ComboBoxArrow ? arrow : field);
    }
};

// The width the list's edit field leaves for the selected item's text (drawn one pixel in from each side).
qreal TextRoom(const QComboBox &list) {
    QStyleOptionComboBox option;
    option.initFrom(&list);
    option.editable = list.isEditable();
    option.frame = list.hasFrame();
    const QRect field =
        list.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &list);
    return field.width() - 2;
}

qreal WidestItem(const QComboBox &list, const QFont &font) {
    const QFontMetricsF metrics(font);
    qreal widest = 0;
    for (int index = 0; index < list.count(); ++index)
        widest = qMax(widest, metrics.horizontalAdvance(list.itemText(index)));
    return widest;
}

void FitFont(QComboBox &list) {
    QFont font = list.parentWidget() ? list.parentWidget()->font() : list.font();
    const qreal room = TextRoom(list);
    while (font.pointSizeF() > SmallestPointSize && WidestItem(list, font) > room)
        font.setPointSizeF(font.pointSizeF() - Step);
    if (list.font() != font)
        list.setFont(font);
}

} // namespace

void FitListsToTheirItems(QWidget &window) {
    auto *style = new TListStyle;
    style->setParent(&window); // outlives the lists: children are deleted in the order they were made
    const auto lists = window.findChildren<QComboBox *>();
    for (QComboBox *list : lists) {
        list->setStyle(style);
        FitFont(*list);
        QAbstractItemModel *items = list->model();
        const auto refit = [list] { FitFont(*list); };
        QObject::connect(items, &QAbstractItemModel::dataChanged, list, refit);
        QObject::connect(items, &QAbstractItemModel::rowsInserted, list, refit);
        QObject::connect(items, &QAbstractItemModel::rowsRemoved, list, refit);
        QObject::connect(items, &QAbstractItemModel::modelReset, list, refit);
    }
}
