// Work its caller may stop: the caller of a long check (a package's at the gateway) hands the thread a
// flag for as long as the work runs, and the long loops below it (a document read in chunks, a package's
// entries, one signature after another) ask it between their steps and fail as soon as it is set.
#pragma once

#include <atomic>

// The flag of this thread's work while it lives; a null flag asks nothing to stop.
class StopFlagScope {
 public:
  explicit StopFlagScope(const std::atomic<bool>* flag);
  ~StopFlagScope();
  StopFlagScope(const StopFlagScope&) = delete;
  StopFlagScope& operator=(const StopFlagScope&) = delete;

 private:
  const std::atomic<bool>* outer_;
};

// Whether the work this thread runs was told to stop.
bool StopRequested();
