#pragma once

// Writes one language of the translation table into a window's controls.

#include "lang/TranslationTable.h"

class QWidget;

// Applies the rows of the captions, multi-lines, other-strings and added-texts sections, in table order, for
// the given language. A row's component is found by the name before the point of its key (the window by its
// class name); the property is set only when the row has a text for the language and the property holds
// another value. Rows whose component or property has no counterpart here are skipped.
void ApplyLanguageToForm(QWidget *form, const TTranslationTable &table, int language);
