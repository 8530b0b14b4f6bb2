#pragma once

// A configuration difference in the technician's words and the window's language: "Schedule 3, from:
// 20:30 (profile: 21:30)", "Cédule 3, début : 20:30 (profil : 21:30)". The words come from the
// translation table (section ConfigWords, and the window's own lists for modes, months, weekdays and
// flash patterns), so the history dialog, the reports and zybeacon diff --lang say the same.

#include "profile/ConfigDiff.h"

#include <QString>

// What the second configuration of the comparison is, named in the line's parentheses.
enum class TComparedWith { Profile, VisitBefore, Standard, Written };

// language: LANGUAGE_ENGLISH or LANGUAGE_FRENCH (TranslationTable.h).
QString WordedDifference(const TFieldDifference &difference, int language, TComparedWith other);

// "fr" or "en" to a language number; 0 for anything else.
int LanguageByCode(const QString &code);
