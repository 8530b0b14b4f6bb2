/*
 * Keeps one message label in the bar and reuses it for each new message. The first call creates
 * the label, and a layout if the bar has none; later calls find it by its object name and change
 * only the text and tooltip.
 */
#include "BottomBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace {

// A label that shortens its text to its width instead of being cut off.
class TElidedLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    // Shortening happens at each paint, so the text follows the label's current width while text()
    // stays whole.
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        const QRect area = contentsRect();
        painter.drawText(area, int(alignment()),
                         fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
    }
    // A minimum width of zero keeps a long message from forcing the window wider.
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }
};

} // namespace

void ShowBottomBarMessage(QWidget &bottomBar, const QString &text, const QString &detail) {
    const QString name = u"BottomBarMessage"_s;
    auto *label = bottomBar.findChild<QLabel *>(name, Qt::FindDirectChildrenOnly);
    if (!label) {
        label = new TElidedLabel(&bottomBar);
        label->setObjectName(name);
        label->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, Qt::white);
        label->setPalette(palette);
        auto *layout = qobject_cast<QBoxLayout *>(bottomBar.layout());
        if (!layout) {
            layout = new QHBoxLayout(&bottomBar);
            layout->setContentsMargins(6, 0, 6, 0);
        }
        layout->addWidget(label, 1);
    }
    label->setText(text);
    // The detail is added below the text only when it says something more.
    label->setToolTip(detail.isEmpty() || detail == text ? text : text + u"\n\n"_s + detail);
    label->show();
}
