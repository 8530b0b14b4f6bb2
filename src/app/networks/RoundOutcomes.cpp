/*
 * Shows each record of a round as a read-only table row and keeps the record itself beside it, so
 * the export is built from the data and not from the translated cells. Rows and records are added
 * and cleared together, which keeps row n and record n the same.
 */
#include "app/networks/RoundOutcomes.h"

#include "app/networks/NetworkTexts.h"
#include "link/BeaconText.h"
#include "round/ProvisionLog.h"

#include <QHeaderView>

using namespace Qt::StringLiterals;

TRoundOutcomes::TRoundOutcomes(const TsiLang &lang, QWidget *parent) : QTableWidget(parent), FLang(lang) {
    setObjectName(u"RoundOutcomes"_s);
    setColumnCount(ColumnCount);
    setHorizontalHeaderLabels({NetworkText(lang, u"IDS_NET_COL_NETWORK"_s),
                               NetworkText(lang, u"IDS_NET_COL_NODE"_s),
                               NetworkText(lang, u"IDS_NET_COL_OUTCOME"_s)});
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    verticalHeader()->hide();
    horizontalHeader()->setStretchLastSection(true);
}

void TRoundOutcomes::Clear() {
    FRecords.clear();
    setRowCount(0);
}

void TRoundOutcomes::Add(const TBeaconRecord &record) {
    FRecords.append(record);
    const int row = rowCount();
    insertRow(row);
    // The tooltip repeats the text because a narrow column can cut it short.
    const auto cell = [](const QString &text) {
        auto *item = new QTableWidgetItem(text);
        item->setToolTip(text);
        return item;
    };
    setItem(row, ColumnNetwork, cell(record.Network));
    // A record without a node leaves this cell empty rather than showing an address that means
    // nothing.
    setItem(row, ColumnNode, cell(record.HasNode ? NodeAddressText(record.Node.NodeAddress) : QString()));
    setItem(row, ColumnOutcome, cell(RoundOutcomeText(record, FLang)));
    scrollToBottom();
}

QByteArray TRoundOutcomes::Csv() const {
    QByteArray csv = ProvisionLogHeader();
    for (const TBeaconRecord &record : FRecords)
        csv += ProvisionLogRow(record);
    return csv;
}
