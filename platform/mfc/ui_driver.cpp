/*
 * Keeps the one installed driver in a process-wide pointer and sends message boxes, documents and
 * addresses to it. Without a driver a box gets its fallback answer, a document is dropped and an
 * address goes to xdg-open. The pointer is not owned, so whoever installs a driver keeps it alive
 * until another takes its place.
 */
#include "platform/mfc/ui_driver.h"

#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <regex>

extern char** environ;

namespace {
std::atomic<IUiDriver*> g_driver{nullptr};
}  // namespace

IUiDriver* UiGetDriver() { return g_driver.load(); }
IUiDriver* UiSetDriver(IUiDriver* driver) { return g_driver.exchange(driver); }

// Icon and default-button bits are masked off first: MB_YESNO | MB_ICONQUESTION (0x24) leaves 4,
// MB_YESNO, and so gives IDNO.
int UiSafeAnswer(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OK:
      return IDOK;
    case MB_ABORTRETRYIGNORE:
      return IDABORT;
    case MB_YESNO:
      return IDNO;
    default:
      return IDCANCEL;  // OK/Cancel, Yes/No/Cancel, Retry/Cancel
  }
}

int UiMessageBox(const std::string& text, const std::string& caption, UINT type) {
  IUiDriver* driver = UiGetDriver();
  return driver ? driver->MessageBox(text, caption, type) : UiSafeAnswer(type);
}

int CScriptedUiDriver::MessageBox(const std::string& text, const std::string& caption, UINT type) {
  int answer = UiSafeAnswer(type);
  if (!messageBoxAnswers_.empty()) {
    answer = messageBoxAnswers_.front();
    messageBoxAnswers_.pop_front();
  }
  messageBoxes.push_back(MessageBoxCall{text, caption, type, answer});
  return answer;
}

namespace {

void OpenWithDesktop(const std::string& address) {
  char opener[] = "xdg-open";
  // posix_spawnp takes non-const argument pointers, so the address is passed from a copy.
  std::string argument = address;
  char* argv[] = {opener, argument.data(), nullptr};
  pid_t pid = 0;
  // The browser outlives the call: the opener is not waited for, and a missing one opens nothing.
  if (posix_spawnp(&pid, opener, nullptr, nullptr, argv, environ) == 0) waitpid(pid, nullptr, WNOHANG);
}

}  // namespace

void IUiDriver::OpenAddress(const std::string& address) { OpenWithDesktop(address); }

void UiShowDocument(const std::string& title, const std::string& content) {
  if (IUiDriver* driver = UiGetDriver()) driver->ShowDocument(title, content);
}

bool UiOpenAddress(const std::string& address) {
  // One word and no option: no blank or control character.
  static const std::regex kAddress("(https?://|file:///)[^\\s\\x00-\\x1f]+", std::regex::icase);
  if (!std::regex_match(address, kAddress)) return false;
  if (IUiDriver* driver = UiGetDriver())
    driver->OpenAddress(address);
  else
    OpenWithDesktop(address);
  // True says that the address was handed over, not that anything opened.
  return true;
}
