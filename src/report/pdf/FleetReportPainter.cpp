/*
 * Lays the report out first and draws it second. The rows are measured with the writer's own font
 * metrics, split into pages by their heights, then painted from top to bottom, with the head,
 * header and row painters returning the y where the next part starts. The heights planned for
 * pagination must not be less than what painting uses, or rows run into the foot, so a spacing
 * changed in one place must be changed in the other. The report is held by reference and must
 * outlive the painter.
 */
#include "FleetReportPainter.h"

#include "BeaconText.h"
#include "ReportTexts.h"
#include "WordedDifference.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Lengths in points (1/72 inch): the writer's resolution is set to 72 so that one unit is one point.
constexpr int Resolution = 72;
// Left free on the sides of a cell, so text gets the column's width less 6 points and a row is 6
// points taller than its content.
constexpr double RowPadding = 3;
// An upper limit: PaintRow narrows the curve to the column when that is smaller.
constexpr double CurveWidth = 70;
constexpr double CurveHeight = 18;

// Width starts as a share and is turned into points by BuildColumns; the measuring and painting
// methods expect points.
struct TColumn {
    QString Header;
    double Width; // a share of the page's width
};

struct TCell {
    QString Text;
    bool Alert = false;
};

// Cells follow the order of FColumns, one per column. Height includes the padding. Row points into
// the report and is used for the battery curve.
struct TRowLayout {
    QList<TCell> Cells;
    double Height = 0;
    const TBeaconRow *Row = nullptr;
};

class TPainterReport {
public:
    TPainterReport(const TFleetReport &report, QPdfWriter &writer)
        : FReport(report), FTexts(report.Options.Language), FWriter(writer) {}

    bool Paint(QString &why) {
        QPainter painter;
        if (!painter.begin(&FWriter)) {
            why = u"the PDF writer cannot start"_s;
            return false;
        }
        // The rectangle comes with the margins as its corner, but the painter's origin is already
        // inside them. Moved to zero, it serves as drawing coordinates, about 510 by 757 points
        // for A4 with 15 mm margins.
        FPage = FWriter.pageLayout().paintRect(QPageLayout::Point);
        FPage.moveTo(0, 0);
        FFont = painter.font();
        FFont.setPointSizeF(8);
        // No ligatures: the text copied or searched in a PDF reader must be the letters ("fl", not "ﬂ").
        FFont.setStyleStrategy(QFont::PreferNoShaping);
        // The bold and title fonts are copied from the body font after its style strategy is set,
        // so they inherit it.
        FBold = FFont;
        FBold.setBold(true);
        FTitle = FFont;
        FTitle.setPointSizeF(16);
        FTitle.setBold(true);
        BuildColumns();
        // All pages are planned before the first is drawn, because the foot states the total
        // number of pages.
        const QList<QList<int>> pages = Paginate();
        for (qsizetype page = 0; page < pages.size(); ++page) {
            // After begin the writer stands on its first page, so a new one here for page 0 would
            // leave a blank sheet in front.
            if (page > 0)
                FWriter.newPage();
            double y = 0;
            if (page == 0)
                y = PaintHead(painter);
            // A report without rows gets no table header; PaintHead writes a line saying so
            // instead.
            if (!FRows.isEmpty())
                y = PaintHeader(painter, y);
            for (const int index : pages[page])
                y = PaintRow(painter, FRows[index], y);
            PaintFoot(painter, int(page) + 1, int(pages.size()));
        }
        painter.end();
        return true;
    }

private:
    QString Text(const char *key) const { return FTexts.Text(QString::fromLatin1(key)); }

