#pragma once

// The small parts both pages of "Beacons in range" are built of, alike on each.

#include <QString>

class QLabel;
class QPushButton;
class QWidget;

// A button of the dialog's rows: Return never presses it unasked.
QPushButton *DialogButton(const QString &name, const QString &text, QWidget *parent);
// A line of text that wraps: a status, a summary, a reason.
QLabel *DialogLine(const QString &name, QWidget *parent);
