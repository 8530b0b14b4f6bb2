#pragma once

// Qt's own texts (the file dialogs' "Look in" and "File name", the buttons of message boxes) in the
// window's language: Qt's translations for that language, as the system installs them (Debian's
// qt6-translations-l10n), found through QLibraryInfo. English needs none.

#include <QByteArray>
#include <QList>

// language: LANGUAGE_ENGLISH or LANGUAGE_FRENCH. False when Qt's translations for it are not installed:
// the window still works, with Qt's texts in English.
bool InstallQtTranslations(int language);

// Qt's own dialogs format with the system's regional settings (the file dialog's sizes and dates). A
// system that gives none (no LC_ALL, LC_* or LANG, or only C or POSIX) would show "KiB" and "3 Jan 2027"
// in the French window: the window's language's own settings stand in for them. Settings the system does
// give are kept, the beacon's values (the voltage's decimal separator, the clock's time separator) follow
// them as ever.

// The locale to stand in, as an LC_ALL value ("fr_FR.UTF-8"), for the given environment variables' values
// (LC_ALL, the LC_* that format, LANG); empty when the system gives settings of its own.
QByteArray StandInLocale(int language, const QList<QByteArray> &regionalVariables);
// Sets LC_ALL to it where needed; before the application object exists, which reads the settings once.
void UseWindowLocaleWhereTheSystemHasNone(int language);
