/*
 * Takes the operator's URL apart into what the connection needs and turns its query items into
 * quoted options. Parsing stops at the first thing it cannot accept and gives the reason; on
 * success the error text is left untouched. Key boils an address down to host, port and database.
 */
#include "TeamServerAddress.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace {

// A value as libpq's connection string takes it.
QString Quoted(QString value) {
    // Backslashes go first: the other way round, the one put before a quote would itself be
    // doubled. The value it's becomes 'it\'s'.
    value.replace(u'\\', u"\\\\"_s);
    value.replace(u'\'', u"\\'"_s);
    return u'\'' + value + u'\'';
}

} // namespace

QString TTeamServerAddress::Key() const {
    QString host = Host;
    for (const QString &option : Options) {
        if (option.startsWith(u"host="_s))
            host = option.mid(5);
    }
    // Defaults are written out, so that host db without a port and db with port 5432 share the key
    // db:5432/team. Another form would make known servers look new.
    return u"%1:%2/%3"_s.arg(host.isEmpty() ? u"localhost"_s : host)
        .arg(Port < 0 ? 5432 : Port)
        .arg(Database);
}

std::optional<TTeamServerAddress> ParseTeamServerAddress(const QString &url, QString &error) {
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || (parsed.scheme() != u"postgresql"_s && parsed.scheme() != u"postgres"_s)) {
        error = u"\"%1\" is no server address; the form is postgresql://user@host[:port]/database"_s.arg(url);
        return std::nullopt;
    }
    if (!parsed.password().isEmpty()) {
        error = u"the server address must not hold a password; keep it in ~/.pgpass (mode 0600), a service "
                u"file, or type it when asked"_s;
        return std::nullopt;
    }
    TTeamServerAddress address;
    address.Url = url;
    address.Host = parsed.host();
    address.Port = parsed.port(-1);
    address.User = parsed.userName();
    // The path begins with the slash after the host: /team gives team, and no path gives an empty
    // name.
    address.Database = parsed.path().mid(1);
    if (address.Database.contains(u'/')) {
        error = u"\"%1\": the database is one name after the host"_s.arg(url);
        return std::nullopt;
    }
    static const QRegularExpression key(u"^[a-z_]+$"_s);
    const QUrlQuery query(parsed);
    // Names and values are decoded before the checks, so a semicolon written as %3B is caught too.
    for (const auto &[name, value] : query.queryItems(QUrl::FullyDecoded)) {
        if (!key.match(name).hasMatch()) {
            error = u"\"%1\" is no connection option"_s.arg(name);
            return std::nullopt;
        }
        if (name == u"password"_s) {
            error = u"the server address must not hold a password; keep it in ~/.pgpass (mode 0600), a "
                    u"service file, or type it when asked"_s;
            return std::nullopt;
        }
        // Qt's driver takes the options apart at semicolons.
        if (value.contains(u';')) {
            error = u"the option %1 may not hold a semicolon"_s.arg(name);
            return std::nullopt;
        }
        address.Options.append(name + u'=' + Quoted(value));
    }
    return address;
}
