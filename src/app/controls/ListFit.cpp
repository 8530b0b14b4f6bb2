#include "app/controls/ListFit.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QFrame>
#include <QHash>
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

} // namespace

TFitList::TFitList(QWidget *parent) : QComboBox(parent) {}

bool TFitList::PopupIsShown() const {
    // The popup is the list's only frame, made the first time anything needs it.
    const auto *popup = findChild<QFrame *>(QString(), Qt::FindDirectChildrenOnly);
    return popup && popup->isVisible();
}

void TFitList::changeEvent(QEvent *event) {
    // What a style or font change means to the list itself is a repaint and a new size hint; the rest is
    // for the popup, which Qt would build first in order to tell it. An editable list's line edit needs
    // the whole of it.
    const bool forPopup = event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange;
    if (forPopup && !isEditable() && !PopupIsShown()) {
        FPopupBehind = true;
        QWidget::changeEvent(event);
        return;
    }
    QComboBox::changeEvent(event);
}

void TFitList::showPopup() {
    if (FPopupBehind) {
        FPopupBehind = false;
        QEvent style(QEvent::StyleChange);
        QComboBox::changeEvent(&style);
        QEvent font(QEvent::FontChange);
        QComboBox::changeEvent(&font);
    }
    QComboBox::showPopup();
}

void TFitList::FitWithStyle(QStyle *style) {
    setStyle(style);
    const QAbstractItemModel *items = model();
    connect(items, &QAbstractItemModel::dataChanged, this, &TFitList::RefitLater);
    connect(items, &QAbstractItemModel::rowsInserted, this, &TFitList::RefitLater);
    connect(items, &QAbstractItemModel::rowsRemoved, this, &TFitList::RefitLater);
    connect(items, &QAbstractItemModel::modelReset, this, &TFitList::RefitLater);
    RefitLater();
}

void TFitList::RefitLater() {
    if (FRefitDue)
        return;
    FRefitDue = true;
    // Queued: before the next paint, which Qt queues behind other events.
    QMetaObject::invokeMethod(
        this,
        [this] {
            FRefitDue = false;
            Refit();
        },
        Qt::QueuedConnection);
}

void TFitList::Refit() {
    QFont font = parentWidget() ? parentWidget()->font() : this->font();
    const qreal room = TextRoom(*this);
    // Lists with the same items in the same room get the same size: each schedule page holds a copy of the
    // same three lists. Measuring the texts is what costs, so each kind of list is measured once.
    static QHash<QString, qreal> sizes;
    QString kind = font.key() + u'\n' + QString::number(room);
    for (int index = 0; index < count(); ++index)
        kind += u'\n' + itemText(index);
    if (const auto known = sizes.constFind(kind); known != sizes.cend()) {
        if (*known != font.pointSizeF())
            font.setPointSizeF(*known);
    } else {
        while (font.pointSizeF() > SmallestPointSize && WidestItem(*this, font) > room)
            font.setPointSizeF(font.pointSizeF() - Step);
        if (sizes.size() >= 256) // a bound for a program that changes its lists' items without end
            sizes.clear();
        sizes.insert(kind, font.pointSizeF());
    }
    if (this->font() != font)
        setFont(font);
}

void FitListsToTheirItems(QWidget &area, QWidget &window) {
    const QString styleName = QStringLiteral("ListStyle");
    QStyle *style = window.findChild<QStyle *>(styleName, Qt::FindDirectChildrenOnly);
    if (!style) {
        style = new TListStyle;
        style->setObjectName(styleName);
        style->setParent(&window); // outlives the lists: children are deleted in the order they were made
    }
    const auto lists = area.findChildren<TFitList *>();
    for (TFitList *list : lists)
        list->FitWithStyle(style);
}
