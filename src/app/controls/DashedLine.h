#pragma once

// A dashed line along the bottom edge of the strip it occupies.

#include <QWidget>

class TDashedLine : public QWidget {
    Q_OBJECT

public:
    explicit TDashedLine(QWidget *parent = nullptr) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent *event) override;
};