    // Fills FColumns and FRows. It needs FPage and the body font, so Paint sets those first.
    void BuildColumns() {
        const QString low = FTexts.Number(FReport.Options.LowVolts, 1);
        const bool standard = FReport.Options.Standard.has_value();
        FColumns = {{Text("REPORT_COL_NODE"), 0.065},
                    {Text("REPORT_COL_NETWORK"), 0.08},
                    {Text("REPORT_COL_LAST_VISIT"), 0.12},
                    {Text("REPORT_COL_OUTCOME"), 0.10},
                    {Text("REPORT_COL_BATTERY"), 0.115},
                    {Text("REPORT_COL_TREND"), 0.135},
                    {Text("REPORT_COL_LOW_DATE").arg(low), 0.11},
                    {Text("REPORT_COL_DRIFT"), 0.105}};
        if (standard)
            FColumns.append({Text("REPORT_COL_STANDARD"), 0.17});
        // The shares add up to 0.83 without the standard's column and to 1.00 with it. Dividing by
        // the total makes the table fill the page in both cases: the battery column takes about 71
        // of 510 points without it, 59 with it.
        double total = 0;
        for (const TColumn &column : std::as_const(FColumns))
            total += column.Width;
        for (TColumn &column : FColumns)
            column.Width = column.Width / total * FPage.width();

        const QString none = Text("REPORT_NONE");
        // The writer is given as the device so that text is measured at its resolution, the one it
        // is drawn at, and not at a screen's.
        const QFontMetricsF metrics(FFont, &FWriter);
        for (const TBeaconRow &row : FReport.Rows) {
            TRowLayout layout;
            layout.Row = &row;
            // Same order as the columns above. PaintRow finds the battery cell by its position, 4,
            // so a column put before it changes that number.
            layout.Cells = {{NodeAddressText(row.Node)},
                            {row.Network.isEmpty() ? none : row.Network},
                            {FTexts.Date(row.LastVisitDate) + u'\n' + FTexts.DaysAgo(row.DaysSinceVisit)},
                            {FTexts.Outcome(row.LastOutcome)},
                            {row.Battery ? FTexts.Volts(*row.Battery) : none, row.LowNow},
                            {FTexts.Trend(row)},
                            {FTexts.LowDate(row), row.LowNow},
                            {FTexts.Drift(row)}};
            if (standard) {
                QStringList lines{FTexts.StandardState(row)};
                for (const TFieldDifference &difference : row.Differences)
                    lines.append(u"• "_s + WordedDifference(difference, FReport.Options.Language,
                                                            TComparedWith::Standard));
                layout.Cells.append({lines.join(u'\n'), row.Standard == TStandardState::Differs});
            }
            // A row with battery history needs at least one text line plus the curve under it. A
            // taller cell, such as a long list of differences, raises the height further.
            double height = row.BatteryHistory.isEmpty() ? 0 : metrics.height() + CurveHeight;
            for (qsizetype column = 0; column < layout.Cells.size(); ++column)
                height =
                    std::max(height, CellHeight(metrics, layout.Cells[column].Text, FColumns[column].Width));
            layout.Height = height + 2 * RowPadding;
            FRows.append(layout);
        }
    }

    double CellHeight(const QFontMetricsF &metrics, const QString &text, double width) const {
        // The height of 1e6 stands for no limit, so the width alone decides the wrapping. Width
        // and wrap flag must be those of the drawing code, or the text would wrap differently from
        // what was measured.
        return metrics.boundingRect(QRectF(0, 0, width - 2 * RowPadding, 1e6), Qt::TextWordWrap, text)
            .height();
    }

    // Space planned for what PaintHead draws. PaintHead advances by the title, two body lines, 6
    // and 56 points; the third body line here covers the 6 and leaves a little spare.
    double HeadHeight() const {
        const QFontMetricsF title(FTitle, &FWriter);
        const QFontMetricsF body(FFont, &FWriter);
        return title.height() + 3 * body.height() + 44 + 12;
    }

    double HeaderHeight() const {
        const QFontMetricsF metrics(FBold, &FWriter);
        double height = 0;
        for (const TColumn &column : FColumns)
            height = std::max(height, CellHeight(metrics, column.Header, column.Width));
        return height + 2 * RowPadding;
    }

    double FootHeight() const { return QFontMetricsF(FFont, &FWriter).height() + 6; }

    // The rows of each page; a row taller than a page still gets one of its own.
    QList<QList<int>> Paginate() const {
        // Starts with one empty page, so a report without rows still gives a page with its title
        // and summary.
        QList<QList<int>> pages{QList<int>()};
        const double bottom = FPage.height() - FootHeight();
        double y = HeadHeight() + HeaderHeight();
        for (int index = 0; index < FRows.size(); ++index) {
            // With bottom at 740, y at 700 and a row of 50, the row would end at 750 and moves to
            // a new page. The test for an empty page keeps an oversized row from leaving a blank
            // page before it.
            if (y + FRows[index].Height > bottom && !pages.back().isEmpty()) {
                pages.append(QList<int>());
                // Later pages repeat the table's header but not the title and summary.
                y = HeaderHeight();
            }
            pages.back().append(index);
            y += FRows[index].Height;
        }
        return pages;
    }

