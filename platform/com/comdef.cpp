/*
 * Converts between UTF-8 and wide text and implements the throwing C++ wrappers over COM errors,
 * strings and variants. The converters feed _bstr_t, whose copies share one counted Data block
 * that holds the BSTR and a UTF-8 form made on first request. _variant_t owns the value in its
 * VARIANT base and leaves copying, clearing and conversion to the Variant functions. Failures in
 * either wrapper are raised through _com_issue_error, which picks up the current error object and
 * throws a _com_error. That exception in turn hands out its texts as _bstr_t.
 */
#include "platform/com/comdef.h"

#include <atomic>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include "platform/com/dispatch.h"
#include "platform/com/variant_util.h"

// ---- text conversion -----------------------------------------------------------------------------
namespace _com_util {

// Writes 1 to 4 bytes without a terminator and returns how many, so the buffer needs room for 4.
// U+20AC takes the three-byte branch and becomes E2 82 AC.
size_t PutUtf8(char* to, wchar_t wc) {
  uint32_t c = static_cast<uint32_t>(wc);
  // Each wchar_t is encoded on its own, so a surrogate, even one of a pair, becomes U+FFFD, as
  // does a value above the Unicode range.
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
  if (c < 0x80) {
    to[0] = char(c);
    return 1;
  }
  if (c < 0x800) {
    to[0] = char(0xC0 | (c >> 6));
    to[1] = char(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    to[0] = char(0xE0 | (c >> 12));
    to[1] = char(0x80 | ((c >> 6) & 0x3F));
    to[2] = char(0x80 | (c & 0x3F));
    return 3;
  }
  to[0] = char(0xF0 | (c >> 18));
  to[1] = char(0x80 | ((c >> 12) & 0x3F));
  to[2] = char(0x80 | ((c >> 6) & 0x3F));
  to[3] = char(0x80 | (c & 0x3F));
  return 4;
}

void AppendUtf8(std::string& out, wchar_t wc) {
  if (static_cast<uint32_t>(wc) < 0x80) {
    out += char(wc);
    return;
  }
  char bytes[4];
  out.append(bytes, PutUtf8(bytes, wc));
}

std::string ToUtf8(const wchar_t* text, size_t length) {
  std::string out;
  if (!text) return out;
  // ASCII, the bulk of any text, is written in place; the rest of the text from its first other character on.
  out.resize(length);
  size_t i = 0;
  for (; i < length && static_cast<uint32_t>(text[i]) < 0x80; ++i) out[i] = char(text[i]);
  if (i == length) return out;
  // Drops the unused tail so that appending continues right after the ASCII run: for "ab" followed
  // by U+00E9, the string shrinks to 2 bytes and then grows to 4.
  out.resize(i);
  for (; i < length; ++i) AppendUtf8(out, text[i]);
  return out;
}

// Strict check: overlong forms, surrogates, values above U+10FFFF and sequences cut off by the end
// all fail. On failure *bad, if given, is the offset of the first byte of the offending sequence;
// on success it is not written.
bool IsUtf8(const char* text, size_t n, size_t* bad) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  size_t i = 0;
  while (i < n) {
    // Runs of ASCII, the bulk of any filing, four words at a time, then a word at a time.
    while (i + 32 <= n) {
      uint64_t words[4];
      std::memcpy(words, p + i, 32);
      // A byte is ASCII exactly when its top bit is clear, so one mask tests 8 bytes at once. On a
      // hit the smaller steps below find the exact byte.
      if ((words[0] | words[1] | words[2] | words[3]) & 0x8080808080808080ull) break;
      i += 32;
    }
    while (i + 8 <= n) {
      uint64_t word;
      std::memcpy(&word, p + i, 8);
      if (word & 0x8080808080808080ull) break;
      i += 8;
    }
    if (i >= n) break;
    const unsigned char b = p[i];
    if (b < 0x80) {
      ++i;
      continue;
    }
    // A stray continuation byte (80 to BF) or a byte from F8 up matches no lead pattern and gives
    // 0, which fails the check below.
    const int extra = (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : 0;
    static const uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    uint32_t cp = extra == 1 ? (b & 0x1Fu) : extra == 2 ? (b & 0x0Fu) : (b & 0x07u);
    // The last continuation byte must lie inside the text before it is read: E2 82 at the very end
    // fails here, since i + 2 equals n.
    bool ok = extra > 0 && i + extra < n;
    for (int k = 1; ok && k <= extra; ++k) {
      ok = (p[i + k] & 0xC0) == 0x80;
      cp = (cp << 6) | (p[i + k] & 0x3Fu);
    }
    // The minimum for each length rejects overlong forms: C0 80 decodes to 0, below the 0x80 that
    // a two-byte sequence must reach.
    ok = ok && cp >= kMin[extra] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
    if (!ok) {
      if (bad) *bad = i;
      return false;
    }
    i += extra + 1;
  }
  return true;
}

// Lenient counterpart of IsUtf8: malformed input never fails but yields U+FFFD, and decoding goes
// on after it. Each byte gives at most one character, so the reserved length is enough.
std::wstring FromUtf8(const char* text, size_t length) {
  std::wstring out;
  if (!text) return out;
  out.reserve(length);
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  size_t i = 0;
  while (i < length) {
    unsigned char b = s[i];
    uint32_t c;
    int extra;
    uint32_t min;
    if (b < 0x80) {
      out += wchar_t(b);
      ++i;
      continue;
    } else if ((b & 0xE0) == 0xC0) {
      c = b & 0x1F, extra = 1, min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
      c = b & 0x0F, extra = 2, min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
      c = b & 0x07, extra = 3, min = 0x10000;
    } else {
      out += wchar_t(0xFFFD);
      ++i;
      continue;
    }
    size_t j = 1;
    for (; j <= size_t(extra); ++j) {
      if (i + j >= length || (s[i + j] & 0xC0) != 0x80) break;
      c = (c << 6) | (s[i + j] & 0x3F);
    }
    if (j <= size_t(extra)) {  // truncated sequence: replace what was read
      out += wchar_t(0xFFFD);
      // j counts the lead byte and the continuation bytes accepted so far, so the byte that broke
      // the sequence is decoded afresh: E2 82 41 gives U+FFFD and then 'A'.
      i += j;
      continue;
    }
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    out += wchar_t(c);
    i += size_t(extra) + 1;
  }
  return out;
}

std::string ToUtf8(const wchar_t* text) { return text ? ToUtf8(text, std::wcslen(text)) : std::string(); }

std::wstring FromUtf8(const char* text) { return text ? FromUtf8(text, std::strlen(text)) : std::wstring(); }

std::string BstrToUtf8(BSTR text) { return ToUtf8(text, SysStringLen(text)); }

// Null comes back both for null text and for a failed allocation; callers that must tell them
// apart, such as the _bstr_t constructor, test the text first.
BSTR ConvertStringToBSTR(const char* text) {
  if (!text) return nullptr;
  std::wstring w = FromUtf8(text, std::strlen(text));
  return SysAllocStringLen(w.data(), UINT(w.size()));
}

// The result comes from new[], so its owner must release it with delete[], as ~Data does. Null
// characters inside the BSTR are copied too, but a reader of a C string stops at the first.
char* ConvertBSTRToString(BSTR text) {
  if (!text) return nullptr;
  std::string s = ToUtf8(text, SysStringLen(text));
  char* out = new char[s.size() + 1];
  std::memcpy(out, s.c_str(), s.size() + 1);
  return out;
}

}  // namespace _com_util

// ---- _com_error ----------------------------------------------------------------------------------
_com_error::_com_error(HRESULT hr, IErrorInfo* info, bool addRef) : hr_(hr), info_(info) {
  if (info_ && addRef) info_->AddRef();
}
_com_error::_com_error(const _com_error& other) : hr_(other.hr_), info_(other.info_) {
  if (info_) info_->AddRef();
}
_com_error& _com_error::operator=(const _com_error& other) {
  if (this != &other) {
    // AddRef comes before Release so that an info object shared by both errors cannot reach a
    // count of zero in between. The cached message belongs to the old error and is rebuilt on
    // demand.
    if (other.info_) other.info_->AddRef();
    if (info_) info_->Release();
    hr_ = other.hr_;
    info_ = other.info_;
    message_.clear();
  }
  return *this;
}
_com_error::~_com_error() {
  if (info_) info_->Release();
}

// Maps HRESULTs from 0x80040200 to 0x8004FFFF back to a 16-bit code: 0x80040205 gives 5. The
// result 0 is ambiguous, as it stands for 0x80040200 itself and for values outside the range.
WORD _com_error::WCode() const {
  uint32_t v = static_cast<uint32_t>(hr_);
  return (v >= 0x80040200u && v <= 0x8004FFFFu) ? WORD(v - 0x80040200u) : 0;
}

// The caller gets a reference of its own and must release it when the pointer is not null.
IErrorInfo* _com_error::ErrorInfo() const {
  if (info_) info_->AddRef();
  return info_;
}

namespace {
// Runs one of the IErrorInfo text getters, chosen by member pointer. The getter's string belongs
// to the caller, so it is attached without a copy; no info object or a failed call gives an empty
// _bstr_t.
_bstr_t Field(IErrorInfo* info, HRESULT (IErrorInfo::*get)(BSTR*)) {
  BSTR b = nullptr;
  if (info && SUCCEEDED((info->*get)(&b))) return _bstr_t(b, false);
  return _bstr_t();
}
}  // namespace

_bstr_t _com_error::Description() const { return Field(info_, &IErrorInfo::GetDescription); }
_bstr_t _com_error::Source() const { return Field(info_, &IErrorInfo::GetSource); }
_bstr_t _com_error::HelpFile() const { return Field(info_, &IErrorInfo::GetHelpFile); }
DWORD _com_error::HelpContext() const {
  DWORD c = 0;
  if (info_) (void)info_->GetHelpContext(&c);  // an error without one keeps the 0 set above
  return c;
}
::GUID _com_error::GUID() const {
  ::GUID g{};
  if (info_) (void)info_->GetGUID(&g);  // an error without one keeps the null GUID set above
  return g;
}

// Uses the first text available: the description, the HRESULT's name, then the number in hex. The
// text is kept in message_ because the description is a local that dies here; the returned pointer
// lasts until this error is assigned to or destroyed.
const char* _com_error::ErrorMessage() const {
  if (message_.empty()) {
    _bstr_t d = Description();
    if (d.length()) {
      message_ = static_cast<const char*>(d);
    } else if (const char* name = HResultName(hr_)) {
      message_ = name;
    } else {
      char buf[40];
      std::snprintf(buf, sizeof buf, "Unknown error 0x%08X", static_cast<unsigned>(hr_));
      message_ = buf;
    }
  }
  return message_.c_str();
}

void _com_issue_error(HRESULT hr) {
  IErrorInfo* info = nullptr;
  // GetErrorInfo returns S_FALSE, a success code, when there is no error object, so the test is
  // against S_OK rather than FAILED.
  if (GetErrorInfo(0, &info) != S_OK) info = nullptr;
  throw _com_error(hr, info);
}

void _com_issue_errorex(HRESULT hr, IUnknown* source, REFIID iid) {
  IErrorInfo* info = nullptr;
  if (source) {
    ISupportErrorInfo* support = nullptr;
    if (SUCCEEDED(source->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(&support))) && support) {
      // The current error object is fetched only if the source vouches for this interface;
      // otherwise it may stem from an unrelated earlier call, and the exception carries the
      // HRESULT alone.
      if (support->InterfaceSupportsErrorInfo(iid) == S_OK && GetErrorInfo(0, &info) != S_OK) info = nullptr;
      support->Release();
    }
  }
  throw _com_error(hr, info);
}

