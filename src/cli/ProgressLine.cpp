#include "cli/ProgressLine.h"

TProgressLine::TProgressLine(QTextStream &output, bool inPlace) : FOutput(output), FInPlace(inPlace) {}

TProgressLine::~TProgressLine() {
    Clear();
}

void TProgressLine::Announce(const QString &text) {
    if (FInPlace)
        Show(text);
    else
        FOutput << text << Qt::endl;
}

void TProgressLine::Status(const QString &text) {
    if (FInPlace)
        Show(text);
}

void TProgressLine::Line(const QString &text) {
    Clear();
    FOutput << text << Qt::endl;
}

void TProgressLine::Clear() {
    if (FShown == 0)
        return;
    FOutput << '\r' << QString(FShown, u' ') << '\r' << Qt::flush;
    FShown = 0;
}

void TProgressLine::Show(const QString &text) {
    FOutput << '\r' << text;
    // After 10 characters a text of 6 leaves 4 behind: 4 spaces cover them, and the rewrite puts
    // the cursor after the text.
    if (FShown > text.size())
        FOutput << QString(FShown - text.size(), u' ') << '\r' << text;
    FOutput << Qt::flush;
    FShown = text.size();
}
