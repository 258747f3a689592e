#include "framework/objects/error_info.h"

#include <cstdarg>
#include <cstdio>

#include "framework/objects/pel_message.h"
#include "morfalon/vkt_interfaces.h"
#include "morfalon/vkt_messages.h"
#include "platform/com/comdef.h"
#include "platform/com/registry.h"

VKT_OBJECT_ERROR_INFO::VKT_OBJECT_ERROR_INFO(const VKT_OBJECT_ERROR_INFO& other)
    : nCtrlId(other.nCtrlId),
      nTemplateId(other.nTemplateId),
      strText(other.strText),
      hWnd(other.hWnd),
      strTitle(other.strTitle),
      nIcon(other.nIcon),
      bMark(other.bMark) {
  VariantInit(&vValue);
  HRESULT hr = VariantCopy(&vValue, &other.vValue);
  if (FAILED(hr)) _com_issue_error(hr);
}

VKT_OBJECT_ERROR_INFO& VKT_OBJECT_ERROR_INFO::operator=(const VKT_OBJECT_ERROR_INFO& other) {
  if (this == &other) return *this;
  VARIANT copy;
  VariantInit(&copy);
  HRESULT hr = VariantCopy(&copy, &other.vValue);
  if (FAILED(hr)) _com_issue_error(hr);
  nCtrlId = other.nCtrlId;
  nTemplateId = other.nTemplateId;
  strText = other.strText;
  hWnd = other.hWnd;
  strTitle = other.strTitle;
  nIcon = other.nIcon;
  bMark = other.bMark;
  VariantClear(&vValue);
  vValue = copy;
  return *this;
}

INT CObjErrorInfoArray::Merge(const VKT_OBJECT_ERROR_INFO& entry) {
  for (size_t i = 0; i < items_.size(); ++i) {
    VKT_OBJECT_ERROR_INFO& item = items_[i];
    if (item.nTemplateId != entry.nTemplateId || item.nCtrlId != entry.nCtrlId) continue;
    if (item.strText.find(entry.strText) == std::string::npos) item.strText += "\n\n" + entry.strText;
    return INT(i);
  }
  return -1;
}

// The ProgID registered for the class (HKCR\CLSID\{...}\ProgID); empty when it has none.
std::wstring ProgIdOfClass(REFCLSID clsid) {
  wchar_t guid[40] = {};
  if (StringFromGUID2(clsid, guid, 40) == 0) return std::wstring();
  const std::wstring path = std::wstring(L"CLSID\\") + guid + L"\\ProgID";
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return std::wstring();
  std::wstring progId;
  if (RegQueryString(key, nullptr, &progId) != ERROR_SUCCESS) progId.clear();
  RegCloseKey(key);
  return progId;
}

HRESULT ReportErrorText(REFCLSID clsid, REFIID iid, HRESULT code, const std::wstring& text) {
  const std::wstring source = ProgIdOfClass(clsid);
  ComSetErrorInfo(code, text.c_str(), iid, source.empty() ? nullptr : source.c_str());
  return code;
}

HRESULT ReportErrorV(REFCLSID clsid, REFIID iid, HRESULT code, const std::vector<std::string>& args) {
  const std::string text = CPelSmartMessage::FormatMessage(code, 0, 0, args);
  return ReportErrorText(clsid, iid, code, _com_util::FromUtf8(text));
}

