#include "round/ProvisionLog.h"

#include "link/BeaconText.h"
#include "profile/BackupFolder.h"
#include "profile/CsvField.h"
#include "profile/WholeFile.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QStringList>

using namespace Qt::StringLiterals;

QString DefaultProvisioningLog() {
    return ZyDataFolder() + u"/provisioning.csv"_s;
}

namespace {

const QStringList WithoutNetworkColumns{u"time_utc"_s,      u"node_address"_s, u"version"_s,
                                        u"battery_volts"_s, u"outcome"_s,      u"backup_file"_s};
const QStringList AccessPointColumns{u"bssid"_s, u"profile"_s, u"profile_sha256"_s};

QStringList Columns(TProvisionLogLayout layout) {
    QStringList columns = WithoutNetworkColumns;
    if (layout != TProvisionLogLayout::WithoutNetwork)
        columns.append(u"network"_s);
    if (layout == TProvisionLogLayout::WithAccessPoint)
        columns += AccessPointColumns;
    return columns;
}

} // namespace

QByteArray ProvisionLogHeader(TProvisionLogLayout layout) {
    return CsvLine(Columns(layout));
}

QString RecordTime(const TBeaconRecord &record) {
    return record.Time.toUTC().toString(u"yyyy-MM-ddTHH:mm:ssZ"_s);
}

QString RecordVersion(const TBeaconRecord &record) {
    return record.Info ? VersionText(*record.Info) : QString();
}

QString RecordVolts(const TBeaconRecord &record) {
    if (!record.Info)
        return {};
    QString text = VoltageText(RawToVoltage(record.Info->BatteryRaw), u"."_s);
    text.chop(2); // " V"
    return text.isEmpty() ? u"0"_s : text;
}

QByteArray ProvisionLogRow(const TBeaconRecord &record, TProvisionLogLayout layout) {
    QStringList fields{
        RecordTime(record),
        record.HasNode ? NodeAddressText(record.Node.NodeAddress) : QString(),
        RecordVersion(record),
        RecordVolts(record),
        record.OutcomeText(),
        record.BackupPath.isEmpty() ? QString() : QDir::toNativeSeparators(record.BackupPath),
    };
    if (layout != TProvisionLogLayout::WithoutNetwork)
        fields.append(record.Network);
    if (layout == TProvisionLogLayout::WithAccessPoint)
        fields += QStringList{record.Bssid, record.ProfileName, record.ProfileHash};
    return CsvLine(fields);
}

bool TProvisionLog::Open(const QString &path) {
    const QFileInfo info(path);
    if (!info.absoluteDir().exists() && !QDir().mkpath(info.absolutePath())) {
        FError = u"cannot create the folder %1"_s.arg(QDir::toNativeSeparators(info.absolutePath()));
        return false;
    }
    const bool existed = info.exists();
    FFile.setFileName(path);
    // Unbuffered: a row either reaches the file at once or its failure is known here, and nothing of it is
    // left in a buffer that a later flush could append half of.
    if (!FFile.open(QIODevice::ReadWrite | QIODevice::Append | QIODevice::Unbuffered)) {
        FError = FFile.errorString();
        return false;
    }
    if (FFile.size() == 0) {
        if (Write(ProvisionLogHeader()))
            return true;
        if (!existed) // a log that could not even take its header is not left behind empty
            FFile.remove();
        return false;
    }
    FFile.seek(0);
    const QByteArray firstLine = FFile.readLine(ProvisionLogHeader().size() + 1);
    FLayout = NewestProvisionLogLayout;
    for (const TProvisionLogLayout older :
         {TProvisionLogLayout::WithoutNetwork, TProvisionLogLayout::WithNetwork})
        if (firstLine == ProvisionLogHeader(older))
            FLayout = older;
    // A file whose last line has no line break (edited by hand) would glue the first row to it.
    FFile.seek(FFile.size() - 1);
    if (FFile.read(1) != "\n")
        return Write("\r\n");
    return true;
}

