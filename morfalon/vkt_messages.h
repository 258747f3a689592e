// The framework library's messages: the tip message box, the reading of COM error information of a
// failed call, and the texts of framework result codes.
#pragma once

#include <string>

#include "platform/mfc/cstring.h"
#include "platform/mfc/winuser.h"
#include "platform/mfc/wnd.h"

// A tip box anchored at a window: title, text and an icon (MB_ICONHAND, MB_ICONEXCLAMATION,
// MB_ICONINFORMATION). Shown through the UI driver; it asks nothing.
void TipMsgBox(HWND anchor, const char* title, const char* text, UINT icon = MB_ICONHAND);
inline void TipMsgBox(CWnd* anchor, const char* title, const char* text, UINT icon = MB_ICONHAND) {
  TipMsgBox(anchor ? anchor->m_hWnd : nullptr, title, text, icon);
}

// The text of a framework result code. The module's message table answers; without one, or for a
// code it does not know, a general text naming the code.
typedef std::string (*VktMessageTextFn)(HRESULT code);
void VktSetMessageTextProvider(VktMessageTextFn provider);
std::string VktMessageText(HRESULT code);

// The error information of a failed COM call: taken from the thread when the source supports error
// information for the interface (or when no source is given); otherwise the description is the text
// of the code.
class CGetErrorInfo {
 public:
  CGetErrorInfo(HRESULT code, IUnknown* source, REFIID iid);
  [[nodiscard]] HRESULT Code() const { return code_; }
  bool HasErrorInfo() const { return hasInfo_; }
  const CString& Description() const { return description_; }
  const CString& Source() const { return source_; }
  const GUID& Guid() const { return guid_; }

 private:
  HRESULT code_;
  bool hasInfo_ = false;
  CString description_;
  CString source_;
  GUID guid_{};
};
