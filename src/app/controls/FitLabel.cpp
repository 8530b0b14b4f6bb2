#include "app/controls/FitLabel.h"

#include <QFontMetricsF>
#include <QLabel>

namespace {
constexpr qreal SmallestPointSize = 6.0;
constexpr qreal Step = 0.5;
} // namespace

void SetTextToFit(QLabel &label, const QString &text) {
    const QFont largest = label.parentWidget() ? label.parentWidget()->font() : label.font();
    const qreal room = label.contentsRect().width();
    const auto fits = [&](const QFont &font) { return QFontMetricsF(font).horizontalAdvance(text) <= room; };
    const auto smaller = [](QFont font) {
        font.setPointSizeF(font.pointSizeF() - Step);
        return font;
    };
    const auto larger = [](QFont font) {
        font.setPointSizeF(font.pointSizeF() + Step);
        return font;
    };
    // Each size costs a measure of the whole text in a font of its own. The clock's texts all have the same
    // width, so the search starts from the size the last one got: two measures rather than one per step
    // down from the largest size.
    QFont font = largest;
    const QFont last = label.font();
    const qreal steps = (largest.pointSizeF() - last.pointSizeF()) / Step;
    if (last.pointSizeF() >= SmallestPointSize && steps > 0 && steps == qRound(steps)) {
        font = last;
        while (font.pointSizeF() < largest.pointSizeF() && fits(larger(font)))
            font = larger(font);
    }
    while (font.pointSizeF() > SmallestPointSize && !fits(font))
        font = smaller(font);
    label.setFont(font);
    label.setText(text);
}
