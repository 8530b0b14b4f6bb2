/*
 * Builds the options, faults and scripts with which tests start simulated beacons, changes the
 * state of a beacon and sums up the requests it got.
 */
#include "tests/support/TestBeacon.h"

#include <QtGlobal>

namespace {

// The computer's time as a beacon from StillBeacon sees it: always the epoch, so the device clock is its
// offset alone.
qint64 StoppedNow() {
    return 0;
}

} // namespace

TSimulatorOptions StillBeacon(const TNodeIdent &node, const TBeaconConfig &config, const TBeaconInfo &info) {
    TSimulatorOptions options;
    options.State = TBeaconState{node, config, info, info.Clock};
    options.Now = StoppedNow;
    return options;
}

// Changes a copy and sets it whole, as the next two functions do, so a change the beacon makes
// between the two calls is overwritten.
void SetNode(TSimulatorThread &beacon, const TNodeIdent &node) {
    TBeaconState state = beacon.State();
    state.Node = node;
    beacon.SetState(state);
}

void SetConfig(TSimulatorThread &beacon, const TBeaconConfig &config) {
    TBeaconState state = beacon.State();
    state.Config = config;
    beacon.SetState(state);
}

void SetInfo(TSimulatorThread &beacon, const TBeaconInfo &info) {
    TBeaconState state = beacon.State();
    state.Info = info;
    // Kept equal to the clock as in StillBeacon(), where time stands at 0 and the offset alone
    // makes the device's clock.
    state.ClockOffsetSeconds = info.Clock;
    beacon.SetState(state);
}

QString Commands(const TSimulatorThread &beacon) {
    QStringList commands;
    // Takes the second byte of each request: 0x31 and then 0x0a give "31 0a". A request of one
    // byte leaves an empty entry.
    for (const QByteArray &request : beacon.Requests())
        commands << QString::fromLatin1(request.mid(1, 1).toHex());
    return commands.join(u' ');
}

TRunnerSettings QuickRunner(int readTimeoutMs, int retryPauseMs, int maxAttempts) {
    return {.ConnectTimeoutMs = 1000,
            .ReadTimeoutMs = readTimeoutMs,
            .MaxAttempts = maxAttempts,
            .RetryPauseMs = retryPauseMs};
}

QList<TFault> Faults(const QStringList &texts) {
    QList<TFault> faults;
    for (const QString &text : texts) {
        const TFaultParseResult parsed = ParseFault(text);
        // Ends the program, so that a misspelt fault cannot pass as a test without one.
        if (!parsed.Fault)
            qFatal("bad fault text in a test: %s (%s)", qPrintable(text), qPrintable(parsed.Error));
        faults.append(*parsed.Fault);
    }
    return faults;
}

TSimulatorOptions WithFaults(const QStringList &texts, TSimulatorOptions options) {
    // Replaces faults already in the options.
    options.Faults = Faults(texts);
    return options;
}

QList<TScriptedConnection> Script(const QStringList &perConnection) {
    QList<TScriptedConnection> script;
    // One entry per connection, in order, with one fault at most; an empty text keeps the place of
    // a connection without faults.
    for (const QString &text : perConnection)
        script.append({text.isEmpty() ? QList<TFault>{} : Faults({text}), false});
    return script;
}
