#include "ClickableImage.h"

#include <QMouseEvent>
#include <QPainter>

TImage::TImage(QWidget *parent) : QWidget(parent) {
    setCursor(Qt::PointingHandCursor);
}

void TImage::SetBitmap(const QImage &bitmap) {
    FBitmap = bitmap;
    update();
}

void TImage::mousePressEvent(QMouseEvent *event) {
    FPressed = FHitTest && event->button() == Qt::LeftButton;
    if (!FPressed)
        event->ignore();
}

void TImage::mouseReleaseEvent(QMouseEvent *event) {
    const bool click = FPressed && FHitTest && rect().contains(event->position().toPoint());
    FPressed = false;
    if (click)
        Q_EMIT Click();
    else
        event->ignore();
}

void TImage::paintEvent(QPaintEvent *) {
    if (FBitmap.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSize size = FBitmap.size().scaled(this->size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    painter.drawImage(target, FBitmap);
}
