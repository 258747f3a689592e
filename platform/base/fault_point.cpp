#include "platform/base/fault_point.h"

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace {
// Whether the variable names this point at this pass: "name", or "name@N" for the Nth pass.
bool Armed(const char* variable, const char* name, int pass) {
  const char* armed = std::getenv(variable);
  if (!armed || !name) return false;
  const char* at = std::strrchr(armed, '@');
  if (!at) return std::strcmp(armed, name) == 0;
  return std::string(armed, at) == name && std::atoi(at + 1) == pass;
}
}  // namespace

void EsfFaultPoint(const char* name) {
  if (!std::getenv("ESF_KILL_AT") && !std::getenv("ESF_HOLD_AT")) return;
  static std::map<std::string, int> passes;
  static bool held = false;  // once: the test that holds a process waits for one stop
  const int pass = ++passes[name ? name : ""];
  if (Armed("ESF_KILL_AT", name, pass)) kill(getpid(), SIGKILL);
  if (!held && Armed("ESF_HOLD_AT", name, pass)) {
    held = true;
    kill(getpid(), SIGSTOP);
  }
}

bool EsfFailsAt(const char* name) {
  if (!std::getenv("ESF_FAIL_AT")) return false;
  static std::mutex mutex;
  static std::map<std::string, int> passes;
  std::lock_guard<std::mutex> lock(mutex);
  return Armed("ESF_FAIL_AT", name, ++passes[name ? name : ""]);
}
