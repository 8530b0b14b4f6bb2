/*
 * Builds a dialog that shows one beacon's visits from a history store opened read-only. LoadNodes
 * fills the node list and hands one node to ShowNode, which reads its visits, compares them and
 * refills the chart and table. A row chosen in the table goes to ShowVisit, and Restore sends that
 * row's visit out by signal. FVisits, FComparisons and the table's rows share one index, so they
 * have to be replaced together. The node list's rows match FNodes in the same way.
 */
#include "app/history/HistoryDialog.h"

#include "app/history/BatteryChart.h"
#include "app/history/ClockDriftLabel.h"
#include "app/history/HistorySyncBar.h"
#include "app/lang/AccessibleNames.h"
#include "app/lang/TsiLang.h"
#include "app/report/ReportButton.h"
#include "app/texts/HistoryTexts.h"
#include "link/BeaconText.h"
#include "profile/ConfigDiff.h"
#include "report/WordedDifference.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStringListModel>
#include <QTableWidget>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// The order is that of the header labels in BuildControls. A new column goes before ColumnCount
// and needs a label at the same position and an item in FillTable.
enum TColumn {
    ColumnTime,
    ColumnVersion,
    ColumnVoltage,
    ColumnDrift,
    ColumnConfig,
    ColumnOutcome,
    ColumnOrigin, // the laptop that recorded the visit
    ColumnCount
};

// Leaving out Qt::ItemIsEditable keeps the text from being changed. The table owns the item once
// setItem has taken it.
QTableWidgetItem *Cell(const QString &text) {
    auto *item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return item;
}

} // namespace

THistoryDialog::THistoryDialog(const QString &historyFile, std::optional<quint16> node, const TsiLang &lang,
                               QWidget *parent)
    : QDialog(parent), FLang(lang), FStore(historyFile, THistoryAccess::ReadOnly) {
    setObjectName(u"dlgHistory"_s);
    setWindowTitle(Text(u"IDS_HISTORY_TITLE"_s));
    BuildControls(historyFile);
    ApplyAccessibleNames(*this, FLang, SECTION_HISTORY_ACCESSIBLE_NAMES);
    // Needs the controls made by BuildControls, since it fills the list, chart and table straight
    // away.
    LoadNodes(node);
    // The store is only looked at while the dialog is built: it holds no file open while shown.
    FStore.Close();
}

// Defined here, where BatteryChart.h is included: the header only declares TBatteryChart, and the
// unique_ptr needs the whole type to delete it.
THistoryDialog::~THistoryDialog() = default;

QList<QPointF> THistoryDialog::BatteryPoints() const {
    return FChart ? FChart->Points() : QList<QPointF>();
}

QString THistoryDialog::Text(const QString &key) const {
    return HistoryText(FLang, key);
}

