#include "app/controls/StatusLine.h"

#include "app/controls/WindowLook.h"

#include <QLabel>

using namespace Qt::StringLiterals;

TStatusLine::TStatusLine(QWidget &bar) : FBar(bar) {
    FLabel = new QLabel(&FBar);
    FLabel->setObjectName(u"ProfileStatus"_s);
    FLabel->setGeometry(0, 0, 405, 23);
    FLabel->setContentsMargins(6, 0, 6, 0);
    PaintStatusLine(*FLabel);
    FLabel->hide();
}

QString TStatusLine::Text() const {
    return FLabel->isVisibleTo(&FBar) ? FLabel->toolTip() : QString();
}

void TStatusLine::Show(const QString &text) {
    // The bar is one line: a long path is cut in its middle, the whole text stays in the tooltip.
    const int width = FLabel->width() - FLabel->contentsMargins().left() - FLabel->contentsMargins().right();
    FLabel->setText(FLabel->fontMetrics().elidedText(text, Qt::ElideMiddle, width));
    FLabel->setToolTip(text);
    FLabel->setVisible(!text.isEmpty());
    FLabel->raise();
}
