#include "history/TeamServer.h"

#include "history/SqlConnection.h"
#include "history/VisitRow.h"

#include <QAtomicInteger>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

const QString Driver = u"QPSQL"_s;

// A backup is a few hundred bytes; anything much larger in its place is not one.
constexpr qint64 LargestBackupBytes = 64 * 1024;

// Qt's connection names hold for the whole process, so each call takes the next number: zyteam-0,
// then zyteam-1.
QString UniqueConnectionName() {
    static QAtomicInteger<quint64> counter;
    return u"zyteam-%1"_s.arg(counter.fetchAndAddRelaxed(1));
}

// Gives a null array when there is no path, or the file is too large or cannot be opened; Send
// then stores NULL and sends the visit without its backup.
QByteArray BackupBytes(const QString &path) {
    if (path.isEmpty())
        return {};
    QFile file(path);
    if (file.size() > LargestBackupBytes || !file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// The classes of SQLSTATE that say a value was refused: a data exception (a malformed uuid, a byte the
// encoding cannot hold) or an integrity constraint. Anything else (the connection, the server's
// resources, its privileges) fails every batch alike.
bool RefusesData(const QSqlError &error) {
    const QString state = error.nativeErrorCode();
    return state.startsWith(u"22"_s) || state.startsWith(u"23"_s);
}

// An array bound as its text, '{a,b}', for values that need no quoting (numbers, uuids).
QString ArrayLiteral(const QStringList &values) {
    return u"{"_s + values.join(u',') + u"}"_s;
}

bool Has(const QStringList &options, const QString &name) {
    return std::any_of(options.cbegin(), options.cend(),
                       [&](const QString &option) { return option.startsWith(name + u'='); });
}

// libpq's refusals of a server that could not prove it is the team's, in the technician's words; its own
// text follows in brackets. Nothing was sent to that server: libpq checks before it logs in.
QString RefusalInPlainWords(const QString &why, const TTeamServerAddress &address) {
    const QString rootFile = address.Option(u"sslrootcert"_s).isEmpty() ? u"~/.postgresql/root.crt"_s
                                                                        : address.Option(u"sslrootcert"_s);
    QString plain;
    if (why.contains(u"root certificate file"_s) && why.contains(u"does not exist"_s))
        plain = u"the team's root certificate is missing: put the file root.crt your administrator gives "
                u"out at ~/.postgresql/root.crt, or name it in the address (?sslrootcert=PATH)"_s;
    else if (why.contains(u"could not read root certificate file"_s))
        plain = u"the team's root certificate %1 cannot be read"_s.arg(rootFile);
    else if (why.contains(u"server does not support SSL"_s))
        plain = u"the server offers no TLS, so it cannot prove it is the team's server; the password was not "
                u"sent"_s;
    else if (why.contains(u"does not match host name"_s))
        plain = u"the server's certificate is made out to another name than %1: it may not be the team's "
                u"server; the password was not sent"_s.arg(address.Key().section(u':', 0, 0));
    else if (why.contains(u"certificate verify failed"_s))
        plain = u"the server's certificate is not signed by the team's root certificate (%1): it may not "
                u"be the team's server; the password was not sent"_s.arg(rootFile);
    return plain.isEmpty() ? why : u"%1 (%2)"_s.arg(plain, why);
}

} // namespace

QStringList SqlStatements(const QString &script) {
    // Qt's driver sends a script whole but looks only at the first statement's result: each statement is
    // run on its own so that any failure is seen. Semicolons inside quotes, dollar quotes and comments
    // end nothing.
    QStringList statements;
    QString current;
    for (qsizetype at = 0; at < script.size();) {
        const QChar character = script[at];
        if (character == u'-' && script.mid(at, 2) == u"--"_s) {
            const qsizetype end = script.indexOf(u'\n', at);
            at = end < 0 ? script.size() : end + 1;
            current += u'\n';
            continue;
        }
        if (character == u'\'') {
            // Steps over a doubled quote as a pair, so 'it''s; fine' stays one literal. Without a
            // closing quote the rest of the script is taken and the loop ends.
            qsizetype end = at + 1;
            while (end < script.size() && (script[end] != u'\'' || script.mid(end, 2) == u"''"_s))
                end += script[end] == u'\'' ? 2 : 1;
            current += script.mid(at, end + 1 - at);
            at = end + 1;
            continue;
        }
        // A body such as $$ ...; $$ or $body$ ...; $body$ is copied whole, up to the same tag
        // again. A dollar sign that opens no tag, as in $1, goes on as an ordinary character.
        if (character == u'$') {
            static const QRegularExpression tag(u"\\$[A-Za-z_]*\\$"_s);
            const QRegularExpressionMatch match = tag.match(script, at, QRegularExpression::NormalMatch,
                                                            QRegularExpression::AnchorAtOffsetMatchOption);
            if (match.hasMatch()) {
                const qsizetype close = script.indexOf(match.captured(), at + match.capturedLength());
                const qsizetype end = close < 0 ? script.size() : close + match.capturedLength();
                current += script.mid(at, end - at);
                at = end;
                continue;
            }
        }
        if (character == u';') {
            if (!current.trimmed().isEmpty())
                statements.append(current.trimmed());
            current.clear();
        } else {
            current += character;
        }
        ++at;
    }
    if (!current.trimmed().isEmpty())
        statements.append(current.trimmed());
    return statements;
}

TTeamServer::TTeamServer(TTeamServerAddress address) : FAddress(std::move(address)) {}

TTeamServer::~TTeamServer() {
    Disconnect();
}

bool TTeamServer::Fail(const QString &what) {
    FError = what.simplified(); // libpq breaks its messages over lines
    return false;
}

bool TTeamServer::Connect(const QString &password) {
    Disconnect();
    FNeedsPassword = false;
    FError.clear();
    if (!SqlDriverAvailable(Driver))
        return Fail(u"the PostgreSQL driver of Qt is not installed (Debian: libqt6sql6-psql)"_s);
    QStringList options = FAddress.Options;
    // A password goes only to a server that has proved, with a certificate signed by the team's root, to
    // be the one named; a weaker mode only where the address, its service or PGSSLMODE asks for one.
    FSslMode = FAddress.OverLocalSocket() ? QString() : FAddress.RequestedSslMode();
    if (FSslMode.isEmpty() && !FAddress.OverLocalSocket())
        options.append(u"sslmode=verify-full"_s);
    // A server that does not answer is given up on in seconds, never waited for without end; a link that
    // dies in the middle is noticed by the keepalives.
    if (!Has(options, u"connect_timeout"_s))
        options.append(u"connect_timeout=10"_s);
    if (!Has(options, u"keepalives_idle"_s))
        options.append(u"keepalives_idle=10"_s);
    if (!Has(options, u"keepalives_interval"_s))
        options.append(u"keepalives_interval=5"_s);
    if (!Has(options, u"keepalives_count"_s))
        options.append(u"keepalives_count=3"_s);
    if (!Has(options, u"application_name"_s))
        options.append(u"application_name=zybeacon"_s);

    FConnection = UniqueConnectionName();
    bool opened = false;
    QString why;
    {
        QSqlDatabase database = AddSqlConnection(Driver, FConnection);
        database.setHostName(FAddress.Host);
        if (FAddress.Port >= 0)
            database.setPort(FAddress.Port);
        database.setDatabaseName(FAddress.Database);
        database.setUserName(FAddress.User);
        database.setConnectOptions(options.join(u';'));
        opened = password.isEmpty() ? database.open() : database.open(FAddress.User, password);
        if (!opened)
            why = database.lastError().databaseText();
    }
    if (!opened) {
        Disconnect();
        FNeedsPassword = why.contains(u"no password supplied"_s);
        return Fail(RefusalInPlainWords(why.simplified(), FAddress));
    }
    // Nothing this laptop does may hold the server up: a statement that runs away ends, a lock is waited
    // for only briefly, and a transaction left open (the lid closed at the wrong moment) is ended by the
    // server.
    QSqlQuery session(QSqlDatabase::database(FConnection, false));
    for (const QString &setting : {u"SET statement_timeout = '2min'"_s, u"SET lock_timeout = '10s'"_s,
                                   u"SET idle_in_transaction_session_timeout = '1min'"_s}) {
        if (!session.exec(setting)) {
            const QString reason = session.lastError().databaseText();
            Disconnect();
            return Fail(reason);
        }
    }
    return true;
}

void TTeamServer::Disconnect() {
    CloseSqlConnection(FConnection);
    FConnection.clear();
}

bool TTeamServer::CreateSchema() {
    QSqlQuery query(QSqlDatabase::database(FConnection, false));
    for (const QString &statement : SqlStatements(TeamSchemaSql())) {
        if (!query.exec(statement)) {
            // Taken before the rollback, whose own result would replace it. The rollback ends a
            // transaction the script may have begun, so that the connection can be used again.
            const QString why = query.lastError().databaseText();
            query.exec(u"ROLLBACK"_s);
            return Fail(why);
        }
    }
    return true;
}

QList<TSequenceRun> SequenceRuns(QList<qint64> sequences) {
    std::sort(sequences.begin(), sequences.end());
    QList<TSequenceRun> runs;
    for (const qint64 sequence : sequences) {
        if (!runs.isEmpty() && sequence <= runs.back().Last + 1)
            runs.back().Last = std::max(runs.back().Last, sequence);
        else
            runs.append({sequence, sequence});
    }
    return runs;
}

std::optional<TSentVisits> TTeamServer::Send(const QList<THistoryVisit> &visits) {
    FRefusedVisits = false;
    TSentVisits sent;
    if (visits.isEmpty())
        return sent;
    QSqlDatabase database = QSqlDatabase::database(FConnection, false);
    const QString row = VisitValuePlaceholders(TVisitDatabase::Postgres).chopped(1) + u", ?)"_s;
    QStringList rows;
    rows.fill(row, visits.size());
    QSqlQuery insert(database);
    insert.setForwardOnly(true);
    const auto fail = [&](const QSqlError &error) -> std::optional<TSentVisits> {
        FRefusedVisits = RefusesData(error);
        Fail(error.databaseText().isEmpty() ? error.text() : error.databaseText());
        database.rollback();
        return std::nullopt;
    };
    if (!database.transaction())
        return fail(database.lastError());
    if (!insert.prepare(u"INSERT INTO zybeacon.visit (%1, backup) VALUES %2 ON CONFLICT (uuid) DO NOTHING "
                        u"RETURNING seq, uuid::text"_s.arg(VisitValueColumns(), rows.join(u", "_s))))
        return fail(insert.lastError());
    constexpr int PerVisit = VisitValueCount + 1;
    for (int index = 0; index < visits.size(); ++index) {
        BindVisit(insert, index * PerVisit, visits[index]);
        const QByteArray backup = BackupBytes(visits[index].BackupFile);
        insert.bindValue(index * PerVisit + VisitValueCount, backup.isNull() ? QVariant() : QVariant(backup));
    }
    if (!insert.exec())
        return fail(insert.lastError());
    QSet<QString> added;
    while (insert.next()) {
        sent.AddedSequences.append(insert.value(0).toLongLong());
        added.insert(insert.value(1).toString());
    }
    insert.finish();
    sent.Added = int(added.size());
    // A visit the server already holds is most often this one sent again after a connection was lost;
    // one that differs is another visit under the same identity, which nobody should find by chance.
    QList<THistoryVisit> held;
    for (const THistoryVisit &visit : visits) {
        if (!added.contains(visit.Uuid.toLower()))
            held.append(visit);
    }
    if (!held.isEmpty()) {
        QStringList uuids;
        for (const THistoryVisit &visit : held)
            uuids.append(visit.Uuid);
        QSqlQuery stored(database);
        stored.setForwardOnly(true);
        stored.prepare(u"SELECT %1 FROM zybeacon.visit WHERE uuid = ANY (?::uuid[])"_s.arg(
            VisitSelectList(TVisitDatabase::Postgres, u"seq"_s)));
        stored.addBindValue(ArrayLiteral(uuids));
        if (!stored.exec())
            return fail(stored.lastError());
        QHash<QString, THistoryVisit> byUuid;
        while (stored.next()) {
            THistoryVisit visit = VisitFromRow(stored);
            byUuid.insert(visit.Uuid, std::move(visit));
        }
        for (const THistoryVisit &visit : held) {
            const auto server = byUuid.constFind(visit.Uuid.toLower());
            if (server != byUuid.cend() && !SameRecordedVisit(*server, visit))
                sent.Conflicting.append(*server);
        }
    }
    if (!database.commit()) {
        // A commit that failed ended the transaction, or the connection went with it: nothing to undo.
        Fail(database.lastError().databaseText().isEmpty() ? database.lastError().text()
                                                           : database.lastError().databaseText());
        return std::nullopt;
    }
    return sent;
}

std::optional<QString> TTeamServer::StoreIdentity() {
    QSqlQuery query(QSqlDatabase::database(FConnection, false));
    // Without the store's row the server has the first layout, or no store at all.
    if (!query.exec(u"SELECT to_regclass('zybeacon.store') IS NOT NULL"_s) || !query.next()) {
        Fail(query.lastError().databaseText());
        return std::nullopt;
    }
    if (!query.value(0).toBool()) {
        Fail(u"the team's store on this server is of an older layout, or not made yet: its administrator "
             u"runs zybeacon sync --create-schema on it once"_s);
        return std::nullopt;
    }
    if (!query.exec(
            u"SELECT s.identity::text, s.layout, c.system_identifier::text, "
            u"'zybeacon.visit'::regclass::oid::bigint, "
            u"coalesce((SELECT max(seq) FROM zybeacon.visit) >= "
            u"(pg_snapshot_xmax(pg_current_snapshot())::text::bigint + s.transaction_offset) * 1048576, "
            u"false) FROM zybeacon.store s, pg_control_system() c"_s) ||
        !query.next()) {
        Fail(query.lastError().databaseText());
        return std::nullopt;
    }
    const int layout = query.value(1).toInt();
    if (layout > TeamStoreLayout) {
        Fail(u"the team's store has layout %1, newer than this program knows (%2): update the program"_s
                 .arg(layout)
                 .arg(TeamStoreLayout));
        return std::nullopt;
    }
    if (layout < TeamStoreLayout) {
        Fail(u"the team's store has the older layout %1: its administrator runs zybeacon sync "
             u"--create-schema on it once"_s.arg(layout));
        return std::nullopt;
    }
    if (query.value(4).toBool()) {
        Fail(u"the team's store was restored onto another server and needs its administrator: zybeacon "
             u"sync --create-schema on it once"_s);
        return std::nullopt;
    }
    return u"%1/%2/%3"_s.arg(query.value(0).toString(), query.value(2).toString(), query.value(3).toString());
}

std::optional<qint64> TTeamServer::HighestNumber() {
    QSqlQuery query(QSqlDatabase::database(FConnection, false));
    if (!query.exec(u"SELECT coalesce(max(seq), 0) FROM zybeacon.visit"_s) || !query.next()) {
        Fail(query.lastError().databaseText());
        return std::nullopt;
    }
    return query.value(0).toLongLong();
}

std::optional<bool> TTeamServer::HoldsAny(const QStringList &uuids) {
    QSqlQuery query(QSqlDatabase::database(FConnection, false));
    query.prepare(u"SELECT EXISTS (SELECT FROM zybeacon.visit WHERE uuid = ANY (?::uuid[]))"_s);
    query.addBindValue(ArrayLiteral(uuids));
    if (!query.exec() || !query.next()) {
        Fail(query.lastError().databaseText());
        return std::nullopt;
    }
    return query.value(0).toBool();
}

std::optional<qint64> TTeamServer::VisitCountAfter(qint64 sequence, qint64 atMost) {
    QSqlQuery query(QSqlDatabase::database(FConnection, false));
    // Along the numbers' index, and no further than asked: never a scan of the whole table.
    query.prepare(
        u"SELECT count(*) FROM (SELECT FROM zybeacon.visit WHERE seq > ? ORDER BY seq LIMIT ?) AS coming"_s);
    query.addBindValue(sequence);
    query.addBindValue(atMost);
    if (!query.exec() || !query.next()) {
        Fail(query.lastError().databaseText());
        return std::nullopt;
    }
    return query.value(0).toLongLong();
}

std::optional<TReceivedVisits> TTeamServer::VisitsAfter(qint64 sequence, int limit,
                                                        const QList<TSequenceRun> &skip) {
    const QSqlDatabase database = QSqlDatabase::database(FConnection, false);
    TReceivedVisits received;
    // The batch's end first, so that a batch of visits all left out still moves the cursor on; never
    // beyond the visits of finished transactions, so that none can later appear below it.
    QSqlQuery through(database);
    through.prepare(u"SELECT max(seq) FROM (SELECT seq FROM zybeacon.visit WHERE seq > ? AND seq < "
                    u"zybeacon.settled_below() ORDER BY seq LIMIT ?) AS batch"_s);
    through.addBindValue(sequence);
    through.addBindValue(limit);
    if (!through.exec() || !through.next()) {
        Fail(through.lastError().databaseText());
        return std::nullopt;
    }
    if (through.isNull(0)) {
        received.Through = sequence;
        return received;
    }
    received.Through = through.value(0).toLongLong();
    QStringList firsts;
    QStringList lasts;
    for (const TSequenceRun &run : skip) {
        if (run.Last > sequence && run.First <= received.Through) {
            firsts.append(QString::number(run.First));
            lasts.append(QString::number(run.Last));
        }
    }
    QSqlQuery query(database);
    query.setForwardOnly(true);
    query.prepare(
        u"SELECT %1 FROM zybeacon.visit WHERE seq > ? AND seq <= ? AND NOT EXISTS (SELECT FROM "
        u"unnest(?::bigint[], ?::bigint[]) AS skipped (first, last) WHERE seq BETWEEN first AND last) "
        u"ORDER BY seq"_s.arg(VisitSelectList(TVisitDatabase::Postgres, u"seq"_s)));
    query.addBindValue(sequence);
    query.addBindValue(received.Through);
    query.addBindValue(ArrayLiteral(firsts));
    query.addBindValue(ArrayLiteral(lasts));
    if (!query.exec()) {
        Fail(query.lastError().databaseText());
        return std::nullopt;
    }
    while (query.next())
        received.Visits.append(VisitFromRow(query));
    return received;
}
