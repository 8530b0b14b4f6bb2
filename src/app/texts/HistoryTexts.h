#pragma once

// The texts of the visit history and the clock drift, from their own section of the translation table,
// in the window's active language.

#include "history/ClockDrift.h"
#include "history/HistoryRecorder.h"

#include <QDateTime>
#include <QString>
#include <QStringView>

class TsiLang;

inline constexpr QStringView SECTION_HISTORY = u"History";

// The text of a key of the history section; the key itself when the table lacks it, so a missing row
// shows up instead of leaving a blank.
QString HistoryText(const TsiLang &lang, const QString &key);

// A visit's outcome ("complete", "configured", "failed: no acknowledgement") in the window's language,
// in the words of the fleet report (WordedOutcome).
QString VisitOutcomeText(const QString &outcome, const TsiLang &lang);

// When a visit was recorded, in the computer's local time to the minute: "2026-12-16 07:08".
QString VisitTimeText(const QDateTime &recordedAt);

TDriftUnits DriftUnits(const TsiLang &lang);
// "L'horloge de la balise avance de 7 min"
QString DriftSentence(const TClockDrift &drift, const TsiLang &lang);
// "+7 min", "−2 min 1 s", "0 s": the drift in a table cell.
QString SignedDriftText(const TClockDrift &drift, const TsiLang &lang);

// What the bottom bar says about a visit that was not recorded, or a damaged history moved aside.
QString HistoryReportText(const THistoryReport &report, const TsiLang &lang);
// The reason of a store's problem in a few words, in the window's language.
QString HistoryProblemText(THistoryProblem problem, const TsiLang &lang);
