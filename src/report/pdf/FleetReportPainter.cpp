#include "report/pdf/FleetReportPainter.h"

#include "link/BeaconText.h"
#include "report/ReportTexts.h"
#include "report/WordedDifference.h"
#include "report/WordedOutcome.h"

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
constexpr double RowPadding = 3;
constexpr double CurveWidth = 70;
constexpr double CurveHeight = 20;
constexpr double CardGap = 6;
constexpr double CardPadding = 6;
// The share of the page's width beyond which a piece that may be broken at its words is.
constexpr double LongestPiece = 0.25;
// The pages and sizes tried in turn until every column gets the width of its widest piece that must not be
// broken: a portrait page, then a landscape one with smaller and smaller text.
struct TPageTry {
    QPageLayout::Orientation Orientation;
    double FontSize;
};
constexpr TPageTry PageTries[] = {{QPageLayout::Portrait, 8.0},
                                  {QPageLayout::Landscape, 8.0},
                                  {QPageLayout::Landscape, 7.0},
                                  {QPageLayout::Landscape, 6.0}};

// How a cell's text may be broken across lines. Whole: never (a date, a number, a network's name).
// Phrases: between phrases only (an outcome: "Provisioning failed:" / "no acknowledgement"; a phrase ends
// after ':', ';' or ',' and before '('). Words: between words, a parenthesis kept whole.
enum class TBreak { Whole, Phrases, Words };

struct TColumn {
    QString Header;
    TBreak Break = TBreak::Whole;
    bool Numbers = false;  // right-aligned, its header too
    bool Flexible = false; // takes the width left over
    double Width = 0;
};

struct TCell {
    QString Text; // lines separated by '\n'
    bool Alert = false;
    QStringList Lines = {}; // as laid out in the column's width
};

// Cells follow the order of FColumns, one per column. Height includes the padding. Row points into
// the report and is used for the battery curve.
struct TRowLayout {
    QList<TCell> Cells;
    double Height = 0;
    const TBeaconRow *Row = nullptr;
};

// The pieces of one line of text that must stay whole, each with the space that follows it.
QStringList Pieces(const QString &line, TBreak rule) {
    if (rule == TBreak::Whole)
        return {line};
    if (rule == TBreak::Phrases) {
        QStringList phrases = OutcomePhrases(line);
        for (QString &phrase : phrases)
            phrase += u' ';
        return phrases;
    }
    // Words, a parenthesis kept whole: "(standard : 21:30)".
    QStringList pieces;
    QString current;
    int parentheses = 0;
    for (const QString &word : line.split(u' ', Qt::SkipEmptyParts)) {
        const bool punctuation = word.size() == 1 && QStringView(u":;!?»").contains(word.front());
        if (!current.isEmpty() && parentheses == 0 && !punctuation) {
            pieces.append(current);
            current.clear();
        }
        current += word + u' ';
        parentheses = std::max(0, parentheses + int(word.count(u'(')) - int(word.count(u')')));
    }
    if (!current.isEmpty())
        pieces.append(current);
    return pieces;
}

class TPainterReport {
public:
    TPainterReport(const TFleetReport &report, QPdfWriter &writer)
        : FReport(report), FTexts(report.Options.Language), FWriter(writer) {}

    bool Paint(QString &why) {
        // The page and the size at which every column fits its pieces; the smallest at last, where a piece
        // too wide for any page is broken rather than cut.
        for (const TPageTry &page : PageTries) {
            FWriter.setPageOrientation(page.Orientation);
            FPage = FWriter.pageLayout().paintRect(QPageLayout::Point);
            FPage.moveTo(0, 0);
            SetFonts(page.FontSize);
            if (BuildColumns())
                break;
        }
        QPainter painter;
        if (!painter.begin(&FWriter)) {
            why = u"the PDF writer cannot start"_s;
            return false;
        }
        LayOutRows();
        const QList<QList<int>> pages = Paginate();
        for (qsizetype page = 0; page < pages.size(); ++page) {
            if (page > 0)
                FWriter.newPage();
            double y = 0;
            if (page == 0)
                y = PaintHead(painter);
            if (!FRows.isEmpty())
                y = PaintHeader(painter, y);
            for (const int index : pages[page])
                y = PaintRow(painter, FRows[index], y);
            if (page == pages.size() - 1 && !FRows.isEmpty())
                PaintRule(painter, y);
            PaintFoot(painter, int(page) + 1, int(pages.size()));
        }
        painter.end();
        return true;
    }

private:
    QString Text(const char *key) const { return FTexts.Text(QString::fromLatin1(key)); }

