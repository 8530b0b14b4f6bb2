/*
 * Turns the operator's address text into a TTeamServerAddress, answers questions about it and
 * makes it fit to show. ParseTeamServerAddress splits the URL into host, port, user and database,
 * and stores each query option as a quoted key='value' string. Option() undoes that quoting, and
 * Key(), RequestedSslMode() and OverLocalSocket() are built on it, so Quoted and Unquoted must
 * stay exact inverses. When the address names no TLS mode, the service files and then the
 * environment are consulted. Nothing is cached: files and variables are read again at each call.
 */
#include "history/TeamServerAddress.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace {

// A value as libpq's connection string takes it.
QString Quoted(QString value) {
    // Backslashes must be doubled before quotes are escaped; in the other order the backslash put
    // before a quote would itself be doubled. The value it's becomes 'it\'s'.
    value.replace(u'\\', u"\\\\"_s);
    value.replace(u'\'', u"\\'"_s);
    return u'\'' + value + u'\'';
}

// The value Quoted gave, as it was.
QString Unquoted(const QString &quoted) {
    // Text without both enclosing quotes did not come from Quoted and is returned unchanged.
    if (quoted.size() < 2 || !quoted.startsWith(u'\'') || !quoted.endsWith(u'\''))
        return quoted;
    QString value;
    for (qsizetype at = 1; at < quoted.size() - 1; ++at) {
        if (quoted[at] == u'\\' && at + 1 < quoted.size() - 1)
            ++at;
        value += quoted[at];
    }
    return value;
}

const QString NoSecretInAddress =
    u"the server address must not hold a password; keep it in ~/.pgpass (mode 0600), a service file, or "
    u"type it when asked"_s;

