#pragma once

// The signal of a network as the computer's own Wi-Fi menu shows it: four bars, as many filled as the
// signal is strong, with the number beside them for those who want it.

#include <QStyledItemDelegate>

// How many of the four bars a signal of 0 to 100 fills.
int SignalBarCount(int signal);

class TSignalBarsDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
