// The ATL stand-in, first half: smart pointers and value wrappers (CComPtr, CComQIPtr, CComBSTR,
// CComVariant), critical sections and thread models, error reporting. Objects, maps, class factories
// and the module are in platform/atl/atlcom.h.
#pragma once

#include <climits>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/com/ole.h"

// ---- critical sections and thread models ---------------------------------------------------------
class CComCriticalSection {
 public:
  // The mutex is ready as soon as it is constructed, so Init and Term have nothing to do and Lock
  // works without them.
  HRESULT Init() { return S_OK; }
  HRESULT Term() { return S_OK; }
  HRESULT Lock() {
    m_sec.lock();
    return S_OK;
  }
  HRESULT Unlock() {
    m_sec.unlock();
    return S_OK;
  }

 private:
  // Recursive, so a thread that holds the lock may take it again; each Lock needs its own Unlock
  // on the same thread.
  std::recursive_mutex m_sec;
};
class CComAutoCriticalSection : public CComCriticalSection {};
class CComSafeDeleteCriticalSection : public CComCriticalSection {};
// Has the same methods as the real critical section, so code written against a thread model
// compiles unchanged, but Lock excludes nobody.
class CComFakeCriticalSection {
 public:
  HRESULT Init() { return S_OK; }
  HRESULT Term() { return S_OK; }
  HRESULT Lock() { return S_OK; }
  HRESULT Unlock() { return S_OK; }
};
typedef CComFakeCriticalSection CComAutoFakeCriticalSection;

// Plain counts: objects of the apartment, used on one thread.
class CComSingleThreadModel {
 public:
  // Both calls return the new count, not the old one: a Release at count 1 gets 0 and knows that
  // the object must go.
  static ULONG Increment(LONG* p) { return ULONG(++*p); }
  static ULONG Decrement(LONG* p) { return ULONG(--*p); }
  typedef CComFakeCriticalSection AutoCriticalSection;
  typedef CComFakeCriticalSection AutoDeleteCriticalSection;
  typedef CComFakeCriticalSection CriticalSection;
  typedef CComSingleThreadModel ThreadModelNoCS;
};
// Interlocked counts and real critical sections.
class CComMultiThreadModelNoCS {
 public:
  // The new value comes from the atomic step itself. Reading *p again afterwards could let two
  // threads both see 0, or neither.
  static ULONG Increment(LONG* p) { return ULONG(__atomic_add_fetch(p, 1, __ATOMIC_SEQ_CST)); }
  static ULONG Decrement(LONG* p) { return ULONG(__atomic_sub_fetch(p, 1, __ATOMIC_SEQ_CST)); }
  // Only the counts are atomic in this model; a Lock through these typedefs does not keep other
  // threads out.
  typedef CComFakeCriticalSection AutoCriticalSection;
  typedef CComFakeCriticalSection AutoDeleteCriticalSection;
  typedef CComFakeCriticalSection CriticalSection;
  typedef CComMultiThreadModelNoCS ThreadModelNoCS;
};
class CComMultiThreadModel {
 public:
  static ULONG Increment(LONG* p) { return CComMultiThreadModelNoCS::Increment(p); }
  static ULONG Decrement(LONG* p) { return CComMultiThreadModelNoCS::Decrement(p); }
  typedef CComAutoCriticalSection AutoCriticalSection;
  typedef CComSafeDeleteCriticalSection AutoDeleteCriticalSection;
  typedef CComCriticalSection CriticalSection;
  // Names the model with the same atomic counts but no real lock, for an object that needs a count
  // and no critical section of its own.
  typedef CComMultiThreadModelNoCS ThreadModelNoCS;
};
// Objects are apartment objects; class objects and the module are shared.
typedef CComSingleThreadModel CComObjectThreadModel;
typedef CComMultiThreadModel CComGlobalsThreadModel;