    void SetFonts(double size) {
        FFont = QFont();
        FFont.setPointSizeF(size);
        // No ligatures: the text copied or searched in a PDF reader must be the letters ("fl", not "ﬂ").
        FFont.setStyleStrategy(QFont::PreferNoShaping);
        FBold = FFont;
        FBold.setBold(true);
        FSmall = FFont;
        FSmall.setPointSizeF(size * 0.7);
        FTitle = FFont;
        FTitle.setPointSizeF(16);
        FTitle.setBold(true);
    }

    double TextWidth(const QFont &font, const QString &text) const {
        return QFontMetricsF(font, &FWriter).horizontalAdvance(text.trimmed());
    }

    // The columns and each row's cells; false when the widest pieces do not fit the page's width.
    bool BuildColumns() {
        const QString low = FTexts.Number(FReport.Options.LowVolts, 1);
        const bool standard = FReport.Options.Standard.has_value();
        FColumns = {{Text("REPORT_COL_NODE")},
                    {Text("REPORT_COL_NETWORK")},
                    {Text("REPORT_COL_LAST_VISIT")},
                    {Text("REPORT_COL_OUTCOME"), TBreak::Phrases, false, !standard},
                    {Text("REPORT_COL_BATTERY"), TBreak::Whole, true},
                    {Text("REPORT_COL_TREND"), TBreak::Whole, true},
                    {Text("REPORT_COL_LOW_DATE").arg(low)},
                    {Text("REPORT_COL_DRIFT"), TBreak::Whole, true}};
        if (standard)
            FColumns.append({Text("REPORT_COL_STANDARD"), TBreak::Words, false, true});

        const QString none = Text("REPORT_NONE");
        FRows.clear();
        for (const TBeaconRow &row : FReport.Rows) {
            TRowLayout layout;
            layout.Row = &row;
            QString drift = FTexts.Drift(row);
            if (row.DriftFlagged())
                drift += u'\n' + Text("REPORT_DRIFT_FLAG");
            layout.Cells = {{NodeAddressText(row.Node)},
                            {row.Network.isEmpty() ? none : row.Network},
                            {FTexts.LastVisit(row).join(u'\n'), !row.WrongClockOrigin.isEmpty()},
                            {FTexts.Outcome(row.LastOutcome), row.LastFailed},
                            {row.Battery ? FTexts.Volts(*row.Battery) : none, row.LowNow},
                            {FTexts.Trend(row)},
                            {FTexts.LowDate(row), row.LowNow},
                            {drift, row.DriftFlagged()}};
            if (standard) {
                QStringList lines{FTexts.StandardState(row)};
                for (const TFieldDifference &difference : row.Differences)
                    lines.append(u"• "_s + WordedDifference(difference, FReport.Options.Language,
                                                            TComparedWith::Standard));
                layout.Cells.append({lines.join(u'\n'), row.Standard == TStandardState::Differs});
            }
            FRows.append(layout);
        }

        // Each column as wide as its header on one line and its widest piece; what is left goes to the
        // flexible column.
        double total = 0;
        for (qsizetype column = 0; column < FColumns.size(); ++column) {
            TColumn &spec = FColumns[column];
            double width = TextWidth(FBold, spec.Header);
            if (column == 4)
                width = std::max(width, CurveWidth);
            for (const TRowLayout &row : std::as_const(FRows)) {
                for (const QString &line : row.Cells[column].Text.split(u'\n')) {
                    for (const QString &piece : Pieces(line, spec.Break)) {
                        // A piece longer than a quarter of the page (a system's long message) is broken at
                        // its words wherever it stands: it asks for no wider column than that.
                        const double widest = spec.Break == TBreak::Whole ? TextWidth(FFont, piece)
                                                                          : FPage.width() * LongestPiece;
                        width = std::max(width, std::min(TextWidth(FFont, piece), widest));
                    }
                }
            }
            spec.Width = width + 2 * RowPadding + 1;
            total += spec.Width;
        }
        const double left = FPage.width() - total;
        if (left < 0) {
            // Kept for the last try: the columns that may break share what the others leave, their widest
            // pieces then broken at words (a system's message longer than a page); every column narrowed
            // alike only when even those that may not break are too wide together.
            double whole = 0;
            for (const TColumn &column : std::as_const(FColumns))
                whole += column.Break == TBreak::Whole ? column.Width : 0;
            const double breakable = total - whole;
            const double share = FPage.width() - whole;
            for (TColumn &column : FColumns) {
                if (share <= 0 || breakable <= 0)
                    column.Width *= FPage.width() / total;
                else if (column.Break != TBreak::Whole)
                    column.Width *= share / breakable;
            }
            return false;
        }
        for (TColumn &column : FColumns) {
            if (column.Flexible)
                column.Width += left;
        }
        return true;
    }

