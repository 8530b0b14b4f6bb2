#pragma once

// Ctrl+C (SIGINT), SIGTERM and SIGHUP (the terminal closed) during a provisioning run: they only raise a
// flag, and the run stops at its next safe point. The handlers are in place while an object of this class
// lives (one at a time); the previous ones come back when it goes.

#include "round/Provisioning.h"

#include <QtGlobal>

#include <functional>

class TInterruptStop final : public TStopControl {
public:
    // Milliseconds on a steady clock; tests hand in one that jumps, as a loaded machine's can.
    using TSteadyClock = std::function<qint64()>;

    explicit TInterruptStop(TSteadyClock clock = {});
    ~TInterruptStop() override;
    TInterruptStop(const TInterruptStop &) = delete;
    TInterruptStop &operator=(const TInterruptStop &) = delete;

    bool StopRequested() const override;
    // The signal that stopped the run, 0 while none came; how many came (a second Ctrl+C gives up the
    // wait for the computer's own network).
    int Signal() const;
    int Signals() const;
    int StopsAsked() const override { return Signals(); }
    // Sleeps in short slices, so a Ctrl+C ends the pause within a few hundredths of a second.
    void Pause(int milliseconds) override;

private:
    TSteadyClock FClock;
};

// The exit code of a run the signal stopped, as the shell gives a program that signal ended: 130 for
// SIGINT, 143 for SIGTERM, 129 for SIGHUP.
int StoppedBySignalExitCode(int signal);
