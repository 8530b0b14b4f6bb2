#pragma once

// Recording visits beside an operation the operator is waiting for: never an exception, never a stop.
// A store that cannot be opened or written is reported once (through the report function: the window's
// bottom bar, the client's standard error), and again only after a visit has been recorded since; a
// damaged file moved aside is reported when it happens. The store is opened at the first visit, so a
// program that records nothing never touches the file.

#include "history/HistoryStore.h"

#include <QString>

#include <functional>
#include <memory>

struct THistoryReport {
    bool KeptAside = false; // a damaged file was moved aside and a new history begun; the visit may be in
    THistoryProblem Problem = THistoryProblem::None; // why a visit was not recorded
    QString Path;                                    // the history file
    QString KeptAsidePath;                           // where the damaged file went
    QString Text; // the whole message in English: "History: visit not recorded: ..."
};

class THistoryRecorder {
public:
    using TReport = std::function<void(const THistoryReport &report)>;

    explicit THistoryRecorder(QString path = THistoryStore::DefaultPath(), TReport report = {});
    ~THistoryRecorder();
    THistoryRecorder(const THistoryRecorder &) = delete;
    THistoryRecorder &operator=(const THistoryRecorder &) = delete;

    // True when the visit is in the store.
    bool Record(THistoryVisit visit) noexcept;

    const QString &Path() const { return FPath; }

private:
    void Report(const THistoryReport &report) noexcept;
    void ReportFailure(THistoryProblem problem, const QString &why) noexcept;

    QString FPath;
    TReport FReport;
    std::unique_ptr<THistoryStore> FStore;
    bool FFailureReported = false;
};
