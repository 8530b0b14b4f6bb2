/*
 * Writes SQLite history files in three successive layouts and runs plain SQL on such files.
 * WriteEarlierHistory gathers one list of statements, in the order schema, visits, sync cursors,
 * networks, version number, and passes it to RunOnSqliteFile, which executes it on a connection of
 * its own. The visits returned are the ones the INSERT statements were made from, so a test can
 * compare them with what it reads from the file.
 */
#include "tests/support/EarlierHistories.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

const QString FirstLayout = uR"(
CREATE TABLE visit (
    id INTEGER PRIMARY KEY,
    recorded_utc TEXT NOT NULL,
    node INTEGER NOT NULL,
    version TEXT,
    battery_raw INTEGER,
    battery_volts REAL,
    device_clock INTEGER,
    computer_clock INTEGER,
    source TEXT NOT NULL,
    outcome TEXT NOT NULL,
    backup_file TEXT,
    config_hex TEXT);
CREATE INDEX visit_by_node ON visit (node, recorded_utc))"_s;

// What the second program added to the first layout. The uuid of a visit added without one was made in
// SQL, a random one.
const QString IdentityLayout = uR"(
ALTER TABLE visit ADD COLUMN uuid TEXT;
ALTER TABLE visit ADD COLUMN origin TEXT;
ALTER TABLE visit ADD COLUMN team_seq INTEGER;
CREATE UNIQUE INDEX visit_by_uuid ON visit (uuid);
CREATE TRIGGER visit_gets_uuid AFTER INSERT ON visit WHEN NEW.uuid IS NULL
    BEGIN UPDATE visit SET uuid = lower(hex(randomblob(16))) WHERE id = NEW.id; END;
CREATE TABLE visit_node (
    node INTEGER PRIMARY KEY,
    visits INTEGER NOT NULL,
    last_utc TEXT NOT NULL);
CREATE TRIGGER visit_node_count AFTER INSERT ON visit
    BEGIN INSERT INTO visit_node (node, visits, last_utc) VALUES (NEW.node, 1, NEW.recorded_utc)
          ON CONFLICT (node) DO UPDATE SET visits = visits + 1,
                                           last_utc = max(last_utc, excluded.last_utc); END;
CREATE TABLE team_sync (
    server TEXT PRIMARY KEY,
    sent_through INTEGER NOT NULL,
    received_through INTEGER NOT NULL))"_s;

// What the third program added.
const QString NetworkLayout = u"ALTER TABLE visit ADD COLUMN network TEXT"_s;

const QString Config =
    u"000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
    u"0000000000000000000000000000000000000000000000000000000000000000000000"_s;

} // namespace

