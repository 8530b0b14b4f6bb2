#pragma once

// What is wrong with a profile or backup the technician opened, in the window's language, the field named
// as the window shows it ("Cédule 3, De, jour" rather than schedules[0].from.day): the schedule by the tab
// of its slot, the device by its number, the file's own name for a field the window does not know.

#include "profile/ConfigInput.h"

#include <QString>

class TsiLang;

QString InputErrorText(const TInputError &error, const TsiLang &lang);

// A message a layer below the window gives in English with its key and what fills its %1, %2, ..., in
// the window's language; the English text when the table has no row for the key.
QString WordedMessage(const QString &key, const QStringList &arguments, const QString &english,
                      const TsiLang &lang);
