#pragma once

// The history dialog's chart: a beacon's battery voltage over its visits. It is the only user of Qt Charts,
// which brings Qt OpenGL and OpenGL Widgets along; so the chart lives in a module of its own
// (zybatterychart), loaded by the first dialog that shows it, and the window starts without those three
// libraries. The module is looked for beside the program, then where it is installed
// (<prefix>/lib/<multiarch triplet>/zybeaconcfg).

#include <QList>
#include <QPointF>
#include <QString>

#include <memory>

class QWidget;

class TBatteryChart {
public:
    virtual ~TBatteryChart() = default;

    // The chart's widget, a child of the parent it was made with.
    virtual QWidget *Widget() = 0;
    // One point per visit that read the battery, oldest first: x the time in milliseconds since the epoch,
    // y the volts. The axes follow the points.
    virtual void ShowPoints(const QList<QPointF> &points) = 0;
    virtual QList<QPointF> Points() const = 0;
};

// The time axis' labels: the day alone when its ticks are a day or more apart, else the day and the hour,
// so that no two labels read the same.
inline QString TimeAxisFormat(qint64 rangeMilliseconds, int tickCount) {
    constexpr qint64 Day = 24LL * 3600 * 1000;
    const qint64 step = tickCount > 1 ? rangeMilliseconds / (tickCount - 1) : rangeMilliseconds;
    return step >= Day ? QStringLiteral("yyyy-MM-dd") : QStringLiteral("MM-dd HH:mm");
}

// What the program and the module must agree on; raised with every change of TBatteryChart.
inline constexpr int BatteryChartInterface = 1;

// The chart, titled, in the parent; empty when the module cannot be loaded, and why says why.
std::unique_ptr<TBatteryChart> MakeBatteryChart(const QString &title, QWidget &parent, QString &why);
