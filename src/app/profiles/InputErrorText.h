#pragma once

// What is wrong with a profile or backup the technician opened, in the window's language, the field named
// as the window shows it ("Cédule 3, De, jour" rather than schedules[0].from.day): the schedule by the tab
// of its slot, the device by its number, the file's own name for a field the window does not know.

#include "ConfigInput.h"

#include <QString>

class TsiLang;

QString InputErrorText(const TInputError &error, const TsiLang &lang);
