#include "app/controls/AniIndicator.h"

#include <QEvent>
#include <QPainter>

namespace {
constexpr int FrameMs = 40;
constexpr int StepDegrees = 24;
} // namespace

TAniIndicator::TAniIndicator(QWidget *parent) : QWidget(parent) {
    FTimer.setInterval(FrameMs);
    connect(&FTimer, &QTimer::timeout, this, [this] {
        FAngle = (FAngle + StepDegrees) % 360;
        update();
    });
}

void TAniIndicator::changeEvent(QEvent *event) {
    if (event->type() == QEvent::EnabledChange)
        UpdateAnimation();
    QWidget::changeEvent(event);
}

void TAniIndicator::setVisible(bool visible) {
    QWidget::setVisible(visible);
    UpdateAnimation();
}

void TAniIndicator::UpdateAnimation() {
    // Visible to the operator or not, an enabled indicator counts as spinning: the state must not depend
    // on whether the window itself is on screen yet.
    const bool spin = isEnabled() && !isHidden();
    if (spin && !FTimer.isActive())
        FTimer.start();
    else if (!spin)
        FTimer.stop();
}

void TAniIndicator::paintEvent(QPaintEvent *) {
    if (!IsAnimating())
        return;
    if (FAngle != FPaintedAngle) {
        FPaintedAngle = FAngle;
        ++FFramesShown;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int side = qMin(width(), height()) - 8;
    const QRectF circle((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    QPen track(QColor(255, 255, 255, 60), 4);
    painter.setPen(track);
    painter.drawEllipse(circle);
    QPen arc(QColor(255, 255, 255), 4, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(arc);
    painter.drawArc(circle, -FAngle * 16, 100 * 16);
}