// Publishes an error object for the current thread and returns hr unchanged whatever happens here,
// so a method can end with a return of this call.
HRESULT ComSetErrorInfo(HRESULT hr, const wchar_t* description, REFIID iid, const wchar_t* source) {
  ICreateErrorInfo* create = nullptr;
  if (FAILED(CreateErrorInfo(&create))) return hr;
  // Each Set* fails only when its text cannot be copied: that field stays empty and the error, which the
  // HRESULT returned below carries anyway, keeps the others.
  (void)create->SetGUID(iid);
  (void)create->SetSource(const_cast<LPOLESTR>(source ? source : L""));
  (void)create->SetDescription(const_cast<LPOLESTR>(description ? description : L""));
  IErrorInfo* info = nullptr;
  if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info)))) {
    SetErrorInfo(0, info);
    // SetErrorInfo holds its own reference, so the local ones on both interfaces are dropped.
    info->Release();
  }
  create->Release();
  return hr;
}

// ---- _bstr_t -------------------------------------------------------------------------------------
struct _bstr_t::Data {
  BSTR wide = nullptr;
  mutable char* narrow = nullptr;
  std::atomic<long> refs{1};
  ~Data() {
    SysFreeString(wide);
    delete[] narrow;
  }
};

namespace {
void Check(const void* p) {
  if (!p) _com_issue_error(E_OUTOFMEMORY);
}
}  // namespace

