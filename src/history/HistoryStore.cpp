#include "history/HistoryStore.h"

#include "history/HistorySchema.h"
#include "history/SqlConnection.h"
#include "history/SqliteCheckpointAtClose.h"
#include "history/TeamSettings.h"
#include "history/VisitRow.h"
#include "history/VisitsOfAnyLayout.h"
#include "profile/BackupFolder.h"
#include "profile/HexBackup.h"

#include <QAtomicInteger>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUrl>
#include <QVariant>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

const QString Driver = u"QSQLITE"_s;

// SQLite's primary result codes for a file that is no database it can use.
constexpr int SqliteCorrupt = 11;
constexpr int SqliteNotADatabase = 26;

constexpr int SqliteReadOnly = 8;
constexpr int SqliteConstraint = 19;

// The indexes a large pull leaves out until its end (their statements are the schema's).
const QString VisitIdentityIndex = u"visit_by_uuid"_s;
const QString VisitNodeIndex = u"visit_by_node"_s;
// Rows to one INSERT of a pull without the index of identities (SQLite takes up to 32,766 values).
constexpr int RowsPerInsert = 64;

// SQLite's page cache while recording a visit at a time, and while receiving a batch from the team server.
constexpr int RecordCacheKiB = 256;
constexpr int ReceiveCacheKiB = 64 * 1024;
constexpr int SqliteBusy = 5;

// While waiting for the write lock, SQLite's own busy handler sleeps ever longer between tries (up to
// 100 ms each): beside writers that take turns quickly, a waiter can miss every free moment until its
// whole time-out has gone. Asked in short turns instead, it gets the lock within the same time-out.
constexpr int WriteLockTurnMs = 20;

int PrimaryCode(const QSqlError &error) {
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    return ok ? code & 0xFF : -1; // the driver reports extended codes
}

// Binds a visit received from the team's server: its values, its number there, its receipt there.
void BindReceivedVisit(QSqlQuery &query, int first, const THistoryVisit &visit) {
    BindVisit(query, first, visit);
    query.bindValue(first + VisitValueCount, visit.Id); // the server's number
    query.bindValue(first + VisitValueCount + 1,
                    visit.ReceivedAt.isValid() ? QVariant(StoredTime(visit.ReceivedAt)) : QVariant());
}

// Whether the statement makes the index of that name.
bool HasIndexStatement(const QString &statement, const QString &index) {
    return statement.contains(u" INDEX "_s + index + u' ');
}

bool SaysUnreadable(const QSqlError &error) {
    const int code = PrimaryCode(error);
    return code == SqliteCorrupt || code == SqliteNotADatabase;
}

QString UniqueConnectionName() {
    static QAtomicInteger<quint64> counter;
    return u"zyhistory-%1"_s.arg(counter.fetchAndAddRelaxed(1));
}

QString Native(const QString &path) {
    return QDir::toNativeSeparators(path);
}

// SQLite takes options for one file from a URI, where the path's own characters are escaped.
QString FileUri(const QString &path, const QString &options) {
    return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded) + u'?' +
           options;
}

// What SQLite may keep beside a file: its log and the log's index (write-ahead logging), or the journal of
// a transaction in rollback-journal mode (a copy made by a tool, before a program of ours converts it).
const QString LogSuffix = u"-wal"_s;
const QString LogIndexSuffix = u"-shm"_s;
const QString JournalSuffix = u"-journal"_s;

bool HoldsBytes(const QString &path) {
    return QFileInfo(path).size() > 0;
}

// A file and what lies beside it, as far as a writer would change them: compared before and after a
// look that reads without locks.
struct TFileState {
    std::optional<TFileIdentity> Identity;
    qint64 Size = -1;
    QDateTime Modified;

    bool operator==(const TFileState &) const = default;
};

QList<TFileState> StatesOf(const QString &path) {
    QList<TFileState> states;
    for (const QString &suffix : {QString(), LogSuffix, JournalSuffix}) {
        const QFileInfo file(path + suffix);
        states.append({FileIdentity(path + suffix), file.exists() ? file.size() : -1, file.lastModified()});
    }
    return states;
}

} // namespace

THistoryStore::THistoryStore(QString path, THistoryAccess access) : FPath(std::move(path)), FAccess(access) {}

THistoryStore::~THistoryStore() {
    Close();
}

QString THistoryStore::DefaultPath() {
    return ZyDataFolder() + u"/history.sqlite"_s;
}

bool THistoryStore::Fail(const QString &text, THistoryProblem problem) {
    FError = text;
    FProblem = problem;
    return false;
}

