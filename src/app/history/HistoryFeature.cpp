#include "app/history/HistoryFeature.h"

#include "app/controls/StatusLine.h"
#include "app/history/HistoryDialog.h"
#include "app/history/HistorySyncBar.h"
#include "app/lang/TsiLang.h"
#include "app/services/WindowServices.h"
#include "app/texts/HistoryTexts.h"
#include "link/BeaconFrame.h"
#include "profile/ConfigInput.h"

#include <QPushButton>

using namespace Qt::StringLiterals;

THistoryFeature::THistoryFeature(TWindowServices &window, THistoryOptions options,
                                 std::function<QString()> joinedNetwork)
    : FWindow(window), FHistoryFile(std::move(options.HistoryFile)),
      FJoinedNetwork(std::move(joinedNetwork)) {
    FWindow.SubscribeToReadings(*this);
    // Below the profile buttons, in the strip between them and Apply, right-aligned with them: their own
    // row has no room for a fourth text in French.
    constexpr int StripTop = 537;   // the bottom of Panel10
    constexpr int StripHeight = 22; // up to btnApplyConfig
    constexpr int RightMargin = 8;  // the profile buttons' own
    QWidget &shown = FWindow.Window();
    FButton = new QPushButton(&shown);
    FButton->setObjectName(u"btnHistory"_s);
    FButton->setText(HistoryText(FWindow.Lang(), u"btnHistory.Text"_s));
    const int width = FButton->sizeHint().width();
    FButton->setGeometry(shown.width() - RightMargin - width, StripTop, width, StripHeight);
    QObject::connect(FButton, &QPushButton::clicked, &shown,
                     [this] { FWindow.RunOperation([this] { ButtonClicked(); }); });
}

THistoryFeature::~THistoryFeature() = default;

QString THistoryFeature::File() const {
    return FHistoryFile.isEmpty() ? THistoryStore::DefaultPath() : FHistoryFile;
}

void THistoryFeature::ButtonClicked() {
    auto *dialog = new THistoryDialog(File(), FWindow.LastNode(), FWindow.Lang(), &FWindow.Window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->SyncBar()->SetBeaconNetworkCheck([this] { return FWindow.OnBeaconNetwork(); });
    QObject::connect(
        dialog, &THistoryDialog::RestoreRequested, &FWindow.Window(),
        [this](const THistoryVisit &visit) { FWindow.RunOperation([this, &visit] { LoadVisit(visit); }); });
    dialog->open();
}

void THistoryFeature::LoadVisit(const THistoryVisit &visit) {
    // A visit holds what a beacon, or another program writing the history, put there: it is checked like
    // a profile being opened before the editor is touched.
    const QString when = VisitTimeText(visit.RecordedAt);
    const auto checkText = [this](const QString &key) {
        return FWindow.Lang().AddedText(SECTION_WINDOW_CHECKS, key);
    };
    const std::optional<TBeaconConfig> shown = FWindow.ShowCheckedConfig(
        TConfigInput{visit.Config, {}}, checkText(u"IDS_VISIT_NOT_LOADED"_s).arg(when));
    if (!shown)
        return;
    FWindow.SetUnappliedConfig(
        FWindow.Lang().AddedText(SECTION_WINDOW_READINGS, u"IDS_VISIT_REPLACED"_s).arg(when));
    FWindow.StatusLine().Show(SameBytes(*shown, *visit.Config)
                                  ? HistoryText(FWindow.Lang(), u"IDS_HISTORY_RESTORED"_s).arg(when)
                                  : checkText(u"IDS_VISIT_LOADED_INEXACT"_s).arg(when));
}

void THistoryFeature::ShowReport(const THistoryReport &report) {
    // The bottom bar's status line, shared with the profiles and backups.
    FWindow.StatusLine().Show(HistoryReportText(report, FWindow.Lang()));
}

void THistoryFeature::RefreshEnded(const TRefreshReading &reading) noexcept {
    try {
        THistoryVisit visit;
        visit.RecordedAt = FWindow.ComputerClock();
        visit.Node = reading.Node;
        visit.Config = reading.Config;
        if (reading.Info)
            visit.SetInfo(*reading.Info, reading.InfoReadAt);
        visit.Source = VisitSource::Window;
        visit.Outcome = OutcomeOfReads(reading.Config.has_value(), reading.Info.has_value());
        visit.BackupFile = reading.BackupFile;
        // Known only for a network the window joined itself; the computer's own choice is not looked up.
        visit.Network = FJoinedNetwork ? FJoinedNetwork() : QString();
        if (!FRecorder)
            FRecorder = std::make_unique<THistoryRecorder>(
                File(), [this](const THistoryReport &report) { ShowReport(report); });
        FRecorder->Record(visit);
    } catch (...) {
    }
}
