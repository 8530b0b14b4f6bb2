#include "history/HistorySchema.h"

#include "history/SqlConnection.h"
#include "history/VisitsOfAnyLayout.h"

#include <QAtomicInteger>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

using namespace Qt::StringLiterals;

namespace {

// A version 4 UUID in SQLite's own SQL, for a visit another program adds without one.
QString RandomUuidSql() {
    return u"lower(hex(randomblob(4))) || '-' || lower(hex(randomblob(2))) || '-4' || "
           u"substr(lower(hex(randomblob(2))), 2) || '-' || substr('89ab', 1 + abs(random()) % 4, 1) || "
           u"substr(lower(hex(randomblob(2))), 2) || '-' || lower(hex(randomblob(6)))"_s;
}

} // namespace

const QList<QStringList> &HistorySchemaSteps() {
    static const QList<QStringList> steps{
        // 0 -> 1: one row per visit. Times are the computer's, UTC; clocks are seconds since 1970 UTC, so
        // the drift is device_clock - computer_clock.
        {uR"(CREATE TABLE visit (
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
                 config_hex TEXT))"_s,
         u"CREATE INDEX visit_by_node ON visit (node, recorded_utc)"_s},
        // 1 -> 2: a visit's identity, so that it is the same visit wherever it is copied (the team's server,
        // the other laptops): a UUID given where it is recorded, and the name of the computer that recorded
        // it (empty for the visits recorded here before names were kept). A visit received from the team's
        // server carries the server's sequence number; one recorded here has none. The nodes' visit counts
        // are kept as the visits come, so that a history of a million visits lists its nodes at once.
        {u"ALTER TABLE visit ADD COLUMN uuid TEXT"_s, u"ALTER TABLE visit ADD COLUMN origin TEXT"_s,
         // The visits already here get theirs as the file is brought up to date (GiveVisitsIdentities).
         u"ALTER TABLE visit ADD COLUMN team_seq INTEGER"_s,
         u"CREATE UNIQUE INDEX visit_by_uuid ON visit (uuid)"_s,
         // The visits recorded here, found at once among the many received.
         u"CREATE INDEX visit_recorded_here ON visit (id) WHERE team_seq IS NULL"_s,
         // A visit another program adds without an identity gets one as it is added.
         uR"(CREATE TRIGGER visit_gets_uuid AFTER INSERT ON visit WHEN NEW.uuid IS NULL
             BEGIN UPDATE visit SET uuid = )"_s +
             RandomUuidSql() + u" WHERE id = NEW.id; END"_s,
         uR"(CREATE TABLE visit_node (
                 node INTEGER PRIMARY KEY,
                 visits INTEGER NOT NULL,
                 last_utc TEXT NOT NULL))"_s,
         u"CREATE INDEX visit_node_by_last ON visit_node (last_utc)"_s,
         u"INSERT INTO visit_node SELECT node, count(*), max(recorded_utc) FROM visit GROUP BY node"_s,
         uR"(CREATE TRIGGER visit_node_count AFTER INSERT ON visit
             BEGIN INSERT INTO visit_node (node, visits, last_utc) VALUES (NEW.node, 1, NEW.recorded_utc)
                   ON CONFLICT (node) DO UPDATE SET visits = visits + 1,
                                                    last_utc = max(last_utc, excluded.last_utc); END)"_s,
         // Per team server: the last visit recorded here that it has, the last of its visits seen here.
         uR"(CREATE TABLE team_sync (
                 server TEXT PRIMARY KEY,
                 sent_through INTEGER NOT NULL,
                 received_through INTEGER NOT NULL))"_s},
        // 2 -> 3: the Wi-Fi network the computer had joined to reach the beacon, when the program knew it
        // (the round without the Wi-Fi menu); older visits have none.
        {u"ALTER TABLE visit ADD COLUMN network TEXT"_s},
        // 3 -> 4: when the team's server received a visit received from it, by the server's clock: a visit
        // from a laptop whose clock ran ahead is shown at that time, never in the future. Visits recorded
        // here, and those received before, have none.
        {u"ALTER TABLE visit ADD COLUMN received_utc TEXT"_s},
    };
    return steps;
}

namespace {

// A database of each version, made in memory by its steps: what a file of that version holds.
class TReferenceDatabase {
public:
    explicit TReferenceDatabase(int version) {
        static QAtomicInteger<quint64> counter;
        FName = u"zyhistory-reference-%1"_s.arg(counter.fetchAndAddRelaxed(1));
        QSqlDatabase database = AddSqlConnection(u"QSQLITE"_s, FName);
        database.setDatabaseName(u":memory:"_s);
        if (!database.open())
            return;
        QSqlQuery query(database);
        for (int step = 0; step < version; ++step) {
            for (const QString &statement : HistorySchemaSteps()[step]) {
                if (!query.exec(statement))
                    return;
            }
        }
        FMade = true;
    }
    ~TReferenceDatabase() { CloseSqlConnection(FName); }
    TReferenceDatabase(const TReferenceDatabase &) = delete;
    TReferenceDatabase &operator=(const TReferenceDatabase &) = delete;

