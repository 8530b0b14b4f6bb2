/*
 * Looks up option values for the commands and refuses stray words by default.
 */
#include "cli/ClientCommand.h"

using namespace Qt::StringLiterals;

QString TCommandArguments::Value(const QString &option) const {
    // A missing key gives an empty list, on which back() must not be called.
    const QStringList values = Given.value(option);
    return values.isEmpty() ? QString() : values.back();
}

QString TClientCommand::TakePositional(const QString &command, const QStringList &positional) {
    if (positional.isEmpty())
        return {};
    return u"%1 takes no further argument, \"%2\" is one too many"_s.arg(command, positional.front());
}
