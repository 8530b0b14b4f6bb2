#pragma once

// Points out a drifted beacon clock on the label that shows it: a colour from the window's palette and a
// tooltip that says how far and which way. The label's text (and so its fitted font) stays as it is.

#include "ClockDrift.h"

#include <optional>

class QColor;
class QLabel;
class QWidget;
class TsiLang;

// drift: empty when the clock was not read; within the limit or empty, the label looks as usual.
void ShowClockDrift(QLabel &label, const std::optional<TClockDrift> &drift, const TsiLang &lang);

// The colour of a drifted clock: the palette's highlight, which stands out from the text in every theme.
QColor DriftColour(const QWidget &window);
