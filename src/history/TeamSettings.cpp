/*
 * Reads and writes the team's ini file, opening it anew on each call, so that no state is held in
 * between.
 */
#include "TeamSettings.h"

#include <QSettings>
#include <QStandardPaths>
#include <QSysInfo>

using namespace Qt::StringLiterals;

namespace {

const QString ServerKey = u"team/server"_s;
const QString OriginKey = u"team/origin"_s;

} // namespace

QString DefaultTeamSettingsPath() {
    // The generic location has no program name in it, so programs with different names find the
    // same file.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           u"/zybeaconcfg/team.ini"_s;
}

TTeamSettings ReadTeamSettings(const QString &path) {
    const QSettings settings(path, QSettings::IniFormat);
    return {settings.value(ServerKey).toString().trimmed(), settings.value(OriginKey).toString().trimmed()};
}

bool SaveTeamServer(const QString &server, QString &error, const QString &path) {
    QSettings settings(path, QSettings::IniFormat);
    settings.setValue(ServerKey, server);
    // Writes now rather than at some later time, so that status() can tell whether it worked.
    settings.sync();
    if (settings.status() != QSettings::NoError) {
        error = u"cannot write the settings file %1"_s.arg(path);
        return false;
    }
    return true;
}

QString LocalOriginName(const QString &settingsPath) {
    const QString origin = ReadTeamSettings(settingsPath).Origin;
    if (!origin.isEmpty())
        return origin;
    const QString host = QSysInfo::machineHostName();
    // With neither a setting nor a host name there is still a fixed word, so the result is never
    // empty.
    return host.isEmpty() ? u"unnamed"_s : host;
}
