#include "platform/base/clock.h"

#include <atomic>
#include <cmath>
#include <ctime>

namespace {
std::atomic<bool> g_pinned{false};
std::atomic<DATE> g_pinnedAt{0};
}  // namespace

DATE EsfNow() {
  if (g_pinned.load()) return g_pinnedAt.load();
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  const DATE day = EsfDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  return day + (local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec) / 86400.0;
}

DATE EsfToday() {
  const DATE now = EsfNow();
  // OLE dates before 1899-12-30 keep a positive time part, so the day is the truncation toward zero.
  return std::trunc(now);
}

void SetEsfClockForTests(DATE now) {
  g_pinnedAt.store(now);
  g_pinned.store(true);
}

void ClearEsfClockForTests() { g_pinned.store(false); }
