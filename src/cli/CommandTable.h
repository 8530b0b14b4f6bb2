#pragma once

// The table of zybeacon's commands and options: what the dispatcher reads the command line against and
// what the help lists. A command is one row here and a class of its own over TClientCommand.

#include "cli/ClientCommand.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

struct TOptionRow {
    QStringList Names = {};  // as QCommandLineParser takes them; the last is the long name the commands use
    QString ValueName = {};  // empty for a switch
    bool Once = false;       // may be given at most once
    bool Everywhere = false; // applies to every command, so no command lists it
    QString Synopsis = {};   // in the help: "--format json|hex"
    QString Help = {};       // in the help: lines already wrapped, without their indent
    // The usage error for a command that does not take it; empty: "--NAME applies to" its commands.
    QString Refusal = {};

    QString LongName() const { return Names.back(); }
};

struct TOptionRefusal {
    QString Option;
    QString Text; // the usage error when the command is given the option; %1 is where it applies
};

struct TCommandRow {
    QString Name = {};
    QString Synopsis = {};    // in the help: "write FILE"
    QString Help = {};        // in the help: lines already wrapped, without their indent
    QStringList Options = {}; // the long names of the options it takes besides those taken everywhere
    QList<TOptionRefusal> Refusals = {}; // usage errors of its own for options it does not take
    std::unique_ptr<TClientCommand> (*Make)() = nullptr;
};

const QList<TOptionRow> &OptionTable();
const QList<TCommandRow> &CommandTable();

const TCommandRow *FindCommand(const QString &name);
// "read, write and diff": the commands that take the option, in table order, joined with the word given
// for the last ("and", "or").
QString CommandsTaking(const QString &option, const QString &lastJoin);
// Every command's name, joined the same way.
QString CommandNames(const QString &lastJoin);
