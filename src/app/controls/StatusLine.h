#pragma once

// The bottom bar's status line, where each feature beside the editor (profiles and backups, the history)
// tells the technician what it did: one line laid over the bar, hidden while there is nothing to tell.

#include <QString>

class QLabel;
class QWidget;

class TStatusLine {
public:
    // bar: the window's bottom bar; the line is its child, named "ProfileStatus".
    explicit TStatusLine(QWidget &bar);

    // Replaces what the line tells; an empty text hides it.
    void Show(const QString &text);
    // What the line tells now (empty when hidden), whole even where the bar shows it cut.
    QString Text() const;

private:
    QWidget &FBar;
    QLabel *FLabel = nullptr;
};