    bool Made() const { return FMade; }
    QSqlDatabase Database() const { return QSqlDatabase::database(FName, false); }

private:
    QString FName;
    bool FMade = false;
};

// Index name -> the statement that makes it.
QMap<QString, QString> IndexesOf(const QSqlDatabase &database) {
    QMap<QString, QString> indexes;
    QSqlQuery query(database);
    query.setForwardOnly(true);
    if (query.exec(u"SELECT name, sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL"_s)) {
        while (query.next())
            indexes.insert(query.value(0).toString(), query.value(1).toString());
    }
    return indexes;
}

} // namespace

bool ReadHistoryLayout(const QSqlDatabase &database, THistoryLayout &layout, QSqlError &error) {
    layout.clear();
    QSqlQuery objects(database);
    objects.setForwardOnly(true);
    // SQLite's own tables (statistics, sequences) come and go with the tools used on the file.
    if (!objects.exec(u"SELECT type, name FROM sqlite_master WHERE type IN ('table', 'view', 'trigger') "
                      u"AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'"_s)) {
        error = objects.lastError();
        return false;
    }
    while (objects.next())
        layout.insert(objects.value(0).toString() + u' ' + objects.value(1).toString(), {});
    QSqlQuery columns(database);
    columns.setForwardOnly(true);
    for (auto object = layout.begin(); object != layout.end(); ++object) {
        if (!object.key().startsWith(u"table "_s))
            continue;
        columns.prepare(u"SELECT name, type, \"notnull\", quote(dflt_value), pk FROM pragma_table_info(?) "
                        u"ORDER BY cid"_s);
        columns.addBindValue(object.key().mid(6));
        if (!columns.exec()) {
            error = columns.lastError();
            return false;
        }
        while (columns.next()) {
            object->append(u"%1 %2 %3 %4 %5"_s.arg(columns.value(0).toString(), columns.value(1).toString(),
                                                   columns.value(2).toString(), columns.value(3).toString(),
                                                   columns.value(4).toString()));
        }
    }
    return true;
}

namespace {

// The layout of each version, made once: element n is version n + 1's, empty where it could not be made
// (and an empty layout is version 0's, never one of these).
const QList<THistoryLayout> &ReferenceLayouts() {
    static const QList<THistoryLayout> layouts = [] {
        QList<THistoryLayout> made;
        for (int version = 1; version <= HistorySchemaVersion; ++version) {
            const TReferenceDatabase reference(version);
            THistoryLayout layout;
            QSqlError error;
            if (!reference.Made() || !ReadHistoryLayout(reference.Database(), layout, error))
                layout.clear();
            made.append(layout);
        }
        return made;
    }();
    return layouts;
}

} // namespace

std::optional<int> HistoryVersionOfLayout(const THistoryLayout &layout) {
    if (layout.isEmpty())
        return 0;
    const QList<THistoryLayout> &references = ReferenceLayouts();
    for (int version = HistorySchemaVersion; version >= 1; --version) {
        if (references[version - 1] == layout)
            return version;
    }
    return std::nullopt;
}

bool GiveVisitsIdentities(const QSqlDatabase &database, QSqlError &error) {
    QSqlQuery query(database);
    const auto failed = [&](const QSqlQuery &failing) {
        error = failing.lastError();
        return false;
    };
    // Kept aside first and written after: rows changed while a reading still goes over their table may be
    // read wrong, or not at all.
    // Emptied rather than dropped: a table cannot be dropped while any reading of the connection is open.
    if (!query.exec(
            u"CREATE TEMP TABLE IF NOT EXISTS visit_identity (id INTEGER PRIMARY KEY, uuid TEXT NOT NULL)"_s) ||
        !query.exec(u"DELETE FROM temp.visit_identity"_s))
        return failed(query);
    QSqlQuery rows(database);
    rows.setForwardOnly(true);
    if (!rows.exec(u"SELECT %1 FROM visit WHERE uuid IS NULL"_s.arg(
            VisitSelectListOf(VisitColumnsOf(database), true))))
        return failed(rows);
    QSqlQuery keep(database);
    if (!keep.prepare(u"INSERT INTO temp.visit_identity (id, uuid) VALUES (?, ?)"_s))
        return failed(keep);
    while (rows.next()) {
        keep.bindValue(0, rows.value(0));
        keep.bindValue(1, DerivedVisitUuid(rows));
        if (!keep.exec())
            return failed(keep);
    }
    if (rows.lastError().isValid())
        return failed(rows);
    rows.finish();
    if (!query.exec(
            u"UPDATE visit SET uuid = (SELECT uuid FROM temp.visit_identity AS given WHERE given.id = "
            u"visit.id) WHERE id IN (SELECT id FROM temp.visit_identity)"_s) ||
        !query.exec(u"DELETE FROM temp.visit_identity"_s))
        return failed(query);
    return true;
}

QStringList MissingHistoryIndexes(int version, const QSqlDatabase &database) {
    // Each version's indexes, made once: a sync asks at every run.
    static const QList<QMap<QString, QString>> references = [] {
        QList<QMap<QString, QString>> made;
        for (int each = 0; each <= HistorySchemaVersion; ++each)
            made.append(IndexesOf(TReferenceDatabase(each).Database()));
        return made;
    }();
    const QMap<QString, QString> present = IndexesOf(database);
    QStringList statements;
    const QMap<QString, QString> expected = references.value(version);
    for (auto index = expected.begin(); index != expected.end(); ++index) {
        if (!present.contains(index.key()))
            statements.append(index.value());
    }
    return statements;
}
