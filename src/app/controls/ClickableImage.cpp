#include "app/controls/ClickableImage.h"

#include <QAccessibleWidget>
#include <QMouseEvent>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace {

// To screen readers a picture, which they can press as a click does while hit-testing is on.
class TImageInterface : public QAccessibleWidget {
public:
    explicit TImageInterface(TImage *image) : QAccessibleWidget(image, QAccessible::Graphic) {}

    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        if (Pressable())
            names.prepend(pressAction());
        return names;
    }
    void doAction(const QString &action) override {
        if (action != pressAction())
            QAccessibleWidget::doAction(action);
        else if (Pressable())
            Q_EMIT Image()->Click();
    }

private:
    TImage *Image() const { return static_cast<TImage *>(widget()); }
    bool Pressable() const { return Image()->HitTest() && Image()->isEnabled(); }
};

QAccessibleInterface *ImageInterface(const QString &className, QObject *object) {
    return className == "TImage"_L1 ? new TImageInterface(static_cast<TImage *>(object)) : nullptr;
}

} // namespace

TImage::TImage(QWidget *parent) : QWidget(parent) {
    setCursor(Qt::PointingHandCursor);
    static const bool interfaceInstalled = [] {
        QAccessible::installFactory(&ImageInterface);
        return true;
    }();
    Q_UNUSED(interfaceInstalled);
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
