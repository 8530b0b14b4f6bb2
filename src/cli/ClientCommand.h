#pragma once

// The common base of zybeacon's commands. The dispatcher reads the command line against the table of
// commands (CommandTable.h), hands the command its arguments to check, then runs it with the streams.

#include "cli/CommandLine.h"

#include <QMap>
#include <QString>
#include <QStringList>

// The command line as one command sees it: what follows its name, and the options given.
struct TCommandArguments {
    QMap<QString, QStringList> Given; // each option given, by its long name, with its values in order
    TServerInfo Beacon;               // --beacon, or the default endpoint

    bool IsSet(const QString &option) const { return Given.contains(option); }
    // The last value given, as QCommandLineParser gives it; empty when the option is not set.
    QString Value(const QString &option) const;
};

struct TCommandContext {
    QIODevice &Input;
    QTextStream &Output;
    QTextStream &Errors;
    const TCommandLineSettings &Settings;
};

class TClientCommand {
public:
    virtual ~TClientCommand() = default;
    // Each check returns an empty text when all is right, otherwise the usage error for the operator.
    // First what follows the command's name (by default nothing may) ...
    virtual QString TakePositional(const QString &command, const QStringList &positional);
    // ... then, once every option given is known to apply to the command, their values.
    virtual QString TakeOptions(const TCommandArguments &arguments) = 0;
    // Returns a TExitCode.
    virtual int Run(const TCommandContext &context) = 0;
};
