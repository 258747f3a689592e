#include "platform/mfc/ui_driver.h"

#include <atomic>

namespace {
std::atomic<IUiDriver*> g_driver{nullptr};
}  // namespace

IUiDriver* UiGetDriver() { return g_driver.load(); }
IUiDriver* UiSetDriver(IUiDriver* driver) { return g_driver.exchange(driver); }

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
