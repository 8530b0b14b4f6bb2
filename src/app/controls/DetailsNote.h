#pragma once

// The device details say whether each value is this moment's reading. A label whose value is not (nothing
// read yet, or kept from an earlier read the last refresh could not renew) keeps its text, greyed, with the
// reason in its tooltip and its accessible description; a short note on the group's title line says it in
// words, or warns of something in the values (a drifted clock), seen without hovering.

#include <QString>

class QColor;
class QGroupBox;
class QLabel;
class QWidget;

// why: empty when the label shows this moment's reading; it then looks as usual.
void MarkNotCurrent(QLabel &label, const QString &why);

// The note on the title line of group, right-aligned up to right (the group's own x), from the end of
// the title as each text is shown; named "LabelDetailsNote", hidden until shown.
QLabel *MakeDetailsNote(QGroupBox &group, int right);
// An empty text hides the note. A warning is drawn in the warning colour and says so to a screen reader.
void ShowDetailsNote(QLabel &note, const QString &text, const QString &warningName = QString());

// Text that warns: a dark orange, apart from the text and the highlight in every palette the window has.
QColor WarningColour();
