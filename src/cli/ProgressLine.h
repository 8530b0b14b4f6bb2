#pragma once

// What a long-running command shows while it works. On a terminal, one status line rewritten in place
// (a carriage return and spaces over the rest, which every console understands), with lasting lines
// printed above it; otherwise (a pipe, a file, or --verbose with the traffic on standard error) plain
// lines only: the status lines that matter, once each, and no rewriting.

#include <QString>
#include <QTextStream>

class TProgressLine {
public:
    TProgressLine(QTextStream &output, bool inPlace);
    ~TProgressLine();
    TProgressLine(const TProgressLine &) = delete;
    TProgressLine &operator=(const TProgressLine &) = delete;

    // A state worth a line of its own in plain output too ("Waiting for a beacon ...").
    void Announce(const QString &text);
    // A passing step, shown on a terminal only.
    void Status(const QString &text);
    // A line that stays.
    void Line(const QString &text);
    // Clears the status line, leaving the cursor at the start of an empty line.
    void Clear();

private:
    void Show(const QString &text);

    QTextStream &FOutput;
    bool FInPlace;
    qsizetype FShown = 0; // characters of the status line now on the screen
};
