#pragma once

// A picture that reacts to a click, unless hit-testing is switched off (then clicks are ignored).
// The picture is drawn scaled to fit, keeping its proportions, centred.

#include <QImage>
#include <QWidget>

class TImage : public QWidget {
    Q_OBJECT

public:
    explicit TImage(QWidget *parent = nullptr);

    void SetBitmap(const QImage &bitmap);
    const QImage &Bitmap() const { return FBitmap; }

    bool HitTest() const { return FHitTest; }
    void SetHitTest(bool on) { FHitTest = on; }

Q_SIGNALS:
    void Click();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QImage FBitmap;
    bool FHitTest = true;
    bool FPressed = false;
};
