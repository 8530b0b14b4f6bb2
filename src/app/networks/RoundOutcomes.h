#pragma once

// The outcome of each network of an Apply to all, as the rows come: a table for the technician and, on
// request, a CSV file with the provisioning log's own columns.

#include "round/Provisioning.h"

#include <QByteArray>
#include <QList>
#include <QTableWidget>

class TsiLang;

class TRoundOutcomes : public QTableWidget {
    Q_OBJECT

public:
    enum TColumn { ColumnNetwork, ColumnNode, ColumnOutcome, ColumnCount };

    TRoundOutcomes(const TsiLang &lang, QWidget *parent);

    void Clear();
    void Add(const TBeaconRecord &record);
    const QList<TBeaconRecord> &Records() const { return FRecords; }
    // The header and one row per network, exactly as the provisioning log writes them.
    QByteArray Csv() const;

private:
    const TsiLang &FLang;
    QList<TBeaconRecord> FRecords;
};
