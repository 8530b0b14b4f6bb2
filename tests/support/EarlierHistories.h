#pragma once

// History files as earlier programs wrote them, made from those programs' own statements (kept here as
// they were, not taken from today's schema), for the tests that look at or bring up to date a file of
// every layout a technician's laptop may still hold.

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

enum class TEarlierLayout {
    First,    // version 1: one row per visit, no identity
    Identity, // version 2: each visit's uuid and origin, the nodes' counts, the team server's cursors
    Network,  // version 3: the Wi-Fi network joined to reach the beacon
};

Q_DECLARE_METATYPE(TEarlierLayout)

struct TEarlierVisit {
    qint64 Id = 0;
    QDateTime RecordedAt;
    quint16 Node = 0;
    QString Version;
    std::optional<double> BatteryVolts;
    QString Source;
    QString Uuid;    // empty in the first layout
    QString Origin;  // the same
    QString Network; // the same before the third layout
};

// Writes the file with the layout's statements and the visits below; without the version number, as a
// copy made with SQLite's .dump has it. The visits, oldest first: two alike in every column but the id
// (a visit recorded twice in the same millisecond), one more of node 7 and one of node 12.
QList<TEarlierVisit> WriteEarlierHistory(const QString &path, TEarlierLayout layout,
                                         bool withVersionNumber = true);

// Runs statements on an SQLite file through a connection of the test's own, outside the store; the value of
// the last one's first row. A statement that fails ends the test program.
QVariant RunOnSqliteFile(const QString &path, const QStringList &statements);
