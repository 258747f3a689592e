// Type libraries in their text form: loading by registration, names to ids, and Invoke through the
// vtable with the arguments checked and converted as a controller calling by name needs.
#include "platform/com/typelib.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/com/comdef.h"
#include "platform/com/errorinfo.h"
#include "tests/dispatch_call.h"
#include "tests/platform/com/test_util.h"

namespace {

using esf_test::CallByName;

// The description of the thread's error information, taken.
std::string LastError() {
  // Whatever error object is pending is removed from the thread by the read, so a second call
  // finds none and gives "". The same empty answer stands for "no error set", because GetErrorInfo
  // then returns a code other than S_OK.
  IErrorInfo* error = nullptr;
  if (GetErrorInfo(0, &error) != S_OK || !error) return "";
  BSTR text = nullptr;
  EXPECT_EQ(S_OK, error->GetDescription(&text));
  error->Release();
  std::string out = text ? _com_util::ToUtf8(text) : "";
  // The description is the caller's to free once copied into `out`; SysFreeString accepts null, so
  // the no-text case needs no branch.
  SysFreeString(text);
  return out;
}

// These three must stay equal to the libid and interface ids written in kLibrary. They differ from
// each other only in the last digit.
const GUID kLibid = MakeGuid("5B0F3C1E-7A61-4E2B-9C0D-2F4E6A8B1C3D");
const IID kCalcIid = MakeGuid("5B0F3C1E-7A61-4E2B-9C0D-2F4E6A8B1C3E");
const IID kItemIid = MakeGuid("5B0F3C1E-7A61-4E2B-9C0D-2F4E6A8B1C3F");

const char kLibrary[] = R"(# a calculator
name Calc
libid {5B0F3C1E-7A61-4E2B-9C0D-2F4E6A8B1C3D}
version 1.2
helpstring Calc 1.2

interface Item {5B0F3C1E-7A61-4E2B-9C0D-2F4E6A8B1C3F} : IDispatch
interface Calc {5B0F3C1E-7A61-4E2B-9C0D-2F4E6A8B1C3E} : IDispatch
  1 propget Total() : long
  1 propput Total(long Value)
  2 method Add(long Amount, VARIANT Note) : long
  3 method Describe(BSTR Prefix, optional VARIANT Suffix) : BSTR
  4 method Fail()
  -4 propget _NewEnum() : IUnknown
  5 method Mix(short S, double D, VARIANT_BOOL B, CURRENCY C, DATE T) : double
  6 method Take(Item Other) : Item
)";

// It adds no members, but gives Calc a second IDispatch base at another address, so a test can
// tell an IItem pointer from an ICalc pointer to the same object.
struct IItem : IDispatch {};

// IUnknown and IDispatch fill slots 0 to 6, so the members start at 7 and follow kLibrary line by
// line: put_Total is 8, Add 9, up to Take at 14. A result declared after the colon in the text is
// the last, pointer parameter here.
struct ICalc : IDispatch {
  [[nodiscard]] virtual HRESULT get_Total(LONG* out) = 0;  // 7
  [[nodiscard]] virtual HRESULT put_Total(LONG value) = 0;
  [[nodiscard]] virtual HRESULT Add(LONG amount, VARIANT note, LONG* out) = 0;
  [[nodiscard]] virtual HRESULT Describe(BSTR prefix, VARIANT suffix, BSTR* out) = 0;
  [[nodiscard]] virtual HRESULT Fail() = 0;
  [[nodiscard]] virtual HRESULT get__NewEnum(IUnknown** out) = 0;
  [[nodiscard]] virtual HRESULT Mix(short s, double d, VARIANT_BOOL b, CY c, DATE t, double* out) = 0;
  [[nodiscard]] virtual HRESULT Take(IItem* other, IItem** out) = 0;
};