void THistoryDialog::BuildControls(const QString &historyFile) {
    auto *nodeLabel = new QLabel(Text(u"IDS_HISTORY_NODE"_s), this);
    FNodeList = new QComboBox(this);
    FNodeList->setObjectName(u"cbHistoryNode"_s);
    // Sized by a node's text, not by measuring every one of thousands.
    FNodeList->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    FNodeList->setMinimumContentsLength(18);
    FNodeTexts = new QStringListModel(FNodeList);
    FNodeList->setModel(FNodeTexts);
    auto *nodeRow = new QHBoxLayout;
    nodeRow->addWidget(nodeLabel);
    nodeRow->addWidget(FNodeList, 1);

    QString noChart;
    // A null result means there is no chart. noChart then serves as the tooltip of the label that
    // takes the chart's place in the layout.
    FChart = MakeBatteryChart(Text(u"IDS_HISTORY_CHART"_s), *this, noChart);
    QWidget *chart = FChart ? FChart->Widget() : nullptr;
    if (chart)
        chart->setObjectName(u"chartBattery"_s);
    if (!FChart) {
        // The rest of the history is still there to read.
        auto *missing = new QLabel(Text(u"IDS_HISTORY_NO_CHART"_s), this);
        missing->setObjectName(u"LabelNoChart"_s);
        missing->setToolTip(noChart);
        missing->setAlignment(Qt::AlignCenter);
        missing->setWordWrap(true);
        chart = missing;
    }

    FTable = new QTableWidget(0, ColumnCount, this);
    FTable->setObjectName(u"tblVisits"_s);
    FTable->setHorizontalHeaderLabels({Text(u"IDS_HISTORY_COL_TIME"_s), Text(u"IDS_HISTORY_COL_VERSION"_s),
                                       Text(u"IDS_HISTORY_COL_VOLTAGE"_s), Text(u"IDS_HISTORY_COL_DRIFT"_s),
                                       Text(u"IDS_HISTORY_COL_CONFIG"_s), Text(u"IDS_HISTORY_COL_OUTCOME"_s),
                                       FLang.AddedText(SECTION_TEAM_HISTORY, u"IDS_TEAM_COL_ORIGIN"_s)});
    FTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    FTable->setSelectionMode(QAbstractItemView::SingleSelection);
    FTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FTable->verticalHeader()->hide();
    // One line per visit: a long outcome is cut, and whole in its tooltip.
    FTable->setWordWrap(false);
    FTable->verticalHeader()->setDefaultSectionSize(FTable->fontMetrics().height() + 8);
    FTable->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    FTable->horizontalHeader()->setStretchLastSection(true);
    // Has to follow the call that sets all columns to ResizeToContents, which would override it. A
    // long outcome thus doesn't widen its column, and the operator can still drag it wider.
    FTable->horizontalHeader()->setSectionResizeMode(ColumnOutcome, QHeaderView::Interactive);

    FDifferences = new QListWidget(this);
    FDifferences->setObjectName(u"lstDifferences"_s);
    FDifferences->setMaximumHeight(110);

    FMessage = new QLabel(this);
    FMessage->setObjectName(u"LabelHistoryMessage"_s);
    FMessage->setWordWrap(true);
    FMessage->hide();

    FRestore = new QPushButton(Text(u"IDS_HISTORY_RESTORE"_s), this);
    FRestore->setObjectName(u"btnRestoreVisit"_s);
    FRestore->setEnabled(false);
    auto *close = new QPushButton(Text(u"IDS_HISTORY_CLOSE"_s), this);
    close->setObjectName(u"btnCloseHistory"_s);
    FSyncBar = new THistorySyncBar(historyFile, FLang, this);
    // Finished also comes after a sync that failed, so the history is read again either way. A
    // sync refused before it starts emits nothing.
    connect(FSyncBar, &THistorySyncBar::Finished, this, &THistoryDialog::Reload);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(new TReportButton(FStore.Path(), FLang, this));
    buttons->addWidget(FSyncBar);
    buttons->addStretch(1);
    buttons->addWidget(FRestore);
    buttons->addWidget(close);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(nodeRow);
    layout->addWidget(FMessage);
    // Spare height is shared 3 to 4 to 1 between chart, table and differences, the last held to
    // its maximum of 110 pixels.
    layout->addWidget(chart, 3);
    layout->addWidget(FTable, 4);
    layout->addWidget(FDifferences, 1);
    layout->addWidget(&FSyncBar->ResultLine());
    layout->addLayout(buttons);
    resize(620, 640);

    // The list's row is the index into FNodes. The check drops the -1 that Qt sends when no row is
    // current.
    connect(FNodeList, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0 && index < FNodes.size())
            ShowNode(FNodes[index].Node);
    });
    connect(FTable, &QTableWidget::currentCellChanged, this, [this](int row) { ShowVisit(row); });
    connect(FRestore, &QPushButton::clicked, this, &THistoryDialog::Restore);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

// Also serves when no node is shown: LoadNodes then gets an empty value and picks the first of the
// list.
void THistoryDialog::Reload() {
    // The visits a sync received: the node list and the shown node's visits read again.
    const std::optional<quint16> shown = FShownNode;
    // Without this, ShowNode would take the node as already shown and return before reading the
    // new visits.
    FShownNode.reset();
    {
        // Emptying the list changes its current row, which would otherwise call ShowNode in the
        // middle of the reload.
        const QSignalBlocker quiet(FNodeList);
        FNodeTexts->setStringList({});
    }
    FNodes.clear();
    ShowMessage({});
    LoadNodes(shown);
    FStore.Close();
}

