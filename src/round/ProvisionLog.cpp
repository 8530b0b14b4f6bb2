#include "ProvisionLog.h"

#include "BackupFolder.h"
#include "BeaconText.h"
#include "CsvField.h"
#include "WholeFile.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

using namespace Qt::StringLiterals;

QString DefaultProvisioningLog() {
    return ZyDataFolder() + u"/provisioning.csv"_s;
}

QByteArray ProvisionLogHeader() {
    return "time_utc,node_address,version,battery_volts,outcome,backup_file,network\r\n";
}

QByteArray ProvisionLogHeaderWithoutNetwork() {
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
    text.chop(2); // " V"
    return text.isEmpty() ? u"0"_s : text;
}

QByteArray ProvisionLogRow(const TBeaconRecord &record, bool withNetwork) {
    QStringList fields{
        RecordTime(record),
        record.HasNode ? NodeAddressText(record.Node.NodeAddress) : QString(),
        RecordVersion(record),
        RecordVolts(record),
        record.OutcomeText(),
        record.BackupPath.isEmpty() ? QString() : QDir::toNativeSeparators(record.BackupPath),
    };
    if (withNetwork)
        fields.append(record.Network);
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
    FWithNetwork = firstLine != ProvisionLogHeaderWithoutNetwork();
    // A file whose last line has no line break (edited by hand) would glue the first row to it.
    FFile.seek(FFile.size() - 1);
    if (FFile.read(1) != "\n")
        return Write("\r\n");
    return true;
}

bool TProvisionLog::Append(const TBeaconRecord &record) {
    return Write(ProvisionLogRow(record, FWithNetwork));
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
