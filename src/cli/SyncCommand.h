#pragma once

// zybeacon sync: the laptop's history and the team's PostgreSQL server brought up to date with each other;
// zybeacon sync --create-schema: the server's tables and roles made, by its administrator.

#include "cli/ClientCommand.h"
#include "history/TeamServer.h"

#include <QString>

#include <optional>

class TSyncCommand final : public TClientCommand {
public:
    QString TakeOptions(const TCommandArguments &arguments) override;
    int Run(const TCommandContext &context) override;

private:
    QString FServerGiven; // --server, empty when the remembered address is used
    bool FCreateSchema = false;
};
