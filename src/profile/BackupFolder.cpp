#include "BackupFolder.h"

#include "BeaconFrame.h"
#include "HexBackup.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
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

std::optional<TBackupFolder::TNewest> TBackupFolder::Remembered(quint16 node,
                                                                const QDateTime &folderModified) const {
    const auto newest = FNewest.constFind(node);
    if (newest == FNewest.cend() || !folderModified.isValid() || newest->FolderModified != folderModified ||
        QFileInfo(newest->Path).lastModified() != newest->FileModified)
        return std::nullopt;
    return *newest;
}

TBackupResult TBackupFolder::Store(quint16 node, const TBeaconConfig &config, const QDateTime &readAt) const {
    TBackupResult result;
    // Looked at before the listing, so a change while it runs shows as a change next time.
    const QDateTime folderModified = QFileInfo(NodeFolder(node)).lastModified();
    std::optional<TNewest> newest = Remembered(node, folderModified);
    if (!newest) {
        FNewest.remove(node);
        const QString path = NewestBackup(node);
        QFile file(path);
        if (!path.isEmpty() && file.open(QIODevice::ReadOnly)) {
            const QDateTime fileModified = QFileInfo(file).lastModified();
            if (const TConfigInput kept = ConfigFromHex(file.read(4096)); kept.Config)
                newest = TNewest{folderModified, path, fileModified, *kept.Config};
        }
        // Remembered only once the folder has been still for a while: a time stamp may be as coarse as two
        // seconds, and a backup another program adds within the same tick would leave it as it was.
        const QDateTime now = QDateTime::currentDateTime();
        if (newest && folderModified.msecsTo(now) > 3000 && newest->FileModified.msecsTo(now) > 3000)
            FNewest.insert(node, *newest);
    }
    if (newest && SameBytes(newest->Config, config)) {
        result.Path = newest->Path;
        return result;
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
    FNewest.remove(node);
    result.Path = path;
    result.Written = true;
    return result;
}
