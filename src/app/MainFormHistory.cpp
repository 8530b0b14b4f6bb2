// The window's side of the visit history: each refresh that reads a node records a visit, the beacon's
// clock drift is pointed out on its label, and the history button opens the history of the beacon last
// read.

#include "MainForm.h"

#include "BottomBar.h"
#include "ClockDriftLabel.h"
#include "HistoryDialog.h"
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
    btnHistory = new QPushButton(Panel10);
    btnHistory->setObjectName(u"btnHistory"_s);
    btnHistory->setGeometry(305, 3, 96, 25);
    btnHistory->setText(HistoryText(*siLang, u"btnHistory.Text"_s));
    connect(btnHistory, &QPushButton::clicked, this,
            [this] { RunGuarded([this] { btnHistoryClick(btnHistory); }); });
    FComponents.insert(btnHistory->objectName(), btnHistory);
}

void TfrmMain::btnHistoryClick(QObject *) {
    auto *dialog = new THistoryDialog(HistoryFile(), FLastNode, *siLang, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &THistoryDialog::RestoreRequested, this, [this](const THistoryVisit &visit) {
        RunGuarded([this, &visit] {
            ConfigToControls(*visit.Config);
            const QString when = visit.RecordedAt.toLocalTime().toString(u"yyyy-MM-dd HH:mm"_s);
            ShowBottomBarMessage(*Footer, HistoryText(*siLang, u"IDS_HISTORY_RESTORED"_s).arg(when), {});
        });
    });
    dialog->open();
}

void TfrmMain::ShowHistoryReport(const THistoryReport &report) {
    ShowBottomBarMessage(*Footer, HistoryReportText(report, *siLang), report.Text);
}

void TfrmMain::RecordVisit(quint16 node, const std::optional<TBeaconConfig> &config,
                           const std::optional<TBeaconInfo> &info, const QDateTime &infoReadAt) {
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
        if (!FHistory)
            FHistory = std::make_unique<THistoryRecorder>(
                HistoryFile(), [this](const THistoryReport &report) { ShowHistoryReport(report); });
        FHistory->Record(visit);
    } catch (...) {
    }
}
