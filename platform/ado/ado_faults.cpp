// The fault countdown of the tests' build (ado_internal.h).
#ifdef ESF_FAULT_INJECTION
#include <atomic>

#include "platform/ado/ado_internal.h"

namespace ado {
namespace {
std::atomic<long> g_failAt{0};
std::atomic<long> g_counted{0};
}  // namespace

void FailNthCall(long n) {
  g_counted = 0;
  g_failAt = n;
}

long CountedCalls() { return g_counted; }

bool FaultDue() {
  const long n = ++g_counted;
  return g_failAt > 0 && n == g_failAt;
}

}  // namespace ado
#endif