// Dispatches through its type information as an ATL object does.
class Calc : public ICalc, public IItem {
 public:
  // The type information is borrowed without a reference. The fixture keeps it until TearDown,
  // which runs after the test body's local Calc is gone.
  explicit Calc(ITypeInfo* info) : info_(info) {}
  [[nodiscard]] HRESULT QueryInterface(REFIID riid, void** ppv) override {
    // Calc has two IDispatch bases, so IUnknown and IDispatch are both answered with the ICalc
    // one. That gives the object a single identity and avoids an ambiguous cast.
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == kCalcIid)
      *ppv = static_cast<ICalc*>(this);
    else if (riid == kItemIid)
      *ppv = static_cast<IItem*>(this);
    else
      return (*ppv = nullptr), E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs; }
  // Nothing is deleted at zero because the tests keep the object on the stack; the count exists to
  // be compared at the end.
  ULONG Release() override { return --refs; }
  [[nodiscard]] HRESULT GetTypeInfoCount(UINT* count) override { return (*count = 1), S_OK; }
  [[nodiscard]] HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    return info_->GetIDsOfNames(names, count, ids);
  }
  [[nodiscard]] HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                               EXCEPINFO* excep, UINT* argErr) override {
    // The instance has to be the ICalc part, whose vtable the type information describes; the
    // IItem part has none of the slots from 7 on.
    return info_->Invoke(static_cast<ICalc*>(this), id, flags, params, result, excep, argErr);
  }
  [[nodiscard]] HRESULT get_Total(LONG* out) override { return (*out = total), S_OK; }
  [[nodiscard]] HRESULT put_Total(LONG value) override { return (total = value), S_OK; }
  [[nodiscard]] HRESULT Add(LONG amount, VARIANT note, LONG* out) override {
    total += amount;
    // Keeps a trace of the VARIANT as it arrived: its text, or "vt " and the kind's number, so a
    // reference passed on without being followed would show.
    lastNote = note.vt == VT_BSTR ? note.bstrVal : L"vt " + std::to_wstring(note.vt);
    *out = total;
    return S_OK;
  }
  [[nodiscard]] HRESULT Describe(BSTR prefix, VARIANT suffix, BSTR* out) override {
    std::wstring text = std::wstring(prefix) + L"=" + std::to_wstring(total);
    // This pair of kind and code is how a left-out optional argument looks to the member that
    // receives it.
    if (suffix.vt == VT_ERROR && suffix.scode == DISP_E_PARAMNOTFOUND)
      text += L" (no suffix)";
    else if (suffix.vt == VT_BSTR)
      text += suffix.bstrVal;
    *out = SysAllocString(text.c_str());
    // A success code other than S_OK, so the test can see that Invoke passes it through rather
    // than flattening it to S_OK.
    return S_FALSE;
  }
  [[nodiscard]] HRESULT Fail() override { return ComSetErrorInfo(E_ACCESSDENIED, L"not today"); }
  [[nodiscard]] HRESULT get__NewEnum(IUnknown** out) override {
    *out = static_cast<ICalc*>(this);
    AddRef();
    return S_OK;
  }
  // Each argument adds its own recognisable share to the sum, so a swapped or misread one changes
  // the result. The flag counts only when it is exactly VARIANT_TRUE, and the currency is scaled
  // down from ten-thousandths.
  [[nodiscard]] HRESULT Mix(short s, double d, VARIANT_BOOL b, CY c, DATE t, double* out) override {
    *out = s + d + (b == VARIANT_TRUE ? 1000 : 0) + double(c.int64) / 10000 + t;
    return S_OK;
  }
  [[nodiscard]] HRESULT Take(IItem* other, IItem** out) override {
    *out = other;
    // The returned pointer carries a reference of its own for the caller, apart from the one the
    // caller holds on the argument.
    if (other) other->AddRef();
    return S_OK;
  }

  ITypeInfo* info_;
  // Starts at one for the stack object itself, so one is also the value to return to when all
  // handed-out references are released.
  ULONG refs = 1;
  LONG total = 0;
  std::wstring lastNote;
};

// Holds the scratch directory for library files and the loaded library with its Calc type
// information. Tests that call members run Load first and build their Calc on `info`.
class TypeLibs : public MemoryRegistryTest {
 protected:
  // The file's path becomes the default value of the key for this version, language 0 and win32.
  // Registering the same version again reopens that key and replaces the path.
  void Register(const std::string& version, const std::string& file) {
    HKEY key = nullptr;
    const std::wstring path =
        L"TypeLib\\{5B0F3C1E-7A61-4E2B-9C0D-2F4E6A8B1C3D}\\" + _com_util::FromUtf8(version) + L"\\0\\win32";
    ASSERT_EQ(RegCreateKeyW(HKEY_CLASSES_ROOT, path.c_str(), &key), ERROR_SUCCESS);
    RegSetString(key, nullptr, _com_util::FromUtf8(file));
    RegCloseKey(key);
  }
  // The calculator over the registered library.
  void Load() {
    // The file and its registration must both exist before the load. Version 1.0 is asked for and
    // 1.2 satisfies it; the two types counted are Item and Calc.
    WriteFile(dir / "calc.tlb", kLibrary);
    Register("1.2", dir / "calc.tlb");
    ASSERT_EQ(LoadRegTypeLib(kLibid, 1, 0, LOCALE_USER_DEFAULT, &lib), S_OK);
    ASSERT_EQ(lib->GetTypeInfoCount(), 2u);
    ASSERT_EQ(lib->GetTypeInfoOfGuid(kCalcIid, &info), S_OK);
  }
  void TearDown() override {
    // Both pointers stay null in tests that never call Load, hence the checks. The references go
    // before the base class takes down its own set-up.
    if (info) info->Release();
    if (lib) lib->Release();
    MemoryRegistryTest::TearDown();
  }
  ScratchDir dir;
  ITypeLib* lib = nullptr;
  ITypeInfo* info = nullptr;
};