// Holds a lock for the length of a scope, so that early returns also unlock. It keeps only a
// reference, so the critical section must outlive it.
template <class T>
class CComCritSecLock {
 public:
  explicit CComCritSecLock(T& cs) : m_cs(cs) { m_cs.Lock(); }
  ~CComCritSecLock() { m_cs.Unlock(); }
  CComCritSecLock(const CComCritSecLock&) = delete;
  CComCritSecLock& operator=(const CComCritSecLock&) = delete;

 private:
  T& m_cs;
};

// ---- CComPtr, CComQIPtr --------------------------------------------------------------------------
template <class T>
class CComPtr {
 public:
  CComPtr() noexcept = default;
  CComPtr(std::nullptr_t) noexcept {}  // NOLINT
  CComPtr(T* lp) noexcept : p(lp) {    // NOLINT: adds a reference, as in COM code
    if (p) p->AddRef();
  }
  CComPtr(const CComPtr& other) noexcept : CComPtr(other.p) {}
  // The reference moves with the pointer; the count is not touched, and the source is left null so
  // that its destructor releases nothing.
  CComPtr(CComPtr&& other) noexcept : p(other.p) { other.p = nullptr; }
  ~CComPtr() {
    if (p) p->Release();
  }

  T* operator=(T* lp) noexcept {
    if (lp != p) {
      // The new object is referenced before the old one is released, because the old one may hold
      // the last reference to it.
      if (lp) lp->AddRef();
      T* old = p;
      // p already has its new value when the old object is released; that Release can run a
      // destructor that comes back to this pointer.
      p = lp;
      if (old) old->Release();
    }
    return p;
  }
  T* operator=(const CComPtr& other) noexcept { return *this = other.p; }
  CComPtr& operator=(CComPtr&& other) noexcept {
    // std::addressof is needed because this class's operator& would release what other holds
    // before the move.
    if (this != std::addressof(other)) {
      T* old = p;
      p = other.p;
      other.p = nullptr;
      if (old) old->Release();
    }
    return *this;
  }

  // Hands out a borrowed pointer without adding a reference; it is good only while something still
  // holds the object.
  operator T*() const noexcept { return p; }
  T& operator*() const noexcept { return *p; }
  T* operator->() const noexcept { return p; }
  // The address of the raw pointer, for out-parameters; what it held is released first.
  T** operator&() noexcept {
    // Without this, a callee writing through the address would overwrite a held reference that
    // nobody could release any more. Taking the address for any other purpose empties the pointer
    // too.
    Release();
    return &p;
  }
  bool operator!() const noexcept { return p == nullptr; }

  void Release() noexcept {
    T* old = p;
    p = nullptr;
    if (old) old->Release();
  }
  // Takes over a reference the caller already owns, so there is no AddRef. Attaching the pointer
  // already held is fine when the caller brings its own reference: a count of 2 drops to 1.
  void Attach(T* lp) noexcept {
    T* old = p;
    p = lp;
    if (old) old->Release();
  }
  // The reference passes to the caller, who must release it; the destructor then finds null.
  T* Detach() noexcept {
    T* old = p;
    p = nullptr;
    return old;
  }
  [[nodiscard]] HRESULT CopyTo(T** out) const noexcept {
    if (!out) return E_POINTER;
    *out = p;
    // The caller gets a reference of its own. An empty pointer gives null and still S_OK.
    if (p) p->AddRef();
    return S_OK;
  }
  bool IsEqualObject(IUnknown* other) const {
    if (!p && !other) return true;
    if (!p || !other) return false;
    // One object can give different pointers for different interfaces, so identity is decided by
    // asking both sides for IUnknown and comparing those. a and b release the two queried
    // references on every return.
    CComPtr<IUnknown> a, b;
    // Two objects that will not say who they are are not known to be one.
    if (FAILED(p->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&a.p))) ||
        FAILED(other->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&b.p))))
      return false;
    return a.p == b.p;
  }
  template <class Q>
  [[nodiscard]] HRESULT QueryInterface(Q** out) const {
    if (!out) return E_POINTER;
    *out = nullptr;
    // An empty pointer answers E_POINTER as well, but with *out already set to null.
    if (!p) return E_POINTER;
    return p->QueryInterface(__uuidof(Q), reinterpret_cast<void**>(out));
  }
  [[nodiscard]] HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer = nullptr, DWORD context = CLSCTX_ALL) {
    // The old object goes before the new one is asked for, so a failed creation does not bring it
    // back.
    Release();
    return ::CoCreateInstance(clsid, outer, context, __uuidof(T), reinterpret_cast<void**>(&p));
  }
  [[nodiscard]] HRESULT CoCreateInstance(LPCOLESTR progId, IUnknown* outer = nullptr, DWORD context = CLSCTX_ALL) {
    Release();
    CLSID clsid;
    HRESULT hr = CLSIDFromProgID(progId, &clsid);
    // An unknown ProgID ends here with the pointer empty, since Release has already run.
    if (FAILED(hr)) return hr;
    return ::CoCreateInstance(clsid, outer, context, __uuidof(T), reinterpret_cast<void**>(&p));
  }

  T* p = nullptr;
};

