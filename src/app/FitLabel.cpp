/*
 * Shows text in a label, shrinking its font by half points until it fits or reaches the smallest
 * size.
 */
#include "FitLabel.h"

#include <QFontMetricsF>
#include <QLabel>

namespace {
constexpr qreal SmallestPointSize = 6.0;
constexpr qreal Step = 0.5;
} // namespace

void SetTextToFit(QLabel &label, const QString &text) {
    // Starting from the parent's font lets a shorter text grow back.
    QFont font = label.parentWidget() ? label.parentWidget()->font() : label.font();
    while (font.pointSizeF() > SmallestPointSize &&
           QFontMetricsF(font).horizontalAdvance(text) > label.contentsRect().width())
        font.setPointSizeF(font.pointSizeF() - Step);
    label.setFont(font);
    label.setText(text);
}
