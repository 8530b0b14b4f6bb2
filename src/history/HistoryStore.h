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
//
// The store is the face its callers use; behind it each job has a file of its own: the file and its
// connection (HistoryFile), the reads (HistoryQueries), the team cursors (TeamCursors) and what a pull
// brings in (TeamPull).

#include "history/HistoryFile.h"
#include "history/HistoryQueries.h"
#include "history/HistoryVisit.h"
#include "history/TeamCursors.h"
#include "history/VisitOrigin.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class THistoryStore {
public:
    explicit THistoryStore(QString path = DefaultPath(), THistoryAccess access = THistoryAccess::Record);
    ~THistoryStore();
    THistoryStore(const THistoryStore &) = delete;
    THistoryStore &operator=(const THistoryStore &) = delete;

    static QString DefaultPath(); // <ZyDataFolder>/history.sqlite
    // How long a writer waits for another to finish before giving up.
    static constexpr int BusyTimeoutMs = THistoryFile::BusyTimeoutMs;
    // How long the log beside the file may grow before the program that recorded copies it into the file.
    static constexpr qint64 LogCheckpointBytes = THistoryFile::LogCheckpointBytes;

    const QString &Path() const { return FFile.Path(); }
    // Opens the file once; later calls return at once. False: ErrorText() says why.
    bool Open() { return FFile.Open(); }
    bool IsOpen() const { return FFile.IsOpen(); }
    void Close() { FFile.Close(); }

    // Why the last failed call failed, for the operator.
    const QString &ErrorText() const { return FFile.ErrorText(); }
    THistoryProblem Problem() const { return FFile.Problem(); }
    // Something the operator should know that did not stop the store: a damaged file moved aside.
    const QString &NoticeText() const { return FFile.NoticeText(); }
    // Where the damaged file went; empty when none was moved.
    const QString &KeptAsidePath() const { return FFile.KeptAsidePath(); }
    // The schema version of the open file (of its layout, for a copy that lost the number).
    int FileSchemaVersion() const { return FFile.Version(); }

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
    QString Origin() { return FOrigin.Name(); }
    void SetOrigin(const QString &origin) { FOrigin.Set(origin); }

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
    // Opens the file for what only recording may do; false (nothing) for a look.
    bool OpenToRecord();
    bool InsertVisit(THistoryVisit &visit, bool *unreadable);

    THistoryFile FFile;
    TVisitOrigin FOrigin;
};
