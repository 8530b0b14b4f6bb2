#pragma once

// The history of visits: one SQLite file, history.sqlite in the program's data folder, shared by the
// window and the command-line client and written by several of them at once: write-ahead logging and a
// busy time-out let them take turns. The log stays beside the file from one program to the next, so that
// a program recording one visit does not wait for the disk; it is copied into the file once it has grown.
// Opening it for recording creates it or brings its schema up to date.
// A file that holds no history of ours (garbage, a damaged or foreign database) is moved aside under a
// timestamped name and a new history started; a file from a newer program, or one that cannot be
// written, is left as it is and reported. Only looking at it writes nothing at all, not even beside it.
//
// One store belongs to the thread that made it (a Qt SQL connection of its own, removed when it ends).
// Needs a QCoreApplication: the SQLite driver is a plug-in.

#include "history/FileIdentity.h"
#include "history/HistoryVisit.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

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

// Where the history stands with one team server.
struct TTeamSyncState {
    qint64 SentThrough = 0;     // the last visit recorded here (its id) that the server has
    qint64 ReceivedThrough = 0; // the server's sequence number of the last of its visits seen here
};

struct THistoryNode {
    quint16 Node = 0;
    int Visits = 0;
    QDateTime LastVisit; // UTC
};

class THistoryStore {
public:
    explicit THistoryStore(QString path = DefaultPath(), THistoryAccess access = THistoryAccess::Record);
    ~THistoryStore();
    THistoryStore(const THistoryStore &) = delete;
    THistoryStore &operator=(const THistoryStore &) = delete;

    static QString DefaultPath(); // <ZyDataFolder>/history.sqlite
    // How long a writer waits for another to finish before giving up.
    static constexpr int BusyTimeoutMs = 2000;
    // How long the log beside the file may grow before the program that recorded copies it into the file.
    static constexpr qint64 LogCheckpointBytes = 1024 * 1024;

    const QString &Path() const { return FPath; }
    // Opens the file once; later calls return at once. False: ErrorText() says why.
    bool Open();
    bool IsOpen() const { return FOpen; }
    void Close();

    // Why the last failed call failed, for the operator.
    const QString &ErrorText() const { return FError; }
    THistoryProblem Problem() const { return FProblem; }
    // Something the operator should know that did not stop the store: a damaged file moved aside.
    const QString &NoticeText() const { return FNotice; }
    // Where the damaged file went; empty when none was moved.
    const QString &KeptAsidePath() const { return FKeptAside; }
    // The schema version of the open file (of its layout, for a copy that lost the number).
    int FileSchemaVersion() const { return FFileVersion; }

    // Adds the visit (Id is set); opens the store first when needed.
    bool Record(THistoryVisit &visit);
    // The visits of one node, or of all; newest first unless told otherwise.
    std::optional<QList<THistoryVisit>> Visits(std::optional<quint16> node = std::nullopt,
                                               bool newestFirst = true);
    // Every visit, handed to take as it is read, in the file's own order (unsorted: a report over millions
    // of visits holds none of them whole); restart is called before each reading, which begins again when
    // the file changed under a look. Each visit tells whether it was received from the team's server.
    bool EachVisit(const std::function<void()> &restart,
                   const std::function<void(const THistoryVisit &)> &take);
    // Every node with visits, the most recently visited first.
    std::optional<QList<THistoryNode>> Nodes();
    // The newest visit recorded on each Wi-Fi network, by network name.
    std::optional<QHash<QString, THistoryVisit>> NetworkVisits();

    // The name this computer gives the visits it records (the setting, or the computer's host name); the
    // visits recorded before names were kept are read with it.
    QString Origin();
    void SetOrigin(const QString &origin) { FOrigin = origin; }

    // For the team server named server (any stable key of it). Each opens the store for recording first.
    std::optional<TTeamSyncState> TeamSyncState(const QString &server);
    // Visits recorded here (none received from a team server) after the id, oldest first.
    std::optional<QList<THistoryVisit>> VisitsToSend(qint64 afterId, int limit);
    bool MarkSent(const QString &server, qint64 throughId);
    // Forgets where the history stands with the server: everything is sent and read again.
    bool ForgetTeamSyncState(const QString &server);
    // Adds the visits received from the server (Id: the server's sequence number) that are not here yet,
    // and moves the cursor to throughSeq, in one transaction: all of it or nothing. How many were new.
    // A visit whose uuid is here for another visit is left out too, and this history's visit goes to
    // conflicting.
    std::optional<int> ReceiveVisits(const QString &server, const QList<THistoryVisit> &visits,
                                     qint64 throughSeq, QList<THistoryVisit> *conflicting = nullptr);
    // For a pull that brings many more visits than the file holds: the indexes each received visit would
    // change all over (its identity, its node) are left out while the visits come, and made once at the
    // end by FinishReceiving; far less is written, and far faster, than keeping them up all the way. The
    // visits stay readable meanwhile, only slower to find.
    bool DeferIndexes();
    // Makes the indexes a pull left out, also after a pull that was cut short: a visit received twice is
    // kept once (the one recorded here, else the first received), and a visit under an identity this
    // history holds for another is left out and the one here goes to conflicting. How many were left out.
    std::optional<int> FinishReceiving(QList<THistoryVisit> *conflicting = nullptr);
    // How many visits the file holds.
    std::optional<qint64> VisitCount();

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
    // A look reads the file anew each time; a read without locks is checked against the file afterwards.
    bool Read(const std::function<bool()> &read);
    bool StillTheOpenedFile() const;
    TCheck CheckFile();      // the header, the version and the table list: what opening needs
    TCheck CheckEveryPage(); // after an error that says the file is damaged somewhere inside
    bool Migrate();
    bool ReplaceUnreadableFile(bool checkEveryPage = false);
    bool MoveAside();
    bool Fail(const QString &text, THistoryProblem problem = THistoryProblem::Other);
    bool InsertVisit(THistoryVisit &visit, bool *unreadable);
    // BEGIN IMMEDIATE, the lock waited for at most BusyTimeoutMs; false with the query's error otherwise.
    bool BeginWrite(QSqlQuery &query);
    void KeepLogShort();
    THistoryVisit WithOrigin(THistoryVisit visit);
    // The select list of a visit for the open file, whatever its layout, and a row of it as a visit.
    QString VisitSelection() const;
    THistoryVisit VisitOfRow(const QSqlQuery &row);
    bool SaveSyncState(QSqlQuery &query, const QString &server, const QString &column, qint64 value);
    bool HasIndex(const QString &name);
    // Within a write: leaves one visit of each identity held more than once. How many went.
    std::optional<int> RemoveVisitsReceivedTwice(QList<THistoryVisit> *conflicting);

    QString FPath;
    THistoryAccess FAccess;
    QString FConnection;
    TWay FWay = TWay::Write;
    std::unique_ptr<QTemporaryDir> FCopy;     // the copy a look reads, for as long as it is open
    std::optional<TFileIdentity> FOpenedFile; // the file the recording connection opened
    std::unique_ptr<QSqlQuery> FInsert;       // the visit's INSERT, prepared once per connection
    bool FOpen = false;
    bool FMissing = false;     // read-only look at a file that does not exist yet
    bool FUnversioned = false; // our layout without its version number: adopted when recording
    int FFileVersion = 0;
    QStringList FVisitColumns; // of the open file's visit table
    QString FError;
    THistoryProblem FProblem = THistoryProblem::None;
    QString FNotice;
    QString FKeptAside;
    QString FOrigin;
};
