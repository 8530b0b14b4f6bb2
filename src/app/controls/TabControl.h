#pragma once

// A tab widget whose captions share the whole width of the tab bar, each 26 pixels high.

#include <QTabWidget>

class TTabControl : public QTabWidget {
    Q_OBJECT

public:
    explicit TTabControl(QWidget *parent = nullptr);
};
