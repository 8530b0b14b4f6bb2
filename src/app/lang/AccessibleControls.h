#pragma once

// Qt's own accessible labels and lists lose what a named control should tell: a label given a name no
// longer reads its text, and on Linux a drop-down list says its chosen item where its name should be. The
// interfaces here keep both: a label says its name and reads its text as its value (and as its text, to
// AT-SPI), a list says its name and its chosen item as value.

class QWidget;

// Gives a label or a drop-down list that is about to be named the interface of its kind in place of Qt's
// (which Qt makes as soon as a text changes); other controls keep Qt's.
void UseNamedControlInterface(QWidget &control);
