#pragma once

// The history's SQLite file and the one connection a store holds to it: opening it to record (creating
// it, checking it is ours, bringing an older layout up to date, moving a file that is no history aside)
// or only to look (reading it as it stands and changing nothing, beside it either), the write lock, and
// what went wrong, for the operator. What is read from it and written into it is the store's, through
// this class.

#include "history/FileIdentity.h"
#include "history/HistoryVisit.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class QSqlDatabase;
class QSqlError;
class QSqlQuery;
class QTemporaryDir;

// What kept the store from its work, so a window can say it in its own language.
enum class THistoryProblem {
    None,
    NoDriver,     // Qt's SQLite driver is not installed
    CannotCreate, // the folder cannot be made
    ReadOnly,     // the file may not be written
    Newer,        // the file is of a newer schema than this program knows
    Unreadable,   // the file is no history (only when it could not be moved aside, or when only looking)
    CannotOpen,   // SQLite cannot open or create the file (a folder in its place, say)
    Other,        // anything else SQLite or the file system said; ErrorText has it
};

enum class THistoryAccess {
    Record,  // create the file when missing, migrate, write visits
    ReadOnly // only look: a missing file is an empty history; nothing is created, changed or moved,
             // in the file's folder either, and a read-only file or folder can be looked at
};

class THistoryFile {
public:
    THistoryFile(QString path, THistoryAccess access);
    ~THistoryFile();
    THistoryFile(const THistoryFile &) = delete;
    THistoryFile &operator=(const THistoryFile &) = delete;

    // How long a writer waits for another to finish before giving up.
    static constexpr int BusyTimeoutMs = 2000;
    // How long the log beside the file may grow before the program that recorded copies it into the file.
    static constexpr qint64 LogCheckpointBytes = 1024 * 1024;
    // SQLite's page cache while recording a visit at a time.
    static constexpr int RecordCacheKiB = 256;

    const QString &Path() const { return FPath; }
    THistoryAccess Access() const { return FAccess; }
    // Opens the file once; later calls return at once. False: ErrorText() says why.
    bool Open();
    bool IsOpen() const { return FOpen; }
    void Close();
    // Whether the path still names the file the recording connection opened (another program may have
    // moved it aside, deleted it or put another in its place meanwhile).
    bool StillTheOpenedFile() const;
    // After a write found the file damaged deeper than opening looks: keeps it aside and opens a new one.
    bool ReplaceDamagedFile();

    // The connection to the open file.
    QSqlDatabase Database() const;
    // An open look at a file that does not exist yet, or that no program has prepared: no visits at all.
    bool Missing() const { return FMissing; }
    // The schema version of the open file (of its layout, for a copy that lost the number).
    int Version() const { return FFileVersion; }
    bool HasVisitColumn(const QString &column) const { return FVisitColumns.contains(column); }
    // The select list of a visit for the open file, whatever its layout, and a row of it as a visit
    // (without the origin of visits recorded before origins were kept).
    QString VisitSelection() const;
    THistoryVisit VisitOfRow(const QSqlQuery &row) const;

    // Runs read on the open file: recording opens it first; a look opens it anew each time, so that a
    // dialog kept open shows the visits recorded meanwhile, and reads again what a writer changed under it.
    bool Read(const std::function<bool()> &read);
    // BEGIN IMMEDIATE, the lock waited for at most BusyTimeoutMs; false with the query's error otherwise.
    bool BeginWrite(QSqlQuery &query);
    // After a write: copies the log into the file once it has grown past LogCheckpointBytes.
    void KeepLogShort();
    // A statement run again and again (a visit's INSERT), prepared once and kept as long as the connection;
    // null when it does not prepare, why in error.
    QSqlQuery *Prepared(const QString &statement, QSqlError &error);

    // Why the last failed call failed, for the operator.
    const QString &ErrorText() const { return FError; }
    THistoryProblem Problem() const { return FProblem; }
    // Something the operator should know that did not stop the store: a damaged file moved aside.
    const QString &NoticeText() const { return FNotice; }
    // Where the damaged file went; empty when none was moved.
    const QString &KeptAsidePath() const { return FKeptAside; }
    // Sets the error; always false.
    bool Fail(const QString &text, THistoryProblem problem = THistoryProblem::Other);
    // "cannot <doing> the history file <path>: <why>"; always false.
    bool FailTo(const QString &doing, const QString &why, THistoryProblem problem = THistoryProblem::Other);

private:
    enum class TCheck { Ours, Unreadable, Newer, Failed };
    // How a connection reaches the file. SQLite, left to itself, makes the log and its index beside the
    // file even for a reader, with the file's permissions (so a read-only history gets read-only ones
    // that then refuse every writer) and not at all in a read-only folder: a look takes the way that
    // needs neither, chosen by what lies beside the file.
    enum class TWay {
        Write,     // recording: SQLite's ordinary access, shared with other programs
        Unchanged, // a look at a file without a log: read as it stands, without locks or files of its own
        LogIndex,  // a look at a file with a log and its index: read through both, changing neither
        Copy,      // a look at a file whose log has no index, or with an unfinished rollback: a copy is read
    };

    bool Connect(TWay way);
    bool CopyToLook();
    void Disconnect();
    bool OpenToLook();
    TCheck CheckFile();      // the header, the version and the table list: what opening needs
    TCheck CheckEveryPage(); // after an error that says the file is damaged somewhere inside
    bool Migrate();
    bool ReplaceUnreadableFile(bool checkEveryPage = false);
    bool MoveAside();

    QString FPath;
    THistoryAccess FAccess;
    QString FConnection;
    TWay FWay = TWay::Write;
    std::unique_ptr<QTemporaryDir> FCopy;     // the copy a look reads, for as long as it is open
    std::optional<TFileIdentity> FOpenedFile; // the file the recording connection opened
    std::map<QString, std::unique_ptr<QSqlQuery>> FPrepared; // by statement, for as long as the connection
    bool FOpen = false;
    bool FMissing = false;     // read-only look at a file that does not exist yet
    bool FUnversioned = false; // our layout without its version number: adopted when recording
    int FFileVersion = 0;
    QStringList FVisitColumns; // of the open file's visit table
    QString FError;
    THistoryProblem FProblem = THistoryProblem::None;
    QString FNotice;
    QString FKeptAside;
};
