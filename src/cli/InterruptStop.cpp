#include "cli/InterruptStop.h"

#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <iterator>
#include <utility>

#if defined(Q_OS_UNIX)
#include <signal.h>
#endif

namespace {

// A signal handler may only touch lock-free atomics.
std::atomic<bool> InterruptRaised{false};
std::atomic<int> FirstSignal{0};
std::atomic<int> SignalsRaised{0};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

constexpr int PauseSliceMs = 20;
// SIGHUP: the terminal was closed under the round; it stops as safely as a Ctrl+C.
#if defined(SIGHUP)
constexpr int StopSignals[] = {SIGINT, SIGTERM, SIGHUP};
#else
constexpr int StopSignals[] = {SIGINT, SIGTERM};
#endif

void Raise(int signal) {
    int none = 0;
    FirstSignal.compare_exchange_strong(none, signal);
    ++SignalsRaised;
    InterruptRaised = true;
}

#if defined(Q_OS_UNIX)
struct sigaction PreviousActions[std::size(StopSignals)];

extern "C" void RaiseInterrupt(int signal) {
    Raise(signal);
}
#else
using THandler = void (*)(int);
THandler PreviousHandlers[std::size(StopSignals)];

extern "C" void RaiseInterrupt(int signal) {
    Raise(signal);
    // Where std::signal resets the handler before calling it, a second Ctrl+C must find it again.
    std::signal(signal, RaiseInterrupt);
}
#endif

} // namespace

TInterruptStop::TInterruptStop(TSteadyClock clock) : FClock(std::move(clock)) {
    if (!FClock)
        FClock = [] {
            using namespace std::chrono;
            return qint64(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
        };
    InterruptRaised = false;
    FirstSignal = 0;
    SignalsRaised = 0;
    for (std::size_t i = 0; i < std::size(StopSignals); ++i) {
#if defined(Q_OS_UNIX)
        // SA_RESTART: a read or write on the beacon's socket goes on after the signal.
        struct sigaction action {};
        action.sa_handler = RaiseInterrupt;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(StopSignals[i], &action, &PreviousActions[i]);
#else
        PreviousHandlers[i] = std::signal(StopSignals[i], RaiseInterrupt);
#endif
    }
}

TInterruptStop::~TInterruptStop() {
    for (std::size_t i = 0; i < std::size(StopSignals); ++i) {
#if defined(Q_OS_UNIX)
        sigaction(StopSignals[i], &PreviousActions[i], nullptr);
#else
        std::signal(StopSignals[i], PreviousHandlers[i] == SIG_ERR ? SIG_DFL : PreviousHandlers[i]);
#endif
    }
}

bool TInterruptStop::StopRequested() const {
    return InterruptRaised;
}

int TInterruptStop::Signal() const {
    return FirstSignal;
}

int TInterruptStop::Signals() const {
    return SignalsRaised;
}

int StoppedBySignalExitCode(int signal) {
    return 128 + signal;
}

void TInterruptStop::Pause(int milliseconds) {
    const qint64 start = FClock();
    // The clock is read once a round: a second reading, late on a loaded machine, could make the time
    // left negative, and a negative sleep is about 2^64 ms.
    while (!InterruptRaised) {
        const qint64 left = milliseconds - (FClock() - start);
        if (left <= 0)
            break;
        QThread::msleep(static_cast<unsigned long>(std::min<qint64>(PauseSliceMs, left)));
    }
}
