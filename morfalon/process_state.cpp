/*
 * Holds the one process-wide state, built on the first call.
 */
#include "morfalon/process_state.h"

VXL_PROCESS_STATE* VxlGetProcessState() {
  static VXL_PROCESS_STATE state;
  return &state;
}