// Asks any other interface pointer for T on construction and assignment. The id is a template
// argument so that an interface without a usable __uuidof can be given one.
template <class T, const IID* piid = &__uuidof(T)>
class CComQIPtr : public CComPtr<T> {
 public:
  CComQIPtr() noexcept = default;
  CComQIPtr(std::nullptr_t) noexcept {}          // NOLINT
  CComQIPtr(T* lp) noexcept : CComPtr<T>(lp) {}  // NOLINT
  CComQIPtr(const CComQIPtr& other) noexcept : CComPtr<T>(other.p) {}
  // Q equal to T is excluded, so a pointer that already has the right type takes the constructor
  // above and is only AddRef'd, with no query.
  template <class Q, std::enable_if_t<!std::is_same_v<Q, T>, int> = 0>
  CComQIPtr(Q* lp) noexcept {  // NOLINT: queries, as in COM code
    // A failed query leaves the pointer null, which is what this pointer answers for "not that interface".
    if (lp) (void)lp->QueryInterface(*piid, reinterpret_cast<void**>(&this->p));
  }
  template <class Q, std::enable_if_t<!std::is_same_v<Q, T>, int> = 0>
  CComQIPtr(const CComPtr<Q>& lp) noexcept : CComQIPtr(lp.p) {}  // NOLINT
  T* operator=(T* lp) noexcept { return CComPtr<T>::operator=(lp); }
  T* operator=(const CComQIPtr& other) noexcept { return CComPtr<T>::operator=(other.p); }
  template <class Q, std::enable_if_t<!std::is_same_v<Q, T>, int> = 0>
  T* operator=(Q* lp) noexcept {
    // The query goes into a local first, so the old object stays alive while lp is asked; lp may
    // depend on it.
    T* q = nullptr;
    if (lp) (void)lp->QueryInterface(*piid, reinterpret_cast<void**>(&q));  // null when it is not one, as above
    // QueryInterface has already added the reference, so Attach is used; plain assignment would
    // add a second one and leak the object.
    this->Attach(q);
    return this->p;
  }
};

// ---- CComBSTR ------------------------------------------------------------------------------------
class CComBSTR {
 public:
  CComBSTR() noexcept = default;
  // Makes room for length characters with no source text; the caller fills them in through m_str.
  explicit CComBSTR(int length) : m_str(SysAllocStringLen(nullptr, UINT(length))) {}
  CComBSTR(int length, LPCOLESTR text) : m_str(SysAllocStringLen(text, UINT(length))) {}
  CComBSTR(LPCOLESTR text) : m_str(text ? SysAllocString(text) : nullptr) {}                        // NOLINT
  CComBSTR(const char* text) : m_str(_com_util::ConvertStringToBSTR(text)) {}                       // NOLINT: UTF-8
  // The length is passed along, so null characters inside the text survive, and an empty wstring
  // becomes an allocated empty string, not a null one.
  CComBSTR(const std::wstring& text) : m_str(SysAllocStringLen(text.data(), UINT(text.size()))) {}  // NOLINT
  explicit CComBSTR(REFGUID guid) {
    // The text of a GUID takes 38 characters with its braces, 39 with the terminator, so 40 is
    // enough.
    OLECHAR buf[40];
    StringFromGUID2(guid, buf, 40);
    m_str = SysAllocString(buf);
  }
  CComBSTR(const CComBSTR& other) : m_str(other.Copy()) {}
  CComBSTR(CComBSTR&& other) noexcept : m_str(other.m_str) { other.m_str = nullptr; }
  ~CComBSTR() { SysFreeString(m_str); }

