/*
 * Reads the standard first and the history second, feeding each visit to a TFleetReportBuilder as
 * it comes, so the visits are never gathered in a list here. Either failure ends the call with no
 * report and a reason in error.
 */
#include "report/ReportSource.h"

#include "history/HistoryStore.h"
#include "profile/ConfigFile.h"

using namespace Qt::StringLiterals;

std::optional<TFleetReport> FleetReportOfHistory(const QString &historyPath, const QString &standardFile,
                                                 TReportOptions options, QString &error,
                                                 bool *standardUnreadable) {
    // Cleared at the start, so a history that cannot be read leaves it false.
    if (standardUnreadable)
        *standardUnreadable = false;
    if (!standardFile.isEmpty()) {
        const TConfigInput standard = ReadConfigFile(standardFile);
        if (!standard.Config) {
            error = standardFile + u": "_s + standard.Error.Text();
            if (standardUnreadable)
                *standardUnreadable = true;
            return std::nullopt;
        }
        options.Standard = standard.Config;
        options.StandardName = standardFile;
    }
    // The standard must be in the options by now, because the builder is made from them.
    TFleetReportBuilder builder(options);
    THistoryStore store(historyPath, THistoryAccess::ReadOnly);
    // When the store begins its reading again, Restart drops what was taken so far; otherwise
    // those visits would be counted twice.
    if (!store.EachVisit([&builder] { builder.Restart(); },
                         [&builder](const THistoryVisit &visit) { builder.Take(visit); })) {
        error = u"the history %1 cannot be read: %2"_s.arg(historyPath, store.ErrorText());
        return std::nullopt;
    }
    store.Close();
    return builder.Finish();
}
