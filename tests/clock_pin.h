// Pins the process clock for a test or a fixture, and lets it go on every way out.
#pragma once

#include "platform/base/clock.h"

class ClockPin {
 public:
  ClockPin() = default;
  explicit ClockPin(DATE now) { Set(now); }
  ~ClockPin() { ClearEsfClockForTests(); }
  ClockPin(const ClockPin&) = delete;
  ClockPin& operator=(const ClockPin&) = delete;

  void Set(DATE now) { SetEsfClockForTests(now); }
};
