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
  // Words a person can act on for the codes that reach a person bare; the code itself only beside words, for
  // whoever the person asks for help.
  switch (static_cast<unsigned>(code)) {
    case 0x80004005u:  // E_FAIL
      return "Operacja nie powiodła się. Spróbuj ponownie.";
    case 0x8007000Eu:  // E_OUTOFMEMORY
      return "Zabrakło pamięci. Zamknij inne programy i spróbuj ponownie.";
    case 0x80070005u:  // E_ACCESSDENIED
      return "Brak uprawnień do wykonania operacji.";
    case 0x80070057u:  // E_INVALIDARG
      return "Przekazana wartość jest niepoprawna. Sprawdź wpisane dane.";
    case 0x80020005u:  // DISP_E_TYPEMISMATCH
      return "Wartość jest innego rodzaju, niż oczekiwano (np. tekst w miejscu liczby lub daty). Popraw ją.";
    case 0x8002000Au:  // DISP_E_OVERFLOW
      return "Wartość wykracza poza zakres, jaki może przyjąć. Popraw ją.";
    default:
      break;
  }
  char buf[128];
  std::snprintf(buf, sizeof buf, "Operacja nie powiodła się (kod 0x%08X). Spróbuj ponownie.",
                static_cast<unsigned>(code));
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
