// The ADO classes and their creation, and AdoPtr, the smart pointer that holds an ADO object and raises
// its failures as _com_error.
#pragma once

#include <type_traits>
#include <utility>

#include "platform/com/com.h"
#include "platform/com/comdef.h"

// ---- classes -------------------------------------------------------------------------------------
inline constexpr CLSID CLSID_AdoConnection = MakeGuid("00000514-0000-0010-8000-00AA006D2EA4");  // "ADODB.Connection"
inline constexpr CLSID CLSID_AdoCommand = MakeGuid("00000507-0000-0010-8000-00AA006D2EA4");     // "ADODB.Command"
inline constexpr CLSID CLSID_AdoRecordset = MakeGuid("00000535-0000-0010-8000-00AA006D2EA4");   // "ADODB.Recordset"
inline constexpr CLSID CLSID_AdoParameter = MakeGuid("0000050B-0000-0010-8000-00AA006D2EA4");   // "ADODB.Parameter"

// Creates a Connection, Command, Recordset or Parameter (by CLSID or ProgID "ADODB.Recordset" etc.);
// CLASS_E_CLASSNOTAVAILABLE for any other class. CoCreateInstance routes the ADO classes here.
[[nodiscard]] HRESULT AdoCreateInstance(REFCLSID clsid, REFIID iid, void** out);
[[nodiscard]] HRESULT AdoCreateInstance(const wchar_t* progId, REFIID iid, void** out);
// The CLSID of an ADO ProgID ("ADODB.Connection", "ADODB.Connection.6.0", ...); false for others.
bool AdoClassFromProgId(const wchar_t* progId, CLSID* clsid);

// ---- errors raised by the convenience layer ------------------------------------------------------
// Raises hr as a _com_error with the error information that source set for iid.
[[noreturn]] inline void AdoRaise(HRESULT hr, IUnknown* source, REFIID iid) { _com_issue_errorex(hr, source, iid); }
inline void AdoCheck(HRESULT hr, IUnknown* source, REFIID iid) {
  if (FAILED(hr)) AdoRaise(hr, source, iid);
}

// ---- smart pointer -------------------------------------------------------------------------------
template <class T>
class AdoPtr {
 public:
  AdoPtr() = default;
  AdoPtr(std::nullptr_t) {}  // NOLINT
  AdoPtr(T* p) : p_(p) {     // NOLINT: adds a reference
    if (p_) p_->AddRef();
  }
  // From another interface: queried for T (empty when it does not answer).
  template <class U, class = std::enable_if_t<!std::is_convertible_v<U*, T*>>>
  explicit AdoPtr(U* p) {
    QueryFrom(p);
  }
  AdoPtr(const AdoPtr& o) : AdoPtr(o.p_) {}
  AdoPtr(AdoPtr&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
  AdoPtr& operator=(const AdoPtr& o) {
    AdoPtr(o).Swap(*this);
    return *this;
  }
  AdoPtr& operator=(AdoPtr&& o) noexcept {
    AdoPtr(std::move(o)).Swap(*this);
    return *this;
  }
  AdoPtr& operator=(T* p) {
    AdoPtr(p).Swap(*this);
    return *this;
  }
  AdoPtr& operator=(std::nullptr_t) {
    Release();
    return *this;
  }
  ~AdoPtr() { Release(); }

  // Creates an ADO object (AdoCreateInstance) and keeps its T interface.
  [[nodiscard]] HRESULT CreateInstance(REFCLSID clsid) {
    Release();
    return AdoCreateInstance(clsid, ESF_UUID_OF(T), reinterpret_cast<void**>(&p_));
  }
  [[nodiscard]] HRESULT CreateInstance(const wchar_t* progId) {
    Release();
    return AdoCreateInstance(progId, ESF_UUID_OF(T), reinterpret_cast<void**>(&p_));
  }
  // Queries any interface pointer for T; null stays null (S_OK).
  HRESULT QueryFrom(IUnknown* unknown) {
    Release();
    if (!unknown) return S_OK;
    return unknown->QueryInterface(ESF_UUID_OF(T), reinterpret_cast<void**>(&p_));
  }

  void Release() {
    if (p_) {
      T* p = p_;
      p_ = nullptr;
      p->Release();
    }
  }
  void Attach(T* p) {  // takes over a reference
    Release();
    p_ = p;
  }
  T* Detach() {
    T* p = p_;
    p_ = nullptr;
    return p;
  }
  void Swap(AdoPtr& o) noexcept { std::swap(p_, o.p_); }

  T* GetInterfacePtr() const { return p_; }
  operator T*() const { return p_; }  // NOLINT
  T& operator*() const { return *Checked(); }
  T* operator->() const { return Checked(); }
  T** operator&() {  // for out-parameters: the held reference is released first
    Release();
    return &p_;
  }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* Checked() const {
    if (!p_) AdoRaise(E_POINTER, nullptr, ESF_UUID_OF(T));
    return p_;
  }
  T* p_ = nullptr;
};