    double PaintHead(QPainter &painter) const {
        const QFontMetricsF body(FFont, &FWriter);
        double y = 0;
        painter.setFont(FTitle);
        const QFontMetricsF title(FTitle, &FWriter);
        painter.drawText(QRectF(0, y, FPage.width(), title.height()), Qt::AlignLeft, Text("REPORT_TITLE"));
        y += title.height();
        painter.setFont(FFont);
        // drawText at a point places the baseline there, so the ascent is added to have the line
        // start at y.
        painter.drawText(QPointF(0, y + body.ascent()), Text("REPORT_MADE").arg(FTexts.Date(FReport.Today)));
        y += body.height();
        painter.drawText(QPointF(0, y + body.ascent()),
                         FReport.Options.Standard ? Text("REPORT_STANDARD").arg(FReport.Options.StandardName)
                                                  : Text("REPORT_NO_STANDARD"));
        y += body.height() + 6;

        const QString low = FTexts.Number(FReport.Options.LowVolts, 1);
        const TFleetSummary &summary = FReport.Summary;
        QList<QPair<QString, int>> boxes{
            {Text("REPORT_BEACONS"), summary.Beacons},
            {Text("REPORT_LOW_NOW").arg(low), summary.LowNow},
            {Text("REPORT_LOW_SOON").arg(low), summary.LowSoon},
            {Text("REPORT_STALE").arg(FReport.Options.StaleDays), summary.Stale}};
        if (FReport.Options.Standard)
            boxes.append({Text("REPORT_DIFFERING"), summary.Differing});
        const double gap = 6;
        // The gaps lie between the boxes, one fewer than the boxes: five boxes on 510 points leave
        // 510 − 24 = 486, or 97.2 each.
        const double width = (FPage.width() - gap * double(boxes.size() - 1)) / double(boxes.size());
        for (qsizetype index = 0; index < boxes.size(); ++index) {
            const QRectF box(double(index) * (width + gap), y, width, 40);
            painter.setPen(QPen(QColor(0xcc, 0xcc, 0xcc), 0.8));
            painter.drawRoundedRect(box, 3, 3);
            painter.setPen(Qt::black);
            painter.setFont(FTitle);
            // The count takes the box from 2 to 22 points, the label from 22 to 38 of its 40.
            painter.drawText(box.adjusted(6, 2, -6, -18), Qt::AlignLeft | Qt::AlignVCenter,
                             QString::number(boxes[index].second));
            painter.setFont(FFont);
            painter.drawText(box.adjusted(6, 22, -6, -2), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap,
                             boxes[index].first);
        }
        // Counted from the top of the boxes, which are 40 high: 16 points stay free before the
        // table.
        y += 44 + 12;
        // y is not moved past this line, since no table follows it.
        if (FReport.Rows.isEmpty())
            painter.drawText(QPointF(0, y + body.ascent()), Text("REPORT_NO_BEACON"));
        return y;
    }

    double PaintHeader(QPainter &painter, double y) const {
        const double height = HeaderHeight();
        // The background goes first, as the header's text is painted over it.
        painter.fillRect(QRectF(0, y, FPage.width(), height), QColor(0xf0, 0xf0, 0xf0));
        painter.setFont(FBold);
        painter.setPen(Qt::black);
        double x = 0;
        for (const TColumn &column : FColumns) {
            painter.drawText(QRectF(x + RowPadding, y + RowPadding, column.Width - 2 * RowPadding, height),
                             Qt::TextWordWrap, column.Header);
            x += column.Width;
        }
        return y + height;
    }

