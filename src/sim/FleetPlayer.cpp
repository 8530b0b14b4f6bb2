/*
 * Takes one simulator through a list of beacons by two single-shot timers. The stay timer calls
 * MoveOn, which takes the beacon's state back and suspends the server; the away timer calls
 * Arrive, which loads the next beacon, resumes the server and calls Play. With no away time MoveOn
 * goes straight to Play.
 */
#include "sim/FleetPlayer.h"

#include "sim/BeaconSimulator.h"
#include "sim/SimulatorServer.h"

#include <utility>

using namespace Qt::StringLiterals;

namespace {

// How soon to try again when the port was taken while the simulator was away.
constexpr int RelistenPauseMs = 500;

} // namespace

TFleetPlayer::TFleetPlayer(TBeaconSimulator &simulator, TSimulatorServer &server, QList<TFleetBeacon> beacons,
                           int stayMs, int awayMs, std::function<void(const QString &)> say)
    : FSimulator(simulator), FServer(server), FBeacons(std::move(beacons)), FStayMs(stayMs), FAwayMs(awayMs),
      FSay(std::move(say)) {
    FStayTimer.setSingleShot(true);
    FAwayTimer.setSingleShot(true);
    QObject::connect(&FStayTimer, &QTimer::timeout, &FStayTimer, [this] { MoveOn(); });
    QObject::connect(&FAwayTimer, &QTimer::timeout, &FAwayTimer, [this] { Arrive(); });
}

// With three beacons, 0 leads to 1 and 2 leads back to 0. The fleet must not be empty, or this
// divides by zero.
int TFleetPlayer::NextIndex() const {
    return (FCurrent + 1) % int(FBeacons.size());
}

void TFleetPlayer::Start() {
    Play(0);
}

void TFleetPlayer::MoveOn() {
    if (FAway || FBeacons.isEmpty())
        return;
    // MoveOn may be called before the time is up; a timer left running would then fire during a
    // later turn.
    FStayTimer.stop();
    // Must come before the next beacon is loaded, since SetState replaces what was written during
    // this turn.
    FBeacons[FCurrent].State = FSimulator.State();
    if (FAwayMs <= 0) {
        Play(NextIndex());
        return;
    }
    FAway = true;
    FServer.Suspend();
    FSay(u"gone; back in %1 ms as %2"_s.arg(FAwayMs).arg(Name(NextIndex())));
    FAwayTimer.start(FAwayMs);
}

QList<TFleetBeacon> TFleetPlayer::Beacons() const {
    QList<TFleetBeacon> beacons = FBeacons;
    if (!FAway && !beacons.isEmpty())
        beacons[FCurrent].State = FSimulator.State();
    return beacons;
}

void TFleetPlayer::Arrive() {
    const int next = NextIndex();
    // The next beacon's state is in place before anyone can connect.
    FSimulator.SetState(FBeacons[next].State);
    FSimulator.SetFaults(FBeacons[next].Faults);
    if (!FServer.Resume()) {
        // FAway stays true and FCurrent unchanged while retrying, so the next attempt picks the
        // same beacon, MoveOn does nothing, and Beacons() does not take the next beacon's state
        // for the current one's.
        FSay(u"cannot listen again: %1; trying again"_s.arg(FServer.ErrorText()));
        FAwayTimer.start(RelistenPauseMs);
        return;
    }
    FAway = false;
    Play(next);
}

void TFleetPlayer::Play(int index) {
    if (FBeacons.isEmpty())
        return;
    FCurrent = index;
    FSimulator.SetState(FBeacons[index].State);
    FSimulator.SetFaults(FBeacons[index].Faults);
    FSay(u"playing %1"_s.arg(Name(index)));
    if (FStayMs > 0)
        FStayTimer.start(FStayMs);
}

QString TFleetPlayer::Name(int index) const {
    // People count from 1, so index 0 is "beacon 1". The address is padded to five digits: 1234
    // shows as 01234.
    return u"beacon %1 of %2, node address %3"_s.arg(index + 1)
        .arg(FBeacons.size())
        .arg(FBeacons[index].State.Node.NodeAddress, 5, 10, QLatin1Char('0'));
}
