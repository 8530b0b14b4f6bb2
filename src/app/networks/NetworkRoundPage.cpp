/*
 * Shows one round from Begin to Finish, driven by calls from outside; its buttons only emit
 * signals. Begin resets the page and must come first, because ShowStep and the progress bar rely
 * on the size it stores. ShowStep and Add then follow the round, and Finish swaps Cancel for the
 * buttons used afterwards. No separate flag marks a round being stopped: the enabled state of
 * Cancel is that flag, set by ShowStopping and read by Stopping.
 */
#include "app/networks/NetworkRoundPage.h"

#include "app/networks/DialogParts.h"
#include "app/networks/NetworkTexts.h"
#include "app/networks/RoundOutcomes.h"
#include "link/BeaconText.h"

#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TNetworkRoundPage::TNetworkRoundPage(const TsiLang &lang, QWidget *parent) : QWidget(parent), FLang(lang) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    FTitle = new QLabel(this);
    FTitle->setObjectName(u"RoundTitle"_s);
    QFont bold = FTitle->font();
    bold.setBold(true);
    FTitle->setFont(bold);
    layout->addWidget(FTitle);
    FProgress = new QProgressBar(this);
    FProgress->setObjectName(u"RoundProgress"_s);
    // With 12 networks and 3 records added, the bar reads "3 / 12".
    FProgress->setFormat(u"%v / %m"_s);
    layout->addWidget(FProgress);
    FCurrent = DialogLine(u"RoundCurrent"_s, this);
    layout->addWidget(FCurrent);
    FOutcomes = new TRoundOutcomes(lang, this);
    layout->addWidget(FOutcomes, 1);
    FSummary = DialogLine(u"RoundSummary"_s, this);
    layout->addWidget(FSummary);

    auto *buttons = new QHBoxLayout;
    FCancel = DialogButton(u"btnCancelRound"_s, Text(u"IDS_NET_CANCEL"_s), this);
    FSaveCsv = DialogButton(u"btnSaveOutcomes"_s, Text(u"IDS_NET_SAVE_CSV"_s), this);
    FBackToList = DialogButton(u"btnBackToNetworks"_s, Text(u"IDS_NET_BACK_TO_LIST"_s), this);
    FClose = DialogButton(u"btnCloseRound"_s, Text(u"IDS_NET_CLOSE"_s), this);
    buttons->addWidget(FCancel);
    buttons->addWidget(FSaveCsv);
    buttons->addWidget(FBackToList);
    buttons->addStretch(1);
    buttons->addWidget(FClose);
    layout->addLayout(buttons);
    connect(FCancel, &QPushButton::clicked, this, &TNetworkRoundPage::CancelAsked);
    connect(FSaveCsv, &QPushButton::clicked, this, &TNetworkRoundPage::SaveCsvAsked);
    connect(FBackToList, &QPushButton::clicked, this, &TNetworkRoundPage::BackAsked);
    connect(FClose, &QPushButton::clicked, this, &TNetworkRoundPage::CloseAsked);
}

QString TNetworkRoundPage::Text(const QString &key) const {
    return NetworkText(FLang, key);
}

// FSize is kept for the "of how many" part of each step line. A size of 0 would give the range 0
// to 0, which QProgressBar shows as a busy indicator.
void TNetworkRoundPage::Begin(int networks) {
    FSize = networks;
    FTitle->setText(Text(u"IDS_NET_ROUND_TITLE"_s).arg(FSize));
    FProgress->setRange(0, FSize);
    FProgress->setValue(0);
    FCurrent->clear();
    FSummary->clear();
    FOutcomes->Clear();
    FCancel->show();
    // This also ends the stopping state of the previous round; without it ShowStep would ignore
    // every step of the new one.
    FCancel->setEnabled(true);
    FSaveCsv->hide();
    FBackToList->hide();
    FClose->hide();
}

