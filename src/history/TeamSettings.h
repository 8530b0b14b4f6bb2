#pragma once

// What a laptop remembers about its team: the team server to synchronise the history with, and the name
// it gives the visits it records. One small settings file in the user's configuration folder
// (~/.config/zybeaconcfg/team.ini on Linux), shared by the window and the command-line client. It never
// holds a password or a key's passphrase: libpq's own means (~/.pgpass, a service file) keep those.

#include <QString>

struct TTeamSettings {
    QString Server; // the server's address in libpq's URL form, without a password; empty: none yet
    QString Origin; // the name of this computer's visits; empty: the computer's host name
};

QString DefaultTeamSettingsPath();
TTeamSettings ReadTeamSettings(const QString &path = DefaultTeamSettingsPath());
// False, with the reason, when the file cannot be written. The address is kept without its secrets
// (TeamServerWithoutSecrets), in a file only its owner may read.
bool SaveTeamServer(const QString &server, QString &error, const QString &path = DefaultTeamSettingsPath());

// The address without the options that carry a secret (sslpassword, the passphrase of the login's key):
// libpq asks for it, or takes it from a service file, when it is not given.
QString TeamServerWithoutSecrets(const QString &server);

// The origin setting, or the computer's host name when there is none.
QString LocalOriginName(const QString &settingsPath = DefaultTeamSettingsPath());