bool THistoryStore::Connect(TWay way) {
    QString file = FPath;
    QString options = u"QSQLITE_BUSY_TIMEOUT=%1"_s.arg(BusyTimeoutMs);
    switch (way) {
    case TWay::Write:
        break;
    case TWay::Unchanged:
        // No lock taken and no log looked for: right as long as no writer changes the file meanwhile, which
        // Read() checks once it has read.
        file = FileUri(FPath, u"immutable=1"_s);
        options += u";QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"_s;
        break;
    case TWay::LogIndex:
        // The index is only read. When no program holds it, SQLite cannot trust it and reads the log itself
        // into memory: the visits of a writer that stopped without closing are read all the same.
        file = FileUri(FPath, u"readonly_shm=1"_s);
        options += u";QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"_s;
        break;
    case TWay::Copy:
        if (!CopyToLook())
            return false;
        file = FCopy->filePath(u"history.sqlite"_s);
        break;
    }

    const QString name = UniqueConnectionName();
    bool opened = false;
    QString why;
    {
        QSqlDatabase database = AddSqlConnection(Driver, name);
        database.setDatabaseName(file);
        database.setConnectOptions(options);
        opened = database.open();
        if (!opened)
            why = database.lastError().text();
        else if (way == TWay::Write)
            SkipCheckpointAtClose(database);
    }
    FConnection = name;
    FWay = way;
    if (!opened) {
        Disconnect();
        return Fail(u"cannot open the history file %1: %2"_s.arg(Native(FPath), why),
                    THistoryProblem::CannotOpen);
    }
    if (way == TWay::Write)
        FOpenedFile = FileIdentity(FPath);
    return true;
}

bool THistoryStore::CopyToLook() {
    FCopy = std::make_unique<QTemporaryDir>();
    const QString copy = FCopy->filePath(u"history.sqlite"_s);
    if (!FCopy->isValid())
        return Fail(u"cannot read the history file %1: no temporary folder for a copy: %2"_s.arg(
            Native(FPath), FCopy->errorString()));
    for (const QString &suffix : {QString(), LogSuffix, JournalSuffix}) {
        if (!suffix.isEmpty() && !QFile::exists(FPath + suffix))
            continue;
        QFile original(FPath + suffix);
        if (!original.copy(copy + suffix))
            return Fail(
                u"cannot read the history file %1: %2"_s.arg(Native(FPath + suffix), original.errorString()));
        // The copy is this program's own: SQLite may replay the log or roll the journal back in it.
        QFile::setPermissions(copy + suffix, QFile::ReadOwner | QFile::WriteOwner);
    }
    return true;
}

void THistoryStore::Disconnect() {
    FInsert.reset(); // the connection goes only once no query holds it
    CloseSqlConnection(FConnection);
    FConnection.clear();
}

void THistoryStore::Close() {
    Disconnect();
    FCopy.reset();
    FOpenedFile.reset();
    FOpen = false;
    FMissing = false;
    FUnversioned = false;
    FVisitColumns.clear();
}

bool THistoryStore::StillTheOpenedFile() const {
    // Where the system cannot tell one file from another, a file at the path is taken for the one opened.
    if (!FOpenedFile)
        return QFile::exists(FPath);
    return FileIdentity(FPath) == FOpenedFile;
}

THistoryStore::TCheck THistoryStore::CheckFile() {
    QSqlQuery query(QSqlDatabase::database(FConnection, false));
    const auto failed = [&] {
        if (SaysUnreadable(query.lastError()))
            return TCheck::Unreadable;
        Fail(u"cannot read the history file %1: %2"_s.arg(Native(FPath), query.lastError().text()));
        return TCheck::Failed;
    };
    if (!query.exec(u"PRAGMA user_version"_s) || !query.next())
        return failed();
    FFileVersion = query.value(0).toInt();
    if (FFileVersion > HistorySchemaVersion) {
        Fail(u"the history file %1 was written by a newer version of the program (schema %2, this one "
             u"knows up to %3); it is left as it is"_s.arg(Native(FPath))
                 .arg(FFileVersion)
                 .arg(HistorySchemaVersion),
             THistoryProblem::Newer);
        return TCheck::Newer;
    }
    FUnversioned = false;
    if (FFileVersion == 0) {
        // A new file has no tables yet. One with tables but no version is a copy of a history that lost
        // the number (SQLite's .dump copies the rows, not the file's header), whose tables tell its
        // version, or some other program's database.
        THistoryLayout layout;
        QSqlError error;
        if (!ReadHistoryLayout(QSqlDatabase::database(FConnection, false), layout, error)) {
            if (SaysUnreadable(error))
                return TCheck::Unreadable;
            Fail(u"cannot read the history file %1: %2"_s.arg(Native(FPath), error.text()));
            return TCheck::Failed;
        }
        const std::optional<int> version = HistoryVersionOfLayout(layout);
        if (!version)
            return TCheck::Unreadable;
        FFileVersion = *version;
        FUnversioned = *version != 0;
    }
    return TCheck::Ours;
}

THistoryStore::TCheck THistoryStore::CheckEveryPage() {
    QSqlQuery query(QSqlDatabase::database(FConnection, false));
    if (!query.exec(u"PRAGMA quick_check(1)"_s) || !query.next()) {
        if (SaysUnreadable(query.lastError()))
            return TCheck::Unreadable;
        Fail(u"cannot check the history file %1: %2"_s.arg(Native(FPath), query.lastError().text()));
        return TCheck::Failed;
    }
    return query.value(0).toString() == u"ok"_s ? TCheck::Ours : TCheck::Unreadable;
}

