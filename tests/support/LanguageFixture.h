#pragma once

// The window's translation components on a form of their own, in the given language (LANGUAGE_ENGLISH,
// LANGUAGE_FRENCH): what a dialog shown by the window takes its words from, for the tests of the dialogs
// without the window.

#include "app/lang/TsiLang.h"
#include "lang/TranslationTable.h"

#include <QWidget>

struct TLanguage {
    explicit TLanguage(int language) {
        Lang.SetLangDispatcher(&Dispatcher);
        Dispatcher.SetActiveLanguage(language);
    }
    QWidget Form;
    TsiLangDispatcher Dispatcher;
    TsiLang Lang{&Form};
};
