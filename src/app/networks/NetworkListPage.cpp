/*
 * Runs a loop of request and answer between the page and the Wi-Fi worker. The timer calls
 * RequestList, which posts one List call to the worker; its Listed signal comes back to ShowList,
 * which fills the model and then settles the status line and the buttons. FListPending keeps a
 * single request under way, and the join and round flags hold new ones back. The model's reset
 * signals carry the selection over from one list to the next. FStatusHeld decides whether a new
 * count or list error may replace the text on the status line.
 */
#include "app/networks/NetworkListPage.h"

#include "app/networks/DialogParts.h"
#include "app/networks/NetworkListModel.h"
#include "app/networks/NetworkTexts.h"
#include "app/networks/SignalBars.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

using namespace Qt::StringLiterals;

TNetworkListPage::TNetworkListPage(TWifiWorker &worker, const TsiLang &lang, const QString &pattern,
                                   QWidget *parent)
    : QWidget(parent), FWorker(worker), FLang(lang) {
    FModel = new TNetworkListModel(lang, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    auto *patternRow = new QHBoxLayout;
    FPatternLabel = new QLabel(Text(u"IDS_NET_PATTERN_LABEL"_s), this);
    FPattern = new QLineEdit(pattern, this);
    FPattern->setObjectName(u"editNetworkPattern"_s);
    FPattern->setToolTip(Text(u"IDS_NET_PATTERN_HINT"_s));
    FPatternLabel->setBuddy(FPattern);
    patternRow->addWidget(FPatternLabel);
    patternRow->addWidget(FPattern, 1);
    layout->addLayout(patternRow);
    // The hold must be released before ShowCount, which returns at once while a status is held.
    // The text given to the constructor does not pass here, as the field is filled before this
    // connection; it reaches the model with the first SetNetworks.
    connect(FPattern, &QLineEdit::textChanged, this, [this](const QString &text) {
        FModel->SetPattern(text);
        emit PatternChanged(text);
        ReleaseStatus();
        ShowCount();
    });

    FUnavailable = DialogLine(u"NetworksUnavailable"_s, this);
    FUnavailable->hide();
    layout->addWidget(FUnavailable);

    FList = new QTableView(this);
    FList->setObjectName(u"NetworkList"_s);
    FList->setModel(FModel);
    // The view does not take ownership of a delegate, so the list is made its parent.
    FList->setItemDelegateForColumn(TNetworkListModel::ColumnSignal, new TSignalBarsDelegate(FList));
    FList->setSelectionBehavior(QAbstractItemView::SelectRows);
    FList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FList->setShowGrid(false);
    FList->setWordWrap(false);
    FList->verticalHeader()->hide();
    FList->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    FList->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(FList, 1);
    // Connected after setModel, which gives the view a new selection model.
    connect(FList->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        UpdateButtons();
        if (FList->hasFocus()) // the technician's own choice, not the list's refresh
            ReleaseStatus();
    });
    connect(FList, &QTableView::doubleClicked, this, &TNetworkListPage::JoinAsked);
    // A list whose names changed is shown anew: the selection follows the names, not the rows.
    connect(FModel, &QAbstractItemModel::modelAboutToBeReset, this,
            [this] { FSelectedBeforeReset = SelectedNetworks(); });
    connect(FModel, &QAbstractItemModel::modelReset, this, &TNetworkListPage::RestoreSelection);

    FStatus = DialogLine(u"NetworksStatus"_s, this);
    layout->addWidget(FStatus);

    auto *buttons = new QHBoxLayout;
    FJoin = DialogButton(u"btnJoinNetwork"_s, Text(u"IDS_NET_JOIN"_s), this);
    FApplyAll = DialogButton(u"btnApplyToAll"_s, Text(u"IDS_NET_APPLY_ALL"_s), this);
    FClose = DialogButton(u"btnCloseNetworks"_s, Text(u"IDS_NET_CLOSE"_s), this);
    buttons->addWidget(FJoin);
    buttons->addWidget(FApplyAll);
    buttons->addStretch(1);
    buttons->addWidget(FClose);
    layout->addLayout(buttons);
    connect(FJoin, &QPushButton::clicked, this, &TNetworkListPage::JoinAsked);
    connect(FApplyAll, &QPushButton::clicked, this, &TNetworkListPage::ApplyAsked);
    connect(FClose, &QPushButton::clicked, this, &TNetworkListPage::CloseAsked);

    // Listed is connected and the timer created before the first request, since ShowList handles
    // the answer and may stop the timer.
    connect(&FWorker, &TWifiWorker::Listed, this, &TNetworkListPage::ShowList);
    FRefresh = new QTimer(this);
    FRefresh->setInterval(DefaultRefreshMs);
    connect(FRefresh, &QTimer::timeout, this, [this] { RequestList(false); });
    FRefresh->start();
    SetStatus(Text(u"IDS_NET_LOOKING"_s));
    RequestList(true);
    UpdateButtons();
}

