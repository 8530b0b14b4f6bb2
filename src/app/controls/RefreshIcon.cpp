/*
 * Draws the refresh symbol in code on a transparent 64 by 64 pixmap, so it needs no picture file.
 */
#include "app/controls/RefreshIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

QIcon RefreshIcon() {
    const QColor seaGreen(0x2E, 0x8B, 0x57);
    QPixmap pixmap(64, 64);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(seaGreen, 7, Qt::SolidLine, Qt::RoundCap));
    const QRectF circle(12, 12, 40, 40);
    // Angles are in sixteenths of a degree: from 60 degrees, 290 counter-clockwise, leaving a
    // 70-degree gap; the head covers the start.
    painter.drawArc(circle, 60 * 16, 290 * 16);
    // Arrow head at the open end of the arc, pointing along it.
    QPainterPath head;
    head.moveTo(44, 4);
    head.lineTo(52, 22);
    head.lineTo(33, 20);
    head.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(seaGreen);
    painter.drawPath(head);
    painter.end();
    return QIcon(pixmap);
}