// An empty text hides the line, and a hidden label takes no room in the layout.
void THistoryDialog::ShowMessage(const QString &text) {
    FMessage->setText(text);
    FMessage->setVisible(!text.isEmpty());
}

// Fills the list and shows the wanted node, or the first one when none is wanted. For example,
// with 3 and 5 in the store and 7 wanted, FNodes becomes 7, 3, 5, and FNodeRows maps 7 to 0, 3 to
// 1 and 5 to 2.
void THistoryDialog::LoadNodes(std::optional<quint16> wanted) {
    const auto nodes = FStore.Nodes();
    if (!nodes) {
        FError = FStore.ErrorText();
        ShowMessage(Text(u"IDS_HISTORY_CANNOT_READ"_s).arg(HistoryProblemText(FStore.Problem(), FLang)));
        FMessage->setToolTip(FStore.ErrorText());
        return;
    }
    FNodes = *nodes;
    // The beacon just read is offered even when none of its visits could be recorded.
    if (wanted && std::none_of(FNodes.cbegin(), FNodes.cend(),
                               [&](const THistoryNode &node) { return node.Node == *wanted; }))
        FNodes.prepend({*wanted, 0, {}});
    // Reached only without a wanted node, as a wanted one has just been put in the list if it was
    // missing.
    if (FNodes.isEmpty()) {
        ShowMessage(Text(u"IDS_HISTORY_NO_VISITS"_s));
        return;
    }
    // A team's history names thousands of beacons: the list is given its texts at once, not one by one.
    const QString item = Text(u"IDS_HISTORY_NODE_ITEM"_s);
    QStringList texts;
    texts.reserve(FNodes.size());
    FNodeRows.clear();
    for (const THistoryNode &node : std::as_const(FNodes)) {
        // The size before the append is the row this node is about to get: 0 for the first, 1 for
        // the second.
        FNodeRows.insert(node.Node, int(texts.size()));
        texts.append(item.arg(NodeAddressText(node.Node)).arg(node.Visits));
    }
    {
        // New texts can move the current row by themselves, which would show a node nobody chose.
        const QSignalBlocker quiet(FNodeList);
        FNodeTexts->setStringList(texts);
    }
    const quint16 first = wanted.value_or(FNodes.front().Node);
    FNodeList->setCurrentIndex(FNodeRows.value(first, -1));
    // Changing the row above may have shown the node already, and this call then returns at once.
    // It is needed when the row was already the current one, because Qt sends no signal for that.
    ShowNode(first);
}

void THistoryDialog::ShowNode(quint16 node) {
    // Also ends the second call when a change of the list and a direct call ask for the same node.
    if (FShownNode == node)
        return;
    const auto visits = FStore.Visits(node);
    FStore.Close();
    // FShownNode and the visits are left as they were, so asking for this node again goes back to
    // the store.
    if (!visits) {
        FError = FStore.ErrorText();
        ShowMessage(Text(u"IDS_HISTORY_CANNOT_READ"_s).arg(HistoryProblemText(FStore.Problem(), FLang)));
        return;
    }
    FShownNode = node;
    FVisits = *visits;
    // One comparison for each visit, looked up by the same row in FillTable and ShowVisit, so it
    // is made anew whenever FVisits changes.
    FComparisons = CompareWithPreviousVisits(FVisits);
    {
        // A caller may come here without using the list, so the list is moved to match, without
        // its signal starting ShowNode again. A node that is not in the list gives -1, no row.
        const QSignalBlocker quiet(FNodeList);
        FNodeList->setCurrentIndex(FNodeRows.value(node, -1));
    }
    FillChart();
    FillTable();
    // Without visits there is no cell to select; ShowVisit(-1) empties the differences and
    // disables the restore button.
    if (FVisits.isEmpty())
        ShowVisit(-1);
    else
        FTable->setCurrentCell(0, 0);
}

void THistoryDialog::FillChart() {
    QList<QPointF> points;
    // Oldest first, as a line over time runs.
    for (auto visit = FVisits.crbegin(); visit != FVisits.crend(); ++visit) {
        // A visit that did not read the battery gives no point. Time is in milliseconds since
        // 1970, so ten seconds after its start is 10000.
        if (visit->BatteryVolts)
            points.append(
                {double(visit->RecordedAt.toMSecsSinceEpoch()), double(float(*visit->BatteryVolts))});
    }
    if (FChart)
        FChart->ShowPoints(points);
}

