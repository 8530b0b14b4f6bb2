// The history's layout detection on databases of any shape: a layout of this program's (0 to the current
// version) as the start, then tables, columns, views, triggers and indexes added and removed, and visits
// added, all in memory.
//
// Checked: the layout is always read; nothing changed but rows and indexes leaves the start's version
// detected; a layout detected as one of ours is read with the select list of its columns, every visit
// without an identity getting a distinct name-based one; bringing it up to date always succeeds, ends at
// the current layout with every visit identified, and gives each visit the identity the look showed.

#include "fuzz/support/FuzzCheck.h"
#include "history/HistorySchema.h"
#include "history/VisitRow.h"
#include "history/VisitsOfAnyLayout.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

#include <cstdint>
#include <cstring>

using namespace Qt::StringLiterals;

namespace {

class TInput {
public:
    TInput(const std::uint8_t *data, std::size_t size) : FData(data), FSize(size) {}
    bool AtEnd() const { return FAt >= FSize; }
    std::uint8_t Byte() { return FAt < FSize ? FData[FAt++] : 0; }
    template <class T>
    const T &Pick(const QList<T> &choices) {
        return choices[Byte() % choices.size()];
    }

private:
    const std::uint8_t *FData;
    std::size_t FSize;
    std::size_t FAt = 0;
};

const QList<QString> TableNames{u"visit"_s, u"visit_node"_s, u"team_sync"_s, u"notes"_s, u"Visit"_s};
const QList<QString> ColumnNames{
    u"id"_s,           u"recorded_utc"_s,   u"node"_s,     u"version"_s, u"battery_raw"_s, u"battery_volts"_s,
    u"device_clock"_s, u"computer_clock"_s, u"source"_s,   u"outcome"_s, u"backup_file"_s, u"config_hex"_s,
    u"uuid"_s,         u"origin"_s,         u"team_seq"_s, u"network"_s, u"colour"_s,      u"a \"b\""_s};
const QList<QString> Types{u"INTEGER"_s, u"TEXT"_s, u"REAL"_s, QString(), u"BLOB"_s};
const QList<QString> OtherNames{u"visit_gets_uuid"_s, u"visit_node_count"_s, u"visit_by_node"_s, u"extra"_s};
const QList<QString> Texts{u"window"_s, u"complete"_s, u"2026-12-16T04:08:09.000Z"_s,
                           u""_s,       u"é\u0000x"_s, u"0c1d2e3f-4a5b-4c6d-8e7f-000000000001"_s};

// In brackets: a name in double quotes that names no column is taken by SQLite for a string, and an index
// made on that string turns into one on the column once the column is added, its entries then wrong.
QString Quoted(const QString &name) {
    return u'[' + name + u']';
}

// Runs one statement; whether it was taken.
bool Run(QSqlQuery &query, const QString &statement) {
    return query.exec(statement);
}

// Each visit's uuid as a look reads it, by id; empty when the layout is none of ours.
QHash<qint64, QString> LookedAt(const QSqlDatabase &database, int version) {
    const QStringList columns = VisitColumnsOf(database);
    const bool derives = !columns.contains(u"uuid"_s);
    QSqlQuery query(database);
    query.setForwardOnly(true);
    FUZZ_REQUIRE(query.exec(u"SELECT %1 FROM visit"_s.arg(VisitSelectListOf(columns, derives))));
    QHash<qint64, QString> uuids;
    QSet<QString> derived;
    while (query.next()) {
        THistoryVisit visit = VisitFromRow(query);
        if (derives) {
            visit.Uuid = DerivedVisitUuid(query);
            FUZZ_REQUIRE(QUuid::fromString(visit.Uuid).version() == QUuid::Sha1);
            FUZZ_REQUIRE(!derived.contains(visit.Uuid));
            derived.insert(visit.Uuid);
        }
        uuids.insert(visit.Id, visit.Uuid);
    }
    const QString counts = version >= HistoryIdentityVersion ? u"visit_node"_s : u"visit"_s;
    FUZZ_REQUIRE(query.exec(u"SELECT count(*) FROM %1"_s.arg(counts)));
    return uuids;
}

void CheckDatabase(const QSqlDatabase &database, int base, bool layoutChanged) {
    THistoryLayout layout;
    QSqlError error;
    FUZZ_REQUIRE(ReadHistoryLayout(database, layout, error));
    const std::optional<int> version = HistoryVersionOfLayout(layout);
    if (!layoutChanged)
        FUZZ_REQUIRE(version == base);
    if (!version || *version == 0)
        return;
    const QHash<qint64, QString> looked = LookedAt(database, *version);

    // Brought up to date as recording does it.
    QSqlQuery query(database);
    FUZZ_REQUIRE(query.exec(u"BEGIN"_s));
    for (const QString &statement : MissingHistoryIndexes(*version, database))
        FUZZ_REQUIRE(query.exec(statement));
    for (int step = *version; step < HistorySchemaVersion; ++step) {
        for (const QString &statement : HistorySchemaSteps()[step])
            FUZZ_REQUIRE(query.exec(statement));
    }
    FUZZ_REQUIRE(GiveVisitsIdentities(database, error));
    FUZZ_REQUIRE(query.exec(u"COMMIT"_s));
    FUZZ_REQUIRE(ReadHistoryLayout(database, layout, error));
    FUZZ_REQUIRE(HistoryVersionOfLayout(layout) == HistorySchemaVersion);
    FUZZ_REQUIRE(query.exec(u"SELECT id, uuid FROM visit"_s));
    while (query.next()) {
        FUZZ_REQUIRE(!query.isNull(1));
        if (looked.value(query.value(0).toLongLong()).isEmpty())
            continue; // a visit another program left without an identity gets one
        FUZZ_REQUIRE(query.value(1).toString() == looked.value(query.value(0).toLongLong()));
    }
}

// Adds a visit with a value for each column of the table, of the column's own type or empty.
void AddVisit(QSqlQuery &query, TInput &input, const QSqlDatabase &database) {
    QSqlQuery columns(database);
    if (!columns.exec(u"SELECT name, type FROM pragma_table_info('visit') WHERE name <> 'id'"_s))
        return;
    QStringList names;
    QVariantList values;
    while (columns.next()) {
        names.append(Quoted(columns.value(0).toString()));
        const QString type = columns.value(1).toString();
        const std::uint8_t choice = input.Byte();
        if (choice % 4 == 0)
            values.append(QVariant());
        else if (type == u"INTEGER"_s)
            values.append(qint64(input.Byte()) * 251 - 3000);
        else if (type == u"REAL"_s)
            values.append(double(input.Byte()) / 7);
        else
            values.append(input.Pick(Texts));
    }
    QStringList marks;
    marks.fill(u"?"_s, names.size());
    query.prepare(names.isEmpty() ? u"INSERT INTO visit DEFAULT VALUES"_s
                                  : u"INSERT INTO visit (%1) VALUES (%2)"_s.arg(names.join(u", "_s),
                                                                                marks.join(u", "_s)));
    for (const QVariant &value : values)
        query.addBindValue(value);
    query.exec();
}

void FuzzOne(TInput &input) {
    const QString name = u"fuzz-history-layout"_s;
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        database.setDatabaseName(u":memory:"_s);
        FUZZ_REQUIRE(database.open());
        QSqlQuery query(database);
        const int base = input.Byte() % (HistorySchemaVersion + 1);
        for (int step = 0; step < base; ++step) {
            for (const QString &statement : HistorySchemaSteps()[step])
                FUZZ_REQUIRE(query.exec(statement));
        }
        bool layoutChanged = false;
        for (int operations = 0; !input.AtEnd() && operations < 24; ++operations) {
            const QString table = Quoted(input.Pick(TableNames));
            const QString column = Quoted(input.Pick(ColumnNames));
            const QString other = Quoted(input.Pick(OtherNames));
            switch (input.Byte() % 9) {
            case 0: {
                const std::uint8_t flags = input.Byte();
                QString definition = column + u' ' + input.Pick(Types);
                if (flags & 1)
                    definition += u" NOT NULL DEFAULT 0"_s;
                else if (flags & 2)
                    definition += u" DEFAULT 'x'"_s;
                layoutChanged |= Run(query, u"ALTER TABLE %1 ADD COLUMN %2"_s.arg(table, definition));
                break;
            }
            case 1:
                layoutChanged |= Run(query, u"ALTER TABLE %1 DROP COLUMN %2"_s.arg(table, column));
                break;
            case 2:
                layoutChanged |=
                    Run(query, u"CREATE TABLE %1 (%2 %3)"_s.arg(table, column, input.Pick(Types)));
                break;
            case 3:
                layoutChanged |= Run(query, u"DROP TABLE %1"_s.arg(table));
                break;
            case 4:
                layoutChanged |= Run(query, u"CREATE VIEW %1 AS SELECT 1"_s.arg(other));
                break;
            case 5:
                layoutChanged |= Run(
                    query, u"CREATE TRIGGER %1 AFTER INSERT ON %2 BEGIN SELECT 1; END"_s.arg(other, table));
                break;
            case 6:
                layoutChanged |=
                    Run(query, u"DROP TRIGGER %1"_s.arg(other)) || Run(query, u"DROP VIEW %1"_s.arg(other));
                break;
            case 7:
                Run(query, u"CREATE INDEX %1 ON %2 (%3)"_s.arg(other, table, column)) ||
                    Run(query, u"DROP INDEX %1"_s.arg(other));
                break;
            default:
                AddVisit(query, input, database);
                break;
            }
        }
        query.finish();
        CheckDatabase(database, base, layoutChanged);
    }
    QSqlDatabase::removeDatabase(name);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    static int argc = 1;
    static char name[] = "fuzz_history_layout";
    static char *argv[] = {name, nullptr};
    // Created once: the SQLite driver is a plug-in the application finds.
    new QCoreApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    TInput input(data, size);
    FuzzOne(input);
    return 0;
}
