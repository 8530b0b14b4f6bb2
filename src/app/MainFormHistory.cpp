// The window's side of the visit history: each refresh that reads a node records a visit, the beacon's
// clock drift is pointed out on its label, and the history button opens the history of the beacon last
// read.

#include "MainForm.h"

#include "BeaconFrame.h"
#include "ClockDriftLabel.h"
#include "HistoryDialog.h"
#include "HistorySyncBar.h"
#include "HistoryTexts.h"
#include "MessageBoxes.h"
#include "TsiLang.h"

#include <QPushButton>

using namespace Qt::StringLiterals;

QString TfrmMain::HistoryFile() const {
    return FOptions.HistoryFile.isEmpty() ? THistoryStore::DefaultPath() : FOptions.HistoryFile;
}

QDateTime TfrmMain::ComputerClock() const {
    return FOptions.ComputerClock ? FOptions.ComputerClock().toUTC() : QDateTime::currentDateTimeUtc();
}

void TfrmMain::CreateHistoryButton() {
    // Below the profile buttons, in the strip between them and Apply, right-aligned with them: their own
    // row has no room for a fourth text in French. Last in the tab order.
    constexpr int StripTop = 537;   // the bottom of Panel10
    constexpr int StripHeight = 22; // up to btnApplyConfig
    constexpr int RightMargin = 8;  // the profile buttons' own
    btnHistory = new QPushButton(this);
    btnHistory->setObjectName(u"btnHistory"_s);
    btnHistory->setText(HistoryText(*siLang, u"btnHistory.Text"_s));
    const int width = btnHistory->sizeHint().width();
    btnHistory->setGeometry(this->width() - RightMargin - width, StripTop, width, StripHeight);
    QWidget::setTabOrder(btnBackups, btnHistory);
    connect(btnHistory, &QPushButton::clicked, this, OperationSlot(&TfrmMain::btnHistoryClick, btnHistory));
    FComponents.insert(btnHistory->objectName(), btnHistory);
}

void TfrmMain::btnHistoryClick(QObject *) {
    auto *dialog = new THistoryDialog(HistoryFile(), FLastNode, *siLang, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->SyncBar()->SetBeaconNetworkCheck([this] { return OnBeaconNetwork(); });
    connect(dialog, &THistoryDialog::RestoreRequested, this,
            [this](const THistoryVisit &visit) { RunOperation([this, &visit] { LoadVisit(visit); }); });
    dialog->open();
}

void TfrmMain::LoadVisit(const THistoryVisit &visit) {
    // A visit holds what a beacon, or another program writing the history, put there: it is checked like
    // a profile being opened before the editor is touched.
    const QString when = VisitTimeText(visit.RecordedAt);
    const std::optional<TBeaconConfig> shown =
        ShowCheckedConfig(*visit.Config, CheckText(u"IDS_VISIT_NOT_LOADED"_s).arg(when));
    if (!shown)
        return;
    ShowProfileStatus(SameBytes(*shown, *visit.Config)
                          ? HistoryText(*siLang, u"IDS_HISTORY_RESTORED"_s).arg(when)
                          : CheckText(u"IDS_VISIT_LOADED_INEXACT"_s).arg(when));
}

void TfrmMain::ShowHistoryReport(const THistoryReport &report) {
    // The bottom bar's status line, shared with the profiles and backups.
    ShowProfileStatus(HistoryReportText(report, *siLang));
}

void TfrmMain::RecordVisit(quint16 node, const std::optional<TBeaconConfig> &config,
                           const std::optional<TBeaconInfo> &info, const QDateTime &infoReadAt,
                           const QString &backupFile) {
    FLastNode = node;
    // Runs while an error from the refresh may be on its way out: nothing may leave from here.
    try {
        THistoryVisit visit;
        visit.RecordedAt = ComputerClock();
        visit.Node = node;
        visit.Config = config;
        if (info)
            visit.SetInfo(*info, infoReadAt);
        visit.Source = VisitSource::Window;
        visit.Outcome = OutcomeOfReads(config.has_value(), info.has_value());
        visit.BackupFile = backupFile;
        if (!FHistory)
            FHistory = std::make_unique<THistoryRecorder>(
                HistoryFile(), [this](const THistoryReport &report) { ShowHistoryReport(report); });
        FHistory->Record(visit);
    } catch (...) {
    }
}
