/*
 * Keeps process-wide start-up state and the visual style in atomics; grid starts are counted, and
 * the flags last from the first start to the last end.
 */
#include "morfalon/hook_supp.h"

#include <atomic>

namespace {
std::atomic<bool> g_ctrls{false};
std::atomic<int> g_gridCount{0};
std::atomic<unsigned> g_gridFlags{0};
std::atomic<int> g_style{0};
}  // namespace

void CHookSupp::InitCtrlsDll() { g_ctrls = true; }

void CHookSupp::InitGrid(unsigned flags) {
  if (g_gridCount++ == 0) g_gridFlags = flags;
}

void CHookSupp::TerminateGrid() {
  int n = g_gridCount.load();
  // A failed exchange reloads n, so the count stops at 0 even with surplus calls.
  while (n > 0 && !g_gridCount.compare_exchange_weak(n, n - 1)) {
  }
  if (n == 1) g_gridFlags = 0;
}

int CHookSupp::GetVisualStyle() { return g_style; }
void CHookSupp::SetVisualStyle(int style) { g_style = style; }
bool CHookSupp::IsCtrlsDllInitialized() { return g_ctrls; }
int CHookSupp::GridInitCount() { return g_gridCount; }
unsigned CHookSupp::GridFlags() { return g_gridFlags; }
