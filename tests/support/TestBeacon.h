#pragma once

// The simulated beacon as the tests use it: started from a state of the test's choosing with a clock that
// stands still, changed record by record, and given faults and per-connection scripts in the simulator's
// own fault language ("silent", "corrupt=88", "close-after=10", ...); and the runner's settings that
// keep such tests short.

#include "link/ZyCommUnit.h"
#include "link/ZyStruct.h"
#include "sim/SimulatorThread.h"

#include <QList>
#include <QString>
#include <QStringList>

// Node 0, an empty configuration and information record: each record reads back byte for byte as the
// test put it, the device clock included (it stands at info.Clock).
TSimulatorOptions StillBeacon(const TNodeIdent &node = {}, const TBeaconConfig &config = {},
                              const TBeaconInfo &info = {});

void SetNode(TSimulatorThread &beacon, const TNodeIdent &node);
void SetConfig(TSimulatorThread &beacon, const TBeaconConfig &config);
// The device clock, too, stands at info.Clock from now on (for a beacon started by StillBeacon).
void SetInfo(TSimulatorThread &beacon, const TBeaconInfo &info);

// Short time-outs and pauses, for tests about what is done with an outcome rather than about the runner's
// own clock (its fixed settings have tests of their own).
TRunnerSettings QuickRunner(int readTimeoutMs = 300, int retryPauseMs = 10, int maxAttempts = MAX_ATTEMPTS);

// The command byte of each request the beacon received, in hex, in order: "14 28 32".
QString Commands(const TSimulatorThread &beacon);

// Faults from their texts; a text that does not parse fails loudly, as a broken test should.
QList<TFault> Faults(const QStringList &texts);
// The options with these standing faults (every connection).
TSimulatorOptions WithFaults(const QStringList &texts, TSimulatorOptions options = {});
// One connection per entry, each with the faults of its text ("" for a normal connection).
QList<TScriptedConnection> Script(const QStringList &perConnection);
