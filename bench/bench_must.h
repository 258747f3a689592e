// A set-up call a benchmark cannot go on without: its failure ends the program, saying what failed.
#pragma once

#include <cstdio>
#include <cstdlib>

#include "platform/com/com.h"

namespace bench {

inline void Must(HRESULT hr, const char* what) {
  if (SUCCEEDED(hr)) return;
  std::fprintf(stderr, "bench: %s failed (0x%08x)\n", what, unsigned(hr));
  std::exit(1);
}

}  // namespace bench