_bstr_t::_bstr_t(const _bstr_t& other) noexcept : data_(other.data_) {
  if (data_) ++data_->refs;
}
_bstr_t::_bstr_t(const char* text) : data_(nullptr) {
  if (!text) return;
  data_ = new Data;
  data_->wide = _com_util::ConvertStringToBSTR(text);
  Check(data_->wide);
}
_bstr_t::_bstr_t(const wchar_t* text) : data_(nullptr) {
  if (!text) return;
  data_ = new Data;
  data_->wide = SysAllocString(text);
  Check(data_->wide);
}
_bstr_t::_bstr_t(const std::wstring& text) : data_(new Data) {
  data_->wide = SysAllocStringLen(text.data(), UINT(text.size()));
  Check(data_->wide);
}
_bstr_t::_bstr_t(const _variant_t& value) : data_(nullptr) {
  if (value.vt == VT_BSTR) {
    if (value.bstrVal) {
      data_ = new Data;
      data_->wide = SysAllocStringLen(value.bstrVal, SysStringLen(value.bstrVal));
      Check(data_->wide);
    }
    return;
  }
  _variant_t v;
  // Any other type is converted into a temporary whose string is then taken over. Marking v empty
  // afterwards keeps its cleanup from freeing that string.
  HRESULT hr = VariantChangeType(&v, &value, 0, VT_BSTR);
  if (FAILED(hr)) _com_issue_error(hr);
  Attach(v.bstrVal);
  v.vt = VT_EMPTY;
}
_bstr_t::_bstr_t(BSTR bstr, bool copy) : data_(nullptr) {
  if (copy) {
    Assign(bstr);
  } else if (bstr) {
    data_ = new Data;
    data_->wide = bstr;
  }
}
_bstr_t::~_bstr_t() { Release(); }

