#include "HistorySchema.h"

using namespace Qt::StringLiterals;

const QList<QStringList> &HistorySchemaSteps() {
    static const QList<QStringList> steps{
        // 0 -> 1: one row per visit. Times are the computer's, UTC; clocks are seconds since 1970 UTC, so
        // the drift is device_clock - computer_clock.
        {uR"(CREATE TABLE visit (
                 id INTEGER PRIMARY KEY,
                 recorded_utc TEXT NOT NULL,
                 node INTEGER NOT NULL,
                 version TEXT,
                 battery_raw INTEGER,
                 battery_volts REAL,
                 device_clock INTEGER,
                 computer_clock INTEGER,
                 source TEXT NOT NULL,
                 outcome TEXT NOT NULL,
                 backup_file TEXT,
                 config_hex TEXT))"_s,
         u"CREATE INDEX visit_by_node ON visit (node, recorded_utc)"_s},
    };
    return steps;
}
