#pragma once

// The window program's start-up. The command line is read before the graphical application exists, so
// --help, --version and a malformed value are answered on a terminal that has no display.

#include "app/startup/Application.h"
#include "app/startup/WindowCommandLine.h"

#include <QString>

#include <memory>
#include <optional>

// Exit code of a window program that cannot open its window (no graphical session, or the demo's
// simulated beacon cannot listen).
inline constexpr int ExitWindowCannotStart = 1;

// One of the options Qt's graphical application reads and takes out of the arguments itself (-platform,
// -style, ...), written with one dash or two.
bool IsToolkitOption(const QString &argument);

// The command line, parsed under a short-lived core application (the parser's help text needs one).
// Empty when only the graphical application can tell: the parse failed and an argument is one of Qt's own
// options, which are known only once the graphical application has taken them out.
std::optional<TCommandLine> ParseCommandLineBeforeDisplay(int &argc, char **argv);

// Prints what the parse asked to print (help and version on standard output, an error on standard error)
// and returns the exit code.
int AnswerCommandLine(const TCommandLine &options);

// The graphical application. Without a display Qt ends the process with its own message; a line of ours
// follows it, saying what the window needs and which program works without one, and the process exits
// with ExitWindowCannotStart.
std::unique_ptr<TApplication> StartGraphicalApplication(int &argc, char **argv);