bool TProvisionLog::Append(const TBeaconRecord &record) {
    return Write(ProvisionLogRow(record, FLayout));
}

bool TProvisionLog::Write(const QByteArray &bytes) {
    const qint64 before = FFile.size();
    if (WriteAllBytes(FFile, bytes))
        return true;
    FError = FFile.errorString();
    // The rows already there stay whole: a row cut short by a full disk is taken out again.
    FFile.resize(before);
    return false;
}

bool TLoggedVisit::Configured() const {
    return Outcome == ConfiguredOutcomeName || Outcome == AlreadyConfiguredOutcomeName;
}

TProvisionLogContents ReadProvisionLog(const QByteArray &bytes) {
    TProvisionLogContents contents;
    const QList<QStringList> rows = CsvRows(QString::fromUtf8(bytes));
    if (rows.isEmpty()) {
        contents.HasNetworkColumn = true; // a new log: it is begun in the newest layout
        return contents;
    }
    const QStringList &header = rows.front();
    const qsizetype outcome = header.indexOf(u"outcome"_s);
    if (outcome < 0) {
        contents.Error = u"not a provisioning log (no outcome column)"_s;
        return contents;
    }
    const qsizetype network = header.indexOf(u"network"_s);
    const qsizetype bssid = header.indexOf(u"bssid"_s);
    const qsizetype hash = header.indexOf(u"profile_sha256"_s);
    contents.HasNetworkColumn = network >= 0;
    const auto column = [](const QStringList &row, qsizetype index) {
        return index >= 0 && index < row.size() ? row[index] : QString();
    };
    for (qsizetype index = 1; index < rows.size(); ++index) {
        const QStringList &row = rows[index];
        if (row.size() <= outcome)
            continue; // a note, or a row cut short
        contents.Visits.append({row[outcome], column(row, network), column(row, bssid), column(row, hash)});
    }
    return contents;
}

TResumeLog ReadResumeLog(const QString &path, const QString &profileHash) {
    TResumeLog result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.Error = u"cannot read %1: %2"_s.arg(QDir::toNativeSeparators(path), file.errorString());
        return result;
    }
    const TProvisionLogContents contents = ReadProvisionLog(file.readAll());
    if (contents.Error.isEmpty() && !contents.HasNetworkColumn)
        result.Error =
            u"%1 is not a provisioning log with a network column"_s.arg(QDir::toNativeSeparators(path));
    else if (!contents.Error.isEmpty())
        result.Error = QDir::toNativeSeparators(path) + u": "_s + contents.Error;
    if (!result.Error.isEmpty())
        return result;
    result.Done = DoneAccessPoints(contents, profileHash);
    return result;
}

TDoneAccessPoints DoneAccessPoints(const TProvisionLogContents &contents, const QString &profileHash) {
    QHash<QString, bool> accessPoints; // the latest row of each decides
    QHash<QString, bool> names;
    for (const TLoggedVisit &visit : contents.Visits) {
        if (visit.Network.isEmpty())
            continue; // a row without a network (provisioned from the Wi-Fi menu)
        // A row that names its profile counts only for the same bytes; older rows name none.
        const bool done =
            visit.Configured() && (visit.ProfileHash.isEmpty() || visit.ProfileHash == profileHash);
        if (visit.Bssid.isEmpty())
            names.insert(visit.Network, done);
        else
            accessPoints.insert(AccessPointKey(visit.Network, visit.Bssid), done);
    }
    TDoneAccessPoints done;
    for (auto entry = accessPoints.cbegin(); entry != accessPoints.cend(); ++entry)
        if (entry.value())
            done.AccessPoints.insert(entry.key());
    for (auto entry = names.cbegin(); entry != names.cend(); ++entry)
        if (entry.value())
            done.Names.insert(entry.key());
    return done;
}
