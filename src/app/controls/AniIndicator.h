#pragma once

// The busy indicator: a spinning arc. It spins only while it is enabled and shown, so switching it off
// is simply disabling and hiding it.

#include <QTimer>
#include <QWidget>

class TAniIndicator : public QWidget {
    Q_OBJECT

public:
    explicit TAniIndicator(QWidget *parent = nullptr);

    bool IsAnimating() const { return FTimer.isActive(); }
    // How many times a new frame reached the screen: shows that the indicator really turns.
    int FramesShown() const { return FFramesShown; }
    void setVisible(bool visible) override;

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void UpdateAnimation();

    QTimer FTimer;
    int FAngle = 0;
    int FPaintedAngle = -1;
    int FFramesShown = 0;
};
