#include "morfalon/vkt_messages.h"

#include <atomic>
#include <cstdio>

#include "platform/atl/atlbase.h"
#include "platform/com/comdef.h"
#include "platform/com/errorinfo.h"
#include "platform/mfc/ui_driver.h"

namespace {
std::atomic<VktMessageTextFn> g_provider{nullptr};
}  // namespace

void TipMsgBox(HWND anchor, const char* title, const char* text, UINT icon) {
  UiTip tip;
  tip.kind = UiTipKind::TipBox;
  tip.anchor = anchor;
  tip.title = title ? title : "";
  tip.text = text ? text : "";
  tip.icon = icon & MB_ICONMASK;
  UiShowTip(tip);
}

void VktSetMessageTextProvider(VktMessageTextFn provider) { g_provider = provider; }

std::string VktMessageText(HRESULT code) {
  if (VktMessageTextFn f = g_provider.load()) {
    std::string text = f(code);
    if (!text.empty()) return text;
  }
  char buf[64];
  std::snprintf(buf, sizeof buf, "Błąd 0x%08X.", static_cast<unsigned>(code));
  return buf;
}

CGetErrorInfo::CGetErrorInfo(HRESULT code, IUnknown* source, REFIID iid) : code_(code) {
  bool supported = source == nullptr;
  if (source) {
    CComPtr<ISupportErrorInfo> support;
    if (SUCCEEDED(source->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(&support))) && support &&
        support->InterfaceSupportsErrorInfo(iid) == S_OK)
      supported = true;
  }
  CComPtr<IErrorInfo> info;
  if (supported && GetErrorInfo(0, &info) == S_OK && info) {
    BSTR d = nullptr, s = nullptr;
    // A text or GUID the error cannot give stays empty; the HRESULT still says what failed.
    (void)info->GetDescription(&d);
    (void)info->GetSource(&s);
    (void)info->GetGUID(&guid_);
    description_ = CString(d ? d : L"");
    source_ = CString(s ? s : L"");
    SysFreeString(d);
    SysFreeString(s);
    hasInfo_ = true;
  }
  if (description_.IsEmpty()) description_ = VktMessageText(code);
}