QString FileText(const QString &path) {
    QFile file(path);
    // A service file is a few lines; anything far larger is not one.
    if (file.size() > 1024 * 1024 || !file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

} // namespace

QString TTeamServerAddress::Option(const QString &name) const {
    for (const QString &option : Options) {
        // The equals sign is part of the prefix, so that asking for host does not find hostaddr.
        if (option.startsWith(name + u'='))
            return Unquoted(option.mid(name.size() + 1));
    }
    return {};
}

QString TTeamServerAddress::Key() const {
    // A host option in the query takes precedence over the URL's host part.
    const QString host = Option(u"host"_s).isEmpty() ? Host : Option(u"host"_s);
    const QString service = Option(u"service"_s);
    // With only a service given, host and database are unknown here, so the service's name stands
    // for them. Otherwise gaps are filled: no host, no port and database fleet give
    // "localhost:5432/fleet".
    if (host.isEmpty() && Database.isEmpty() && !service.isEmpty())
        return u"service %1"_s.arg(service);
    return u"%1:%2/%3"_s.arg(host.isEmpty() ? u"localhost"_s : host)
        .arg(Port < 0 ? 5432 : Port)
        .arg(Database);
}

QString TTeamServerAddress::RequestedSslMode() const {
    if (const QString mode = Option(u"sslmode"_s); !mode.isEmpty())
        return mode;
    QString service = Option(u"service"_s);
    if (service.isEmpty())
        service = qEnvironmentVariable("PGSERVICE");
    if (!service.isEmpty()) {
        // libpq reads the user's file first and takes the entry from the first file that has it.
        for (const QString &path : ServiceFilePaths()) {
            const QString text = FileText(path);
            // The name is escaped so that a dot in it matches only a dot, and the multiline option
            // lets ^ and $ match at each line. A file that is absent or unreadable comes back as
            // empty text, matches nothing, and the next one is tried.
            if (QRegularExpression(u"^\\s*\\[%1\\]\\s*$"_s.arg(QRegularExpression::escape(service)),
                                   QRegularExpression::MultilineOption)
                    .match(text)
                    .hasMatch())
                return ServiceFileOption(text, service, u"sslmode"_s);
        }
    }
    return qEnvironmentVariable("PGSSLMODE");
}

bool TTeamServerAddress::OverLocalSocket() const {
    const QString host = Option(u"host"_s).isEmpty() ? Host : Option(u"host"_s);
    // A leading slash is a socket directory, a leading @ an abstract socket name.
    return host.startsWith(u'/') || host.startsWith(u'@');
}

QStringList ServiceFilePaths() {
    QStringList paths;
    const QString user = qEnvironmentVariable("PGSERVICEFILE");
    paths.append(user.isEmpty() ? QDir::homePath() + u"/.pg_service.conf"_s : user);
    const QString system = qEnvironmentVariable("PGSYSCONFDIR");
    paths.append((system.isEmpty() ? u"/etc/postgresql-common"_s : system) + u"/pg_service.conf"_s);
    return paths;
}

QString ServiceFileOption(const QString &fileText, const QString &service, const QString &option) {
    bool inEntry = false;
    for (QString line : fileText.split(u'\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            if (inEntry)
                return {}; // libpq stops at the end of the entry
            // The whole text between the brackets must equal the service, so [team2] does not open
            // the entry for team.
            inEntry = line.endsWith(u']') && line.mid(1, line.size() - 2) == service;
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        // Only the first equals sign separates, so a value may contain more of them. Spaces around
        // both parts go: "sslmode = require" gives "require".
        if (inEntry && equals > 0 && line.left(equals).trimmed() == option)
            return line.mid(equals + 1).trimmed();
    }
    return {};
}

QString AddressForDisplay(const QString &url) {
    QString shown = url;
    // user:password@ before the host: everything from the first colon after "//" up to the last "@"
    // before the path.
    const qsizetype start = shown.indexOf(u"//"_s);
    if (start >= 0) {
        const qsizetype pathAt = shown.indexOf(u'/', start + 2);
        const qsizetype queryAt = shown.indexOf(u'?', start + 2);
        qsizetype end = shown.size();
        if (pathAt >= 0)
            end = pathAt;
        if (queryAt >= 0 && queryAt < end)
            end = queryAt;
        const qsizetype at = shown.lastIndexOf(u'@', end - 1);
        const qsizetype colon = shown.indexOf(u':', start + 2);
        // The colon must come before the @ to introduce a password: ann:pw@db:5433 becomes
        // ann:***@db:5433, while in ann@db:5433 the colon belongs to the port and nothing changes.
        if (at > start && colon > start && colon < at)
            shown.replace(colon + 1, at - colon - 1, u"***"_s);
    }
    // password= and sslpassword= in the query, their names however they are spelt (%73slpassword).
    const qsizetype queryAt = shown.indexOf(u'?');
    if (queryAt >= 0) {
        QStringList items = shown.mid(queryAt + 1).split(u'&');
        for (QString &item : items) {
            const qsizetype equals = item.indexOf(u'=');
            const QString name =
                QUrl::fromPercentEncoding(item.left(equals < 0 ? item.size() : equals).toUtf8()).toLower();
            // Only the value is replaced; the name stays as it was typed, percent signs included.
            if (equals >= 0 && (name == u"password"_s || name == u"sslpassword"_s))
                item = item.left(equals + 1) + u"***"_s;
        }
        shown = shown.left(queryAt + 1) + items.join(u'&');
    }
    return shown;
}

std::optional<TTeamServerAddress> ParseTeamServerAddress(const QString &url, QString &error) {
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || (parsed.scheme() != u"postgresql"_s && parsed.scheme() != u"postgres"_s)) {
        error = u"\"%1\" is no server address; the form is postgresql://user@host[:port]/database"_s.arg(
            AddressForDisplay(url));
        return std::nullopt;
    }
    // The second test catches an empty password, as in ann:@db, which password() reports like none
    // at all. It looks only before the question mark, so an option's value may contain ":@".
    if (!parsed.password().isEmpty() || url.section(u'?', 0, 0).contains(u":@"_s)) {
        error = NoSecretInAddress;
        return std::nullopt;
    }
    TTeamServerAddress address;
    address.Url = url;
    address.Host = parsed.host();
    address.Port = parsed.port(-1);
    address.User = parsed.userName();
    // Drops the path's leading slash: "/fleet" gives "fleet", and a missing path gives an empty
    // name.
    address.Database = parsed.path().mid(1);
    if (address.Database.contains(u'/')) {
        error = u"\"%1\": the database is one name after the host"_s.arg(AddressForDisplay(url));
        return std::nullopt;
    }
    static const QRegularExpression key(u"^[a-z_]+$"_s);
    const QUrlQuery query(parsed);
    for (const auto &[name, value] : query.queryItems(QUrl::FullyDecoded)) {
        // Names arrive percent-decoded, so %70assword is refused as well. An sslpassword passes
        // and is kept among the options.
        if (name == u"password"_s) {
            error = NoSecretInAddress;
            return std::nullopt;
        }
        if (!key.match(name).hasMatch()) {
            error = u"\"%1\" is no connection option"_s.arg(AddressForDisplay(name));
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