void _bstr_t::Release() noexcept {
  if (data_ && --data_->refs == 0) delete data_;
  data_ = nullptr;
}

_bstr_t& _bstr_t::operator=(const _bstr_t& other) noexcept {
  // Comparing blocks covers self-assignment and two objects that already share one; in both cases
  // the counts must stay as they are.
  if (data_ != other.data_) {
    if (other.data_) ++other.data_->refs;
    Release();
    data_ = other.data_;
  }
  return *this;
}
_bstr_t& _bstr_t::operator=(_bstr_t&& other) noexcept {
  if (this != &other) {
    Release();
    data_ = other.data_;
    other.data_ = nullptr;
  }
  return *this;
}
_bstr_t& _bstr_t::operator=(const char* text) { return *this = _bstr_t(text); }
_bstr_t& _bstr_t::operator=(const wchar_t* text) { return *this = _bstr_t(text); }
_bstr_t& _bstr_t::operator=(const _variant_t& value) { return *this = _bstr_t(value); }

_bstr_t& _bstr_t::operator+=(const _bstr_t& other) { return *this = *this + other; }

// If either side has no string, the result shares the other side's block and nothing is allocated.
// Otherwise null text makes SysAllocStringLen return a zeroed, terminated buffer that both halves
// are copied into.
_bstr_t _bstr_t::operator+(const _bstr_t& other) const {
  UINT a = length(), b = other.length();
  if (!data_ || !data_->wide) return other;
  if (!other.data_ || !other.data_->wide) return *this;
  BSTR s = SysAllocStringLen(nullptr, a + b);
  Check(s);
  std::wmemcpy(s, data_->wide, a);
  std::wmemcpy(s + a, other.data_->wide, b);
  return _bstr_t(s, false);
}
_bstr_t operator+(const wchar_t* a, const _bstr_t& b) { return _bstr_t(a) + b; }
_bstr_t operator+(const char* a, const _bstr_t& b) { return _bstr_t(a) + b; }

_bstr_t::operator const wchar_t*() const noexcept { return data_ ? data_->wide : nullptr; }
_bstr_t::operator wchar_t*() const noexcept { return data_ ? data_->wide : nullptr; }
_bstr_t::operator const char*() const {
  if (!data_ || !data_->wide) return nullptr;
  // The converted text is kept in the shared block, so the pointer stays valid for as long as the
  // block lives and GetBSTR does not discard it.
  if (!data_->narrow) data_->narrow = _com_util::ConvertBSTRToString(data_->wide);
  return data_->narrow;
}
_bstr_t::operator char*() const { return const_cast<char*>(static_cast<const char*>(*this)); }