bool THistoryStore::Migrate() {
    QSqlQuery query(QSqlDatabase::database(FConnection, false));
    // A file system without shared memory keeps the file in its rollback journal: slower, still correct.
    query.exec(u"PRAGMA journal_mode = WAL"_s);
    // A commit writes the log without waiting for the disk; a checkpoint makes the log durable before it
    // copies it into the file. A power cut may take the visits not yet on the disk (the system writes
    // within seconds), never the file's soundness; a program that crashes loses nothing.
    query.exec(u"PRAGMA synchronous = NORMAL"_s);
    // Recording appends a row at a time and reads next to nothing: a small page cache is enough, and
    // SQLite's default of 2 MiB would only be the window's memory growing for as long as it records.
    query.exec(u"PRAGMA cache_size = -%1"_s.arg(RecordCacheKiB));
    // Each INSERT that fires a trigger keeps the pages it changes aside until it ends, in case it has to
    // be undone; in a temporary file that is gigabytes written for a large pull, in memory a few pages.
    query.exec(u"PRAGMA temp_store = MEMORY"_s);
    if (FFileVersion == HistorySchemaVersion && !FUnversioned)
        return true;

    const auto fail = [&](const QString &what) {
        const QString why = query.lastError().text();
        query.exec(u"ROLLBACK"_s);
        return Fail(u"cannot %1 the history file %2: %3"_s.arg(what, Native(FPath), why));
    };
    if (!BeginWrite(query))
        return fail(u"prepare"_s);
    // Another program may have brought the file up to date between the first look and this lock.
    if (!query.exec(u"PRAGMA user_version"_s) || !query.next())
        return fail(u"prepare"_s);
    int version = query.value(0).toInt();
    if (version > HistorySchemaVersion) {
        query.exec(u"ROLLBACK"_s);
        FFileVersion = version;
        return Fail(u"the history file %1 was written by a newer version of the program (schema %2)"_s.arg(
                        Native(FPath), QString::number(version)),
                    THistoryProblem::Newer);
    }
    if (version == 0) {
        // Looked at again under the lock: another program may have begun the file or adopted it meanwhile.
        const QSqlDatabase database = QSqlDatabase::database(FConnection, false);
        THistoryLayout layout;
        QSqlError error;
        if (!ReadHistoryLayout(database, layout, error)) {
            query.exec(u"ROLLBACK"_s);
            return Fail(u"cannot prepare the history file %1: %2"_s.arg(Native(FPath), error.text()));
        }
        const std::optional<int> adopted = HistoryVersionOfLayout(layout);
        if (!adopted) {
            query.exec(u"ROLLBACK"_s);
            return Fail(u"the history file %1 could not be read as a history"_s.arg(Native(FPath)),
                        THistoryProblem::Unreadable);
        }
        version = *adopted;
        // A copy keeps the indexes with the tables; one put together by hand may lack them, and later
        // steps count on them.
        for (const QString &statement : MissingHistoryIndexes(version, database)) {
            if (!query.exec(statement))
                return fail(u"update"_s);
        }
    }
    const QList<QStringList> &steps = HistorySchemaSteps();
    for (; version < HistorySchemaVersion; ++version) {
        for (const QString &statement : steps[version]) {
            if (!query.exec(statement))
                return fail(u"update"_s);
        }
    }
    // The visits of a file from before visits had an identity, and any another program added without one
    // where nothing gave it one.
    QSqlError error;
    if (!GiveVisitsIdentities(QSqlDatabase::database(FConnection, false), error)) {
        query.exec(u"ROLLBACK"_s);
        return Fail(u"cannot update the history file %1: %2"_s.arg(Native(FPath), error.text()));
    }
    if (!query.exec(u"PRAGMA user_version = %1"_s.arg(HistorySchemaVersion)) || !query.exec(u"COMMIT"_s))
        return fail(u"update"_s);
    FFileVersion = HistorySchemaVersion;
    FUnversioned = false;
    return true;
}

bool THistoryStore::MoveAside() {
    const QFileInfo file(FPath);
    const QString stamp = QDateTime::currentDateTimeUtc().toString(u"yyyyMMdd-HHmmss"_s);
    const QString suffix = file.suffix().isEmpty() ? QString() : u"."_s + file.suffix();
    const QString stem = file.absolutePath() + u'/' + file.completeBaseName() + u"-damaged-"_s + stamp;
    QString aside = stem + suffix;
    for (int sequence = 2; QFile::exists(aside); ++sequence)
        aside = stem + u'-' + QString::number(sequence) + suffix;

    QFile damaged(FPath);
    if (!damaged.rename(aside))
        return Fail(u"the history file %1 is damaged and cannot be moved aside: %2"_s.arg(
                        Native(FPath), damaged.errorString()),
                    THistoryProblem::Unreadable);
    // Its log belongs to it: left here it would be replayed into the new file.
    if (QFile::exists(FPath + u"-wal"_s))
        QFile::rename(FPath + u"-wal"_s, aside + u"-wal"_s);
    QFile::remove(FPath + u"-shm"_s);
    FKeptAside = aside;
    FNotice = u"the history file %1 could not be read as a history; it is kept as %2 and a new history "
              u"begins"_s.arg(Native(FPath), Native(aside));
    return true;
}

