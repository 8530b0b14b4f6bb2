#pragma once

// The window's dark bands: the header with its title, the bottom bar and the bar's status line. Their
// colours and fonts are set as palettes and fonts, not style sheets: a style sheet puts a style of its
// own on the widget and everything inside it, parsed and matched for each, about a tenth of what the
// window's own code adds to its creation. The look is the same pixel for pixel.

class QLabel;
class QWidget;

// The header: a gradient from top to bottom, its title white and bold at 11 points.
void PaintHeader(QWidget &header, QLabel &title);
// The bottom bar, and the status line laid over it: white on the bar's colour.
void PaintBottomBar(QWidget &bar);
void PaintStatusLine(QLabel &status);