bool _bstr_t::operator!() const noexcept { return !data_ || !data_->wide; }

// Lengths count, not terminators, so embedded null characters are compared as well. An object
// without a string equals an empty one, as both have length 0.
bool _bstr_t::operator==(const _bstr_t& other) const noexcept {
  UINT a = length(), b = other.length();
  if (a != b) return false;
  return a == 0 || std::wmemcmp(data_->wide, other.data_->wide, a) == 0;
}
bool _bstr_t::operator<(const _bstr_t& other) const noexcept {
  UINT a = length(), b = other.length();
  // Orders by raw character values over the common length, without locale rules; on a tie the
  // shorter text comes first, so "ab" sorts before "abc".
  int c = (a && b) ? std::wmemcmp(data_->wide, other.data_->wide, a < b ? a : b) : 0;
  return c < 0 || (c == 0 && a < b);
}

// With copy false the pointer still belongs to this object and must not be freed; with true the
// caller owns a new string.
BSTR _bstr_t::copy(bool copy) const {
  if (!data_ || !data_->wide) return nullptr;
  if (!copy) return data_->wide;
  BSTR s = SysAllocStringLen(data_->wide, SysStringLen(data_->wide));
  Check(s);
  return s;
}
unsigned int _bstr_t::length() const noexcept { return data_ ? SysStringLen(data_->wide) : 0; }

void _bstr_t::Assign(BSTR bstr) {
  Release();
  if (!bstr) return;
  data_ = new Data;
  data_->wide = SysAllocStringLen(bstr, SysStringLen(bstr));
  Check(data_->wide);
}
void _bstr_t::Attach(BSTR bstr) {
  Release();
  if (!bstr) return;
  data_ = new Data;
  data_->wide = bstr;
}
// Gives this object a block of its own before its string is changed or given away, so that other
// holders keep their text. The narrow form is not carried over and is made again when asked for.
_bstr_t::Data* _bstr_t::Unshare() {
  if (data_ && data_->refs > 1) {
    Data* d = new Data;
    d->wide = data_->wide ? SysAllocStringLen(data_->wide, SysStringLen(data_->wide)) : nullptr;
    Release();
    data_ = d;
  }
  return data_;
}
BSTR _bstr_t::Detach() {
  if (!Unshare()) return nullptr;
  BSTR s = data_->wide;
  // Clearing wide first keeps the block's destructor from freeing the string that the caller now
  // owns.
  data_->wide = nullptr;
  Release();
  return s;
}
BSTR& _bstr_t::GetBSTR() {
  if (!data_) data_ = new Data;
  Unshare();
  delete[] data_->narrow;  // the caller may change the text
  data_->narrow = nullptr;
  return data_->wide;
}
// For out parameters: the old text is let go first, and the callee writes its string straight into
// a fresh block, which then owns it.
BSTR* _bstr_t::GetAddress() {
  Release();
  data_ = new Data;
  return &data_->wide;
}

// ---- _variant_t ----------------------------------------------------------------------------------
namespace {
void Throw(HRESULT hr) {
  if (FAILED(hr)) _com_issue_error(hr);
}
}  // namespace

// A VT_ERROR variant with this code is the Automation convention for an optional argument that was
// left out.
_variant_t vtMissing(int(DISP_E_PARAMNOTFOUND), VT_ERROR);