bool THistoryStore::ReplaceUnreadableFile(bool checkEveryPage) {
    Disconnect();
    // Writers that find the damage at the same time take turns, and each looks again once it has the
    // lock: the first moves the file, the others find the new one and keep it.
    QLockFile lock(FPath + u".lock"_s);
    lock.setStaleLockTime(30000);
    if (!lock.tryLock(5 * BusyTimeoutMs))
        return Fail(u"the history file %1 is damaged and another program holds its lock"_s.arg(Native(FPath)),
                    THistoryProblem::Unreadable);
    if (!Connect(TWay::Write))
        return false;
    TCheck check = CheckFile();
    if (check == TCheck::Ours && checkEveryPage)
        check = CheckEveryPage();
    if (check == TCheck::Unreadable) {
        Disconnect();
        if (!MoveAside() || !Connect(TWay::Write))
            return false;
        check = CheckFile();
    }
    if (check != TCheck::Ours || !Migrate()) {
        if (check == TCheck::Unreadable)
            Fail(u"the new history file %1 cannot be read"_s.arg(Native(FPath)), THistoryProblem::Unreadable);
        Disconnect();
        return false;
    }
    return true;
}

bool THistoryStore::Open() {
    if (FOpen)
        return true;
    FError.clear();
    FProblem = THistoryProblem::None;
    if (!SqlDriverAvailable(Driver))
        return Fail(u"the SQLite driver of Qt is not installed (Debian: libqt6sql6-sqlite)"_s,
                    THistoryProblem::NoDriver);
    const QFileInfo file(FPath);

    if (FAccess == THistoryAccess::ReadOnly)
        return OpenToLook();

    if (file.exists() && !file.isWritable())
        return Fail(u"the history file %1 is read-only"_s.arg(Native(FPath)), THistoryProblem::ReadOnly);
    if (!QDir().mkpath(file.absolutePath()))
        return Fail(u"cannot create the folder %1"_s.arg(Native(file.absolutePath())),
                    THistoryProblem::CannotCreate);
    if (!Connect(TWay::Write))
        return false;
    const TCheck check = CheckFile();
    if (check == TCheck::Unreadable) {
        if (!ReplaceUnreadableFile())
            return false;
    } else if (check != TCheck::Ours || !Migrate()) {
        Disconnect();
        return false;
    }
    FVisitColumns = VisitColumnsOf(QSqlDatabase::database(FConnection, false));
    FOpen = true;
    return true;
}

bool THistoryStore::OpenToLook() {
    if (!QFileInfo::exists(FPath)) {
        FWay = TWay::Unchanged;
        FMissing = true;
        FOpen = true;
        return true;
    }
    TWay way = TWay::Unchanged;
    if (HoldsBytes(FPath + JournalSuffix))
        way = TWay::Copy; // only a writer may finish a transaction a program left in the middle
    else if (HoldsBytes(FPath + LogSuffix))
        way = QFileInfo::exists(FPath + LogIndexSuffix) ? TWay::LogIndex : TWay::Copy;
    TCheck check = Connect(way) ? CheckFile() : TCheck::Failed;
    if (check == TCheck::Failed && way == TWay::LogIndex) {
        // An index this user may not open (a folder shared between users): a copy is read instead.
        Disconnect();
        check = Connect(TWay::Copy) ? CheckFile() : TCheck::Failed;
    }
    if (check != TCheck::Ours) {
        if (check == TCheck::Unreadable)
            Fail(
                u"the history file %1 could not be read as a history (damaged or another kind of file)"_s.arg(
                    Native(FPath)),
                THistoryProblem::Unreadable);
        Close();
        return false;
    }
    // A file that no program has prepared yet (empty) holds no visits.
    if (FFileVersion == 0) {
        Disconnect();
        FMissing = true;
    } else {
        FVisitColumns = VisitColumnsOf(QSqlDatabase::database(FConnection, false));
    }
    FOpen = true;
    return true;
}

bool THistoryStore::Read(const std::function<bool()> &read) {
    if (FAccess == THistoryAccess::Record)
        return Open() && read();
    // Each look sees the file as it is now: a dialog kept open shows the visits recorded meanwhile.
    constexpr int Attempts = 3;
    for (int attempt = 1;; ++attempt) {
        Close();
        const QList<TFileState> before = StatesOf(FPath);
        const bool done = Open() && read();
        if (FWay == TWay::LogIndex || StatesOf(FPath) == before)
            return done;
        // A writer changed the file while it was read without locks: what was read may be torn.
        if (attempt == Attempts) {
            Close();
            return Fail(u"the history file %1 kept changing while it was read; look again later"_s.arg(
                Native(FPath)));
        }
    }
}