QString TNetworkListPage::Text(const QString &key) const {
    return NetworkText(FLang, key);
}

// On a running timer this starts the wait anew; a timer stopped by ShowList stays stopped.
void TNetworkListPage::SetRefreshInterval(int milliseconds) {
    FRefresh->setInterval(milliseconds);
}

// The timer keeps ticking meanwhile; RequestList turns its ticks away. A list already asked for
// still arrives in ShowList.
void TNetworkListPage::SetRunning(bool join, bool round) {
    FJoinRunning = join;
    FRoundRunning = round;
}

void TNetworkListPage::SetStatus(const QString &text) {
    FStatus->setText(text);
}

// The hold stops ShowCount and the list's own messages, but not a direct SetStatus, which still
// overwrites the text.
void TNetworkListPage::HoldStatus(const QString &text) {
    FStatusHeld = true;
    SetStatus(text);
}

// The text itself stays until the next ShowCount, list message or SetStatus replaces it.
void TNetworkListPage::ReleaseStatus() {
    FStatusHeld = false;
}

// A call that may not ask now is dropped, not queued. It returns before FHistoryStale is touched,
// so a noted visit still waits for the next request that goes through.
void TNetworkListPage::RequestList(bool historyToo) {
    if (FListPending || FJoinRunning || FRoundRunning || FUnavailableShown)
        return;
    FListPending = true;
    // The flag is cleared before the worker reads, so a visit noted during the read sets it again
    // and a later request fetches it.
    historyToo = historyToo || std::exchange(FHistoryStale, false);
    // The call runs in the thread the worker lives in. It captures the worker and a bool, not the
    // page, so no widget is touched from that thread.
    QMetaObject::invokeMethod(
        &FWorker, [worker = &FWorker, historyToo] { worker->List(DefaultScanAgeMs, historyToo); });
}

// The cases are tried in order: no Wi-Fi to ask, Wi-Fi off, another error, then a list. Wi-Fi off
// empties the table, while another error leaves the last rows standing. Whichever case applies,
// the pending flag is cleared first, or no further list could be asked for, and ListShown is
// emitted at the end.
void TNetworkListPage::ShowList(const QString &unavailable, const QList<TNetworkInRange> &networks,
                                const QString &error, TListProblem problem) {
    FListPending = false;
    if (!unavailable.isEmpty()) {
        // Said in one line, and nothing offered that cannot be done.
        FUnavailableShown = true;
        // This state is final: nothing sets FUnavailableShown back, and RequestList refuses while
        // it is set. Close is the one button left visible.
        FRefresh->stop();
        FUnavailable->setText(Text(u"IDS_NET_UNAVAILABLE"_s).arg(unavailable));
        FUnavailable->show();
        // The casts give the braced list a single element type, which the range-for needs to
        // deduce it.
        for (QWidget *widget : {static_cast<QWidget *>(FPatternLabel), static_cast<QWidget *>(FPattern),
                                static_cast<QWidget *>(FList), static_cast<QWidget *>(FStatus),
                                static_cast<QWidget *>(FJoin), static_cast<QWidget *>(FApplyAll)})
            widget->hide();
        emit ListShown();
        return;
    }
    if (problem == TListProblem::WifiOff) {
        FModel->SetNetworks({}, FPattern->text());
        if (!FJoinRunning && !FStatusHeld)
            SetStatus(RoundText(FLang, u"IDS_ROUND_LIST_WIFI_OFF"_s));
        UpdateButtons();
        emit ListShown();
        return;
    }
    if (!error.isEmpty()) {
        if (!FJoinRunning && !FStatusHeld)
            SetStatus(Text(u"IDS_NET_LIST_FAILED"_s).arg(error));
        emit ListShown();
        return;
    }
    // If this resets the model, RestoreSelection runs inside the call, so the buttons below are
    // set from the restored selection.
    FModel->SetNetworks(networks, FPattern->text());
    if (!FJoinRunning)
        ShowCount();
    UpdateButtons();
    emit ListShown();
}