[[nodiscard]] HRESULT TranslateDbError(HRESULT code, bool* report) {
  *report = false;
  if (code >= 0) return code;
  switch (static_cast<uint32_t>(code)) {
    case 0x80040E09:
      // The database engine gives it for a file or disk that nobody may write, not for a want of rights:
      // said as such, the person knows to look at the file rather than at the user's rights.
      *report = true;
      return code;
    case 0x80040E14:
      *report = true;
      return HR(0x80040F34);
    case 0x80040E21:
      *report = true;
      return HR(0x80040F1B);
    case 0x80040E2F:
      *report = true;
      return HR(0x80040F1C);
    case 0x80040E31:
      *report = true;
      return HR(0x80040F1E);
    case 0x80040E38:
      *report = true;
      return HR(0x80040F1A);
    case 0x80040E97:
      *report = true;
      return HR(0x80040F1F);
    case 0x800A0BCD:
      *report = true;
      return HR(0x80040F2F);
    case 0x80041195:
    case 0x80041196:
    case 0x80041197:
    case 0x800411E3:
    case 0x80041478:
    case 0x80041537:
    case 0x800415B6:
    case 0x800417D4:
    case 0x80041826:
    // The statement's lock date that cannot be read: its own text names the setting to correct.
    case 0x800418CC:
    case 0x80070005:
    case static_cast<uint32_t>(VKT_E_QUERYBOUND):
      return code;
    default:
      break;
  }
  if (IsPelError(code)) {
    *report = true;
    return code;
  }
  if ((static_cast<uint32_t>(code) & 0x800A0000u) == 0x800A0000u) return code;
  *report = true;
  return HR(0x80040F20);
}

namespace {

// The reason the database layer gave for the failure the thread's error information holds (empty when it is
// another's): it names the cause, a damaged file or a missing table, with what to do.
std::wstring DatabaseLayerReason() {
  CComPtr<IErrorInfo> info;
  if (GetErrorInfo(0, &info) != S_OK || !info) return {};
  BSTR source = nullptr, description = nullptr;
  std::wstring reason;
  if (SUCCEEDED(info->GetSource(&source)) && source && std::wstring(source).rfind(L"ADODB.", 0) == 0 &&
      SUCCEEDED(info->GetDescription(&description)) && description)
    reason.assign(description, SysStringLen(description));
  SysFreeString(source);
  SysFreeString(description);
  return reason;
}

}  // namespace

HRESULT ReportDbErrorV(REFCLSID clsid, REFIID iid, HRESULT code, const std::vector<std::string>& args) {
  bool report = false;
  const HRESULT translated = TranslateDbError(code, &report);
  if (!report) return translated;
  // Where the message table has only general words for it, the database's own reason says why.
  if (translated == HR(0x80040F20) || translated == HR(0x80040F34)) {
    if (const std::wstring reason = DatabaseLayerReason(); !reason.empty())
      return ReportErrorText(
          clsid, iid, translated,
          (args.empty() || args[0].empty() ? std::wstring() : _com_util::FromUtf8(args[0]) + L"\n") + reason);
  }
  return ReportErrorV(clsid, iid, translated, args);
}

LONG GetHostApplicationKind(IUnknown* host) {
  if (!host) return 0;
  static constexpr struct {
    LONG bit;
    GUID iid;
  } kKinds[] = {
      {1, MakeGuid("696DCC40-452E-4E32-8A05-AE73AFC75F1E")},
      {2, MakeGuid("CC3C63A5-B3BF-4F93-9353-A9AA9EDB7A14")},
      {4, MakeGuid("F82AC4C3-7072-4532-9F31-0C7DF69DE7F6")},
      {8, MakeGuid("C8838AC8-22BB-4BB1-9D10-CC33BA3D754B")},
      {16, MakeGuid("19B9BAB1-6DDE-462C-90BE-78765D9B3F1F")},
      {32, MakeGuid("D92C144A-CCFC-44F6-84ED-A6705DDAAF88")},
      {64, MakeGuid("05156425-44CE-4B6D-B335-E56292CEDEBD")},
      {512, MakeGuid("761C717A-5104-4A80-9937-FA9673FA234C")},
      {1024, MakeGuid("89CCC3B3-2495-45E9-B4A1-DE1FE270F4C1")},
      {2048, MakeGuid("F8BDB9BD-0F5A-4093-9309-ECD0A37B432C")},
  };
  for (const auto& kind : kKinds) {
    IUnknown* answer = nullptr;
    const HRESULT hr = host->QueryInterface(kind.iid, reinterpret_cast<void**>(&answer));
    if (SUCCEEDED(hr) && answer) {
      answer->Release();
      return kind.bit;
    }
    if (hr != E_NOINTERFACE && FAILED(hr)) _com_issue_error(hr);
  }
  return 0;
}