bool THistoryStore::InsertVisit(THistoryVisit &visit, bool *unreadable) {
    QSqlQuery query(QSqlDatabase::database(FConnection, false));
    const auto fail = [&](const QSqlQuery &failed, bool rollback) {
        const QSqlError error = failed.lastError();
        *unreadable = SaysUnreadable(error);
        if (rollback)
            query.exec(u"ROLLBACK"_s);
        return Fail(u"cannot write to the history file %1: %2"_s.arg(Native(FPath), error.text()),
                    PrimaryCode(error) == SqliteReadOnly ? THistoryProblem::ReadOnly
                                                         : THistoryProblem::Other);
    };
    // The write lock first, so a writer that has to wait does so before anything is written.
    if (!BeginWrite(query))
        return fail(query, false);
    // Prepared at the first visit of the connection rather than parsed again at each one.
    if (!FInsert) {
        auto insert = std::make_unique<QSqlQuery>(QSqlDatabase::database(FConnection, false));
        if (!insert->prepare(u"INSERT INTO visit (%1) VALUES %2"_s.arg(
                VisitValueColumns(), VisitValuePlaceholders(TVisitDatabase::Sqlite))))
            return fail(*insert, true);
        FInsert = std::move(insert);
    }
    QSqlQuery &insert = *FInsert;
    if (!visit.RecordedAt.isValid())
        visit.RecordedAt = QDateTime::currentDateTimeUtc();
    if (visit.Uuid.isEmpty())
        visit.Uuid = NewVisitUuid();
    if (visit.Origin.isEmpty())
        visit.Origin = Origin();
    BindVisit(insert, 0, visit);
    if (!insert.exec())
        return fail(insert, true);
    const qint64 id = insert.lastInsertId().toLongLong();
    insert.finish();
    if (!query.exec(u"COMMIT"_s))
        return fail(query, true);
    visit.Id = id;
    KeepLogShort();
    return true;
}

bool THistoryStore::BeginWrite(QSqlQuery &query) {
    QElapsedTimer waited;
    waited.start();
    query.exec(u"PRAGMA busy_timeout = %1"_s.arg(WriteLockTurnMs));
    bool begun = query.exec(u"BEGIN IMMEDIATE"_s);
    while (!begun && PrimaryCode(query.lastError()) == SqliteBusy && waited.elapsed() < BusyTimeoutMs)
        begun = query.exec(u"BEGIN IMMEDIATE"_s);
    // Through a query of its own, so that the caller still reads why the lock was not had.
    QSqlQuery restore(QSqlDatabase::database(FConnection, false));
    restore.exec(u"PRAGMA busy_timeout = %1"_s.arg(BusyTimeoutMs));
    return begun;
}

void THistoryStore::KeepLogShort() {
    // The log stays beside the file when a program ends (SkipCheckpointAtClose), and the next program to
    // open the file reads all of it first. SQLite's own checkpoint copies the log into the file but lets a
    // later writer start the log afresh only within the same program; so once the log has grown past the
    // limit, the program that recorded copies it in and empties it. A reader that would make it wait is
    // not waited for: the visit is in, and the next program tries again.
    if (QFileInfo(FPath + LogSuffix).size() < LogCheckpointBytes)
        return;
    QSqlQuery query(QSqlDatabase::database(FConnection, false));
    query.exec(u"PRAGMA busy_timeout = 0"_s);
    query.exec(u"PRAGMA wal_checkpoint(TRUNCATE)"_s);
    query.exec(u"PRAGMA busy_timeout = %1"_s.arg(BusyTimeoutMs));
}

bool THistoryStore::Record(THistoryVisit &visit) {
    if (FAccess != THistoryAccess::Record)
        return Fail(u"the history file %1 is open for reading only"_s.arg(Native(FPath)),
                    THistoryProblem::ReadOnly);
    // Another program may have moved the file aside, deleted it or put another in its place while it was
    // open here: the visit belongs in the file at the path, so that one is opened.
    if (FOpen && !StillTheOpenedFile())
        Close();
    if (!Open())
        return false;
    bool unreadable = false;
    if (InsertVisit(visit, &unreadable))
        return true;
    if (!unreadable)
        return false;
    // Damage deeper in the file than opening looks: keep the file aside and start a new history.
    FOpen = false;
    if (!ReplaceUnreadableFile(true))
        return false;
    FOpen = true;
    return InsertVisit(visit, &unreadable);
}

std::optional<QList<THistoryVisit>> THistoryStore::Visits(std::optional<quint16> node, bool newestFirst) {
    QList<THistoryVisit> visits;
    const bool read = Read([&] {
        visits.clear();
        if (FMissing)
            return true;
        QSqlQuery query(QSqlDatabase::database(FConnection, false));
        query.setForwardOnly(true);
        const QString order = newestFirst ? u"DESC"_s : u"ASC"_s;
        query.prepare(u"SELECT %1 FROM visit %2 ORDER BY recorded_utc %3, id %3"_s.arg(
            VisitSelection(), node ? u"WHERE node = ?"_s : QString(), order));
        if (node)
            query.addBindValue(int(*node));
        if (!query.exec())
            return Fail(
                u"cannot read the history file %1: %2"_s.arg(Native(FPath), query.lastError().text()));
        while (query.next())
            visits.append(VisitOfRow(query));
        return true;
    });
    if (!read)
        return std::nullopt;
    return visits;
}

bool THistoryStore::EachVisit(const std::function<void()> &restart,
                              const std::function<void(const THistoryVisit &)> &take) {
    return Read([&] {
        restart();
        if (FMissing)
            return true;
        QSqlQuery query(QSqlDatabase::database(FConnection, false));
        query.setForwardOnly(true);
        const bool identities = FVisitColumns.contains(u"uuid"_s);
        // An earlier layout, read as it stands, had no team yet: nothing in it was received.
        const QString received = FVisitColumns.contains(u"team_seq"_s) ? u"team_seq IS NOT NULL"_s : u"0"_s;
        if (!query.exec(u"SELECT %1, %2 FROM visit"_s.arg(VisitSelection(), received)))
            return Fail(
                u"cannot read the history file %1: %2"_s.arg(Native(FPath), query.lastError().text()));
        const int receivedColumn =
            int(VisitSelectColumns(TVisitDatabase::Sqlite).size()) + (identities ? 0 : 1);
        while (query.next()) {
            THistoryVisit visit = VisitOfRow(query);
            visit.Received = query.value(receivedColumn).toBool();
            take(visit);
        }
        return true;
    });
}