TEST_F(TypeLibs, AreLoadedByTheirRegistration) {
  // Starts as a non-null dummy so that the check below proves a failed load writes null to the
  // output.
  ITypeLib* loaded = reinterpret_cast<ITypeLib*>(1);
  EXPECT_EQ(LoadRegTypeLib(kLibid, 1, 0, 0, &loaded), TYPE_E_LIBNOTREGISTERED);
  EXPECT_EQ(loaded, nullptr);
  WriteFile(dir / "calc.tlb", kLibrary);
  Register("1.2", dir / "calc.tlb");
  // The highest minor version of the major one asked for, never a lower one.
  struct Case {
    WORD major, minor;
    HRESULT hr;
  } cases[] = {{1, 0, S_OK}, {1, 2, S_OK}, {1, 3, TYPE_E_LIBNOTREGISTERED}, {2, 0, TYPE_E_LIBNOTREGISTERED}};
  // With only 1.2 registered, asking for 1.0 or 1.2 succeeds, 1.3 wants a higher minor version
  // than there is, and 2.0 has no matching major version.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.major) + "." + std::to_string(c.minor));
    EXPECT_EQ(LoadRegTypeLib(kLibid, c.major, c.minor, 0, &loaded), c.hr);
    EXPECT_EQ(loaded != nullptr, c.hr == S_OK);
    if (loaded) loaded->Release();
  }
  // The library's own id names no type inside it, so looking it up as a type must fail even though
  // the library is loaded.
  ITypeInfo* none = nullptr;
  ASSERT_EQ(LoadRegTypeLib(kLibid, 1, 0, 0, &loaded), S_OK);
  EXPECT_EQ(loaded->GetTypeInfoOfGuid(kLibid, &none), TYPE_E_ELEMENTNOTFOUND);
  loaded->Release();
}