namespace {

// A QueryInterface that only E_NOINTERFACE may refuse quietly.
template <class T>
T* QueryOrRaise(IUnknown* from, REFIID iid) {
  if (!from) return nullptr;
  T* out = nullptr;
  const HRESULT hr = from->QueryInterface(iid, reinterpret_cast<void**>(&out));
  if (hr == E_NOINTERFACE) return nullptr;
  if (FAILED(hr)) _com_issue_error(hr);
  return out;
}

// The host's text 0: the title of its tips.
_bstr_t HostTitle(IVktInstance* instance) {
  IVktText* text = QueryOrRaise<IVktText>(instance, IID_IVktText);
  _bstr_t title;
  if (text) {
    BSTR value = nullptr;
    if (SUCCEEDED(text->GetText(0, &value))) title = _bstr_t(value, false);
    text->Release();
  }
  return title;
}

}  // namespace

std::wstring TakeErrorDescription() {
  CComPtr<IErrorInfo> info;
  BSTR description = nullptr;
  if (GetErrorInfo(0, &info) != S_OK || !info || FAILED(info->GetDescription(&description)) || !description) return {};
  std::wstring text(description, SysStringLen(description));
  SysFreeString(description);
  return text;
}

HRESULT ReportComError(IVktInstance* instance, HWND window, HRESULT code, IUnknown* source, REFIID /*iid*/) {
  if (!instance) _com_issue_error(E_POINTER);
  _bstr_t description;
  IErrorInfo* info = nullptr;
  if (GetErrorInfo(0, &info) == S_OK && info) {
    BSTR text = nullptr;
    // A text or GUID the error cannot give stays empty; the HRESULT still says what failed.
    (void)info->GetDescription(&text);
    description = _bstr_t(text, false);
    info->Release();
  }
  // A refusal raised without error information (the list's own guards) still says why, in the words of
  // the framework's message table.
  if (description.length() == 0 && FAILED(code))
    description = _bstr_t(CPelSmartMessage::FormatMessage(code, 0, 0, {}).c_str());
  _bstr_t title = HostTitle(instance);
  _bstr_t trigger;
  if (IVktItem* item = QueryOrRaise<IVktItem>(source, IID_IVktItem)) {
    BSTR text = nullptr;
    if (SUCCEEDED(item->GetLastTriggerError(&text))) trigger = _bstr_t(text, false);
    item->Release();
  }
  if (trigger.length() > 0)
    // The tip is itself the report: one the host cannot show has nowhere further to go.
    (void)instance->ShowInfoTipEx(title, description, trigger, window);
  else
    (void)instance->ShowInfoTip(title, description, window);
  return code;
}

void ShowInfoTipFormat(IVktInstance* instance, HWND window, const char* format, ...) {
  if (!instance) _com_issue_error(E_POINTER);
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  const int size = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string text(size > 0 ? size_t(size) : 0, '\0');
  if (size > 0) std::vsnprintf(text.data(), text.size() + 1, format, args);
  va_end(args);
  _bstr_t title = HostTitle(instance);
  // The tip is itself the report: one the host cannot show has nowhere further to go.
  (void)instance->ShowInfoTip(title, _bstr_t(text.c_str()), window);
}

[[nodiscard]] HRESULT VktComErrorResult(const _com_error& error) {
  if (IErrorInfo* info = error.ErrorInfo()) {
    SetErrorInfo(0, info);
    info->Release();
    return error.Error();
  }
  return VktExceptionResult(error.Error(), nullptr);
}

[[nodiscard]] HRESULT VktExceptionResult(HRESULT code, const char* text) noexcept {
  try {
    // Without a text of its own the failure is described in words a person can act on, never by its code's name.
    const std::wstring description = _com_util::FromUtf8(text && *text ? std::string(text) : VktMessageText(code));
    return ComSetErrorInfo(code, description.c_str());
  } catch (...) {
    // Out of memory for the description: the code alone still tells the failure.
    return code;
  }
}

std::wstring ComErrorText(const _com_error& error) {
  _bstr_t description = error.Description();
  if (description.length()) return std::wstring(static_cast<const wchar_t*>(description), description.length());
  return _com_util::FromUtf8(VktMessageText(error.Error()));
}
