// Processor time: what a piece of work costs, which a busy machine does not stretch as it stretches the clock
// on the wall. Bounds on work are set in it; the wall clock bounds only waits, far above what any load adds.
#pragma once

#include <time.h>

namespace esf_test {

inline double SecondsOf(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The processor time the calling thread has taken so far, user and system, in seconds.
inline double ThreadProcessorSeconds() { return SecondsOf(CLOCK_THREAD_CPUTIME_ID); }

// The processor time this process has taken so far, all its threads, in seconds.
inline double ProcessProcessorSeconds() { return SecondsOf(CLOCK_PROCESS_CPUTIME_ID); }

}  // namespace esf_test
