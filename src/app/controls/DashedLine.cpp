#include "app/controls/DashedLine.h"

#include <QPainter>

void TDashedLine::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    QPen pen(palette().color(QPalette::Dark), 1, Qt::DashLine);
    painter.setPen(pen);
    painter.drawLine(0, height() - 1, width(), height() - 1);
}
