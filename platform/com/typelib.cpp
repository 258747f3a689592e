// Type libraries read from their text form: loading by file and by registration, names to dispatch
// ids, and Invoke through the object's vtable.
#include "platform/com/typelib.h"

#include <atomic>
#include <cerrno>
#include <cwchar>
#include <cwctype>
#include <memory>

#include "platform/atl/atlcom.h"
#include "platform/base/resource.h"
#include "platform/base/whole_file.h"
#include "platform/com/comdef.h"
#include "platform/com/errorinfo.h"
#include "platform/com/registry.h"
#include "platform/com/typelib_text.h"

namespace {

// A type library is a few hundred lines; anything far larger is not one.
constexpr size_t kMaxTypeLibBytes = 1 << 20;

// Letter case is folded one character at a time, and the names match only when both end together,
// so a mere prefix is no match.
bool SameName(const wchar_t* a, const std::wstring& b) {
  size_t i = 0;
  for (; a[i] && i < b.size(); ++i)
    if (std::towlower(wint_t(a[i])) != std::towlower(wint_t(b[i]))) return false;
  return !a[i] && i == b.size();
}

using Library = std::shared_ptr<const TypeLibText>;

// Answers for one interface of a parsed library: GetIDsOfNames turns names into the ids that
// Invoke then looks up through Find. Holding the shared library keeps item_, a reference into it,
// valid after the TypeLib that made this object is gone.
class TypeInfo : public CComHandout<ITypeInfo> {
 public:
  // The index is not checked here; GetTypeInfo has done so before constructing.
  TypeInfo(Library lib, size_t index) : lib_(std::move(lib)), item_(lib_->interfaces[index]) {}
  [[nodiscard]] HRESULT GetIDsOfNames(LPOLESTR* names, UINT count, MEMBERID* ids) override;
  [[nodiscard]] HRESULT Invoke(void* instance, MEMBERID id, WORD flags, DISPPARAMS* params, VARIANT* result,
                               EXCEPINFO* excepInfo, UINT* argErr) override;

 private:
  ~TypeInfo() override = default;
  const TypeLibMember* Find(MEMBERID id, WORD flags) const;
  [[nodiscard]] HRESULT Convert(const TypeLibParam& param, const VARIANT& given, VARIANT* out) const;

  // Must stay declared before item_: members are initialized in declaration order, and item_ is
  // bound through lib_.
  Library lib_;
  const TypeLibInterface& item_;
};

// Hands out a new TypeInfo on each successful request; all of them share the one immutable parsed
// text, so nothing is copied per interface.
class TypeLib : public CComHandout<ITypeLib> {
 public:
  explicit TypeLib(Library lib) : lib_(std::move(lib)) {}
  UINT GetTypeInfoCount() override { return UINT(lib_->interfaces.size()); }
  [[nodiscard]] HRESULT GetTypeInfo(UINT index, ITypeInfo** info) override {
    if (!info) return E_INVALIDARG;
    *info = nullptr;
    if (index >= lib_->interfaces.size()) return TYPE_E_ELEMENTNOTFOUND;
    *info = new TypeInfo(lib_, index);
    return S_OK;
  }
  [[nodiscard]] HRESULT GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** info) override {
    if (!info) return E_INVALIDARG;
    *info = nullptr;
    for (size_t i = 0; i < lib_->interfaces.size(); ++i)
      if (lib_->interfaces[i].iid == guid) return GetTypeInfo(UINT(i), info);
    return TYPE_E_ELEMENTNOTFOUND;
  }
  const TypeLibText& Text() const { return *lib_; }

 private:
  ~TypeLib() override = default;
  Library lib_;
};

// Puts the file and the reason into the thread's error info, so a caller that gets only the
// HRESULT can still show why loading failed.
[[nodiscard]] HRESULT CantLoad(const std::wstring& file, const std::wstring& why) {
  return ComSetErrorInfo(TYPE_E_CANTLOADLIBRARY, (L"type library " + file + L": " + why).c_str());
}

}  // namespace

