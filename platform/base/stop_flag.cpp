/*
 * Keeps a per-thread pointer to the current stop flag; nested scopes save the outer one and
 * restore it.
 */
#include "platform/base/stop_flag.h"

namespace {
thread_local const std::atomic<bool>* tFlag = nullptr;
}  // namespace

StopFlagScope::StopFlagScope(const std::atomic<bool>* flag) : outer_(tFlag) { tFlag = flag; }

StopFlagScope::~StopFlagScope() { tFlag = outer_; }

bool StopRequested() { return tFlag && tFlag->load(std::memory_order_relaxed); }
