#pragma once

class QLabel;
class QString;

// Sets the label's text at the largest font size (up to its parent's) at which the whole text fits the
// label's fixed width, so the device clock shows every digit in its narrow field.
void SetTextToFit(QLabel &label, const QString &text);
