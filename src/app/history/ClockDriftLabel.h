#pragma once

// Points out a drifted beacon clock on the label that shows it, seen without hovering: the label in the
// warning colour, the details' note saying how far and which way, a tooltip with the whole sentence, and
// the same in the label's accessible name. The label's text (and so its fitted font) stays as it is.

#include "history/ClockDrift.h"

#include <optional>

class QColor;
class QLabel;
class QWidget;
class TsiLang;

// drift: empty when the clock was not read; within the limit or empty, the label looks as usual and the
// note is hidden.
void ShowClockDrift(QLabel &label, QLabel &note, const std::optional<TClockDrift> &drift,
                    const TsiLang &lang);

// The colour of a drifted clock: the warning colour, which stands out from the text in every theme.
QColor DriftColour(const QWidget &window);