void THistoryDialog::FillTable() {
    const QString decimal = QLocale::system().decimalPoint();
    const QColor driftColour = DriftColour(*this);
    FTable->setRowCount(int(FVisits.size()));
    // The row is the visit's index, and ShowVisit and Restore look the visit up by it. Letting the
    // table sort itself would break that link.
    for (int row = 0; row < FVisits.size(); ++row) {
        const THistoryVisit &visit = FVisits[row];
        FTable->setItem(row, ColumnTime, Cell(VisitTimeText(visit.RecordedAt)));
        FTable->setItem(row, ColumnVersion, Cell(visit.Version));
        FTable->setItem(
            row, ColumnVoltage,
            Cell(visit.BatteryVolts ? VoltageText(float(*visit.BatteryVolts), decimal) : QString()));
        // The cell stays empty when the visit has no drift to tell, and a drift that is not
        // flagged keeps the ordinary colour and gets no tooltip.
        auto *drift = Cell(QString());
        if (const auto value = visit.ClockDrift()) {
            drift->setText(SignedDriftText(*value, FLang));
            if (value->Flagged()) {
                drift->setForeground(driftColour);
                drift->setToolTip(DriftSentence(*value, FLang));
            }
        }
        FTable->setItem(row, ColumnDrift, drift);
        // Picked by the number of the TConfigChange value, so the keys have to stand in that
        // enum's order: value 1 takes IDS_HISTORY_CONFIG_FIRST. A value added there needs a key
        // here, or the lookup runs past the end.
        static const char *const changeKeys[] = {"IDS_HISTORY_CONFIG_NOT_READ", "IDS_HISTORY_CONFIG_FIRST",
                                                 "IDS_HISTORY_CONFIG_SAME", "IDS_HISTORY_CONFIG_CHANGED"};
        FTable->setItem(row, ColumnConfig,
                        Cell(Text(QString::fromLatin1(changeKeys[int(FComparisons[row].Change)]))));
        auto *outcome = Cell(OutcomeText(visit.Outcome));
        outcome->setToolTip(outcome->text());
        FTable->setItem(row, ColumnOutcome, outcome);
        FTable->setItem(row, ColumnOrigin, Cell(visit.Origin));
    }
}

QString THistoryDialog::OutcomeText(const QString &outcome) const {
    return VisitOutcomeText(outcome, FLang);
}

void THistoryDialog::ShowVisit(int row) {
    FDifferences->clear();
    const bool valid = row >= 0 && row < FVisits.size();
    // The row is tested first, so FVisits is not indexed with -1. A visit without a configuration
    // has nothing to restore.
    FRestore->setEnabled(valid && FVisits[row].Config.has_value());
    if (!valid)
        return;
    const TVisitComparison &comparison = FComparisons[row];
    switch (comparison.Change) {
    case TConfigChange::NotRead:
        FDifferences->addItem(Text(u"IDS_HISTORY_DIFF_NOT_READ"_s));
        break;
    case TConfigChange::First:
        FDifferences->addItem(Text(u"IDS_HISTORY_DIFF_FIRST"_s));
        break;
    case TConfigChange::Same:
        FDifferences->addItem(Text(u"IDS_HISTORY_DIFF_NONE"_s));
        break;
    // Both configurations are dereferenced unchecked: Changed may only be set when this visit and
    // the one at index Previous in FVisits each have one.
    case TConfigChange::Changed: {
        const auto differences =
            ConfigDifferences(*FVisits[row].Config, *FVisits[comparison.Previous].Config);
        for (const TFieldDifference &difference : differences)
            FDifferences->addItem(
                WordedDifference(difference, FLang.ActiveLanguage(), TComparedWith::VisitBefore));
        break;
    }
    }
}

void THistoryDialog::Restore() {
    const int row = FTable->currentRow();
    // Tested again here, since a missing configuration must not reach the receiver, which
    // dereferences it.
    if (row < 0 || row >= FVisits.size() || !FVisits[row].Config)
        return;
    // The signal carries a reference into FVisits, so it goes out before accept closes the dialog,
    // which its opener has set to be deleted on close.
    emit RestoreRequested(FVisits[row]);
    accept();
}
