// Compiler-support classes of COM: _com_error (a failure with its HRESULT and error information,
// thrown inside a component and turned back into the HRESULT at its interface), _bstr_t and _variant_t,
// and the text conversions between BSTR and the process's 8-bit text (UTF-8).
#pragma once

#include <string>
#include <string_view>

#include "platform/com/com.h"
#include "platform/com/errorinfo.h"

class _bstr_t;
class _variant_t;

namespace _com_util {
// UTF-8 <-> wide text; malformed input becomes U+FFFD, never an error.
std::string ToUtf8(const wchar_t* text, size_t length);
std::wstring FromUtf8(const char* text, size_t length);
// Whether text is strict UTF-8 (no overlong form, surrogate or code point past U+10FFFF); when it is
// not, bad (if given) is the offset of the first malformed sequence.
bool IsUtf8(const char* text, size_t length, size_t* bad = nullptr);
// Appends one wide character's UTF-8 form.
void AppendUtf8(std::string& out, wchar_t c);
// Writes it at to (room for four bytes) and answers the bytes written.
size_t PutUtf8(char* to, wchar_t c);
inline std::string ToUtf8(std::wstring_view text) { return ToUtf8(text.data(), text.size()); }
inline std::wstring FromUtf8(std::string_view text) { return FromUtf8(text.data(), text.size()); }
// A terminated text; null gives an empty one.
std::string ToUtf8(const wchar_t* text);
std::wstring FromUtf8(const char* text);
// A BSTR's text to its length (a null character inside included); null gives an empty one.
std::string BstrToUtf8(BSTR text);
// A new BSTR from 8-bit text (null gives null); free with SysFreeString.
BSTR ConvertStringToBSTR(const char* text);
// A new 8-bit text from a BSTR (null gives null); free with delete[].
char* ConvertBSTRToString(BSTR text);
}  // namespace _com_util

// ---- _com_error ----------------------------------------------------------------------------------
class _com_error {
 public:
  // Takes over the reference of info unless addRef is true.
  explicit _com_error(HRESULT hr, IErrorInfo* info = nullptr, bool addRef = false);
  _com_error(const _com_error& other);
  _com_error& operator=(const _com_error& other);
  virtual ~_com_error();

  [[nodiscard]] HRESULT Error() const { return hr_; }
  WORD WCode() const;
  // The error object with a reference added (null when none).
  IErrorInfo* ErrorInfo() const;
  _bstr_t Description() const;
  _bstr_t Source() const;
  _bstr_t HelpFile() const;
  DWORD HelpContext() const;
  ::GUID GUID() const;
  // The description when the error object has one, else a text of the code (8-bit).
  const char* ErrorMessage() const;

 private:
  HRESULT hr_;
  IErrorInfo* info_;
  mutable std::string message_;
};

// Throws _com_error(hr) with the thread's current error information.
[[noreturn]] void _com_issue_error(HRESULT hr);
// Throws _com_error(hr); takes the thread's error information when source says it supports it for iid.
[[noreturn]] void _com_issue_errorex(HRESULT hr, IUnknown* source, REFIID iid);
// Sets the thread's error information (iid as GUID, source and description) and returns hr; the
// usual way a component reports a failure with a text.
HRESULT ComSetErrorInfo(HRESULT hr, const wchar_t* description, REFIID iid = GUID_NULL,
                        const wchar_t* source = nullptr);

// ---- _bstr_t -------------------------------------------------------------------------------------
// A shared, reference-counted BSTR with an 8-bit (UTF-8) view made on demand.
class _bstr_t {
 public:
  _bstr_t() noexcept : data_(nullptr) {}
  _bstr_t(const _bstr_t& other) noexcept;
  _bstr_t(_bstr_t&& other) noexcept : data_(other.data_) { other.data_ = nullptr; }
  _bstr_t(const char* text);          // NOLINT: implicit as in COM code
  _bstr_t(const wchar_t* text);       // NOLINT
  _bstr_t(const std::wstring& text);  // NOLINT
  _bstr_t(const _variant_t& value);   // NOLINT
  _bstr_t(BSTR bstr, bool copy);      // copy false takes ownership
  ~_bstr_t();

  _bstr_t& operator=(const _bstr_t& other) noexcept;
  _bstr_t& operator=(_bstr_t&& other) noexcept;
  _bstr_t& operator=(const char* text);
  _bstr_t& operator=(const wchar_t* text);
  _bstr_t& operator=(const _variant_t& value);

