#pragma once

// The drop-down lists keep their sizes from the form, which were chosen for a narrower font than many
// desktops use: "Toujours en fonction" needs more than the 137-pixel mode list leaves beside a full-size
// arrow. So the window's lists get a narrower arrow and no inner indent, and a list whose longest item
// still does not fit shows its items in a font just small enough, refitted whenever its items change.

class QWidget;

void FitListsToTheirItems(QWidget &window);
