#pragma once

// A password typed on the terminal without echo, for a server that asks for one. Only where the
// program has a terminal: a script or a service run without one is never asked anything.

#include <QString>

#include <optional>

// Whether there is a terminal to ask on.
bool HasTerminal();
// Shows the prompt and reads one line without echo; none when the terminal cannot be read, or when a
// signal (a Ctrl+C the program handles) came before the line ended.
std::optional<QString> AskPasswordOnTerminal(const QString &prompt);
