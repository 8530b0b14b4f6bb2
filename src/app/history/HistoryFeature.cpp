#include "app/history/HistoryFeature.h"

#include "app/MainForm.h"
#include "app/controls/StatusLine.h"
#include "app/history/HistoryDialog.h"
#include "app/history/HistorySyncBar.h"
#include "app/history/HistoryTexts.h"
#include "app/lang/TsiLang.h"
#include "link/BeaconFrame.h"
#include "profile/ConfigInput.h"

#include <QPushButton>

using namespace Qt::StringLiterals;

THistoryFeature::THistoryFeature(TfrmMain &window, TStatusLine &statusLine, QString historyFile)
    : FWindow(window), FStatusLine(statusLine), FHistoryFile(std::move(historyFile)) {
    // Below the profile buttons, in the strip between them and Apply, right-aligned with them: their own
    // row has no room for a fourth text in French.
    constexpr int StripTop = 537;   // the bottom of Panel10
    constexpr int StripHeight = 22; // up to btnApplyConfig
    constexpr int RightMargin = 8;  // the profile buttons' own
    FButton = new QPushButton(&FWindow);
    FButton->setObjectName(u"btnHistory"_s);
    FButton->setText(HistoryText(*FWindow.siLang, u"btnHistory.Text"_s));
    const int width = FButton->sizeHint().width();
    FButton->setGeometry(FWindow.width() - RightMargin - width, StripTop, width, StripHeight);
    QObject::connect(FButton, &QPushButton::clicked, &FWindow,
                     [this] { FWindow.RunOperation([this] { ButtonClicked(); }); });
}

THistoryFeature::~THistoryFeature() = default;

QString THistoryFeature::File() const {
    return FHistoryFile.isEmpty() ? THistoryStore::DefaultPath() : FHistoryFile;
}

void THistoryFeature::ButtonClicked() {
    auto *dialog = new THistoryDialog(File(), FWindow.LastNode(), *FWindow.siLang, &FWindow);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->SyncBar()->SetBeaconNetworkCheck([this] { return FWindow.OnBeaconNetwork(); });
    QObject::connect(dialog, &THistoryDialog::RestoreRequested, &FWindow, [this](const THistoryVisit &visit) {
        FWindow.RunOperation([this, &visit] { LoadVisit(visit); });
    });
    dialog->open();
}

void THistoryFeature::LoadVisit(const THistoryVisit &visit) {
    // A visit holds what a beacon, or another program writing the history, put there: it is checked like
    // a profile being opened before the editor is touched.
    const QString when = VisitTimeText(visit.RecordedAt);
    const auto checkText = [this](const QString &key) {
        return FWindow.siLang->AddedText(SECTION_WINDOW_CHECKS, key);
    };
    const std::optional<TBeaconConfig> shown = FWindow.ShowCheckedConfig(
        TConfigInput{visit.Config, {}}, checkText(u"IDS_VISIT_NOT_LOADED"_s).arg(when));
    if (!shown)
        return;
    FWindow.SetUnappliedConfig(
        FWindow.siLang->AddedText(SECTION_WINDOW_READINGS, u"IDS_VISIT_REPLACED"_s).arg(when));
    FStatusLine.Show(SameBytes(*shown, *visit.Config)
                         ? HistoryText(*FWindow.siLang, u"IDS_HISTORY_RESTORED"_s).arg(when)
                         : checkText(u"IDS_VISIT_LOADED_INEXACT"_s).arg(when));
}

void THistoryFeature::ShowReport(const THistoryReport &report) {
    // The bottom bar's status line, shared with the profiles and backups.
    FStatusLine.Show(HistoryReportText(report, *FWindow.siLang));
}

void THistoryFeature::RecordVisit(quint16 node, const std::optional<TBeaconConfig> &config,
                                  const std::optional<TBeaconInfo> &info, const QDateTime &infoReadAt,
                                  const QString &backupFile) {
    try {
        THistoryVisit visit;
        visit.RecordedAt = FWindow.ComputerClock();
        visit.Node = node;
        visit.Config = config;
        if (info)
            visit.SetInfo(*info, infoReadAt);
        visit.Source = VisitSource::Window;
        visit.Outcome = OutcomeOfReads(config.has_value(), info.has_value());
        visit.BackupFile = backupFile;
        // Known only for a network the window joined itself; the computer's own choice is not looked up.
        visit.Network = FWindow.JoinedNetwork();
        if (!FRecorder)
            FRecorder = std::make_unique<THistoryRecorder>(
                File(), [this](const THistoryReport &report) { ShowReport(report); });
        FRecorder->Record(visit);
    } catch (...) {
    }
}
