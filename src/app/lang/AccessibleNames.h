#pragma once

// Accessible names: what screen readers and accessibility-driven tools (AT-SPI on Linux) call a control,
// in the window's language. A section of the translation table holds them, one row per control by its
// object name (TranslationTable.txt's header describes the rows); each window or dialog has a section of
// its own and calls these with it once its controls exist.

#include <QStringView>

class QWidget;
class TsiLang;

// The main window's names, and those of the history dialog with its sync bar and its report dialog.
inline constexpr QStringView SECTION_ACCESSIBLE_NAMES = u"AccessibleNames";
inline constexpr QStringView SECTION_HISTORY_ACCESSIBLE_NAMES = u"HistoryAccessibleNames";

// Gives root and every control under it that the section names its accessible name in lang's active
// language (English where that language has none). Controls the section does not name keep theirs. A
// label so named reads its text as its value, a list says its name rather than its chosen item.
void ApplyAccessibleNames(QWidget &root, const TsiLang &lang, QStringView section);

// The same now, and again after each change of lang's language for as long as root lives. Controls built
// later under root (a page shown for the first time) need their own ApplyAccessibleNames.
void FollowAccessibleNames(QWidget &root, const TsiLang &lang, QStringView section);