TEST_F(TypeLibs, AFileThatIsNoSuchLibraryDoesNotLoad) {
  // `reason` is a fragment to be found in the error description, so the rest of the wording may
  // change freely. In the image row the literal is split after \x7f because the E that follows
  // would otherwise be read as another hex digit.
  struct Case {
    const char* name;
    std::string text;
    const char* reason;
  } cases[] = {
      {"another library", "name X\nlibid {5B0F3C1E-7A61-4E2B-9C0D-2F4E6A8B1C30}\nversion 1.2\n", "another library"},
      {"unknown type", std::string(kLibrary) + "  7 method Bad(float F)\n", "line 17: unknown type 'float'"},
      {"undeclared base",
       "name X\nlibid {5B0F3C1E-7A61-4E2B-9C0D-2F4E6A8B1C3D}\nversion 1.2\ninterface A {" +
           std::string("5B0F3C1E-7A61-4E2B-9C0D-2F4E6A8B1C30} : B\n"),
       "line 4: base interface 'B'"},
      {"an id with two names", std::string(kLibrary) + "  2 method Other()\n", "two dispatch ids"},
      {"propget without result", std::string(kLibrary) + "  7 propget Size()\n", "without a result"},
      {"optional not a VARIANT", std::string(kLibrary) + "  7 method Opt(optional long A)\n", "must be a VARIANT"},
      {"no version", "name X\nlibid {5B0F3C1E-7A61-4E2B-9C0D-2F4E6A8B1C3D}\n", "no name, libid or version"},
      {"an image not loaded here",
       std::string("\x7f"
                   "ELF\x02\x01",
                   6),
       "not loaded in this process"},
      {"not text at all", std::string("\x01\x02\x03"), "unknown line"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every pass overwrites the same file and registration, so the cases differ only in the text
    // the loader reads.
    WriteFile(dir / "calc.tlb", c.text);
    Register("1.2", dir / "calc.tlb");
    ITypeLib* loaded = nullptr;
    // Clears what an earlier call left on the thread, so the description read below can only come
    // from this load.
    SetErrorInfo(0, nullptr);
    EXPECT_EQ(LoadRegTypeLib(kLibid, 1, 2, 0, &loaded), TYPE_E_CANTLOADLIBRARY);
    EXPECT_EQ(loaded, nullptr);
    const std::string error = LastError();
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
  // A registration whose file does not exist counts as a library that cannot be loaded, not as one
  // that is unregistered.
  Register("1.2", dir / "missing.tlb");
  ITypeLib* loaded = nullptr;
  EXPECT_EQ(LoadRegTypeLib(kLibid, 1, 2, 0, &loaded), TYPE_E_CANTLOADLIBRARY);
}

TEST_F(TypeLibs, NamesAreFoundWhateverTheirCase) {
  Load();
  // The first name is the member and the rest are its parameters, whose ids are their zero-based
  // positions: `suffix` gives 1 and `PREFIX` 0 in whatever order they are asked. Note belongs to
  // Add, so under Describe it is unknown while the member still gets its 3. An unknown member
  // leaves its parameters unknown too.
  struct Case {
    std::vector<const wchar_t*> names;
    HRESULT hr;
    std::vector<DISPID> ids;
  } cases[] = {
      {{L"Total"}, S_OK, {1}},
      {{L"tOTAL"}, S_OK, {1}},
      {{L"_newenum"}, S_OK, {DISPID_NEWENUM}},
      {{L"Describe", L"suffix", L"PREFIX"}, S_OK, {3, 1, 0}},
      {{L"Describe", L"Note"}, DISP_E_UNKNOWNNAME, {3, DISPID_UNKNOWN}},
      {{L"Brak", L"Prefix"}, DISP_E_UNKNOWNNAME, {DISPID_UNKNOWN, DISPID_UNKNOWN}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(_com_util::ToUtf8(c.names[0]));
    // Prefilled with 99, which no case expects, so an id the call fails to write shows up in the
    // comparison.
    std::vector<DISPID> ids(c.names.size(), 99);
    EXPECT_EQ(info->GetIDsOfNames(const_cast<LPOLESTR*>(c.names.data()), UINT(c.names.size()), ids.data()), c.hr);
    EXPECT_EQ(ids, c.ids);
  }
}

TEST_F(TypeLibs, InvokeConvertsTheArgumentsAndCallsThroughTheVtable) {
  Load();
  Calc calc(info);
  // The cast goes through ICalc because Calc reaches IDispatch by two bases and a direct
  // conversion would be ambiguous.
  IDispatch* object = static_cast<ICalc*>(&calc);
  EXPECT_EQ(CallByName(object, L"Total", DISPATCH_PROPERTYPUT, {_variant_t(L"40")}).hr, S_OK);
  auto total = CallByName(object, L"total", DISPATCH_PROPERTYGET);
  EXPECT_EQ(total.hr, S_OK);
  EXPECT_EQ(total.value.vt, VT_I4);
  EXPECT_EQ(total.value.lVal, 40);
  // A VARIANT goes by value beside a converted number; a reference is followed.
  _variant_t note(L"notatka");
  // `byRef` only points at `note`, which owns the text and so has to outlive the call.
  VARIANT byRef;
  VariantInit(&byRef);
  byRef.vt = VT_BYREF | VT_VARIANT;
  byRef.pvarVal = &note;
  // Both flags together let the call match either a method or a property read. The double 2.0
  // becomes the long 2, and 40 + 2 gives 42.
  auto added = CallByName(object, L"Add", DISPATCH_METHOD | DISPATCH_PROPERTYGET, {_variant_t(2.0), _variant_t(byRef)});
  EXPECT_EQ(added.hr, S_OK);
  EXPECT_EQ(added.value.lVal, 42);
  EXPECT_EQ(calc.lastNote, L"notatka");
  // An optional argument left out arrives as "missing"; the member's own success code comes back.
  auto described = CallByName(object, L"Describe", DISPATCH_METHOD, {_variant_t(L"suma")});
  EXPECT_EQ(described.hr, S_FALSE);
  EXPECT_EQ(std::wstring(described.value.bstrVal), L"suma=42 (no suffix)");
  // The number 7 is converted to the text "7" for the BSTR prefix, while the suffix is handed on
  // as the VARIANT it is.
  described = CallByName(object, L"Describe", DISPATCH_METHOD, {_variant_t(7L), _variant_t(L"!")});
  EXPECT_EQ(std::wstring(described.value.bstrVal), L"7=42!");
  // Every kind of number in registers and on the stack.
  CY money;
  // Currency is stored in ten-thousandths, so 25000 is 2.5.
  money.int64 = 25000;
  auto mixed = CallByName(object, L"Mix", DISPATCH_METHOD,
                          {_variant_t(L"3"), _variant_t(0.25), _variant_t(true), _variant_t(money), _variant_t(100.0)});
  EXPECT_EQ(mixed.hr, S_OK);
  EXPECT_EQ(mixed.value.vt, VT_R8);
  EXPECT_DOUBLE_EQ(mixed.value.dblVal, 3 + 0.25 + 1000 + 2.5 + 100);
  // An interface argument is handed over as the interface the member takes.
  VARIANT item;
  VariantInit(&item);
  item.vt = VT_UNKNOWN;
  // Deliberately the ICalc pointer: Invoke has to query for Item's interface id to get the pointer
  // Take expects, and the two addresses differ.
  item.punkVal = static_cast<ICalc*>(&calc);
  auto taken = CallByName(object, L"Take", DISPATCH_METHOD, {_variant_t(item)});
  ASSERT_EQ(taken.hr, S_OK);
  EXPECT_EQ(taken.value.vt, VT_DISPATCH);
  EXPECT_EQ(taken.value.pdispVal, static_cast<IItem*>(&calc));
  // _NewEnum: DISPID_NEWENUM, the enumerator as IUnknown.
  auto items = CallByName(object, L"_NewEnum", DISPATCH_PROPERTYGET);
  EXPECT_EQ(items.hr, S_OK);
  EXPECT_EQ(items.value.vt, VT_UNKNOWN);
  EXPECT_EQ(items.value.punkVal, static_cast<ICalc*>(&calc));
  // Both answers still hold references to `calc`, so they are emptied before the count is read. A
  // count of one then shows that the calls, with their temporary interface arguments, released
  // what they took.
  taken = {};
  items = {};
  EXPECT_EQ(calc.refs, 1u);
}

TEST_F(TypeLibs, InvokeRefusesWhatTheMemberCannotTake) {
  Load();
  Calc calc(info);
  IDispatch* object = static_cast<ICalc*>(&calc);
  // The same marker Describe accepts for its optional suffix; Add's Note is not declared optional,
  // so there it must be refused.
  VARIANT missing;
  VariantInit(&missing);
  missing.vt = VT_ERROR;
  missing.scode = DISP_E_PARAMNOTFOUND;
  struct Case {
    const char* name;
    const wchar_t* member;
    WORD flags;
    std::vector<_variant_t> args;
    HRESULT hr;
    // DISPPARAMS runs from last to first, so in a two-argument call to Add the amount is index 1
    // and the note index 0. Cases where no single argument is to blame expect ~0u.
    UINT argErr;  // the argument's index in DISPPARAMS (reversed)
  } cases[] = {
      {"text that is no number", L"Add", DISPATCH_METHOD, {_variant_t(L"dwa"), _variant_t(1L)}, DISP_E_TYPEMISMATCH, 1},
      {"a number too large", L"Add", DISPATCH_METHOD, {_variant_t(1e12), _variant_t(1L)}, DISP_E_OVERFLOW, 1},
      {"no interface", L"Take", DISPATCH_METHOD, {_variant_t(L"x")}, DISP_E_TYPEMISMATCH, 0},
      {"too few", L"Add", DISPATCH_METHOD, {_variant_t(1L)}, DISP_E_BADPARAMCOUNT, ~0u},
      {"too many", L"Fail", DISPATCH_METHOD, {_variant_t(1L)}, DISP_E_BADPARAMCOUNT, ~0u},
      {"a required one left out",
       L"Add",
       DISPATCH_METHOD,
       {_variant_t(1L), _variant_t(missing)},
       DISP_E_PARAMNOTOPTIONAL,
       0},
      {"a method put", L"Add", DISPATCH_PROPERTYPUT, {_variant_t(1L), _variant_t(1L)}, DISP_E_MEMBERNOTFOUND, ~0u},
      {"a read-only property put", L"_NewEnum", DISPATCH_PROPERTYPUT, {_variant_t(1L)}, DISP_E_MEMBERNOTFOUND, ~0u},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto answer = CallByName(object, c.member, c.flags, c.args);
    EXPECT_EQ(answer.hr, c.hr);
    EXPECT_EQ(answer.argErr, c.argErr);
    // A refused call must leave the result empty, so a caller never finds a half-made value there.
    EXPECT_EQ(answer.value.vt, VT_EMPTY);
  }
  EXPECT_EQ(calc.total, 0);  // nothing was called
  // A member that fails: DISP_E_EXCEPTION with its code and its error text.
  auto failed = CallByName(object, L"Fail", DISPATCH_METHOD);
  EXPECT_EQ(failed.hr, DISP_E_EXCEPTION);
  EXPECT_EQ(failed.scode, E_ACCESSDENIED);
  EXPECT_EQ(failed.description, L"not today");
}

}  // namespace