std::optional<QList<THistoryNode>> THistoryStore::Nodes() {
    QList<THistoryNode> nodes;
    const bool read = Read([&] {
        nodes.clear();
        if (FMissing)
            return true;
        QSqlQuery query(QSqlDatabase::database(FConnection, false));
        query.setForwardOnly(true);
        // Counted as the visits come (a trigger) rather than over every visit at each look; a file of the
        // first layout, which kept no counts, is counted here.
        const QString counts = FFileVersion >= HistoryIdentityVersion
                                   ? u"visit_node"_s
                                   : u"(SELECT node, count(*) AS visits, max(recorded_utc) AS last_utc "
                                     u"FROM visit GROUP BY node)"_s;
        if (!query.exec(u"SELECT node, visits, last_utc FROM %1 ORDER BY last_utc DESC, node"_s.arg(counts)))
            return Fail(
                u"cannot read the history file %1: %2"_s.arg(Native(FPath), query.lastError().text()));
        while (query.next())
            nodes.append({static_cast<quint16>(query.value(0).toUInt()), query.value(1).toInt(),
                          TimeFromStore(query.value(2))});
        return true;
    });
    if (!read)
        return std::nullopt;
    return nodes;
}

std::optional<QHash<QString, THistoryVisit>> THistoryStore::NetworkVisits() {
    QHash<QString, THistoryVisit> visits;
    const bool read = Read([&] {
        visits.clear();
        if (FMissing)
            return true;
        QSqlQuery query(QSqlDatabase::database(FConnection, false));
        query.setForwardOnly(true);
        // A file of a layout before networks were kept knows of none.
        if (!FVisitColumns.contains(u"network"_s))
            return true;
        // Oldest first, so the newest of each network is the one kept.
        if (!query.exec(u"SELECT %1 FROM visit WHERE network IS NOT NULL AND network <> '' "
                        u"ORDER BY recorded_utc, id"_s.arg(VisitSelection())))
            return Fail(
                u"cannot read the history file %1: %2"_s.arg(Native(FPath), query.lastError().text()));
        while (query.next()) {
            THistoryVisit visit = VisitOfRow(query);
            visits.insert(visit.Network, std::move(visit));
        }
        return true;
    });
    if (!read)
        return std::nullopt;
    return visits;
}

QString THistoryStore::Origin() {
    if (FOrigin.isEmpty())
        FOrigin = LocalOriginName();
    return FOrigin;
}

THistoryVisit THistoryStore::WithOrigin(THistoryVisit visit) {
    if (visit.Origin.isEmpty())
        visit.Origin = Origin();
    return visit;
}

QString THistoryStore::VisitSelection() const {
    return VisitSelectListOf(FVisitColumns, !FVisitColumns.contains(u"uuid"_s));
}

THistoryVisit THistoryStore::VisitOfRow(const QSqlQuery &row) {
    THistoryVisit visit = VisitFromRow(row);
    if (!FVisitColumns.contains(u"uuid"_s))
        visit.Uuid = DerivedVisitUuid(row);
    return WithOrigin(std::move(visit));
}

std::optional<TTeamSyncState> THistoryStore::TeamSyncState(const QString &server) {
    if (FAccess != THistoryAccess::Record || !Open())
        return std::nullopt;
    QSqlQuery query(QSqlDatabase::database(FConnection, false));
    query.prepare(u"SELECT sent_through, received_through FROM team_sync WHERE server = ?"_s);
    query.addBindValue(server);
    if (!query.exec()) {
        Fail(u"cannot read the history file %1: %2"_s.arg(Native(FPath), query.lastError().text()));
        return std::nullopt;
    }
    TTeamSyncState state;
    if (query.next()) {
        state.SentThrough = query.value(0).toLongLong();
        state.ReceivedThrough = query.value(1).toLongLong();
    }
    return state;
}

std::optional<QList<THistoryVisit>> THistoryStore::VisitsToSend(qint64 afterId, int limit) {
    if (FAccess != THistoryAccess::Record || !Open())
        return std::nullopt;
    QSqlQuery query(QSqlDatabase::database(FConnection, false));
    query.setForwardOnly(true);
    query.prepare(u"SELECT %1 FROM visit WHERE id > ? AND team_seq IS NULL ORDER BY id LIMIT ?"_s.arg(
        VisitSelectList(TVisitDatabase::Sqlite)));
    query.addBindValue(afterId);
    query.addBindValue(limit);
    if (!query.exec()) {
        Fail(u"cannot read the history file %1: %2"_s.arg(Native(FPath), query.lastError().text()));
        return std::nullopt;
    }
    QList<THistoryVisit> visits;
    while (query.next())
        visits.append(WithOrigin(VisitFromRow(query)));
    return visits;
}

