// The fault countdown of the tests' build (ado_internal.h).
#ifdef ESF_FAULT_INJECTION
#include <atomic>
#include <mutex>
#include <thread>

#include "platform/ado/ado_internal.h"
#include "platform/base/disk_reserve.h"

namespace ado {
namespace {
std::atomic<long> g_failAt{0};
std::atomic<long> g_counted{0};
std::atomic<int> g_full{0};  // the code every write fails with from the nth call on (0: only the nth fails)
// A full disk has room again once the process gives back the room it kept (disk_reserve.h).
std::atomic<long> g_reserveMark{0};
// The thread that armed the countdown: only its calls count, so that the work of another thread (a lock's
// lease kept in the background) never shifts the call a test means.
std::mutex g_armedLock;
std::thread::id g_armedBy;

void Arm() {
  std::lock_guard<std::mutex> hold(g_armedLock);
  g_armedBy = std::this_thread::get_id();
}
bool Armed() {
  std::lock_guard<std::mutex> hold(g_armedLock);
  return g_armedBy == std::this_thread::get_id();
}
}  // namespace

void FailNthCall(long n) {
  Arm();
  g_counted = 0;
  g_failAt = n;
  g_full = 0;
}

void FailWritesFromNthCall(long n, int code) {
  Arm();
  g_counted = 0;
  g_failAt = n;
  g_full = code;
  g_reserveMark = DiskReservesGivenBack();
}

long CountedCalls() { return g_counted; }

bool FaultDue(bool writes) {
  if (!Armed()) return false;
  const long n = ++g_counted;
  if (g_failAt <= 0) return false;
  if (!g_full) return n == g_failAt;
  if (g_full == SQLITE_FULL && DiskReservesGivenBack() != g_reserveMark) return false;
  return writes && n >= g_failAt;
}

int InjectedFault() { return g_full ? g_full.load() : SQLITE_IOERR; }

}  // namespace ado
#endif
