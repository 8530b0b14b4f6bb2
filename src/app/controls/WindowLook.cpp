#include "app/controls/WindowLook.h"

#include <QFont>
#include <QLabel>
#include <QLinearGradient>
#include <QPalette>
#include <QWidget>

namespace {

const QColor HeaderTop(0x45, 0x58, 0x6b);
const QColor BarColour(0x2f, 0x3d, 0x4b);

// A palette of the roles given alone: the widget's other roles still follow its parent's.
void SetColours(QWidget &widget, const QBrush &background, const QColor &text = {}) {
    QPalette palette;
    if (background.style() != Qt::NoBrush) {
        palette.setBrush(QPalette::Window, background);
        widget.setAutoFillBackground(true);
    }
    if (text.isValid())
        palette.setColor(QPalette::WindowText, text);
    widget.setPalette(palette);
}

} // namespace

void PaintHeader(QWidget &header, QLabel &title) {
    // From the widget's top to its bottom whatever its size, and filled whole whatever part is repainted.
    QLinearGradient gradient(0, 0, 0, 1);
    gradient.setCoordinateMode(QGradient::ObjectBoundingMode);
    gradient.setColorAt(0, HeaderTop);
    gradient.setColorAt(1, BarColour);
    SetColours(header, gradient);

    SetColours(title, Qt::NoBrush, Qt::white);
    // Only weight and size: the family follows the window's font.
    QFont font;
    font.setBold(true);
    font.setPointSize(11);
    title.setFont(font);
}

void PaintBottomBar(QWidget &bar) {
    SetColours(bar, BarColour);
}

void PaintStatusLine(QLabel &status) {
    SetColours(status, BarColour, Qt::white);
}
