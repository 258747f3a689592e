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

long long EsfEpochSeconds() {
  if (!g_pinned.load()) return static_cast<long long>(std::time(nullptr));
  // The pinned moment as local time, to the second.
  const DATE now = g_pinnedAt.load();
  const double days = std::floor(now);
  const long seconds = std::lround((now - days) * 86400.0);
  // Civil date of the day number (days since 1899-12-30; 1970-01-01 is day 25569).
  const long z = long(days) - 25569 + 719468;
  const long era = (z >= 0 ? z : z - 146096) / 146097;
  const long doe = z - era * 146097;
  const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long mp = (5 * doy + 2) / 153;
  std::tm local{};
  local.tm_mday = int(doy - (153 * mp + 2) / 5 + 1);
  local.tm_mon = int(mp < 10 ? mp + 2 : mp - 10);
  local.tm_year = int(yoe + era * 400 + (local.tm_mon <= 1 ? 1 : 0) - 1900);
  local.tm_hour = int(seconds / 3600);
  local.tm_min = int(seconds / 60 % 60);
  local.tm_sec = int(seconds % 60);
  local.tm_isdst = -1;
  return static_cast<long long>(std::mktime(&local));
}

void SetEsfClockForTests(DATE now) {
  g_pinnedAt.store(now);
  g_pinned.store(true);
}

void ClearEsfClockForTests() { g_pinned.store(false); }
