#include "BackupFolder.h"

#include "BeaconFrame.h"
#include "HexBackup.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

#include <cstring>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Two reads within one second that differ get "-2", "-3" ... after the time, so no backup is overwritten.
const QRegularExpression &BackupName() {
    static const QRegularExpression name(u"^(\\d{8}-\\d{6})(?:-(\\d{1,6}))?\\.hex$"_s);
    return name;
}

struct TBackupStamp {
    QString Time;
    int Sequence = 1;
    bool operator<(const TBackupStamp &other) const {
        return Time != other.Time ? Time < other.Time : Sequence < other.Sequence;
    }
};

} // namespace

QString ZyDataFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + u"/zybeaconcfg"_s;
}

TBackupFolder::TBackupFolder(QString root) : FRoot(std::move(root)) {}

QString TBackupFolder::DefaultRoot() {
    return ZyDataFolder() + u"/backups"_s;
}

QString TBackupFolder::NodeFolder(quint16 node) const {
    return FRoot + u'/' + u"%1"_s.arg(node, 5, 10, QLatin1Char('0'));
}

QString TBackupFolder::NewestBackup(quint16 node) const {
    // One unsorted pass over the folder: it runs at every refresh, and a node's folder gains a file with
    // every distinct configuration read, so listing, sorting and keeping all names would grow with it.
    const QString folder = NodeFolder(node);
    QDirIterator entries(folder, {u"*.hex"_s}, QDir::Files);
    QString newest;
    TBackupStamp newestStamp;
    while (entries.hasNext()) {
        entries.next();
        const QString name = entries.fileName();
        const QRegularExpressionMatch match = BackupName().match(name);
        if (!match.hasMatch())
            continue;
        const TBackupStamp stamp{match.captured(1), match.hasCaptured(2) ? match.captured(2).toInt() : 1};
        if (newest.isEmpty() || newestStamp < stamp) {
            newest = name;
            newestStamp = stamp;
        }
    }
    return newest.isEmpty() ? QString() : folder + u'/' + newest;
}

TBackupResult TBackupFolder::Store(quint16 node, const TBeaconConfig &config, const QDateTime &readAt) const {
    TBackupResult result;
    const QString newest = NewestBackup(node);
    if (!newest.isEmpty()) {
        QFile file(newest);
        if (file.open(QIODevice::ReadOnly)) {
            const TConfigInput kept = ConfigFromHex(file.read(4096));
            if (kept.Config && SameBytes(*kept.Config, config)) {
                result.Path = newest;
                return result;
            }
        }
    }

    const QString folder = NodeFolder(node);
    if (!QDir().mkpath(folder)) {
        result.Error = u"cannot create the backup folder %1"_s.arg(QDir::toNativeSeparators(folder));
        return result;
    }
    const QString time = readAt.toUTC().toString(u"yyyyMMdd-HHmmss"_s);
    QString path = folder + u'/' + time + u".hex"_s;
    for (int sequence = 2; QFile::exists(path); ++sequence)
        path = folder + u'/' + time + u'-' + QString::number(sequence) + u".hex"_s;

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(ConfigToHex(config) + '\n') < 0 || !file.commit()) {
        result.Error =
            u"cannot write the backup %1: %2"_s.arg(QDir::toNativeSeparators(path), file.errorString());
        return result;
    }
    result.Path = path;
    result.Written = true;
    return result;
}