    // Lines of a cell in its column: pieces joined while they fit, a piece wider than the column (only on
    // the last try) broken at its words.
    QStringList LinesOf(const QString &text, const TColumn &column) const {
        const double width = column.Width - 2 * RowPadding;
        QStringList lines;
        for (const QString &line : text.split(u'\n')) {
            QString current;
            QStringList pieces = Pieces(line, column.Break);
            for (qsizetype index = 0; index < pieces.size(); ++index) {
                const QString &piece = pieces[index];
                if (TextWidth(FFont, piece) > width && piece.trimmed().contains(u' ')) {
                    // At every space, parentheses too: each word then has none, so this ends.
                    QStringList words = piece.split(u' ', Qt::SkipEmptyParts);
                    for (QString &word : words)
                        word += u' ';
                    pieces.remove(index);
                    for (qsizetype word = 0; word < words.size(); ++word)
                        pieces.insert(index + word, words[word]);
                    --index;
                    continue;
                }
                if (!current.isEmpty() && TextWidth(FFont, current + piece) > width) {
                    lines.append(current.trimmed());
                    current.clear();
                }
                current += piece;
            }
            lines.append(current.trimmed());
        }
        return lines;
    }

    void LayOutRows() {
        const QFontMetricsF metrics(FFont, &FWriter);
        for (TRowLayout &layout : FRows) {
            double height = layout.Row->BatteryHistory.isEmpty() ? 0 : metrics.height() + CurveHeight;
            for (qsizetype column = 0; column < layout.Cells.size(); ++column) {
                TCell &cell = layout.Cells[column];
                cell.Lines = LinesOf(cell.Text, FColumns[column]);
                height = std::max(height, metrics.height() * double(cell.Lines.size()));
            }
            layout.Height = height + 2 * RowPadding;
        }
    }

    QList<QPair<QString, int>> Cards() const {
        const QString low = FTexts.Number(FReport.Options.LowVolts, 1);
        const TFleetSummary &summary = FReport.Summary;
        QList<QPair<QString, int>> cards{
            {Text("REPORT_BEACONS"), summary.Beacons},
            {Text("REPORT_LOW_NOW").arg(low), summary.LowNow},
            {Text("REPORT_LOW_SOON").arg(low), summary.LowSoon},
            {Text("REPORT_STALE").arg(FReport.Options.StaleDays), summary.Stale},
            {Text("REPORT_LAST_FAILED"), summary.LastFailed},
            {Text("REPORT_DRIFTING").arg(FTexts.DriftLimit()), summary.Drifting}};
        if (FReport.Options.Standard)
            cards.append({Text("REPORT_DIFFERING"), summary.Differing});
        return cards;
    }

    double CardWidth() const {
        const double count = double(Cards().size());
        return (FPage.width() - CardGap * (count - 1)) / count;
    }