  CComBSTR& operator=(const CComBSTR& other) {
    // std::addressof again, since operator& here would empty the string being copied.
    if (this != std::addressof(other)) Attach(other.Copy());
    return *this;
  }
  CComBSTR& operator=(CComBSTR&& other) noexcept {
    if (this != std::addressof(other)) {
      SysFreeString(m_str);
      m_str = other.m_str;
      other.m_str = nullptr;
    }
    return *this;
  }
  CComBSTR& operator=(LPCOLESTR text) {
    // Assigning the string's own buffer changes nothing. For other text the copy is made before
    // Attach frees the old string.
    if (text != m_str) Attach(text ? SysAllocString(text) : nullptr);
    return *this;
  }
  CComBSTR& operator=(const char* text) {
    Attach(_com_util::ConvertStringToBSTR(text));
    return *this;
  }

  unsigned int Length() const noexcept { return SysStringLen(m_str); }
  unsigned int ByteLength() const noexcept { return SysStringByteLen(m_str); }
  operator BSTR() const noexcept { return m_str; }
  BSTR* operator&() noexcept {  // for out-parameters; what it held is freed first
    Empty();
    return &m_str;
  }
  bool operator!() const noexcept { return m_str == nullptr; }

  // Copies by stored length, not up to the first null character. Null stays null, so a null result
  // means failure only when m_str is set; CopyTo tells the two apart that way.
  BSTR Copy() const { return m_str ? SysAllocStringLen(m_str, SysStringLen(m_str)) : nullptr; }
  [[nodiscard]] HRESULT CopyTo(BSTR* out) const {
    if (!out) return E_POINTER;
    *out = Copy();
    return (*out || !m_str) ? S_OK : E_OUTOFMEMORY;
  }
  void Attach(BSTR s) noexcept {
    // Without the check, attaching the string already held would free it and then keep the dead
    // pointer.
    if (s != m_str) {
      SysFreeString(m_str);
      m_str = s;
    }
  }
  BSTR Detach() noexcept {
    BSTR s = m_str;
    m_str = nullptr;
    return s;
  }
  void Empty() noexcept {
    SysFreeString(m_str);
    m_str = nullptr;
  }

  // Builds the joined text in a new string and frees the old one last, so text may point into this
  // string, and a failed allocation leaves it unchanged. Appending "cde" to "ab": old is 2, 5
  // characters are allocated, 2 are copied, then 3 go in at s + 2.
  HRESULT Append(LPCOLESTR text, int length) {
    if (!text || length <= 0) return S_OK;
    UINT old = Length();
    BSTR s = SysAllocStringLen(nullptr, old + UINT(length));
    if (!s) return E_OUTOFMEMORY;
    if (old) std::wmemcpy(s, m_str, old);
    std::wmemcpy(s + old, text, size_t(length));
    Attach(s);
    return S_OK;
  }
  // Measures up to the first null character, while the CComBSTR and BSTR forms use the stored
  // length and keep inner nulls.
  HRESULT Append(LPCOLESTR text) { return text ? Append(text, int(std::wcslen(text))) : S_OK; }
  HRESULT Append(const CComBSTR& other) { return Append(other.m_str, int(other.Length())); }
  HRESULT Append(const char* text) { return Append(CComBSTR(text)); }
  HRESULT Append(wchar_t c) { return Append(&c, 1); }
  // A null BSTR has length 0 and falls out at the first test of Append with S_OK.
  HRESULT AppendBSTR(BSTR s) { return Append(s, int(SysStringLen(s))); }
  CComBSTR& operator+=(const CComBSTR& other) {
    // The operator cannot report a failure; when memory runs out the text just stays as it was.
    // Call Append where the result matters.
    Append(other);
    return *this;
  }
  CComBSTR& operator+=(LPCOLESTR text) {
    Append(text);
    return *this;
  }
  HRESULT ToLower() {
    // Works in place, one character for one, so the length never changes and nothing is allocated.
    for (UINT i = 0; i < Length(); ++i) m_str[i] = wchar_t(std::towlower(wint_t(m_str[i])));
    return S_OK;
  }
  HRESULT ToUpper() {
    for (UINT i = 0; i < Length(); ++i) m_str[i] = wchar_t(std::towupper(wint_t(m_str[i])));
    return S_OK;
  }

