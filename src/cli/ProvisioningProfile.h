#pragma once

// Reads the profile a fleet is provisioned with: a JSON profile or a hex backup, from a file or from
// standard input ("-"), checked completely before anything is sent.

#include "ConfigInput.h"

#include <QIODevice>
#include <QString>

// On error, Error.Field is the file's name (or "standard input") and Error.Message what is wrong.
TConfigInput ReadProvisioningProfile(const QString &name, QIODevice &standardInput);