  _bstr_t& operator+=(const _bstr_t& other);
  _bstr_t operator+(const _bstr_t& other) const;
  friend _bstr_t operator+(const wchar_t* a, const _bstr_t& b);
  friend _bstr_t operator+(const char* a, const _bstr_t& b);

  operator const wchar_t*() const noexcept;
  operator wchar_t*() const noexcept;
  operator const char*() const;
  operator char*() const;

  bool operator!() const noexcept;
  bool operator==(const _bstr_t& other) const noexcept;
  bool operator!=(const _bstr_t& other) const noexcept { return !(*this == other); }
  bool operator<(const _bstr_t& other) const noexcept;

  // A copy of the BSTR (copy false: the shared BSTR itself, still owned here).
  BSTR copy(bool copy = true) const;
  unsigned int length() const noexcept;
  void Assign(BSTR bstr);  // copies
  void Attach(BSTR bstr);  // takes ownership
  BSTR Detach();           // gives up ownership of the BSTR (a copy when shared)
  BSTR& GetBSTR();
  BSTR* GetAddress();  // frees the current text first

 private:
  struct Data;
  void Release() noexcept;
  Data* Unshare();
  Data* data_;
};

// ---- _variant_t ----------------------------------------------------------------------------------
// A VARIANT that owns its value. Extractors convert with VariantChangeType and throw _com_error.
class _variant_t : public VARIANT {
 public:
  _variant_t() noexcept { VariantInit(this); }
  _variant_t(const VARIANT& v);  // NOLINT
  _variant_t(const VARIANT* v);  // NOLINT
  _variant_t(const _variant_t& v);
  _variant_t(_variant_t&& v) noexcept;
  _variant_t(VARIANT& v, bool copy);        // copy false takes the value over (v becomes VT_EMPTY)
  _variant_t(short v, VARTYPE vt = VT_I2);  // VT_I2 or VT_BOOL
  _variant_t(int v, VARTYPE vt = VT_I4);    // VT_I4, VT_ERROR or VT_BOOL
  // long is 64 bits here: VT_I4 (DISP_E_OVERFLOW thrown beyond 32 bits), VT_I8, VT_ERROR or VT_BOOL.
  _variant_t(long v, VARTYPE vt = VT_I4);
  _variant_t(long long v);  // VT_I8
  _variant_t(float v);
  _variant_t(double v, VARTYPE vt = VT_R8);  // VT_R8 or VT_DATE
  _variant_t(const CY& v);
  _variant_t(const _bstr_t& v);
  _variant_t(const wchar_t* v);
  _variant_t(const char* v);
  _variant_t(const std::wstring& v);
  _variant_t(IDispatch* v, bool addRef = true);
  _variant_t(IUnknown* v, bool addRef = true);
  _variant_t(bool v);
  _variant_t(BYTE v);
  _variant_t(unsigned int v);
  ~_variant_t() { VariantClear(this); }

  _variant_t& operator=(const VARIANT& v);
  _variant_t& operator=(const _variant_t& v);
  _variant_t& operator=(_variant_t&& v) noexcept;

  operator short() const;
  operator int() const;
  operator long() const;
  operator unsigned int() const;
  operator long long() const;
  operator float() const;
  operator double() const;
  operator bool() const;
  operator BYTE() const;
  operator CY() const;
  operator _bstr_t() const;
  operator IDispatch*() const;  // reference added
  operator IUnknown*() const;   // reference added

  bool operator==(const VARIANT& v) const;
  bool operator!=(const VARIANT& v) const { return !(*this == v); }
  // Two of them compare alike whichever stands first (C++20 tries both orders of the member above).
  friend bool operator==(const _variant_t& a, const _variant_t& b) {
    return a.operator==(static_cast<const VARIANT&>(b));
  }

  void Clear();
  void Attach(VARIANT& v);  // takes the value over
  VARIANT Detach();         // gives the value up
  VARIANT& GetVARIANT() noexcept { return *this; }
  VARIANT* GetAddress();  // clears first
  // Converts in place (or from src); throws _com_error on failure.
  void ChangeType(VARTYPE vt, const _variant_t* src = nullptr);
  void SetString(const char* text);

 private:
  _variant_t Converted(VARTYPE vt) const;
};

extern _variant_t vtMissing;
