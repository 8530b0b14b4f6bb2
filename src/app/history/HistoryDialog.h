#pragma once

// One beacon's visits: its battery voltage over the visits on a chart, the visits in a table (time,
// version, voltage, clock drift, configuration changed or not, outcome) and, for the selected visit, what
// changed in the configuration since the visit before, in the technician's words (WordedDifference.h). A
// "Report…" button writes the fleet report (ReportButton.h). A visit's
// configuration can be loaded into the window's editor, to be written with Apply.

#include "history/HistoryStore.h"
#include "history/VisitComparison.h"

#include <QDialog>
#include <QHash>
#include <QList>
#include <QPointF>

#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QStringListModel;
class QTableWidget;
class TBatteryChart;
class THistorySyncBar;
class TsiLang;

class THistoryDialog : public QDialog {
    Q_OBJECT

public:
    // node: the beacon to show first, normally the one last read; the most recently visited when empty.
    THistoryDialog(const QString &historyFile, std::optional<quint16> node, const TsiLang &lang,
                   QWidget *parent = nullptr);
    ~THistoryDialog() override;

    void ShowNode(quint16 node);
    std::optional<quint16> ShownNode() const { return FShownNode; }
    // The shown node's visits, newest first: the table's rows.
    const QList<THistoryVisit> &ShownVisits() const { return FVisits; }
    // The chart's points, one per visit that read the battery, oldest first; none when the chart cannot
    // be shown.
    QList<QPointF> BatteryPoints() const;
    // The team's sync button and its line.
    THistorySyncBar *SyncBar() const { return FSyncBar; }
    // Reads the history again, staying on the shown node.
    void Reload();
    // Why the history could not be read; empty when it could.
    const QString &ErrorText() const { return FError; }

signals:
    // The operator chose to load this visit's configuration into the editor.
    void RestoreRequested(const THistoryVisit &visit);

private:
    void BuildControls(const QString &historyFile);
    void LoadNodes(std::optional<quint16> wanted);
    void FillChart();
    void FillTable();
    void ShowVisit(int row);
    void Restore();
    void ShowMessage(const QString &text);
    QString Text(const QString &key) const;
    QString OutcomeText(const QString &outcome) const;

    const TsiLang &FLang;
    THistoryStore FStore;
    QList<THistoryNode> FNodes;    // the node list's rows
    QHash<quint16, int> FNodeRows; // node -> its row
    std::optional<quint16> FShownNode;
    QList<THistoryVisit> FVisits;
    QList<TVisitComparison> FComparisons;
    QString FError;

    QComboBox *FNodeList = nullptr;
    QStringListModel *FNodeTexts = nullptr;
    std::unique_ptr<TBatteryChart> FChart; // its widget is the dialog's child
    QTableWidget *FTable = nullptr;
    QListWidget *FDifferences = nullptr;
    QPushButton *FRestore = nullptr;
    QLabel *FMessage = nullptr;
    THistorySyncBar *FSyncBar = nullptr;
};