    // Tall enough for the number and every line of the longest label.
    double CardHeight() const {
        const QFontMetricsF title(FTitle, &FWriter);
        const QFontMetricsF body(FFont, &FWriter);
        double label = 0;
        for (const auto &card : Cards())
            label = std::max(label, body.boundingRect(QRectF(0, 0, CardWidth() - 2 * CardPadding, 1e6),
                                                      Qt::TextWordWrap, card.first)
                                        .height());
        return title.height() + label + 2 * CardPadding;
    }

    double HeadHeight() const {
        const QFontMetricsF title(FTitle, &FWriter);
        const QFontMetricsF body(FFont, &FWriter);
        return title.height() + 2 * body.height() + 6 + CardHeight() + 12;
    }

    double HeaderHeight() const { return QFontMetricsF(FBold, &FWriter).height() + 2 * RowPadding; }

    double FootHeight() const { return QFontMetricsF(FFont, &FWriter).height() + 6; }

    double RuleHeight() const {
        return QFontMetricsF(FFont, &FWriter)
                   .boundingRect(QRectF(0, 0, FPage.width(), 1e6), Qt::TextWordWrap, RuleText())
                   .height() +
               8;
    }

    QString RuleText() const { return FTexts.TrendRule(FReport.Options.LowVolts); }

