#include "app/texts/HistoryTexts.h"

#include "app/lang/TsiLang.h"
#include "report/WordedOutcome.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

QString HistoryText(const TsiLang &lang, const QString &key) {
    return lang.AddedText(SECTION_HISTORY, key);
}

TDriftUnits DriftUnits(const TsiLang &lang) {
    TDriftUnits units;
    units.Day = HistoryText(lang, u"IDS_UNIT_DAY"_s);
    units.Days = HistoryText(lang, u"IDS_UNIT_DAYS"_s);
    units.Hours = HistoryText(lang, u"IDS_UNIT_HOURS"_s);
    units.Minutes = HistoryText(lang, u"IDS_UNIT_MINUTES"_s);
    units.Seconds = HistoryText(lang, u"IDS_UNIT_SECONDS"_s);
    return units;
}

QString DriftSentence(const TClockDrift &drift, const TsiLang &lang) {
    return HistoryText(lang, drift.Fast() ? u"IDS_CLOCK_FAST"_s : u"IDS_CLOCK_SLOW"_s)
        .arg(DriftAmountText(drift.Seconds, DriftUnits(lang)));
}

QString SignedDriftText(const TClockDrift &drift, const TsiLang &lang) {
    const QString amount = DriftAmountText(drift.Seconds, DriftUnits(lang));
    if (drift.Seconds == 0)
        return amount;
    return (drift.Fast() ? u"+"_s : u"\u2212"_s) + amount;
}

QString HistoryProblemText(THistoryProblem problem, const TsiLang &lang) {
    switch (problem) {
    case THistoryProblem::NoDriver:
        return HistoryText(lang, u"IDS_HISTORY_NO_DRIVER"_s);
    case THistoryProblem::CannotCreate:
        return HistoryText(lang, u"IDS_HISTORY_CANNOT_CREATE"_s);
    case THistoryProblem::ReadOnly:
        return HistoryText(lang, u"IDS_HISTORY_READ_ONLY"_s);
    case THistoryProblem::Newer:
        return HistoryText(lang, u"IDS_HISTORY_NEWER"_s);
    case THistoryProblem::Unreadable:
        return HistoryText(lang, u"IDS_HISTORY_UNREADABLE"_s);
    case THistoryProblem::CannotOpen:
        return lang.AddedText(SECTION_WINDOW_CHECKS, u"IDS_HISTORY_CANNOT_OPEN"_s);
    case THistoryProblem::None:
    case THistoryProblem::Other:
        break;
    }
    // The store's own words are English sentences: the window says it in its own words.
    return lang.AddedText(SECTION_WINDOW_CHECKS, u"IDS_HISTORY_FAILED"_s);
}

QString HistoryReportText(const THistoryReport &report, const TsiLang &lang) {
    if (report.KeptAside)
        return HistoryText(lang, u"IDS_HISTORY_KEPT_ASIDE"_s).arg(QFileInfo(report.KeptAsidePath).fileName());
    // The file's path after the reason, as the system names it: it is the same in every language.
    return HistoryText(lang, u"IDS_HISTORY_NOT_RECORDED"_s).arg(HistoryProblemText(report.Problem, lang)) +
           u" ("_s + QDir::toNativeSeparators(report.Path) + u')';
}

QString VisitTimeText(const QDateTime &recordedAt) {
    return recordedAt.toLocalTime().toString(u"yyyy-MM-dd HH:mm"_s);
}

QString VisitOutcomeText(const QString &outcome, const TsiLang &lang) {
    // The fleet report's words: a provisioning's reason said in the window's language, a system's own
    // message kept as it came.
    return WordedOutcome(outcome, lang.ActiveLanguage());
}
