#pragma once

// Ctrl+C (SIGINT) and SIGTERM during a provisioning run: they only raise a flag, and the run stops at its
// next safe point. The handlers are in place while an object of this class lives (one at a time); the
// previous ones come back when it goes.

#include "Provisioning.h"

class TInterruptStop final : public TStopControl {
public:
    TInterruptStop();
    ~TInterruptStop() override;
    TInterruptStop(const TInterruptStop &) = delete;
    TInterruptStop &operator=(const TInterruptStop &) = delete;

    bool StopRequested() const override;
    // Sleeps in short slices, so a Ctrl+C ends the pause within a few hundredths of a second.
    void Pause(int milliseconds) override;
};
