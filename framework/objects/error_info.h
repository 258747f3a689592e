// An object's error list and the framework's ways of reporting a failure: COM error information with
// the text of the framework's message table, the translation of database codes, and tips of the host.
#pragma once

#include <exception>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "framework/objects/pel_message.h"
#include "platform/com/com.h"
#include "platform/com/comdef.h"

// One error of one object.
struct VKT_OBJECT_ERROR_INFO {
  INT nCtrlId = -1;      // control the error belongs to
  UINT nTemplateId = 0;  // dialog template holding the control (16-bit id); 0 = the object dialog
  std::string strText;   // the message (8-bit)
  HWND hWnd = nullptr;   // window holding the control; none = found from the template id
  std::string strTitle = "Błąd";
  INT nIcon = 32513;  // 32513 error, 32515 warning, else information
  INT bMark = 0;      // 1 = the control is marked as erroneous
  VARIANT vValue;     // an integer: the index of the page to bring forward

  VKT_OBJECT_ERROR_INFO() { VariantInit(&vValue); }
  VKT_OBJECT_ERROR_INFO(const VKT_OBJECT_ERROR_INFO& other);  // a failing VARIANT copy raises _com_error
  VKT_OBJECT_ERROR_INFO& operator=(const VKT_OBJECT_ERROR_INFO& other);
  ~VKT_OBJECT_ERROR_INFO() { VariantClear(&vValue); }
};

class CObjErrorInfoArray {
 public:
  INT GetSize() const { return INT(items_.size()); }
  bool IsEmpty() const { return items_.empty(); }
  VKT_OBJECT_ERROR_INFO& GetAt(INT i) { return items_.at(size_t(i)); }
  const VKT_OBJECT_ERROR_INFO& GetAt(INT i) const { return items_.at(size_t(i)); }
  VKT_OBJECT_ERROR_INFO& operator[](INT i) { return GetAt(i); }
  INT Add(const VKT_OBJECT_ERROR_INFO& entry) {
    items_.push_back(entry);
    return INT(items_.size()) - 1;
  }
  void RemoveAt(INT i) { items_.erase(items_.begin() + i); }
  void RemoveAll() { items_.clear(); }
  // The first entry of the same template and control takes the new text (after "\n\n", unless it
  // holds it already); its index, or -1 when there is none.
  INT Merge(const VKT_OBJECT_ERROR_INFO& entry);

 private:
  std::vector<VKT_OBJECT_ERROR_INFO> items_;
};

struct IVktInstance;

// Sets COM error information (the interface id as GUID, the ProgID of clsid as source, the message of
// code with the arguments as description) and returns code.
HRESULT ReportErrorV(REFCLSID clsid, REFIID iid, HRESULT code, const std::vector<std::string>& args);
template <class... Args>
HRESULT ReportError(REFCLSID clsid, REFIID iid, HRESULT code, const Args&... args) {
  return ReportErrorV(clsid, iid, code, std::vector<std::string>{std::string(args)...});
}

// Sets COM error information with a ready text (the host's refusal of a right, for one) and returns code.
HRESULT ReportErrorText(REFCLSID clsid, REFIID iid, HRESULT code, const std::wstring& text);
// The ProgID registered for a class; empty when it has none.
std::wstring ProgIdOfClass(REFCLSID clsid);

// The framework code that reports a database failure (unchanged for codes passed through).
[[nodiscard]] HRESULT TranslateDbError(HRESULT code, bool* report);
// Translates code and reports it unless it passes through; returns the reported (or unchanged) code.
HRESULT ReportDbErrorV(REFCLSID clsid, REFIID iid, HRESULT code, const std::vector<std::string>& args);
template <class... Args>
HRESULT ReportDbError(REFCLSID clsid, REFIID iid, HRESULT code, const Args&... args) {
  return ReportDbErrorV(clsid, iid, code, std::vector<std::string>{std::string(args)...});
}

// The reason a COM error gives: its description, or the text of its code.
std::wstring ComErrorText(const _com_error& error);
// The description of the thread's error information, which it takes; empty without one.
std::wstring TakeErrorDescription();

// Shows the error information of a failed COM call as a tip of the host at window, titled with the
// host's text 0; the trigger text of an IVktItem source goes with it. Returns code. A null instance, or
// a QueryInterface failing other than with E_NOINTERFACE, raises _com_error.
HRESULT ReportComError(IVktInstance* instance, HWND window, HRESULT code, IUnknown* source, REFIID iid);
// A tip of the host at window with the printf-style text, titled with the host's text 0.
void ShowInfoTipFormat(IVktInstance* instance, HWND window, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// The bit of the host program that answers the first of the known application interfaces; 0 for none.
// A failing QueryInterface other than E_NOINTERFACE raises _com_error.
LONG GetHostApplicationKind(IUnknown* host);

// The guard at the COM boundary: nothing f throws crosses it. Whatever it throws comes back as an
// HRESULT with the thread's error information describing it: a COM error as its code with the error
// object it carries (or its code's text), an allocation failure as E_OUTOFMEMORY, any other exception
// as E_FAIL with its text, anything else as E_FAIL.
[[nodiscard]] HRESULT VktComErrorResult(const _com_error& error);
[[nodiscard]] HRESULT VktExceptionResult(HRESULT code, const char* text) noexcept;
template <class F>
[[nodiscard]] HRESULT VktComCall(F&& f) {
  try {
    return f();
  } catch (const _com_error& e) {
    return VktComErrorResult(e);
  } catch (const std::bad_alloc&) {
    return VktExceptionResult(E_OUTOFMEMORY, nullptr);
  } catch (const std::exception& e) {
    return VktExceptionResult(E_FAIL, e.what());
  } catch (...) {
    return VktExceptionResult(E_FAIL, nullptr);
  }
}
