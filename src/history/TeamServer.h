#pragma once

// The team's PostgreSQL server, through Qt SQL's driver: the visits every laptop of the team has sent,
// in the order the server received them (its sequence). A laptop adds its visits and reads the others';
// it may never change or remove one (its role only inserts and reads).
//
// One server connection belongs to the thread that made it. Needs a QCoreApplication: the driver is a
// plug-in (Debian: libqt6sql6-psql).

#include "history/HistoryVisit.h"
#include "history/TeamServerAddress.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The tables, the sequence and the two roles, as an administrator runs them (also installed as a file).
QString TeamSchemaSql();
// A script's statements, one by one.
QStringList SqlStatements(const QString &script);

// Consecutive sequence numbers of the server, First to Last.
struct TSequenceRun {
    qint64 First = 0;
    qint64 Last = 0;
    bool operator==(const TSequenceRun &) const = default;
};
// The numbers as runs, in order.
QList<TSequenceRun> SequenceRuns(QList<qint64> sequences);

struct TSentVisits {
    int Added = 0;
    QList<qint64> AddedSequences; // the numbers the server gave the visits it added
    // Visits sent whose uuid the server already holds for another visit: the server's, as it holds them.
    QList<THistoryVisit> Conflicting;
};

struct TReceivedVisits {
    QList<THistoryVisit> Visits;
    qint64 Through = 0; // the last sequence number looked at; the next batch begins after it
};

class TTeamServer {
public:
    explicit TTeamServer(TTeamServerAddress address);
    ~TTeamServer();
    TTeamServer(const TTeamServer &) = delete;
    TTeamServer &operator=(const TTeamServer &) = delete;

    // The password, when one was typed, is handed to libpq and kept nowhere else.
    bool Connect(const QString &password = {});
    void Disconnect();
    // The server asked for a password and none was at hand (nor in ~/.pgpass or a service file).
    bool NeedsPassword() const { return FNeedsPassword; }
    // The server's or libpq's own reason for the last failure.
    const QString &ErrorText() const { return FError; }

    // Whether libpq was left to check the server's certificate against the team's root (the default), and
    // the weaker mode the address or its service asked for when not.
    bool ServerVerified() const { return FSslMode.isEmpty() || FSslMode == u"verify-full"; }
    const QString &SslMode() const { return FSslMode; }

    bool CreateSchema();
    // What the laptop knows this store by: its identity (made with the store), the server's system
    // identifier and its visits' table, so that a store rebuilt, or restored from a copy onto this or
    // another server, is another store. Empty, with the reason, when the store is not of this program's
    // layout or needs its administrator.
    std::optional<QString> StoreIdentity();
    // The highest number the store has given a visit (0 for none).
    std::optional<qint64> HighestNumber();
    // Whether the store holds any of the visits of those uuids.
    std::optional<bool> HoldsAny(const QStringList &uuids);
    // Adds the visits the server does not hold yet, in one transaction, with their backups' bytes; a visit
    // it holds (the same uuid) is left as it is, and told apart when what it holds under that uuid is
    // another visit.
    std::optional<TSentVisits> Send(const QList<THistoryVisit> &visits);
    // The last Send failed because the server refused what a visit holds (a value it cannot take, a
    // constraint), not because of the connection or the server itself: the same visits fail again.
    bool RefusedVisits() const { return FRefusedVisits; }
    // How many visits the server holds after the sequence number, counted up to atMost.
    std::optional<qint64> VisitCountAfter(qint64 sequence, qint64 atMost);
    // The visits among the next limit sequence numbers after sequence, in their order, leaving out those
    // numbered in skip; each visit's Id is its number. Only the visits of finished transactions: none can
    // later appear below the last one read.
    std::optional<TReceivedVisits> VisitsAfter(qint64 sequence, int limit,
                                               const QList<TSequenceRun> &skip = {});

private:
    bool Fail(const QString &what);

    TTeamServerAddress FAddress;
    QString FConnection;
    bool FNeedsPassword = false;
    bool FRefusedVisits = false;
    QString FError;
    QString FSslMode;
};

// The layout of the team's store this program reads and writes.
inline constexpr int TeamStoreLayout = 2;
