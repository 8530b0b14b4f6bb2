#include "profile/BackupFolder.h"

#include "link/BeaconFrame.h"
#include "profile/HexBackup.h"
#include "profile/WholeFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <cstring>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// New names carry a two-digit sequence within their second ("-01", "-02" ...), so that they sort, as text
// and in a file dialog alike, in the order the backups were made. Older names ("<time>.hex" and
// "<time>-2.hex" ...) are still read.
const QRegularExpression &BackupName() {
    static const QRegularExpression name(u"^(\\d{8}-\\d{6})(?:-(\\d{1,6}))?\\.hex$"_s);
    return name;
}

constexpr int LargestSequence = 99;
const QString StampFormat = u"yyyyMMdd-HHmmss"_s;

struct TBackupStamp {
    QString Time;
    int Sequence = 1;
    bool operator<(const TBackupStamp &other) const {
        return Time != other.Time ? Time < other.Time : Sequence < other.Sequence;
    }
};

// The folder as the system resolves it lies inside the root: a symbolic link planted in the backup folder
// is never followed to read or write elsewhere.
bool InsideRoot(const QString &folder, const QString &root) {
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    return !canonicalRoot.isEmpty() && canonicalFolder.startsWith(canonicalRoot + u'/');
}

// A name is taken by any entry, a symbolic link to nowhere included.
bool Taken(const QString &path) {
    const QFileInfo entry(path);
    return entry.exists() || entry.isSymLink();
}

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
    return NewestBackup(node, QDateTime::currentDateTimeUtc());
}

QString TBackupFolder::NewestBackup(quint16 node, const QDateTime &notAfter) const {
    // One unsorted pass over the folder: it runs at every refresh, and a node's folder gains a file with
    // every distinct configuration read, so listing, sorting and keeping all names would grow with it.
    const QString folder = NodeFolder(node);
    if (!InsideRoot(folder, FRoot))
        return {};
    // A name dated after the read was made while the computer's clock was ahead: it is not the newest.
    const QString latest = notAfter.toUTC().toString(StampFormat);
    QDirIterator entries(folder, {u"*.hex"_s}, QDir::Files | QDir::NoSymLinks);
    QString newest;
    TBackupStamp newestStamp;
    while (entries.hasNext()) {
        entries.next();
        const QString name = entries.fileName();
        const QRegularExpressionMatch match = BackupName().match(name);
        if (!match.hasMatch() || match.captured(1) > latest)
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
        const QString path = NewestBackup(node, readAt);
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
        result.ErrorKey = u"BACKUP_NO_FOLDER"_s;
        result.ErrorArguments = {QDir::toNativeSeparators(folder)};
        return result;
    }
    if (!InsideRoot(folder, FRoot)) {
        result.Error =
            u"the backup folder %1 leads out of %2 (a symbolic link); nothing is written there"_s.arg(
                QDir::toNativeSeparators(folder), QDir::toNativeSeparators(FRoot));
        result.ErrorKey = u"BACKUP_OUTSIDE"_s;
        result.ErrorArguments = {QDir::toNativeSeparators(folder), QDir::toNativeSeparators(FRoot)};
        return result;
    }

    // The bytes are written whole under a temporary name first; the backup's own name is then claimed by
    // a rename that never replaces a file, so two programs backing up one node in the same second each
    // keep their own file, and a failed write leaves no backup file at all.
    const QByteArray bytes = ConfigToHex(config) + '\n';
    const QString time = readAt.toUTC().toString(StampFormat);
    for (int sequence = 1; sequence <= LargestSequence; ++sequence) {
        const QString path =
            folder + u'/' + time + u'-' + u"%1"_s.arg(sequence, 2, 10, QLatin1Char('0')) + u".hex"_s;
        if (Taken(path))
            continue;
        QTemporaryFile file(folder + u"/.backup-XXXXXX"_s);
        if (!file.open() || !WriteAllBytes(file, bytes)) {
            result.Error = u"cannot write a backup in %1: %2"_s.arg(QDir::toNativeSeparators(folder),
                                                                    file.errorString());
            result.ErrorKey = u"BACKUP_NOT_WRITTEN"_s;
            result.ErrorArguments = {QDir::toNativeSeparators(folder), file.errorString()};
            return result;
        }
        if (file.rename(path)) {
            file.setAutoRemove(false);
            FNewest.remove(node);
            result.Path = path;
            result.Written = true;
            return result;
        }
        if (!Taken(path)) {
            result.Error =
                u"cannot write the backup %1: %2"_s.arg(QDir::toNativeSeparators(path), file.errorString());
            result.ErrorKey = u"BACKUP_NOT_NAMED"_s;
            result.ErrorArguments = {QDir::toNativeSeparators(path), file.errorString()};
            return result;
        }
        // Another program claimed the name since it was looked at: the next one.
    }
    result.Error = u"cannot write a backup in %1: %2 backups already made in that second"_s.arg(
        QDir::toNativeSeparators(folder), QString::number(LargestSequence));
    result.ErrorKey = u"BACKUP_SECOND_FULL"_s;
    result.ErrorArguments = {QDir::toNativeSeparators(folder), QString::number(LargestSequence)};
    return result;
}
