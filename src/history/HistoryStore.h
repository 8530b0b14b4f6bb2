#pragma once

// The history of visits: one SQLite file, history.sqlite in the program's data folder, shared by the
// window and the command-line client and written by several of them at once: write-ahead logging and a
// busy time-out let them take turns. Opening it for recording creates it or brings its schema up to date.
// A file that holds no history of ours (garbage, a damaged or foreign database) is moved aside under a
// timestamped name and a new history started; a file from a newer program, or one that cannot be
// written, is left as it is and reported.
//
// One store belongs to the thread that made it (a Qt SQL connection of its own, removed when it ends).
// Needs a QCoreApplication: the SQLite driver is a plug-in.

#include "HistoryVisit.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

class QSqlQuery;

// What kept the store from its work, so a window can say it in its own language.
enum class THistoryProblem {
    None,
    NoDriver,     // Qt's SQLite driver is not installed
    CannotCreate, // the folder cannot be made
    ReadOnly,     // the file may not be written
    Newer,        // the file is of a newer schema than this program knows
    Unreadable,   // the file is no history (only when it could not be moved aside, or when only looking)
    Other,        // anything else SQLite or the file system said; ErrorText has it
};

enum class THistoryAccess {
    Record,  // create the file when missing, migrate, write visits
    ReadOnly // only look: a missing file is an empty history; nothing is created, changed or moved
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
    // The schema version of the open file.
    int FileSchemaVersion() const { return FFileVersion; }

    // Adds the visit (Id is set); opens the store first when needed.
    bool Record(THistoryVisit &visit);
    // The visits of one node, or of all; newest first unless told otherwise.
    std::optional<QList<THistoryVisit>> Visits(std::optional<quint16> node = std::nullopt,
                                               bool newestFirst = true);
    // Every node with visits, the most recently visited first.
    std::optional<QList<THistoryNode>> Nodes();

private:
    enum class TCheck { Ours, Unreadable, Newer, Failed };

    bool Connect(bool readOnly);
    void Disconnect();
    TCheck CheckFile();      // the header, the version and the table list: what opening needs
    TCheck CheckEveryPage(); // after an error that says the file is damaged somewhere inside
    bool Migrate();
    bool ReplaceUnreadableFile(bool checkEveryPage = false);
    bool MoveAside();
    bool Fail(const QString &text, THistoryProblem problem = THistoryProblem::Other);
    bool InsertVisit(THistoryVisit &visit, bool *unreadable);

    QString FPath;
    THistoryAccess FAccess;
    QString FConnection;
    std::unique_ptr<QSqlQuery> FInsert; // the visit's INSERT, prepared once per connection
    bool FOpen = false;
    bool FMissing = false; // read-only look at a file that does not exist yet
    int FFileVersion = 0;
    QString FError;
    THistoryProblem FProblem = THistoryProblem::None;
    QString FNotice;
    QString FKeptAside;
};
