/*
 * Turns finished beacon records into CSV rows at the end of a file that may hold earlier rows.
 * Open must succeed first: it makes the folder and gives an empty file its header. Append then
 * formats one row, and both go through Write, which leaves the reason for a failure in FError.
 */
#include "ProvisionLog.h"

#include "BeaconText.h"
#include "CsvField.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

using namespace Qt::StringLiterals;

QByteArray ProvisionLogHeader() {
    return "time_utc,node_address,version,battery_volts,outcome,backup_file\r\n";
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
    // The column holds a bare number: "12.4 V" becomes "12.4". A text of two characters or fewer
    // ends up empty here and is logged as 0.
    text.chop(2); // " V"
    return text.isEmpty() ? u"0"_s : text;
}

QByteArray ProvisionLogRow(const TBeaconRecord &record) {
    const QStringList fields{
        RecordTime(record),
        NodeAddressText(record.Node.NodeAddress),
        RecordVersion(record),
        RecordVolts(record),
        record.OutcomeText(),
        record.BackupPath.isEmpty() ? QString() : QDir::toNativeSeparators(record.BackupPath),
    };
    QStringList row;
    for (const QString &field : fields)
        row.append(CsvField(field));
    return row.join(u',').toUtf8() + "\r\n";
}

bool TProvisionLog::Open(const QString &path) {
    const QFileInfo info(path);
    if (!info.absoluteDir().exists() && !QDir().mkpath(info.absolutePath())) {
        FError = u"cannot create the folder %1"_s.arg(QDir::toNativeSeparators(info.absolutePath()));
        return false;
    }
    FFile.setFileName(path);
    // Append puts each write at the end wherever the seek below leaves the position; read access
    // is for the check of the last byte.
    if (!FFile.open(QIODevice::ReadWrite | QIODevice::Append)) {
        FError = FFile.errorString();
        return false;
    }
    if (FFile.size() == 0)
        return Write(ProvisionLogHeader());
    // A file whose last line has no line break (edited by hand) would glue the first row to it.
    FFile.seek(FFile.size() - 1);
    if (FFile.read(1) != "\n")
        return Write("\r\n");
    return true;
}

bool TProvisionLog::Append(const TBeaconRecord &record) {
    return Write(ProvisionLogRow(record));
}

bool TProvisionLog::Write(const QByteArray &bytes) {
    // A short write counts as a failure, and the flush keeps no row waiting in the buffer for the
    // next one.
    if (FFile.write(bytes) != bytes.size() || !FFile.flush()) {
        FError = FFile.errorString();
        return false;
    }
    return true;
}
