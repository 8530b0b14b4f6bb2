/*
 * Passes visits to a store kept open between successes and turns what goes wrong into reports
 * instead of exceptions. A failed visit drops the store, so the next one starts with a new one,
 * while the flag that silences repeated failures lives here and outlasts it.
 */
#include "history/HistoryRecorder.h"

#include <exception>
#include <utility>

using namespace Qt::StringLiterals;

THistoryRecorder::THistoryRecorder(QString path, TReport report)
    : FPath(std::move(path)), FReport(std::move(report)) {}

THistoryRecorder::~THistoryRecorder() = default;

void THistoryRecorder::Report(const THistoryReport &report) noexcept {
    try {
        if (FReport)
            FReport(report);
        else
            qWarning("%s", qPrintable(report.Text));
    } catch (...) {
        // A report that fails must not take the operation with it.
    }
}

void THistoryRecorder::ReportFailure(THistoryProblem problem, const QString &why) noexcept {
    if (FFailureReported)
        return;
    // Set before the text is built, so even a report that throws counts as made. Of three failures
    // in a row only the first is reported; a recorded visit clears the flag.
    FFailureReported = true;
    try {
        THistoryReport report;
        report.Problem = problem;
        report.Path = FPath;
        report.Text = u"History: visit not recorded: "_s + why;
        Report(report);
    } catch (...) {
    }
}

bool THistoryRecorder::Record(THistoryVisit visit) noexcept {
    try {
        if (!FStore)
            FStore = std::make_unique<THistoryStore>(FPath, THistoryAccess::Record);
        // A copy, to compare with after the store may have changed its path.
        const QString asideBefore = FStore->KeptAsidePath();
        const bool recorded = FStore->Record(visit);
        // Checked before the outcome, as a file can be moved aside whether or not the visit is
        // then recorded.
        if (FStore->KeptAsidePath() != asideBefore) {
            THistoryReport report;
            report.KeptAside = true;
            report.Path = FPath;
            report.KeptAsidePath = FStore->KeptAsidePath();
            report.Text = u"History: "_s + FStore->NoticeText();
            Report(report);
        }
        if (recorded) {
            FFailureReported = false;
            return true;
        }
        // Reads the reason from the store, so it has to come before the reset below.
        ReportFailure(FStore->Problem(), FStore->ErrorText());
    } catch (const std::exception &error) {
        ReportFailure(THistoryProblem::Other, QString::fromLocal8Bit(error.what()));
    } catch (...) {
        ReportFailure(THistoryProblem::Other, u"unexpected error"_s);
    }
    // Opened afresh at the next visit: the file may have been mended or made writable meanwhile.
    FStore.reset();
    return false;
}
