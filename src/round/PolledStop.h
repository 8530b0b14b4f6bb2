#pragma once

// A stop that is asked for by polling (TStopControl), handed on as a std::stop_token: while the object
// lives, a watcher asks the control every few hundredths of a second and requests the token's stop once it
// says so. The control's StopRequested() is then called from the watcher's thread too.

#include "round/Provisioning.h"

#include <chrono>
#include <functional>
#include <stop_token>
#include <thread>

class TPolledStop {
public:
    explicit TPolledStop(const TStopControl &control)
        : TPolledStop([&control] { return control.StopRequested(); }) {}
    // Any question asked the same way: whether to stop now.
    explicit TPolledStop(std::function<bool()> asked)
        : FWatch([this, asked = std::move(asked)](std::stop_token done) {
              while (!done.stop_requested()) {
                  if (asked()) {
                      FSource.request_stop();
                      return;
                  }
                  std::this_thread::sleep_for(std::chrono::milliseconds(20));
              }
          }) {}
    std::stop_token Token() const { return FSource.get_token(); }

private:
    std::stop_source FSource; // made before the watcher starts
    std::jthread FWatch;      // stopped and joined first when the object goes
};