void TNetworkListPage::ShowCount() {
    if (FJoinRunning || FStatusHeld)
        return;
    const int shown = FModel->rowCount();
    const QString pattern = FPattern->text();
    // The pattern is filled in last, so a "%1" typed in it is not taken for a placeholder. With 5
    // rows the text gets 5, then the pattern; with 0 or 1 it gets the pattern alone.
    SetStatus(shown == 0   ? Text(u"IDS_NET_NONE_IN_RANGE"_s).arg(pattern)
              : shown == 1 ? Text(u"IDS_NET_ONE_IN_RANGE"_s).arg(pattern)
                           : Text(u"IDS_NET_IN_RANGE"_s).arg(shown).arg(pattern));
}

QStringList TNetworkListPage::ShownNetworks() const {
    QStringList names;
    for (int row = 0; row < FModel->rowCount(); ++row)
        names.append(FModel->Network(row).Network.Name);
    return names;
}

void TNetworkListPage::SelectNetworks(const QStringList &names) {
    QList<int> rows;
    for (const QString &name : names)
        rows.append(FModel->RowsOf(name));
    SelectRows(rows);
}

// Row numbers do not survive a reset, so each remembered access point is looked up again. One no
// longer listed has a negative row and drops out of the selection.
void TNetworkListPage::RestoreSelection() {
    QList<int> rows;
    for (const TWifiNetwork &network : FSelectedBeforeReset) {
        if (const int row = FModel->RowOf(network); row >= 0)
            rows.append(row);
    }
    SelectRows(rows);
}

// Each range spans all columns because SelectedNetworks counts a row only when the whole of it is
// selected. An empty list clears the selection.
void TNetworkListPage::SelectRows(const QList<int> &rows) {
    QItemSelection selection;
    for (const int row : rows)
        selection.select(FModel->index(row, 0), FModel->index(row, TNetworkListModel::ColumnCount - 1));
    FList->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    // selectionChanged is not emitted when the selection stays the same, for instance empty before
    // and after, so the buttons are updated here as well.
    UpdateButtons();
}

// Walking the rows from the top gives the list's order, whatever order they were clicked in.
QList<TWifiNetwork> TNetworkListPage::SelectedNetworks() const {
    QList<TWifiNetwork> networks;
    for (int row = 0; row < FModel->rowCount(); ++row) {
        if (FList->selectionModel()->isRowSelected(row, {}))
            networks.append(FModel->Network(row).Network);
    }
    return networks;
}

// Rows are counted, not names: two access points of one name make 2, so Join is off and Apply to
// all is on. During a round Close stays enabled; during a join it does not.
void TNetworkListPage::UpdateButtons() {
    const qsizetype selected = SelectedNetworks().size();
    const bool idle = !FJoinRunning && !FRoundRunning;
    FJoin->setEnabled(idle && selected == 1);
    FApplyAll->setEnabled(idle && selected >= 1);
    FPattern->setEnabled(idle);
    FClose->setEnabled(!FJoinRunning);
}