  // Null and the empty text compare equal, as in COM.
  bool operator==(const CComBSTR& other) const noexcept { return Compare(other.m_str, other.Length()) == 0; }
  bool operator==(LPCOLESTR text) const noexcept { return Compare(text, text ? UINT(std::wcslen(text)) : 0) == 0; }
  bool operator!=(const CComBSTR& other) const noexcept { return !(*this == other); }
  bool operator!=(LPCOLESTR text) const noexcept { return !(*this == text); }
  bool operator<(const CComBSTR& other) const noexcept { return Compare(other.m_str, other.Length()) < 0; }

  // A wstring cannot be built from a null pointer, hence the empty literal; the explicit length
  // keeps inner null characters.
  std::wstring ToWString() const { return std::wstring(m_str ? m_str : L"", Length()); }
  std::string ToUtf8() const { return _com_util::ToUtf8(m_str, Length()); }

  BSTR m_str = nullptr;

 private:
  // Orders by character value, without locale or case folding, and puts the shorter text first
  // when one begins the other: "ab" against "abc" compares m = 2 characters, finds them equal and
  // returns -1. With m of 0 the memory compare is skipped, as either pointer may be null.
  int Compare(LPCOLESTR other, UINT n) const noexcept {
    UINT a = Length();
    UINT m = a < n ? a : n;
    int c = m ? std::wmemcmp(m_str, other, m) : 0;
    if (c) return c;
    return a < n ? -1 : a > n ? 1 : 0;
  }
};