void TNetworkRoundPage::ShowStep(int index, const QString &network, TRoundStep step, quint16 node) {
    if (Stopping())
        return; // the line says so until the end
    // Going back belongs to no network in the count, so it has a line of its own and no entry in
    // the table below.
    if (step == TRoundStep::GoingBack) {
        FCurrent->setText(Text(u"IDS_NET_STEP_GOING_BACK"_s));
        return;
    }
    static const QHash<TRoundStep, QString> keys{{TRoundStep::Joining, u"IDS_NET_STEP_JOINING"_s},
                                                 {TRoundStep::Waiting, u"IDS_NET_STEP_WAITING"_s},
                                                 {TRoundStep::Reading, u"IDS_NET_STEP_READING"_s},
                                                 {TRoundStep::Writing, u"IDS_NET_STEP_WRITING"_s},
                                                 {TRoundStep::Checking, u"IDS_NET_STEP_CHECKING"_s}};
    // The texts of the steps on a beacon take its address; while joining or waiting, node is not
    // used.
    const bool onBeacon = step != TRoundStep::Joining && step != TRoundStep::Waiting;
    const QString what =
        onBeacon ? Text(keys.value(step)).arg(NodeAddressText(node)) : Text(keys.value(step));
    // index counts from 0: index 2 in a round of 12 shows 3 and 12. The name and the step are
    // filled in by one arg call, so a "%1" inside a network's name is not replaced by the step.
    FCurrent->setText(Text(u"IDS_NET_ROUND_CURRENT"_s).arg(index + 1).arg(FSize).arg(network, what));
}

// Disabling Cancel makes Stopping() true, so later steps cannot overwrite this line. Emitting
// CancelAsked does not do this by itself; the page changes when this is called.
void TNetworkRoundPage::ShowStopping() {
    FCancel->setEnabled(false);
    FCurrent->setText(Text(u"IDS_NET_STOPPING"_s));
}

bool TNetworkRoundPage::Stopping() const {
    return !FCancel->isEnabled();
}

// The bar takes the number of records held, not a count of its own, so it agrees with the outcomes
// listed.
void TNetworkRoundPage::Add(const TBeaconRecord &record) {
    FOutcomes->Add(record);
    FProgress->setValue(int(FOutcomes->Records().size()));
}

// The first line gives the three counts; a line follows for each problem the summary reports, in a
// fixed order. log and detail are used only when a record was lost. Cancel is hidden but keeps its
// enabled state, so Stopping() still tells after the end whether a stop was asked for.
void TNetworkRoundPage::Finish(const TNetworkRoundSummary &summary, const QString &log,
                               const QString &detail) {
    QStringList lines{Text(summary.Stopped ? u"IDS_NET_ROUND_STOPPED"_s : u"IDS_NET_ROUND_DONE"_s)
                          .arg(summary.Configured)
                          .arg(summary.AlreadyConfigured)
                          .arg(summary.Failed)};
    if (summary.RecordLost)
        lines.append(Text(u"IDS_NET_RECORD_LOST"_s).arg(log, detail));
    if (summary.WifiOff)
        lines.append(RoundText(FLang, u"IDS_ROUND_ENDED_WIFI_OFF"_s));
    if (!summary.BackProblem.isEmpty())
        lines.append(Text(u"IDS_NET_BACK_FAILED"_s).arg(summary.BackProblem));
    FSummary->setText(lines.join(u'\n'));
    FCurrent->clear();
    FCancel->hide();
    FSaveCsv->show();
    // A round stopped before its first outcome has nothing to save.
    FSaveCsv->setEnabled(!FOutcomes->Records().isEmpty());
    FBackToList->show();
    FClose->show();
}

// Replaces the whole summary, including lines added by ShowKeyringFailed.
void TNetworkRoundPage::SetSummary(const QString &text) {
    FSummary->setText(text);
}

// Adds to the text already there, so it belongs after Finish or SetSummary, which would both erase
// it. Each call adds one line.
void TNetworkRoundPage::ShowKeyringFailed(const QString &error) {
    FSummary->setText(FSummary->text() + u'\n' + Text(u"IDS_NET_KEYRING_FAILED"_s).arg(error));
}
