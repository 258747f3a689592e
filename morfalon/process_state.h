// The framework library's per-process state.
#pragma once

#include "platform/com/com.h"

struct VXL_PROCESS_STATE {
  // Cookie of the host's IVktInstance in the Global Interface Table (0: none registered).
  DWORD m_dwInstanceCookie = 0;
};

// The one state of the process.
VXL_PROCESS_STATE* VxlGetProcessState();