_variant_t::_variant_t(const VARIANT& v) {
  VariantInit(this);
  Throw(VariantCopy(this, &v));
}
_variant_t::_variant_t(const VARIANT* v) {
  VariantInit(this);
  if (v) Throw(VariantCopy(this, v));
}
_variant_t::_variant_t(const _variant_t& v) : VARIANT() {
  VariantInit(this);
  Throw(VariantCopy(this, &v));
}
// Takes the value bit by bit; resetting the source leaves a single owner of any string, interface
// or array.
_variant_t::_variant_t(_variant_t&& v) noexcept : VARIANT(v) { VariantInit(&v); }
_variant_t::_variant_t(VARIANT& v, bool copy) {
  VariantInit(this);
  if (copy) {
    Throw(VariantCopy(this, &v));
  } else {
    static_cast<VARIANT&>(*this) = v;
    v.vt = VT_EMPTY;
  }
}
_variant_t::_variant_t(short v, VARTYPE vt) {
  VariantInit(this);
  if (vt == VT_BOOL) {
    this->vt = VT_BOOL;
    // VARIANT_TRUE is -1, so any nonzero input is normalised: 5 is stored as -1, not as 5.
    boolVal = v ? VARIANT_TRUE : VARIANT_FALSE;
  } else if (vt == VT_I2) {
    this->vt = VT_I2;
    iVal = v;
  } else {
    Throw(E_INVALIDARG);
  }
}
_variant_t::_variant_t(int v, VARTYPE vt) {
  VariantInit(this);
  if (vt == VT_BOOL) {
    this->vt = VT_BOOL;
    boolVal = v ? VARIANT_TRUE : VARIANT_FALSE;
  } else if (vt == VT_I4 || vt == VT_ERROR) {
    this->vt = vt;
    // lVal and scode share storage in the union, so this one assignment serves VT_I4 and VT_ERROR
    // alike.
    lVal = v;
  } else if (vt == VT_I8) {
    this->vt = VT_I8;
    llVal = v;
  } else {
    Throw(E_INVALIDARG);
  }
}
_variant_t::_variant_t(long v, VARTYPE vt) {
  VariantInit(this);
  if (vt == VT_I8) {
    this->vt = VT_I8;
    llVal = v;
    return;
  }
  // long may be 64 bits wide while the remaining types hold 32, so a value such as 3000000000 is
  // refused with DISP_E_OVERFLOW instead of being cut short.
  if (v < INT32_MIN || v > INT32_MAX) Throw(DISP_E_OVERFLOW);
  *this = _variant_t(int(v), vt);
}
_variant_t::_variant_t(long long v) {
  VariantInit(this);
  vt = VT_I8;
  llVal = v;
}
_variant_t::_variant_t(float v) {
  VariantInit(this);
  vt = VT_R4;
  fltVal = v;
}
_variant_t::_variant_t(double v, VARTYPE vt) {
  VariantInit(this);
  if (vt != VT_R8 && vt != VT_DATE) Throw(E_INVALIDARG);
  this->vt = vt;
  // dblVal and date are the same double in the union, so a VT_DATE value is set here too.
  dblVal = v;
}
_variant_t::_variant_t(const CY& v) {
  VariantInit(this);
  vt = VT_CY;
  cyVal = v;
}
_variant_t::_variant_t(const _bstr_t& v) {
  VariantInit(this);
  vt = VT_BSTR;
  bstrVal = v.copy();
  if (!bstrVal) bstrVal = SysAllocStringLen(L"", 0);
}
_variant_t::_variant_t(const wchar_t* v) {
  VariantInit(this);
  vt = VT_BSTR;
  // Null text becomes an empty string, still of type VT_BSTR, so a null result can only mean a
  // failed allocation.
  bstrVal = SysAllocString(v ? v : L"");
  if (!bstrVal) Throw(E_OUTOFMEMORY);
}
_variant_t::_variant_t(const char* v) {
  VariantInit(this);
  vt = VT_BSTR;
  bstrVal = _com_util::ConvertStringToBSTR(v ? v : "");
  if (!bstrVal) Throw(E_OUTOFMEMORY);
}
_variant_t::_variant_t(const std::wstring& v) {
  VariantInit(this);
  vt = VT_BSTR;
  bstrVal = SysAllocStringLen(v.data(), UINT(v.size()));
  if (!bstrVal) Throw(E_OUTOFMEMORY);
}
_variant_t::_variant_t(IDispatch* v, bool addRef) {
  VariantInit(this);
  vt = VT_DISPATCH;
  pdispVal = v;
  if (v && addRef) v->AddRef();
}
_variant_t::_variant_t(IUnknown* v, bool addRef) {
  VariantInit(this);
  vt = VT_UNKNOWN;
  punkVal = v;
  if (v && addRef) v->AddRef();
}
_variant_t::_variant_t(bool v) {
  VariantInit(this);
  vt = VT_BOOL;
  boolVal = v ? VARIANT_TRUE : VARIANT_FALSE;
}
_variant_t::_variant_t(BYTE v) {
  VariantInit(this);
  vt = VT_UI1;
  bVal = v;
}
_variant_t::_variant_t(unsigned int v) {
  VariantInit(this);
  vt = VT_UI4;
  ulVal = v;
}

