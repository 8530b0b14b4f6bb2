#include "history/HistoryFile.h"

#include "history/HistorySchema.h"
#include "history/SqlConnection.h"
#include "history/SqliteCheckpointAtClose.h"
#include "history/SqliteResult.h"
#include "history/VisitRow.h"
#include "history/VisitsOfAnyLayout.h"

#include <QAtomicInteger>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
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

// While waiting for the write lock, SQLite's own busy handler sleeps ever longer between tries (up to
// 100 ms each): beside writers that take turns quickly, a waiter can miss every free moment until its
// whole time-out has gone. Asked in short turns instead, it gets the lock within the same time-out.
constexpr int WriteLockTurnMs = 20;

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

THistoryFile::THistoryFile(QString path, THistoryAccess access) : FPath(std::move(path)), FAccess(access) {}

THistoryFile::~THistoryFile() {
    Close();
}

bool THistoryFile::Fail(const QString &text, THistoryProblem problem) {
    FError = text;
    FProblem = problem;
    return false;
}

bool THistoryFile::FailTo(const QString &doing, const QString &why, THistoryProblem problem) {
    return Fail(u"cannot %1 the history file %2: %3"_s.arg(doing, Native(FPath), why), problem);
}

bool THistoryFile::Connect(TWay way) {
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

bool THistoryFile::CopyToLook() {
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

void THistoryFile::Disconnect() {
    FPrepared.clear(); // the connection goes only once no query holds it
    CloseSqlConnection(FConnection);
    FConnection.clear();
}

void THistoryFile::Close() {
    Disconnect();
    FCopy.reset();
    FOpenedFile.reset();
    FOpen = false;
    FMissing = false;
    FUnversioned = false;
    FVisitColumns.clear();
}

bool THistoryFile::StillTheOpenedFile() const {
    // Where the system cannot tell one file from another, a file at the path is taken for the one opened.
    if (!FOpenedFile)
        return QFile::exists(FPath);
    return FileIdentity(FPath) == FOpenedFile;
}

THistoryFile::TCheck THistoryFile::CheckFile() {
    QSqlQuery query(Database());
    const auto failed = [&] {
        if (SqliteSaysUnreadable(query.lastError()))
            return TCheck::Unreadable;
        FailTo(u"read"_s, query.lastError().text());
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
        if (!ReadHistoryLayout(Database(), layout, error)) {
            if (SqliteSaysUnreadable(error))
                return TCheck::Unreadable;
            FailTo(u"read"_s, error.text());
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

THistoryFile::TCheck THistoryFile::CheckEveryPage() {
    QSqlQuery query(Database());
    if (!query.exec(u"PRAGMA quick_check(1)"_s) || !query.next()) {
        if (SqliteSaysUnreadable(query.lastError()))
            return TCheck::Unreadable;
        FailTo(u"check"_s, query.lastError().text());
        return TCheck::Failed;
    }
    return query.value(0).toString() == u"ok"_s ? TCheck::Ours : TCheck::Unreadable;
}

bool THistoryFile::Migrate() {
    QSqlQuery query(Database());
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
        return FailTo(what, why);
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
        const QSqlDatabase database = Database();
        THistoryLayout layout;
        QSqlError error;
        if (!ReadHistoryLayout(database, layout, error)) {
            query.exec(u"ROLLBACK"_s);
            return FailTo(u"prepare"_s, error.text());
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
    if (!GiveVisitsIdentities(Database(), error)) {
        query.exec(u"ROLLBACK"_s);
        return FailTo(u"update"_s, error.text());
    }
    if (!query.exec(u"PRAGMA user_version = %1"_s.arg(HistorySchemaVersion)) || !query.exec(u"COMMIT"_s))
        return fail(u"update"_s);
    FFileVersion = HistorySchemaVersion;
    FUnversioned = false;
    return true;
}

bool THistoryFile::MoveAside() {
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

bool THistoryFile::ReplaceUnreadableFile(bool checkEveryPage) {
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

bool THistoryFile::Open() {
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
    FVisitColumns = VisitColumnsOf(Database());
    FOpen = true;
    return true;
}

bool THistoryFile::OpenToLook() {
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
        FVisitColumns = VisitColumnsOf(Database());
    }
    FOpen = true;
    return true;
}

bool THistoryFile::Read(const std::function<bool()> &read) {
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

bool THistoryFile::BeginWrite(QSqlQuery &query) {
    QElapsedTimer waited;
    waited.start();
    query.exec(u"PRAGMA busy_timeout = %1"_s.arg(WriteLockTurnMs));
    bool begun = query.exec(u"BEGIN IMMEDIATE"_s);
    while (!begun && SqlitePrimaryCode(query.lastError()) == SqliteBusy && waited.elapsed() < BusyTimeoutMs)
        begun = query.exec(u"BEGIN IMMEDIATE"_s);
    // Through a query of its own, so that the caller still reads why the lock was not had.
    QSqlQuery restore(Database());
    restore.exec(u"PRAGMA busy_timeout = %1"_s.arg(BusyTimeoutMs));
    return begun;
}

void THistoryFile::KeepLogShort() {
    // The log stays beside the file when a program ends (SkipCheckpointAtClose), and the next program to
    // open the file reads all of it first. SQLite's own checkpoint copies the log into the file but lets a
    // later writer start the log afresh only within the same program; so once the log has grown past the
    // limit, the program that recorded copies it in and empties it. A reader that would make it wait is
    // not waited for: the visit is in, and the next program tries again.
    if (QFileInfo(FPath + LogSuffix).size() < LogCheckpointBytes)
        return;
    QSqlQuery query(Database());
    query.exec(u"PRAGMA busy_timeout = 0"_s);
    query.exec(u"PRAGMA wal_checkpoint(TRUNCATE)"_s);
    query.exec(u"PRAGMA busy_timeout = %1"_s.arg(BusyTimeoutMs));
}

QString THistoryFile::VisitSelection() const {
    return VisitSelectListOf(FVisitColumns, !FVisitColumns.contains(u"uuid"_s));
}

THistoryVisit THistoryFile::VisitOfRow(const QSqlQuery &row) const {
    THistoryVisit visit = VisitFromRow(row);
    if (!FVisitColumns.contains(u"uuid"_s))
        visit.Uuid = DerivedVisitUuid(row);
    return visit;
}

QSqlDatabase THistoryFile::Database() const {
    return QSqlDatabase::database(FConnection, false);
}

QSqlQuery *THistoryFile::Prepared(const QString &statement, QSqlError &error) {
    std::unique_ptr<QSqlQuery> &kept = FPrepared[statement];
    if (!kept) {
        auto query = std::make_unique<QSqlQuery>(Database());
        if (!query->prepare(statement)) {
            error = query->lastError();
            FPrepared.erase(statement);
            return nullptr;
        }
        kept = std::move(query);
    }
    return kept.get();
}

bool THistoryFile::ReplaceDamagedFile() {
    FOpen = false;
    if (!ReplaceUnreadableFile(true))
        return false;
    FOpen = true;
    return true;
}
