/*
 * Builds error objects and hands them from a failing call to its caller through a slot local to
 * the thread. A creator fills the object through ICreateErrorInfo and passes its IErrorInfo side
 * to SetErrorInfo; GetErrorInfo then moves it out, so an error is read once. The slot owns one
 * reference to what it holds.
 */
#include "platform/com/errorinfo.h"

#include <atomic>
#include <string>

#include "platform/atl/atlcom.h"

namespace {

// ICreateErrorInfo's IUnknown is the object's identity.
class ErrorObject final : public CComHandout<ICreateErrorInfo, IErrorInfo> {
 public:
  [[nodiscard]] HRESULT SetGUID(REFGUID guid) override {
    guid_ = guid;
    return S_OK;
  }
  [[nodiscard]] HRESULT SetSource(LPOLESTR source) override { return Set(source_, source); }
  [[nodiscard]] HRESULT SetDescription(LPOLESTR description) override { return Set(description_, description); }
  [[nodiscard]] HRESULT SetHelpFile(LPOLESTR helpFile) override { return Set(helpFile_, helpFile); }
  [[nodiscard]] HRESULT SetHelpContext(DWORD helpContext) override {
    helpContext_ = helpContext;
    return S_OK;
  }

  [[nodiscard]] HRESULT GetGUID(GUID* guid) override {
    if (!guid) return E_INVALIDARG;
    *guid = guid_;
    return S_OK;
  }
  [[nodiscard]] HRESULT GetSource(BSTR* source) override { return Get(source_, source); }
  [[nodiscard]] HRESULT GetDescription(BSTR* description) override { return Get(description_, description); }
  [[nodiscard]] HRESULT GetHelpFile(BSTR* helpFile) override { return Get(helpFile_, helpFile); }
  [[nodiscard]] HRESULT GetHelpContext(DWORD* helpContext) override {
    if (!helpContext) return E_INVALIDARG;
    *helpContext = helpContext_;
    return S_OK;
  }

 private:
  [[nodiscard]] static HRESULT Set(std::wstring& field, LPCOLESTR text) {
    // Null text is stored as an empty string, so it clears a field set earlier.
    field = text ? text : L"";
    return S_OK;
  }
  [[nodiscard]] static HRESULT Get(const std::wstring& field, BSTR* out) {
    if (!out) return E_INVALIDARG;
    *out = SysAllocStringLen(field.data(), UINT(field.size()));
    // An unset field gives an allocated empty BSTR, not null, so null here means that the
    // allocation failed.
    return *out ? S_OK : E_OUTOFMEMORY;
  }

  GUID guid_{};
  std::wstring source_, description_, helpFile_;
  DWORD helpContext_ = 0;
};

// The thread's slot; releases what it holds when the thread ends.
struct Slot {
  IErrorInfo* info = nullptr;
  ~Slot() {
    if (info) info->Release();
  }
};
thread_local Slot t_slot;

}  // namespace

HRESULT CreateErrorInfo(ICreateErrorInfo** out) {
  if (!out) return E_INVALIDARG;
  *out = new ErrorObject();
  return S_OK;
}

HRESULT SetErrorInfo(DWORD reserved, IErrorInfo* info) {
  if (reserved != 0) return E_INVALIDARG;
  // AddRef comes before the old object's Release, so setting the object already in the slot cannot
  // destroy it.
  if (info) info->AddRef();
  IErrorInfo* old = t_slot.info;
  t_slot.info = info;
  if (old) old->Release();
  return S_OK;
}

HRESULT GetErrorInfo(DWORD reserved, IErrorInfo** info) {
  if (!info) return E_INVALIDARG;
  *info = nullptr;
  if (reserved != 0) return E_INVALIDARG;
  *info = t_slot.info;
  // The slot's reference passes to the caller, so there is no AddRef here and the caller must
  // Release.
  t_slot.info = nullptr;
  return *info ? S_OK : S_FALSE;
}
