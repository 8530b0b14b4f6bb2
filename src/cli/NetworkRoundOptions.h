#pragma once

// The command line of the round without the Wi-Fi menu: provision's --networks, --idle, --resume and
// --passphrase-file, read into the request; an empty text when they are right.

#include "cli/ClientCommand.h"
#include "cli/ProvisionCommand.h"

QString ReadNetworkRoundOptions(const TCommandArguments &arguments, TProvisionRequest &request);
