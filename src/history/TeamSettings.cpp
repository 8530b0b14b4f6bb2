/*
 * Keeps the team server's address and this computer's origin name in one small INI file. Reading
 * yields both values, empty when unset, and LocalOriginName puts a usable name in place of an
 * empty origin. Saving writes only the server, passed first through TeamServerWithoutSecrets, and
 * succeeds only once the file is also restricted to its owner.
 */
#include "history/TeamSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <QSysInfo>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

const QString ServerKey = u"team/server"_s;
const QString OriginKey = u"team/origin"_s;

} // namespace

QString DefaultTeamSettingsPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           u"/zybeaconcfg/team.ini"_s;
}

TTeamSettings ReadTeamSettings(const QString &path) {
    const QSettings settings(path, QSettings::IniFormat);
    // Trimming makes a value of nothing but spaces count as unset. The order must follow the
    // fields of TTeamSettings.
    return {settings.value(ServerKey).toString().trimmed(), settings.value(OriginKey).toString().trimmed()};
}

bool SaveTeamServer(const QString &server, QString &error, const QString &path) {
    const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
    // Made the owner's alone before anything is written, so that the file is never readable by others.
    if (!QFile::exists(path)) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.setPermissions(ownerOnly);
    }
    {
        QSettings settings(path, QSettings::IniFormat);
        settings.setValue(ServerKey, TeamServerWithoutSecrets(server));
        // Forces the write now, so that status() tells whether it worked; otherwise it could fail
        // unnoticed after the return.
        settings.sync();
        if (settings.status() != QSettings::NoError) {
            error = u"cannot write the settings file %1"_s.arg(path);
            return false;
        }
    }
    // A file an earlier program left readable by others becomes the owner's too.
    if (!QFile::setPermissions(path, ownerOnly)) {
        error = u"cannot make the settings file %1 readable by its owner only"_s.arg(path);
        return false;
    }
    return true;
}

QString TeamServerWithoutSecrets(const QString &server) {
    const qsizetype question = server.indexOf(u'?');
    if (question < 0)
        return server;
    QStringList kept;
    for (const QString &option : server.mid(question + 1).split(u'&', Qt::SkipEmptyParts)) {
        // Names are decoded only for the comparison; options that stay keep their spelling.
        const QString name =
            QUrl::fromPercentEncoding(option.section(u'=', 0, 0).toUtf8()).trimmed().toLower();
        if (name != u"sslpassword"_s && name != u"password"_s)
            kept.append(option);
    }
    // The question mark goes when no option is left: "db/fleet?sslpassword=x" becomes "db/fleet",
    // and with "&sslmode=require" added it becomes "db/fleet?sslmode=require".
    return server.left(question) + (kept.isEmpty() ? QString() : u'?' + kept.join(u'&'));
}

QString LocalOriginName(const QString &settingsPath) {
    const QString origin = ReadTeamSettings(settingsPath).Origin;
    if (!origin.isEmpty())
        return origin;
    const QString host = QSysInfo::machineHostName();
    // The fixed name ensures that the result is never empty, even when the system reports no host
    // name.
    return host.isEmpty() ? u"unnamed"_s : host;
}
