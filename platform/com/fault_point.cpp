#include "platform/com/fault_point.h"

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

void EsfFaultPoint(const char* name) {
  const char* armed = std::getenv("ESF_KILL_AT");
  if (armed && name && std::strcmp(armed, name) == 0) kill(getpid(), SIGKILL);
}
