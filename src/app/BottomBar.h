#pragma once

// A line of news in the window's bottom bar (what the operator should know but need not answer): shown
// until the next one, shortened with "…" when it is too long, whole in its tooltip.

class QString;
class QWidget;

void ShowBottomBarMessage(QWidget &bottomBar, const QString &text, const QString &detail);