    double PaintRow(QPainter &painter, const TRowLayout &layout, double y) const {
        painter.setFont(FFont);
        double x = 0;
        for (qsizetype column = 0; column < layout.Cells.size(); ++column) {
            const TCell &cell = layout.Cells[column];
            // Set again for each cell: the cell before may have been red, and PaintCurve leaves
            // its own pen behind.
            painter.setPen(cell.Alert ? QColor(0xb0, 0x00, 0x20) : QColor(Qt::black));
            const double width = FColumns[column].Width;
            painter.drawText(QRectF(x + RowPadding, y + RowPadding, width - 2 * RowPadding, layout.Height),
                             Qt::TextWordWrap, cell.Text);
            // Column 4 is the battery. The curve starts one text line down, in the room
            // BuildColumns reserved below the voltage.
            if (column == 4)
                PaintCurve(painter, *layout.Row,
                           QRectF(x + RowPadding, y + RowPadding + QFontMetricsF(FFont, &FWriter).height(),
                                  std::min(CurveWidth, width - 2 * RowPadding), CurveHeight));
            x += width;
        }
        painter.setPen(QPen(QColor(0xdd, 0xdd, 0xdd), 0.5));
        painter.drawLine(QPointF(0, y + layout.Height), QPointF(FPage.width(), y + layout.Height));
        return y + layout.Height;
    }

    void PaintCurve(QPainter &painter, const TBeaconRow &row, const QRectF &box) const {
        if (row.BatteryHistory.isEmpty())
            return;
        // The frame is built from the points and the low limit together, so the curve and the
        // dashed line share one scale. X and Y are used as shares of the box, Y counted from the
        // top.
        const TCurveFrame frame(row.BatteryHistory, FReport.Options.LowVolts);
        const auto at = [&](const TBatteryPoint &point) {
            return QPointF(box.left() + box.width() * frame.X(point.Time),
                           box.top() + box.height() * frame.Y(point.Volts));
        };
        const double lowY = box.top() + box.height() * frame.Y(FReport.Options.LowVolts);
        QPen low(QColor(0xb0, 0x00, 0x20), 0.5, Qt::DashLine);
        painter.setPen(low);
        painter.drawLine(QPointF(box.left(), lowY), QPointF(box.right(), lowY));
        painter.setPen(QPen(QColor(0x15, 0x65, 0xc0), 1.0));
        // A single reading makes no line, so it is drawn as a dot.
        if (row.BatteryHistory.size() == 1) {
            painter.setBrush(QColor(0x15, 0x65, 0xc0));
            painter.drawEllipse(at(row.BatteryHistory.front()), 1.5, 1.5);
            // Without this reset, the curves of later rows would be drawn as filled shapes.
            painter.setBrush(Qt::NoBrush);
            return;
        }
        QPainterPath path(at(row.BatteryHistory.front()));
        for (qsizetype index = 1; index < row.BatteryHistory.size(); ++index)
            path.lineTo(at(row.BatteryHistory[index]));
        painter.drawPath(path);
    }

    void PaintFoot(QPainter &painter, int page, int pages) const {
        painter.setFont(FFont);
        painter.setPen(Qt::black);
        // The same height that Paginate keeps free at the bottom of the page.
        const double height = FootHeight();
        painter.drawText(QRectF(0, FPage.height() - height, FPage.width(), height),
                         Qt::AlignRight | Qt::AlignBottom, Text("REPORT_PAGE").arg(page).arg(pages));
    }

    const TFleetReport &FReport;
    TReportTexts FTexts;
    QPdfWriter &FWriter;
    QRectF FPage;
    QFont FFont;
    QFont FBold;
    QFont FTitle;
    QList<TColumn> FColumns;
    QList<TRowLayout> FRows;
};

} // namespace

bool PaintFleetReportPdf(const TFleetReport &report, QByteArray &pdf, QString &why) {
    // The cast also fails when there is no application at all, so this covers both a missing and a
    // plain QCoreApplication. Fonts need the graphical one.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        why = u"the PDF writer needs the program's graphical start, which it makes itself"_s;
        return false;
    }
    // Into memory: the file is then written whole, so that a full disk is told, never a cut PDF kept.
    QBuffer buffer(&pdf);
    // buffer is declared before writer and so outlives it; the writer sends its output there until
    // Paint ends the painter.
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    // Set before painting begins, as the layout code counts in points throughout.
    writer.setResolution(Resolution);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter));
    writer.setTitle(TReportTexts(report.Options.Language).Text(u"REPORT_TITLE"_s));
    writer.setCreator(u"ZyBeaconCfg"_s);
    TPainterReport painter(report, writer);
    return painter.Paint(why);
}