_variant_t& _variant_t::operator=(const VARIANT& v) {
  if (&v != this) Throw(VariantCopy(this, &v));
  return *this;
}
_variant_t& _variant_t::operator=(const _variant_t& v) { return *this = static_cast<const VARIANT&>(v); }
_variant_t& _variant_t::operator=(_variant_t&& v) noexcept {
  if (&v != this) {
    VariantClear(this);
    static_cast<VARIANT&>(*this) = v;
    VariantInit(&v);
  }
  return *this;
}

// Leaves this value alone and converts into a new one; a failed conversion is thrown. The
// operators below call it only when the stored type is not exactly the requested one.
_variant_t _variant_t::Converted(VARTYPE type) const {
  _variant_t out;
  Throw(VariantChangeType(&out, this, 0, type));
  return out;
}

_variant_t::operator short() const { return vt == VT_I2 ? iVal : Converted(VT_I2).iVal; }
_variant_t::operator int() const { return vt == VT_I4 ? lVal : Converted(VT_I4).lVal; }
_variant_t::operator long() const { return vt == VT_I4 ? lVal : Converted(VT_I4).lVal; }
_variant_t::operator unsigned int() const { return vt == VT_UI4 ? ulVal : Converted(VT_UI4).ulVal; }
_variant_t::operator long long() const { return vt == VT_I8 ? llVal : Converted(VT_I8).llVal; }
_variant_t::operator float() const { return vt == VT_R4 ? fltVal : Converted(VT_R4).fltVal; }
_variant_t::operator double() const { return vt == VT_R8 ? dblVal : Converted(VT_R8).dblVal; }
_variant_t::operator bool() const { return (vt == VT_BOOL ? boolVal : Converted(VT_BOOL).boolVal) != 0; }
_variant_t::operator BYTE() const { return vt == VT_UI1 ? bVal : Converted(VT_UI1).bVal; }
_variant_t::operator CY() const { return vt == VT_CY ? cyVal : Converted(VT_CY).cyVal; }
_variant_t::operator _bstr_t() const {
  if (vt == VT_BSTR) return _bstr_t(bstrVal, true);
  _variant_t v = Converted(VT_BSTR);
  // Detach gives up the converted string, and the _bstr_t takes it over without a second copy.
  return _bstr_t(v.Detach().bstrVal, false);
}
// A non-null result carries a reference that the caller must release. A VT_UNKNOWN value is asked
// for IDispatch, and types that hold no interface throw DISP_E_TYPEMISMATCH.
_variant_t::operator IDispatch*() const {
  if (vt == VT_DISPATCH) {
    if (pdispVal) pdispVal->AddRef();
    return pdispVal;
  }
  if (vt == VT_UNKNOWN) {
    IDispatch* d = nullptr;
    if (punkVal) Throw(punkVal->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&d)));
    return d;
  }
  Throw(DISP_E_TYPEMISMATCH);
  return nullptr;
}
_variant_t::operator IUnknown*() const {
  if (vt == VT_UNKNOWN || vt == VT_DISPATCH) {
    IUnknown* u = vt == VT_UNKNOWN ? punkVal : static_cast<IUnknown*>(pdispVal);
    if (u) u->AddRef();
    return u;
  }
  Throw(DISP_E_TYPEMISMATCH);
  return nullptr;
}

bool _variant_t::operator==(const VARIANT& v) const { return VariantEqual(*this, v); }

void _variant_t::Clear() { Throw(VariantClear(this)); }
void _variant_t::Attach(VARIANT& v) {
  Clear();
  static_cast<VARIANT&>(*this) = v;
  v.vt = VT_EMPTY;
}
// The caller becomes the owner of the returned value and must clear it; only the type is reset
// here, which is enough to make this object empty.
VARIANT _variant_t::Detach() {
  VARIANT v = *this;
  vt = VT_EMPTY;
  return v;
}
VARIANT* _variant_t::GetAddress() {
  Clear();
  return this;
}
void _variant_t::ChangeType(VARTYPE type, const _variant_t* src) {
  // Without a source the value is converted in place, and nothing is done if it already has the
  // requested type.
  if (!src) src = this;
  if (src == this && vt == type) return;
  Throw(VariantChangeType(this, src, 0, type));
}
void _variant_t::SetString(const char* text) { *this = _variant_t(text); }
