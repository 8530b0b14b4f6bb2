#pragma once

// The team server's address as the operator gives it: libpq's URL form,
// postgresql://[user@]host[:port][/database][?option=value&...]. A password has no place in it (it would
// end up in the shell's history, the settings and the process list): libpq's own means keep it.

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

    // What the laptop's bookkeeping knows this server by: the same server whoever logs in.
    QString Key() const;
};

// Empty, with the reason, when the text is no usable address.
std::optional<TTeamServerAddress> ParseTeamServerAddress(const QString &url, QString &error);
