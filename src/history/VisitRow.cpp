/*
 * Turns a visit into bound SQL values and a result row back into a visit. Values are matched by
 * position alone: the column list, the placeholders and BindVisit share one order of fourteen,
 * while the select list and VisitFromRow share another of sixteen, with the id in front and the
 * received time last. A column added or moved in one place must follow in its partners.
 */
#include "history/VisitRow.h"

#include "profile/HexBackup.h"

#include <QSqlQuery>
#include <QStringList>
#include <QUuid>
#include <QVariant>

using namespace Qt::StringLiterals;

namespace {

template <class T>
QVariant Nullable(const std::optional<T> &value) {
    return value ? QVariant::fromValue(*value) : QVariant();
}

// Empty text is stored as NULL; VisitFromRow's toString() turns it back into an empty string.
QVariant NullableText(const QString &text) {
    return text.isEmpty() ? QVariant() : QVariant(text);
}

} // namespace

QString StoredTime(const QDateTime &time) {
    return time.toUTC().toString(Qt::ISODateWithMs);
}

// Text that does not parse gives an invalid QDateTime, not an error.
QDateTime TimeFromStore(const QVariant &stored) {
    return QDateTime::fromString(stored.toString(), Qt::ISODateWithMs).toUTC();
}

QString NewVisitUuid() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString VisitValueColumns() {
    return u"uuid, origin, recorded_utc, node, version, battery_raw, battery_volts, device_clock, "
           u"computer_clock, source, outcome, backup_file, config_hex, network"_s;
}

QString VisitValuePlaceholders(TVisitDatabase database) {
    // PostgreSQL keeps the time as a time and the identity as a UUID; SQLite keeps both as text.
    if (database == TVisitDatabase::Postgres)
        return u"(?::uuid, ?, ?::timestamptz, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s;
    return u"(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s;
}

void BindVisit(QSqlQuery &query, int first, const THistoryVisit &visit) {
    int index = first;
    // Each call takes the next position, so the order of the calls below is the column order. With
    // first = 14, the second row of a statement, the uuid goes to 14 and the network to 27.
    const auto bind = [&](const QVariant &value) { query.bindValue(index++, value); };
    bind(visit.Uuid);
    bind(NullableText(visit.Origin));
    bind(StoredTime(visit.RecordedAt));
    bind(int(visit.Node));
    bind(NullableText(visit.Version));
    bind(visit.BatteryRaw ? QVariant(int(*visit.BatteryRaw)) : QVariant());
    bind(Nullable(visit.BatteryVolts));
    bind(visit.DeviceClock ? QVariant(qint64(*visit.DeviceClock)) : QVariant());
    bind(Nullable(visit.ComputerClock));
    bind(visit.Source);
    bind(visit.Outcome);
    bind(NullableText(visit.BackupFile));
    bind(visit.Config ? QVariant(QString::fromLatin1(ConfigToHex(*visit.Config))) : QVariant());
    bind(NullableText(visit.Network));
}

QStringList VisitSelectColumns(TVisitDatabase database, const QString &idColumn) {
    const QString uuid = database == TVisitDatabase::Postgres ? u"uuid::text"_s : u"uuid"_s;
    // Formats the server's time as the same text StoredTime writes, such as
    // 2024-05-01T10:00:00.000Z, so TimeFromStore reads both databases alike.
    const QString time =
        database == TVisitDatabase::Postgres
            ? u"to_char(recorded_utc AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"')"_s
            : u"recorded_utc"_s;
    const QString received =
        database == TVisitDatabase::Postgres
            ? u"to_char(received_utc AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"')"_s
            : u"received_utc"_s;
    return {idColumn,          uuid,
            u"origin"_s,       time,
            u"node"_s,         u"version"_s,
            u"battery_raw"_s,  u"battery_volts"_s,
            u"device_clock"_s, u"computer_clock"_s,
            u"source"_s,       u"outcome"_s,
            u"backup_file"_s,  u"config_hex"_s,
            u"network"_s,      received};
}

QString VisitSelectList(TVisitDatabase database, const QString &idColumn) {
    return VisitSelectColumns(database, idColumn).join(u", "_s);
}

THistoryVisit VisitFromRow(const QSqlQuery &row) {
    THistoryVisit visit;
    visit.Id = row.value(0).toLongLong();
    visit.Uuid = row.value(1).toString();
    visit.Origin = row.value(2).toString();
    visit.RecordedAt = TimeFromStore(row.value(3));
    visit.Node = static_cast<quint16>(row.value(4).toUInt());
    visit.Version = row.value(5).toString();
    // NULL must be tested before converting: toUInt() would give 0, which looks like a real
    // reading. The optional stays empty instead.
    if (!row.isNull(6))
        visit.BatteryRaw = static_cast<quint16>(row.value(6).toUInt());
    if (!row.isNull(7))
        visit.BatteryVolts = row.value(7).toDouble();
    if (!row.isNull(8))
        visit.DeviceClock = static_cast<qint32>(row.value(8).toLongLong());
    if (!row.isNull(9))
        visit.ComputerClock = row.value(9).toLongLong();
    visit.Source = row.value(10).toString();
    visit.Outcome = row.value(11).toString();
    visit.BackupFile = row.value(12).toString();
    if (!row.isNull(13)) {
        const TConfigInput config = ConfigFromHex(row.value(13).toString().toLatin1());
        // Stored text that yields no configuration leaves Config empty, and the rest of the visit
        // is still read.
        if (config.Config)
            visit.Config = *config.Config;
    }
    visit.Network = row.value(14).toString();
    if (!row.isNull(15))
        visit.ReceivedAt = TimeFromStore(row.value(15));
    return visit;
}
