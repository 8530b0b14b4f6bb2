#pragma once

// Qt's own texts (the file dialogs' "Look in" and "File name", the buttons of message boxes) in the
// window's language: Qt's translations for that language, as the system installs them (Debian's
// qt6-translations-l10n), found through QLibraryInfo. English needs none.

// language: LANGUAGE_ENGLISH or LANGUAGE_FRENCH. False when Qt's translations for it are not installed:
// the window still works, with Qt's texts in English.
bool InstallQtTranslations(int language);