// Goes through every member of the name, not just the first, because a property's get and put
// share name and id but may differ in parameters. With a get Caption(Index) and a put
// Caption(Index, Value), the names {Caption, Value} find Value only in the put, as id 1.
HRESULT TypeInfo::GetIDsOfNames(LPOLESTR* names, UINT count, MEMBERID* ids) {
  if (!names || !ids) return E_INVALIDARG;
  if (!count) return S_OK;
  // Filled before the search, so a name that is not found already holds its answer, and the loop
  // below can tell which parameters are still open.
  for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
  HRESULT hr = DISP_E_UNKNOWNNAME;
  for (const TypeLibMember& m : item_.members) {
    if (!names[0] || !SameName(names[0], m.name)) continue;
    ids[0] = m.id;
    hr = S_OK;
    // A parameter's id is its position; the first member of the name that has it tells.
    for (UINT j = 1; j < count; ++j)
      for (size_t p = 0; ids[j] == DISPID_UNKNOWN && names[j] && p < m.params.size(); ++p)
        if (SameName(names[j], m.params[p].name)) ids[j] = DISPID(p);
  }
  // One unknown parameter fails the whole request, yet the ids already found stay in the array.
  for (UINT j = 1; j < count && hr == S_OK; ++j)
    if (ids[j] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
  return hr;
}

// The flags may name several kinds at once, as a caller does that cannot tell a method from a
// property read (DISPATCH_METHOD | DISPATCH_PROPERTYGET). The order of the list then decides:
// method, get, put, putref. Flags with none of these bits find nothing.
const TypeLibMember* TypeInfo::Find(MEMBERID id, WORD flags) const {
  for (WORD kind : {DISPATCH_METHOD, DISPATCH_PROPERTYGET, DISPATCH_PROPERTYPUT, DISPATCH_PROPERTYPUTREF}) {
    if (!(flags & kind)) continue;
    for (const TypeLibMember& m : item_.members)
      if (m.id == id && m.kind == kind) return &m;
  }
  return nullptr;
}

// Gives out a value that the caller owns and must clear. The argument given is never changed: the
// work is done on a copy with any reference already followed. On failure out holds no converted
// value, and the HRESULT is one Invoke can return as it is.
HRESULT TypeInfo::Convert(const TypeLibParam& param, const VARIANT& given, VARIANT* out) const {
  VARIANT value;
  VariantInit(&value);
  HRESULT hr = VariantCopyInd(&value, &given);
  if (FAILED(hr)) return hr == DISP_E_BADVARTYPE ? DISP_E_TYPEMISMATCH : hr;
  // The copy itself moves into out, so value must not be cleared on this path.
  if (param.vt == VT_VARIANT) {
    *out = value;
    return S_OK;
  }
  if (param.vt == VT_UNKNOWN || param.vt == VT_DISPATCH) {
    // An interface argument is handed over as the interface the member takes.
    hr = DISP_E_TYPEMISMATCH;
    if (value.vt == VT_UNKNOWN || value.vt == VT_DISPATCH) {
      // A parameter declared as one of the library's own interfaces needs exactly that interface's
      // pointer, since the member will call through its vtable; a plain IDispatch pointer would
      // have the wrong layout.
      const IID& iid = param.iface >= 0 ? lib_->interfaces[size_t(param.iface)].iid
                                        : (param.vt == VT_DISPATCH ? IID_IDispatch : IID_IUnknown);
      void* object = nullptr;
      hr =
          !value.punkVal ? S_OK : (SUCCEEDED(value.punkVal->QueryInterface(iid, &object)) ? S_OK : DISP_E_TYPEMISMATCH);
      if (SUCCEEDED(hr)) {
        VariantInit(out);
        out->vt = param.vt;
        out->punkVal = static_cast<IUnknown*>(object);
      }
    }
    // Releases only the copy's reference; out keeps the separate one QueryInterface gave.
    VariantClear(&value);
    return hr;
  }
  hr = VariantChangeType(out, &value, 0, param.vt);
  VariantClear(&value);
  if (FAILED(hr)) return hr == DISP_E_OVERFLOW ? hr : DISP_E_TYPEMISMATCH;
  return S_OK;
}

// Works in four steps: find the member, match each parameter to an index in rgvarg, convert the
// arguments into values owned here, then call the vtable slot and sort out its result. Failures
// before the call come back as DISP_E_ codes, while a failure of the member itself becomes
// DISP_E_EXCEPTION.
HRESULT TypeInfo::Invoke(void* instance, MEMBERID id, WORD flags, DISPPARAMS* params, VARIANT* result,
                         EXCEPINFO* excepInfo, UINT* argErr) {
  if (!instance || !params) return E_INVALIDARG;
  const UINT total = params->cArgs, named = params->cNamedArgs;
  if (named > total || (total && !params->rgvarg) || (named && !params->rgdispidNamedArgs)) return E_INVALIDARG;
  const TypeLibMember* m = Find(id, flags);
  if (!m) return DISP_E_MEMBERNOTFOUND;
  const size_t n = m->params.size();
  const bool put = m->kind == DISPATCH_PROPERTYPUT || m->kind == DISPATCH_PROPERTYPUTREF;
  // The index reported is the argument's place in rgvarg, not the parameter's position.
  auto fail = [argErr](UINT index, HRESULT hr) {
    if (argErr) *argErr = index;
    return hr;
  };

  // Each parameter's argument: the named ones first in rgvarg, then the positional ones in reverse.
  std::vector<int> source(n, -1);
  for (UINT k = 0; k < named; ++k) {
    const DISPID d = params->rgdispidNamedArgs[k];
    size_t p = 0;
    // A put's new value travels under DISPID_PROPERTYPUT and belongs to the last parameter. The
    // parser guarantees a put has at least one parameter, so n - 1 cannot wrap. That last
    // parameter cannot be named by its position instead.
    if (d == DISPID_PROPERTYPUT && put)
      p = n - 1;
    else if (d >= 0 && size_t(d) < n && !(put && size_t(d) == n - 1))
      p = size_t(d);
    else
      return fail(k, DISP_E_PARAMNOTFOUND);
    if (source[p] >= 0) return fail(k, DISP_E_PARAMNOTFOUND);
    source[p] = int(k);
  }
  const UINT positional = total - named;
  if (positional > n) return DISP_E_BADPARAMCOUNT;
  // With three arguments of which one is named, rgvarg[0] is the named one, parameter 0 takes
  // rgvarg[2] and parameter 1 takes rgvarg[1]. A positional argument landing on a parameter
  // already named is refused.
  for (UINT i = 0; i < positional; ++i) {
    if (source[i] >= 0) return fail(total - 1 - i, DISP_E_PARAMNOTFOUND);
    source[i] = int(total - 1 - i);
  }

  std::vector<VARIANT> values(n);
  for (VARIANT& v : values) VariantInit(&v);
  // Slots not yet converted are still VT_EMPTY, so this may run at any point after the
  // initialization above.
  auto clear = [&values] {
    for (VARIANT& v : values) VariantClear(&v);
  };
  for (size_t i = 0; i < n; ++i) {
    const TypeLibParam& p = m->params[i];
    const VARIANT* given = source[i] >= 0 ? &params->rgvarg[source[i]] : nullptr;
    // An argument counts as left out when it is absent or when the caller passed the usual marker,
    // VT_ERROR with DISP_E_PARAMNOTFOUND.
    const bool missing = !given || (given->vt == VT_ERROR && given->scode == DISP_E_PARAMNOTFOUND);
    if (missing && !p.optional) {
      clear();
      // With no named arguments, or only a put's value, the caller simply passed too few;
      // otherwise a particular parameter was skipped.
      if (!given) return named && !(named == 1 && put) ? DISP_E_PARAMNOTOPTIONAL : DISP_E_BADPARAMCOUNT;
      return fail(UINT(source[i]), DISP_E_PARAMNOTOPTIONAL);
    }
    // The member sees the same marker for both forms of omission. The parser allows optional only
    // on a VARIANT, so the parameter can carry it.
    if (missing) {
      values[i].vt = VT_ERROR;
      values[i].scode = DISP_E_PARAMNOTFOUND;
      continue;
    }
    HRESULT hr = Convert(p, *given, &values[i]);
    if (FAILED(hr)) {
      clear();
      return fail(UINT(source[i]), hr);
    }
  }

  // The call: the arguments, then where the member writes its value.
  std::vector<VARTYPE> types(n + 1);
  std::vector<VARIANTARG*> args(n + 1);
  for (size_t i = 0; i < n; ++i) {
    types[i] = m->params[i].vt;
    args[i] = &values[i];
  }
  VARIANT retval, retArg;
  VariantInit(&retval);
  VariantInit(&retArg);
  retval.rec = {nullptr, nullptr};  // the whole value: a member that writes nothing leaves nothing
  UINT count = UINT(n);
  // The result is one more argument after the declared ones: a pointer to the whole VARIANT when
  // the member returns one, otherwise a pointer to the data part of retval, whose vt is set only
  // after the call.
  if (m->hasResult) {
    types[n] = VARTYPE(VT_BYREF | m->result.vt);
    retArg.vt = types[n];
    retArg.byref = m->result.vt == VT_VARIANT ? static_cast<void*>(&retval) : static_cast<void*>(&retval.llVal);
    args[n] = &retArg;
    ++count;
  }
  VARIANT called;
  // Drops error info left by earlier work, so that a failing member which sets none is not
  // reported with a stale text.
  SetErrorInfo(0, nullptr);
  // The slot becomes a byte offset: with 8-byte pointers, slot 7 lies at 56.
  HRESULT hr =
      DispCallFunc(instance, m->slot * sizeof(void*), CC_STDCALL, VT_ERROR, count, types.data(), args.data(), &called);
  clear();
  // A call that could not be made is the dispatcher's failure, not an error raised by the member.
  if (FAILED(hr)) return hr;
  hr = called.scode;
  // Set before the failure check, so that VariantClear also frees something a failing member
  // wrote.
  if (m->hasResult && m->result.vt != VT_VARIANT) retval.vt = m->result.vt;
  if (FAILED(hr)) {
    VariantClear(&retval);
    if (excepInfo) {
      *excepInfo = EXCEPINFO{};
      excepInfo->scode = hr;
      IErrorInfo* info = nullptr;
      if (GetErrorInfo(0, &info) == S_OK && info) {
        // A text the error cannot give stays null in the EXCEPINFO; its scode, set above, still says what failed.
        (void)info->GetSource(&excepInfo->bstrSource);
        (void)info->GetDescription(&excepInfo->bstrDescription);
        // The strings now belong to the caller through excepInfo; only the error object is
        // released here.
        info->Release();
      }
    }
    return DISP_E_EXCEPTION;
  }
  if (result)
    *result = retval;  // the caller's result comes empty, as IDispatch::Invoke asks
  else
    VariantClear(&retval);
  return hr;
}

// A loaded image is tried first and its resource read; any other path is read as a text file. Both
// ways end in the same parser, and on success the caller owns one reference to the library.
HRESULT LoadTypeLib(LPCOLESTR file, ITypeLib** lib) {
  if (!file || !lib) return E_INVALIDARG;
  *lib = nullptr;
  const std::string path = _com_util::ToUtf8(file);
  std::wstring text;
  const unsigned char* data = nullptr;
  size_t size = 0;
  if (HMODULE image = FindModuleWithResources(path.c_str())) {
    if (!FindModuleResource(image, L"TYPELIB", 1, &data, &size)) return CantLoad(file, L"the image holds none");
    text = _com_util::FromUtf8(reinterpret_cast<const char*>(data), size);
  } else {
    std::string bytes;
    if (const int rc = ReadWholeFile(path, kMaxTypeLibBytes, &bytes); rc != 0)
      return CantLoad(file, rc == ENOENT || rc == kFileNotRegular ? L"no such file"
                            : rc == kFileTooLarge                 ? L"too large to be a type library"
                                                                  : L"cannot be read");
    // An image's library is read from its resources, which only a loaded image has registered.
    if (bytes.compare(0, 4,
                      "\x7f"
                      "ELF") == 0)
      return CantLoad(file, L"an image that is not loaded in this process");
    text = _com_util::FromUtf8(bytes);
  }
  auto parsed = std::make_shared<TypeLibText>();
  std::wstring error;
  if (!ParseTypeLibText(text, parsed.get(), &error)) return CantLoad(file, error);
  *lib = new TypeLib(std::move(parsed));
  return S_OK;
}

// Finds the version's key, then the file under its locale, and loads that file through
// LoadTypeLib.
HRESULT LoadRegTypeLib(REFGUID libid, WORD major, WORD minor, LCID lcid, ITypeLib** lib) {
  if (!lib) return E_INVALIDARG;
  *lib = nullptr;
  wchar_t guid[40];
  StringFromGUID2(libid, guid, 40);
  const std::wstring base = std::wstring(L"TypeLib\\") + guid;
  HKEY key = nullptr;
  if (RegOpenKeyW(HKEY_CLASSES_ROOT, base.c_str(), &key) != ERROR_SUCCESS) return TYPE_E_LIBNOTREGISTERED;
  std::vector<std::wstring> versions;
  RegListSubkeys(key, &versions);
  RegCloseKey(key);
  // The exact version, else the highest minor version of the same major one.
  std::wstring chosen;
  long best = -1;
  for (const std::wstring& v : versions) {
    unsigned maj = 0, min = 0;
    wchar_t tail = 0;
    // Version keys are hexadecimal, so "1.a" is minor 10. A count of exactly 2 means nothing
    // follows the minor number: "1.0x" would also fill tail, give 3 and be skipped.
    if (std::swscanf(v.c_str(), L"%x.%x%lc", &maj, &min, &tail) != 2 || maj != major || min < minor) continue;
    if (long(min) > best) {
      best = long(min);
      chosen = v;
    }
  }
  if (chosen.empty()) return TYPE_E_LIBNOTREGISTERED;
  std::wstring file;
  // The locale's subkey is named in hexadecimal without leading zeros. A key that yields no file
  // name does not end the search; the neutral locale 0 is still tried.
  for (LCID which : {lcid, LCID(0)}) {
    wchar_t sub[16];
    std::swprintf(sub, 16, L"%x", unsigned(which));
    const std::wstring path = base + L"\\" + chosen + L"\\" + sub + L"\\win32";
    if (RegOpenKeyW(HKEY_CLASSES_ROOT, path.c_str(), &key) != ERROR_SUCCESS) continue;
    RegQueryString(key, nullptr, &file);
    RegCloseKey(key);
    if (!file.empty()) break;
  }
  if (file.empty()) return CantLoad(guid, L"registered without its file");
  ITypeLib* loaded = nullptr;
  HRESULT hr = LoadTypeLib(file.c_str(), &loaded);
  if (FAILED(hr)) return hr;
  // The cast holds because LoadTypeLib creates no other class than TypeLib.
  const TypeLibText& text = static_cast<TypeLib*>(loaded)->Text();
  // The registry only claims what the file is; its own libid and major version must agree, or the
  // reference just gained is given back.
  if (text.libid != libid || text.major != major) {
    loaded->Release();
    return CantLoad(file, std::wstring(L"it holds another library than ") + guid);
  }
  *lib = loaded;
  return S_OK;
}