bool THistoryStore::SaveSyncState(QSqlQuery &query, const QString &server, const QString &column,
                                  qint64 value) {
    query.prepare(u"INSERT INTO team_sync (server, sent_through, received_through) VALUES (?, 0, 0) "
                  u"ON CONFLICT (server) DO NOTHING"_s);
    query.addBindValue(server);
    if (!query.exec())
        return false;
    // Never backwards: a cursor only ever moves on.
    query.prepare(u"UPDATE team_sync SET %1 = max(%1, ?) WHERE server = ?"_s.arg(column));
    query.addBindValue(value);
    query.addBindValue(server);
    return query.exec();
}

bool THistoryStore::MarkSent(const QString &server, qint64 throughId) {
    if (FAccess != THistoryAccess::Record || !Open())
        return false;
    QSqlQuery query(QSqlDatabase::database(FConnection, false));
    if (!BeginWrite(query) || !SaveSyncState(query, server, u"sent_through"_s, throughId) ||
        !query.exec(u"COMMIT"_s)) {
        const QString why = query.lastError().text();
        query.exec(u"ROLLBACK"_s);
        return Fail(u"cannot write to the history file %1: %2"_s.arg(Native(FPath), why));
    }
    return true;
}

bool THistoryStore::ForgetTeamSyncState(const QString &server) {
    if (FAccess != THistoryAccess::Record || !Open())
        return false;
    QSqlQuery query(QSqlDatabase::database(FConnection, false));
    query.prepare(u"DELETE FROM team_sync WHERE server = ?"_s);
    query.addBindValue(server);
    if (!query.exec())
        return Fail(
            u"cannot write to the history file %1: %2"_s.arg(Native(FPath), query.lastError().text()));
    return true;
}

std::optional<int> THistoryStore::ReceiveVisits(const QString &server, const QList<THistoryVisit> &visits,
                                                qint64 throughSeq, QList<THistoryVisit> *conflicting) {
    if (FAccess != THistoryAccess::Record || !Open())
        return std::nullopt;
    const QSqlDatabase database = QSqlDatabase::database(FConnection, false);
    QSqlQuery query(database);
    QSqlQuery insert(database);
    const auto fail = [&](const QSqlQuery &failed) {
        const QString why = failed.lastError().text();
        query.exec(u"ROLLBACK"_s);
        Fail(u"cannot write to the history file %1: %2"_s.arg(Native(FPath), why));
        return std::nullopt;
    };
    // A batch touches pages all over the indexes: with the small cache of recording, SQLite would write
    // them to the log over and over before the commit. The batch's pages stay in memory until then.
    query.exec(u"PRAGMA cache_size = -%1"_s.arg(ReceiveCacheKiB));
    const auto smallCacheAgain =
        qScopeGuard([&] { query.exec(u"PRAGMA cache_size = -%1"_s.arg(RecordCacheKiB)); });
    if (!BeginWrite(query))
        return fail(query);
    // A visit already here (recorded here, or received before) is the same visit: it is left as it is.
    // Without the index of identities (a pull that deferred it), FinishReceiving sorts that out.
    const bool identitiesIndexed = HasIndex(VisitIdentityIndex);
    const QString row = VisitValuePlaceholders(TVisitDatabase::Sqlite).chopped(1) + u", ?, ?)"_s;
    if (!insert.prepare(u"INSERT INTO visit (%1, team_seq, received_utc) VALUES %2%3"_s.arg(
            VisitValueColumns(), row, identitiesIndexed ? u" ON CONFLICT (uuid) DO NOTHING"_s : QString())))
        return fail(insert);
    QSqlQuery held(database);
    held.setForwardOnly(true);
    if (!held.prepare(u"SELECT %1 FROM visit WHERE uuid = ?"_s.arg(VisitSelectList(TVisitDatabase::Sqlite))))
        return fail(held);
    int added = 0;
    qsizetype first = 0;
    if (!identitiesIndexed) {
        // Nothing to tell apart visit by visit: many rows to a statement, far fewer calls for each.
        QStringList rows;
        rows.fill(row, RowsPerInsert);
        QSqlQuery many(database);
        if (!many.prepare(u"INSERT INTO visit (%1, team_seq, received_utc) VALUES %2"_s.arg(
                VisitValueColumns(), rows.join(u", "_s))))
            return fail(many);
        constexpr int PerRow = VisitValueCount + 2;
        for (; first + RowsPerInsert <= visits.size(); first += RowsPerInsert) {
            for (int index = 0; index < RowsPerInsert; ++index)
                BindReceivedVisit(many, index * PerRow, visits[first + index]);
            if (!many.exec())
                return fail(many);
            added += RowsPerInsert;
        }
    }
    for (const THistoryVisit &visit : visits.sliced(first)) {
        BindReceivedVisit(insert, 0, visit);
        if (!insert.exec())
            return fail(insert);
        if (insert.numRowsAffected() > 0) {
            ++added;
            continue;
        }
        if (!identitiesIndexed)
            continue;
        // Most often this laptop's own visit, or one received before; another visit under its identity is
        // told, never taken for it.
        held.bindValue(0, visit.Uuid);
        if (!held.exec())
            return fail(held);
        if (held.next()) {
            THistoryVisit here = VisitOfRow(held);
            if (conflicting && !SameRecordedVisit(here, visit))
                conflicting->append(std::move(here));
        }
        held.finish();
    }
    insert.finish();
    if (!SaveSyncState(query, server, u"received_through"_s, throughSeq) || !query.exec(u"COMMIT"_s))
        return fail(query);
    KeepLogShort();
    return added;
}