QList<TEarlierVisit> WriteEarlierHistory(const QString &path, TEarlierLayout layout, bool withVersionNumber) {
    const bool identity = layout != TEarlierLayout::First;
    const bool network = layout == TEarlierLayout::Network;
    const QDateTime first(QDate(2025, 3, 4), QTime(9, 15, 30, 250), Qt::UTC);
    QList<TEarlierVisit> visits{
        {1, first, 7, u"2.4.1"_s, 12.5, u"window"_s, {}, {}, {}},
        {2, first, 7, u"2.4.1"_s, 12.5, u"window"_s, {}, {}, {}},
        {3, first.addSecs(3600), 7, {}, std::nullopt, u"read"_s, {}, {}, {}},
        {4, first.addDays(2), 12, u"2.5.0"_s, 11.75, u"provision"_s, {}, {}, {}},
    };
    // Splitting at a semicolon followed by a line break keeps each trigger whole: the semicolon
    // inside its body is followed by a space and END. A trigger added to these texts must keep
    // that shape.
    QStringList statements = FirstLayout.split(u";\n"_s);
    if (identity)
        statements += IdentityLayout.split(u";\n"_s);
    if (network)
        statements.append(NetworkLayout);
    // The triggers exist before the rows go in, so in the later layouts visit_node fills itself: 3
    // visits for node 7 and 1 for node 12.
    for (TEarlierVisit &visit : visits) {
        if (identity) {
            // Giving the uuid here keeps visit_gets_uuid from making a random one, so the returned
            // visits match the file. The id as last digit keeps the uuids of visits 1 and 2
            // distinct under the unique index.
            visit.Uuid = u"0c1d2e3f-4a5b-4c6d-8e7f-00000000000%1"_s.arg(visit.Id);
            visit.Origin = visit.Id == 4 ? u"laptop-b"_s : u"laptop-a"_s;
        }
        if (network && visit.Id <= 2)
            visit.Network = u"BALISE-%1"_s.arg(visit.Id);
        // An empty string is stored as NULL. Quotes are not escaped, so the values must not
        // contain any.
        const auto text = [](const QString &value) {
            return value.isEmpty() ? u"NULL"_s : u"'"_s + value + u"'"_s;
        };
        // Each arg() call fills the lowest markers left: %1 takes the extra column names, %2 the
        // id, the long call %3 to %12, and the last one %13. In the first layout %1 and %13 become
        // empty, so columns and values still match in number. The device clock is set 40 seconds
        // ahead of the computer's.
        statements.append(
            u"INSERT INTO visit (id, recorded_utc, node, version, battery_raw, battery_volts, device_clock, "
            u"computer_clock, source, outcome, backup_file, config_hex%1) VALUES (%2, '%3', %4, %5, %6, %7, "
            u"%8, %9, %10, 'complete', %11, %12%13)"_s
                .arg(identity ? u", uuid, origin, team_seq"_s : QString())
                .arg(visit.Id)
                .arg(visit.RecordedAt.toString(Qt::ISODateWithMs), QString::number(visit.Node),
                     text(visit.Version), visit.BatteryVolts ? u"790"_s : u"NULL"_s,
                     visit.BatteryVolts ? QString::number(*visit.BatteryVolts) : u"NULL"_s,
                     QString::number(visit.RecordedAt.toSecsSinceEpoch() + 40),
                     QString::number(visit.RecordedAt.toSecsSinceEpoch()), text(visit.Source),
                     text(visit.Node == 12 ? u"/home/tech/backups/00012.hex"_s : QString()), text(Config))
                .arg(identity ? u", %1, %2, %3"_s.arg(text(visit.Uuid), text(visit.Origin),
                                                      visit.Id == 4 ? u"51"_s : u"NULL"_s)
                              : QString()));
    }
    // The cursors agree with the rows: visits 1 to 3 come from laptop-a, and visit 4, from
    // laptop-b, carries team_seq 51.
    if (identity)
        statements.append(u"INSERT INTO team_sync VALUES ('fleet.example:5432/fleet', 3, 51)"_s);
    // The first two visits were read through Wi-Fi networks the third program knew.
    if (network)
        statements.append(u"UPDATE visit SET network = 'BALISE-' || id WHERE id <= 2"_s);
    // Without this statement user_version stays at SQLite's default of 0.
    if (withVersionNumber)
        statements.append(u"PRAGMA user_version = %1"_s.arg(network ? 3 : identity ? 2 : 1));

    // The path must not already hold these tables, since a failing CREATE TABLE ends the program.
    RunOnSqliteFile(path, statements);
    return visits;
}

QVariant RunOnSqliteFile(const QString &path, const QStringList &statements) {
    static int connections = 0;
    // Qt keeps connections by name for the whole process, so the counter gives each call a name of
    // its own.
    const QString name = u"test-sqlite-file-%1"_s.arg(++connections);
    QVariant value;
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        database.setDatabaseName(path);
        if (!database.open())
            qFatal("cannot open %s", qPrintable(path));
        {
            // The query lives in an inner block so that it is gone before close(), and the
            // database handle in the outer one so that it is gone before removeDatabase(), which
            // expects no remaining users of the connection.
            QSqlQuery query(database);
            for (const QString &statement : statements) {
                if (!statement.trimmed().isEmpty() && !query.exec(statement))
                    qFatal("%s: %s", qPrintable(statement), qPrintable(query.lastError().text()));
            }
            // Blank statements are skipped and leave the previous result in place. If the last
            // statement run gives no row, or the list is empty, the returned value is an invalid
            // QVariant.
            if (query.next())
                value = query.value(0);
        }
        database.close();
    }
    QSqlDatabase::removeDatabase(name);
    return value;
}
