#include "TeamServer.h"

#include "SqlConnection.h"
#include "VisitRow.h"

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

QString UniqueConnectionName() {
    static QAtomicInteger<quint64> counter;
    return u"zyteam-%1"_s.arg(counter.fetchAndAddRelaxed(1));
}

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
            qsizetype end = at + 1;
            while (end < script.size() && (script[end] != u'\'' || script.mid(end, 2) == u"''"_s))
                end += script[end] == u'\'' ? 2 : 1;
            current += script.mid(at, end + 1 - at);
            at = end + 1;
            continue;
        }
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
        return Fail(why);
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

std::optional<TReceivedVisits> TTeamServer::VisitsAfter(qint64 sequence, int limit,
                                                        const QList<TSequenceRun> &skip) {
    const QSqlDatabase database = QSqlDatabase::database(FConnection, false);
    TReceivedVisits received;
    // The batch's end first, so that a batch of visits all left out still moves the cursor on.
    QSqlQuery through(database);
    through.prepare(
        u"SELECT max(seq) FROM (SELECT seq FROM zybeacon.visit WHERE seq > ? ORDER BY seq LIMIT ?) "
        u"AS batch"_s);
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