bool THistoryStore::HasIndex(const QString &name) {
    QSqlQuery query(QSqlDatabase::database(FConnection, false));
    query.prepare(u"SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?"_s);
    query.addBindValue(name);
    return query.exec() && query.next();
}

bool THistoryStore::DeferIndexes() {
    if (FAccess != THistoryAccess::Record || !Open())
        return false;
    QSqlQuery query(QSqlDatabase::database(FConnection, false));
    if (!BeginWrite(query) || !query.exec(u"DROP INDEX IF EXISTS %1"_s.arg(VisitIdentityIndex)) ||
        !query.exec(u"DROP INDEX IF EXISTS %1"_s.arg(VisitNodeIndex)) || !query.exec(u"COMMIT"_s)) {
        const QString why = query.lastError().text();
        query.exec(u"ROLLBACK"_s);
        return Fail(u"cannot write to the history file %1: %2"_s.arg(Native(FPath), why));
    }
    return true;
}

std::optional<int> THistoryStore::FinishReceiving(QList<THistoryVisit> *conflicting) {
    if (FAccess != THistoryAccess::Record || !Open())
        return std::nullopt;
    const QSqlDatabase database = QSqlDatabase::database(FConnection, false);
    if (MissingHistoryIndexes(HistorySchemaVersion, database).isEmpty())
        return 0;
    QSqlQuery query(database);
    const auto fail = [&](const QSqlQuery &failed) -> std::optional<int> {
        const QString why = failed.lastError().text();
        query.exec(u"ROLLBACK"_s);
        Fail(u"cannot write to the history file %1: %2"_s.arg(Native(FPath), why));
        return std::nullopt;
    };
    if (!BeginWrite(query))
        return fail(query);
    // Made in one go; only when a visit came twice does the index of identities refuse to be made.
    int removed = 0;
    for (const QString &statement : MissingHistoryIndexes(HistorySchemaVersion, database)) {
        if (query.exec(statement))
            continue;
        if (PrimaryCode(query.lastError()) != SqliteConstraint ||
            !HasIndexStatement(statement, VisitIdentityIndex))
            return fail(query);
        const std::optional<int> twice = RemoveVisitsReceivedTwice(conflicting);
        if (!twice)
            return fail(query);
        removed = *twice;
        if (!query.exec(statement))
            return fail(query);
    }
    if (!query.exec(u"COMMIT"_s))
        return fail(query);
    KeepLogShort();
    return removed;
}

std::optional<int> THistoryStore::RemoveVisitsReceivedTwice(QList<THistoryVisit> *conflicting) {
    const QSqlDatabase database = QSqlDatabase::database(FConnection, false);
    // The visits under an identity held more than once, the one to keep first.
    QSqlQuery twice(database);
    twice.setForwardOnly(true);
    if (!twice.exec(
            u"SELECT %1, row_number() OVER (PARTITION BY uuid ORDER BY team_seq IS NOT NULL, id) "
            u"FROM visit WHERE uuid IN (SELECT uuid FROM visit GROUP BY uuid HAVING count(*) > 1)"_s.arg(
                VisitSelectList(TVisitDatabase::Sqlite))))
        return std::nullopt;
    const int place = int(VisitSelectColumns(TVisitDatabase::Sqlite).size());
    QList<qint64> extra;
    THistoryVisit kept;
    while (twice.next()) {
        THistoryVisit visit = VisitOfRow(twice);
        if (twice.value(place).toLongLong() == 1) {
            kept = std::move(visit);
            continue;
        }
        extra.append(visit.Id);
        if (conflicting && !SameRecordedVisit(kept, visit))
            conflicting->append(kept);
    }
    twice.finish();
    QSqlQuery remove(database);
    remove.prepare(u"DELETE FROM visit WHERE id = ?"_s);
    for (const qint64 id : extra) {
        remove.bindValue(0, id);
        if (!remove.exec())
            return std::nullopt;
    }
    // The nodes' counts took every row as it came.
    QSqlQuery recount(database);
    if (!extra.isEmpty() && (!recount.exec(u"DELETE FROM visit_node"_s) ||
                             !recount.exec(u"INSERT INTO visit_node SELECT node, count(*), max(recorded_utc) "
                                           u"FROM visit GROUP BY node"_s)))
        return std::nullopt;
    return int(extra.size());
}

std::optional<qint64> THistoryStore::VisitCount() {
    if (FAccess != THistoryAccess::Record || !Open())
        return std::nullopt;
    QSqlQuery query(QSqlDatabase::database(FConnection, false));
    if (!query.exec(u"SELECT coalesce(sum(visits), 0) FROM visit_node"_s) || !query.next()) {
        Fail(u"cannot read the history file %1: %2"_s.arg(Native(FPath), query.lastError().text()));
        return std::nullopt;
    }
    return query.value(0).toLongLong();
}