// ---- CComVariant ---------------------------------------------------------------------------------
// A VARIANT that owns its value; failures leave VT_ERROR with the code (no exceptions).
class CComVariant : public VARIANT {
 public:
  CComVariant() noexcept { VariantInit(this); }
  CComVariant(const VARIANT& v) {  // NOLINT
    // VariantCopy clears its destination first, so the fields must hold a valid empty variant by
    // then; otherwise it would act on whatever bytes were there.
    VariantInit(this);
    InternalCopy(&v);
  }
  CComVariant(const CComVariant& v) : VARIANT() {
    VariantInit(this);
    InternalCopy(&v);
  }
  // The bits are taken as they are and the source is made empty, not cleared, so the value has one
  // owner and no count or copy is made.
  CComVariant(CComVariant&& v) noexcept : VARIANT(v) { VariantInit(&v); }
  CComVariant(LPCOLESTR text) {  // NOLINT
    VariantInit(this);
    *this = text;
  }
  CComVariant(const char* text) {  // NOLINT: UTF-8
    VariantInit(this);
    *this = text;
  }
  CComVariant(const std::wstring& text) {  // NOLINT
    VariantInit(this);
    SetBstr(SysAllocStringLen(text.data(), UINT(text.size())));
  }
  CComVariant(const CComBSTR& text) {  // NOLINT
    VariantInit(this);
    // A null CComBSTR becomes an empty string here, because SetBstr reads null as a failed
    // allocation.
    SetBstr(text.m_str ? text.Copy() : SysAllocStringLen(L"", 0));
  }
  CComVariant(bool b) noexcept {  // NOLINT
    VariantInit(this);
    vt = VT_BOOL;
    // VARIANT_TRUE is -1, all bits set, so a C++ true cannot be stored directly.
    boolVal = b ? VARIANT_TRUE : VARIANT_FALSE;
  }
  CComVariant(int n, VARTYPE type = VT_I4) noexcept {  // NOLINT: VT_I4, VT_ERROR or VT_INT
    VariantInit(this);
    vt = (type == VT_ERROR || type == VT_INT) ? type : VARTYPE(VT_I4);
    lVal = n;
  }
  // long is 64 bits here: VT_I4 (VT_ERROR DISP_E_OVERFLOW beyond 32 bits) or, when asked, VT_I8.
  CComVariant(long n, VARTYPE type = VT_I4) noexcept {  // NOLINT
    VariantInit(this);
    if (type == VT_I8) {
      vt = VT_I8;
      llVal = n;
    } else if (n < INT_MIN || n > INT_MAX) {
      // For example 3000000000 is above INT_MAX, 2147483647, so it ends here unless VT_I8 was
      // asked for.
      SetError(DISP_E_OVERFLOW);
    } else {
      vt = (type == VT_ERROR) ? VARTYPE(VT_ERROR) : VARTYPE(VT_I4);
      lVal = LONG(n);
    }
  }
  CComVariant(long long n) noexcept {  // NOLINT
    VariantInit(this);
    vt = VT_I8;
    llVal = n;
  }
  CComVariant(unsigned int n) noexcept {  // NOLINT
    VariantInit(this);
    vt = VT_UI4;
    ulVal = n;
  }
  CComVariant(short n) noexcept {  // NOLINT
    VariantInit(this);
    vt = VT_I2;
    iVal = n;
  }
  CComVariant(BYTE n) noexcept {  // NOLINT
    VariantInit(this);
    vt = VT_UI1;
    bVal = n;
  }
  CComVariant(float f) noexcept {  // NOLINT
    VariantInit(this);
    vt = VT_R4;
    fltVal = f;
  }
  CComVariant(double d, VARTYPE type = VT_R8) noexcept {  // NOLINT: VT_R8 or VT_DATE
    VariantInit(this);
    vt = type == VT_DATE ? VARTYPE(VT_DATE) : VARTYPE(VT_R8);
    dblVal = d;
  }
  CComVariant(CY cy) noexcept {  // NOLINT
    VariantInit(this);
    vt = VT_CY;
    cyVal = cy;
  }
  CComVariant(IDispatch* p) noexcept {  // NOLINT: adds a reference
    VariantInit(this);
    vt = VT_DISPATCH;
    pdispVal = p;
    // A null pointer is kept as a VT_DISPATCH variant holding null, not turned into VT_EMPTY.
    if (p) p->AddRef();
  }
  CComVariant(IUnknown* p) noexcept {  // NOLINT: adds a reference
    VariantInit(this);
    vt = VT_UNKNOWN;
    punkVal = p;
    if (p) p->AddRef();
  }
  ~CComVariant() { VariantClear(this); }

  CComVariant& operator=(const CComVariant& v) {
    if (this != &v) InternalCopy(&v);
    return *this;
  }
  CComVariant& operator=(CComVariant&& v) noexcept {
    if (this != &v) {
      // The order matters: free the old value, take the source's bits, then empty the source so
      // that its destructor does not free what is now held here.
      VariantClear(this);
      static_cast<VARIANT&>(*this) = v;
      VariantInit(&v);
    }
    return *this;
  }
  CComVariant& operator=(const VARIANT& v) {
    if (&v != this) InternalCopy(&v);
    return *this;
  }
  CComVariant& operator=(LPCOLESTR text) {
    VariantClear(this);
    // Null text is stored as an empty string, so a null from the allocation can only mean failure.
    SetBstr(SysAllocString(text ? text : L""));
    return *this;
  }
  CComVariant& operator=(const char* text) {
    VariantClear(this);
    SetBstr(_com_util::ConvertStringToBSTR(text ? text : ""));
    return *this;
  }
  // Covers plain values such as numbers and bool by building a temporary with the matching
  // constructor and moving it in: assigning 5 gives VT_I4. Pointers and variants are excluded so
  // that they reach the overloads above.
  template <class V, std::enable_if_t<!std::is_pointer_v<V> && !std::is_base_of_v<VARIANT, V>, int> = 0>
  CComVariant& operator=(V value) {
    return *this = CComVariant(value);
  }

