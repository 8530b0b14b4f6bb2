#pragma once

// The team server's address as the operator gives it: libpq's URL form,
// postgresql://[user@]host[:port][/database][?option=value&...]. A password has no place in it (it would
// end up in the shell's history, the settings and the process list): libpq's own means keep it. The
// passphrase of a client key (sslpassword) is used, never remembered (TeamSettings) nor shown.

#include <QString>
#include <QStringList>

#include <optional>

struct TTeamServerAddress {
    QString Url; // as given
    QString Host;
    int Port = -1;
    QString Database;
    QString User;
    QStringList Options; // libpq's key='value' pairs, quoted

    // The option's value as given in the address; empty when it is not there.
    QString Option(const QString &name) const;
    // The host and database, for prompts and messages: "db.example:5432/fleet".
    QString Key() const;
    // The TLS mode asked for: in the address, else in its service's entry (service= or PGSERVICE), else
    // PGSSLMODE; empty when nothing asks, and the connection then insists on a verified server.
    QString RequestedSslMode() const;
    // Over a Unix socket there is no one to pose as the server, and no TLS.
    bool OverLocalSocket() const;
};

// Empty, with the reason, when the text is no usable address. The reason never repeats a password that
// was typed into the text.
std::optional<TTeamServerAddress> ParseTeamServerAddress(const QString &url, QString &error);

// The text with whatever stands as a password in it (user:PASSWORD@, password=, sslpassword=) replaced by
// "***": what a message may show of an address.
QString AddressForDisplay(const QString &url);

// The value a service file's entry gives the option: libpq's pg_service.conf format ([name], then
// key=value lines, # comments). Empty when the entry or the option is not there.
QString ServiceFileOption(const QString &fileText, const QString &service, const QString &option);
// The service files libpq reads, the user's first.
QStringList ServiceFilePaths();
