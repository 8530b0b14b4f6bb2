#pragma once

// The passphrase of secured beacon networks, a secret: read from a file only others cannot read (its
// first line), or asked on the terminal without echo. Never taken from the command line, never written
// anywhere by us.

#include <QString>

#include <optional>

struct TPassphraseFile {
    QString Passphrase;
    QString Error; // for the operator; empty when the passphrase was read
};

TPassphraseFile ReadPassphraseFile(const QString &path);

// Asks on the terminal with echo off; nothing when standard input is not a terminal.
std::optional<QString> AskPassphraseOnTerminal(const QString &prompt);