  bool operator==(const VARIANT& v) const noexcept;
  // Two of them compare alike whichever stands first (C++20 tries both orders of the member above).
  friend bool operator==(const CComVariant& a, const CComVariant& b) noexcept {
    // The member is called by name because a == b would choose this friend again and recurse
    // without end.
    return a.operator==(static_cast<const VARIANT&>(b));
  }
  bool operator!=(const VARIANT& v) const noexcept { return !(*this == v); }

  HRESULT Clear() { return VariantClear(this); }
  // Gives the caller the failure code, whereas copy construction and assignment store it in the
  // variant.
  [[nodiscard]] HRESULT Copy(const VARIANT* src) { return VariantCopy(this, src); }
  [[nodiscard]] HRESULT CopyTo(BSTR* out) const {
    if (!out) return E_POINTER;
    // Does not convert: a number gives DISP_E_TYPEMISMATCH and *out is not written. Use ChangeType
    // first when text is wanted.
    if (vt != VT_BSTR) return DISP_E_TYPEMISMATCH;
    *out = SysAllocStringLen(bstrVal, SysStringLen(bstrVal));
    return *out ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT Attach(VARIANT* src) {
    if (!src) return E_INVALIDARG;
    HRESULT hr = VariantClear(this);
    if (FAILED(hr)) return hr;
    static_cast<VARIANT&>(*this) = *src;
    // Only the type is reset. Clearing src would free the value that this variant now owns.
    src->vt = VT_EMPTY;
    return S_OK;
  }
  HRESULT Detach(VARIANT* dest) {
    if (!dest) return E_POINTER;
    // dest must be an initialised variant, since its old value is freed before the new one is
    // written.
    HRESULT hr = VariantClear(dest);
    if (FAILED(hr)) return hr;
    *dest = *this;
    vt = VT_EMPTY;
    return S_OK;
  }
  [[nodiscard]] HRESULT ChangeType(VARTYPE type, const VARIANT* src = nullptr) {
    // Without src the variant is converted in place, source and destination being the same object.
    return VariantChangeType(this, src ? src : this, 0, type);
  }

 private:
  void InternalCopy(const VARIANT* src) {
    HRESULT hr = VariantCopy(this, src);
    if (FAILED(hr)) SetError(hr);
  }
  // Takes ownership of s. It does not free an earlier value, so callers initialise or clear the
  // variant first.
  void SetBstr(BSTR s) {
    if (!s) {
      SetError(E_OUTOFMEMORY);
      return;
    }
    vt = VT_BSTR;
    bstrVal = s;
  }
  void SetError(HRESULT hr) {
    vt = VT_ERROR;
    scode = hr;
  }
};

// ---- error reporting -----------------------------------------------------------------------------
// Sets the thread's error information as a component reports a failure: the interface id as GUID, the
// ProgID of the class (when registered) as source, the description. hr 0 gives DISP_E_EXCEPTION;
// the result is the HRESULT to return.
HRESULT AtlSetErrorInfo(REFCLSID clsid, LPCOLESTR description, DWORD helpId, LPCOLESTR helpFile, REFIID iid, HRESULT hr,
                        HINSTANCE module);
inline HRESULT AtlReportError(REFCLSID clsid, LPCOLESTR description, REFIID iid = GUID_NULL, HRESULT hr = 0) {
  return AtlSetErrorInfo(clsid, description, 0, nullptr, iid, hr, nullptr);
}
inline HRESULT AtlReportError(REFCLSID clsid, const char* description, REFIID iid = GUID_NULL, HRESULT hr = 0) {
  // The temporary string lives until the whole call has returned, which keeps the pointer valid.
  // Passing m_str also selects the wide overload above.
  return AtlReportError(clsid, CComBSTR(description).m_str, iid, hr);
}
