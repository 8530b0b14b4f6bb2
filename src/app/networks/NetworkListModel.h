#pragma once

// The beacon networks in range as the dialog lists them, one row per access point: those whose name matches
// the pattern, strongest first, each with its signal, whether it is secured, and the last visit the history
// knows on it.

#include "app/networks/WifiWorker.h"

#include <QAbstractTableModel>
#include <QList>
#include <QString>

class TsiLang;

class TNetworkListModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum TColumn {
        ColumnNetwork,
        ColumnSignal,
        ColumnSecurity,
        ColumnNode,
        ColumnLastVisit,
        ColumnOutcome,
        ColumnCount
    };
    // The signal, 0 to 100, for the bars.
    static constexpr int SignalRole = Qt::UserRole + 1;

    explicit TNetworkListModel(const TsiLang &lang, QObject *parent = nullptr);

    // Keeps the networks that match the pattern; the rows change only when what they show changes, so a
    // list refreshed every few seconds keeps the operator's selection and scroll position.
    void SetNetworks(const QList<TNetworkInRange> &networks, const QString &pattern);
    void SetPattern(const QString &pattern);
    const TNetworkInRange &Network(int row) const { return FShown[row]; }
    // The rows of every access point of that name; the row of that access point, -1 when not shown.
    QList<int> RowsOf(const QString &name) const;
    int RowOf(const TWifiNetwork &accessPoint) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    void Show(QList<TNetworkInRange> shown);
    QString Text(const TNetworkInRange &entry, int column) const;

    const TsiLang &FLang;
    QList<TNetworkInRange> FAll;
    QList<TNetworkInRange> FShown;
    QString FPattern;
};
