// The module zybatterychart: the history dialog's chart, drawn with Qt Charts (see BatteryChart.h).

#include "app/history/BatteryChart.h"

#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QLineSeries>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Joins one line series to a time axis and a volt axis. The object keeps only pointers into the
// view's tree, so its methods must not be called once the parent has deleted the view.
class TQtBatteryChart : public TBatteryChart {
public:
    TQtBatteryChart(const QString &title, QWidget *parent) {
        FBattery = new QLineSeries;
        FBattery->setName(title);
        // A line needs two points; with the points drawn, a single visit still shows.
        FBattery->setPointsVisible(true);
        auto *chart = new QChart;
        chart->legend()->hide();
        chart->setTitle(title);
        chart->addSeries(FBattery);
        FTimeAxis = new QDateTimeAxis;
        FTimeAxis->setFormat(u"yyyy-MM-dd"_s);
        FTimeAxis->setTickCount(5);
        FVoltAxis = new QValueAxis;
        FVoltAxis->setLabelFormat(u"%.1f V"_s);
        chart->addAxis(FTimeAxis, Qt::AlignBottom);
        chart->addAxis(FVoltAxis, Qt::AlignLeft);
        // An axis can be attached only after the chart holds both it and the series, hence the
        // order of these calls.
        FBattery->attachAxis(FTimeAxis);
        FBattery->attachAxis(FVoltAxis);
        chart->setMargins(QMargins(4, 4, 4, 4));
        FView = new QChartView(chart, parent);
        FView->setObjectName(u"chartBattery"_s);
        FView->setRenderHint(QPainter::Antialiasing);
        FView->setMinimumHeight(200);
    }

    QWidget *Widget() override { return FView; }

    QList<QPointF> Points() const override { return FBattery->points(); }

    // Takes the time range from the first and last points without searching, so the points must
    // come oldest first; the volts may be in any order. An empty list returns early, because
    // front() and the minmax results need at least one point.
    void ShowPoints(const QList<QPointF> &points) override {
        FBattery->replace(points);
        if (points.isEmpty()) {
            const QDateTime now = QDateTime::currentDateTime();
            FTimeAxis->setRange(now.addDays(-1), now);
            FTimeAxis->setFormat(TimeAxisFormat(now.addDays(-1).msecsTo(now), FTimeAxis->tickCount()));
            FVoltAxis->setRange(0, 15);
            return;
        }
        const auto [lowest, highest] = std::minmax_element(
            points.cbegin(), points.cend(), [](const QPointF &a, const QPointF &b) { return a.y() < b.y(); });
        const QDateTime first = QDateTime::fromMSecsSinceEpoch(qint64(points.front().x()));
        const QDateTime last = QDateTime::fromMSecsSinceEpoch(qint64(points.back().x()));
        // A single visit, or visits within an hour, still get a readable span of days.
        const qint64 span = std::max<qint64>(first.msecsTo(last), 24LL * 3600 * 1000);
        // A twentieth of the span is left free at each end. A single visit gets a span of 24
        // hours, so the axis runs from 1 h 12 min before it to 25 h 12 min after.
        FTimeAxis->setRange(first.addMSecs(-span / 20), first.addMSecs(span + span / 20));
        FTimeAxis->setFormat(TimeAxisFormat(span + span / 10, FTimeAxis->tickCount()));
        // Whole volts at the ends, a tick on each (or nice steps when the span is wide).
        const double low = std::floor(lowest->y() - 0.3);
        // The 0.3 V margin keeps the ends apart even when all readings are equal: 12.0 alone gives
        // 11 to 13, and so three ticks.
        const double high = std::ceil(highest->y() + 0.3);
        FVoltAxis->setRange(low, high);
        if (high - low <= 10)
            FVoltAxis->setTickCount(int(high - low) + 1);
        else
            FVoltAxis->applyNiceNumbers();
    }

private:
    // All owned by the view, which its parent owns.
    QChartView *FView = nullptr;
    QLineSeries *FBattery = nullptr;
    QDateTimeAxis *FTimeAxis = nullptr;
    QValueAxis *FVoltAxis = nullptr;
};

} // namespace

extern "C" Q_DECL_EXPORT int ZyBatteryChartInterface() {
    return BatteryChartInterface;
}

// C linkage keeps the name unmangled for the lookup by string. The caller casts the symbol to its
// own pointer type unchecked, so the parameters must match there, and it owns the returned object.
extern "C" Q_DECL_EXPORT TBatteryChart *ZyMakeBatteryChart(const QString &title, QWidget *parent) {
    return new TQtBatteryChart(title, parent);
}