    // The rows of each page; a row taller than a page still gets one of its own. The trend's rule follows
    // the last row.
    QList<QList<int>> Paginate() const {
        QList<QList<int>> pages{QList<int>()};
        const double bottom = FPage.height() - FootHeight();
        double y = HeadHeight() + HeaderHeight();
        for (int index = 0; index < FRows.size(); ++index) {
            if (y + FRows[index].Height > bottom && !pages.back().isEmpty()) {
                pages.append(QList<int>());
                y = HeaderHeight();
            }
            pages.back().append(index);
            y += FRows[index].Height;
        }
        if (!FRows.isEmpty() && y + RuleHeight() > bottom) {
            // The last row moves over with the rule, so the rule never stands alone on a page.
            const int last = pages.back().takeLast();
            if (pages.back().isEmpty())
                pages.back().append(last);
            else
                pages.append(QList<int>{last});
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
        painter.drawText(QPointF(0, y + body.ascent()), Text("REPORT_MADE").arg(FTexts.Date(FReport.Today)));
        y += body.height();
        painter.drawText(QPointF(0, y + body.ascent()),
                         FReport.Options.Standard ? Text("REPORT_STANDARD").arg(FReport.Options.StandardName)
                                                  : Text("REPORT_NO_STANDARD"));
        y += body.height() + 6;

        const QList<QPair<QString, int>> cards = Cards();
        const double width = CardWidth();
        const double height = CardHeight();
        for (qsizetype index = 0; index < cards.size(); ++index) {
            const QRectF card(double(index) * (width + CardGap), y, width, height);
            painter.setPen(QPen(QColor(0xcc, 0xcc, 0xcc), 0.8));
            painter.drawRoundedRect(card, 3, 3);
            painter.setPen(Qt::black);
            painter.setFont(FTitle);
            const QRectF inside = card.adjusted(CardPadding, CardPadding, -CardPadding, -CardPadding);
            painter.drawText(inside, Qt::AlignLeft | Qt::AlignTop, QString::number(cards[index].second));
            painter.setFont(FFont);
            painter.drawText(inside.adjusted(0, title.height(), 0, 0),
                             Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, cards[index].first);
        }
        y += height + 12;
        if (FReport.Rows.isEmpty())
            painter.drawText(QPointF(0, y + body.ascent()), Text("REPORT_NO_BEACON"));
        return y;
    }

    double PaintHeader(QPainter &painter, double y) const {
        const double height = HeaderHeight();
        painter.fillRect(QRectF(0, y, FPage.width(), height), QColor(0xf0, 0xf0, 0xf0));
        painter.setFont(FBold);
        painter.setPen(Qt::black);
        double x = 0;
        for (const TColumn &column : FColumns) {
            painter.drawText(QRectF(x + RowPadding, y + RowPadding, column.Width - 2 * RowPadding, height),
                             column.Numbers ? Qt::AlignRight : Qt::AlignLeft, column.Header);
            x += column.Width;
        }
        return y + height;
    }

    double PaintRow(QPainter &painter, const TRowLayout &layout, double y) const {
        painter.setFont(FFont);
        const QFontMetricsF metrics(FFont, &FWriter);
        double x = 0;
        for (qsizetype column = 0; column < layout.Cells.size(); ++column) {
            const TCell &cell = layout.Cells[column];
            const TColumn &spec = FColumns[column];
            painter.setPen(cell.Alert ? QColor(0xb0, 0x00, 0x20) : QColor(Qt::black));
            double lineY = y + RowPadding;
            for (const QString &line : cell.Lines) {
                painter.drawText(QRectF(x + RowPadding, lineY, spec.Width - 2 * RowPadding, metrics.height()),
                                 spec.Numbers ? Qt::AlignRight : Qt::AlignLeft, line);
                lineY += metrics.height();
            }
            if (column == 4) {
                const double curveWidth = std::min(CurveWidth, spec.Width - 2 * RowPadding);
                PaintCurve(painter, *layout.Row,
                           QRectF(x + spec.Width - RowPadding - curveWidth, y + RowPadding + metrics.height(),
                                  curveWidth, CurveHeight));
            }
            x += spec.Width;
        }
        painter.setPen(QPen(QColor(0xdd, 0xdd, 0xdd), 0.5));
        painter.drawLine(QPointF(0, y + layout.Height), QPointF(FPage.width(), y + layout.Height));
        return y + layout.Height;
    }

    void PaintCurve(QPainter &painter, const TBeaconRow &row, const QRectF &box) const {
        if (row.BatteryHistory.isEmpty())
            return;
        const TCurveFrame frame(row.BatteryHistory, FReport.Options.LowVolts);
        const auto at = [&](const TBatteryPoint &point) {
            return QPointF(box.left() + box.width() * frame.X(point.Time),
                           box.top() + box.height() * frame.Y(point.Volts));
        };
        const double lowY = box.top() + box.height() * frame.Y(FReport.Options.LowVolts);
        const QColor red(0xb0, 0x00, 0x20);
        painter.setPen(QPen(red, 0.5, Qt::DashLine));
        painter.drawLine(QPointF(box.left(), lowY), QPointF(box.right(), lowY));
        // The mark's label on the side of the line away from the box's nearer edge.
        painter.setFont(FSmall);
        painter.setPen(red);
        const double labelHeight = QFontMetricsF(FSmall, &FWriter).height();
        const bool above = lowY - box.top() > box.bottom() - lowY;
        painter.drawText(QRectF(box.left(), above ? lowY - labelHeight : lowY, box.width(), labelHeight),
                         Qt::AlignLeft | (above ? Qt::AlignBottom : Qt::AlignTop),
                         Text("REPORT_LOW_MARK").arg(FTexts.Number(FReport.Options.LowVolts, 1)));
        painter.setFont(FFont);
        painter.setPen(QPen(QColor(0x15, 0x65, 0xc0), 1.0));
        if (row.BatteryHistory.size() == 1) {
            painter.setBrush(QColor(0x15, 0x65, 0xc0));
            painter.drawEllipse(at(row.BatteryHistory.front()), 1.5, 1.5);
            painter.setBrush(Qt::NoBrush);
            return;
        }
        QPainterPath path(at(row.BatteryHistory.front()));
        for (qsizetype index = 1; index < row.BatteryHistory.size(); ++index)
            path.lineTo(at(row.BatteryHistory[index]));
        painter.drawPath(path);
    }

    void PaintRule(QPainter &painter, double y) const {
        painter.setFont(FFont);
        painter.setPen(QColor(0x55, 0x55, 0x55));
        painter.drawText(QRectF(0, y + 6, FPage.width(), RuleHeight()), Qt::TextWordWrap, RuleText());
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
    QFont FSmall;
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
