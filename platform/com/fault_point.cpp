#include "platform/com/fault_point.h"

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {
bool Names(const char* variable, const char* name) {
  const char* armed = std::getenv(variable);
  return armed && name && std::strcmp(armed, name) == 0;
}
}  // namespace

void EsfFaultPoint(const char* name) {
  if (Names("ESF_KILL_AT", name)) kill(getpid(), SIGKILL);
  static bool held = false;  // once: the test that holds a process waits for one stop
  if (!held && Names("ESF_HOLD_AT", name)) {
    held = true;
    kill(getpid(), SIGSTOP);
  }
}
