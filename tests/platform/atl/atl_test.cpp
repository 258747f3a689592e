/*
 * Tests the COM support classes in the style of ATL: objects with interface maps, aggregation,
 * counted handout objects, a module's class objects, the registry script runner and the text and
 * variant wrappers. Small interfaces with fixed return values let a test see which object answered
 * a call. Thing and HandedOut both count their live instances in g_alive, so a reference leaked by
 * one test also upsets the checks of those after it. The registrar tests work on the registry of
 * MemoryRegistryTest and share one script, run either to register or to unregister.
 */
#include <gtest/gtest.h>

#include "platform/atl/atlcom.h"
#include "tests/platform/com/test_util.h"

struct IAlpha : IUnknown {
  virtual int Alpha() = 0;
};
ESF_IID(IAlpha, "6E0E4B43-7F55-4C0B-9D0E-6C1B9A6E1001");
struct IBeta : IUnknown {
  virtual int Beta() = 0;
};
ESF_IID(IBeta, "6E0E4B43-7F55-4C0B-9D0E-6C1B9A6E1002");
struct IGamma : IUnknown {
  virtual int Gamma() = 0;
};
ESF_IID(IGamma, "6E0E4B43-7F55-4C0B-9D0E-6C1B9A6E1003");
// Its address is a template argument of CComCoClass below, which needs an object with static
// storage; a constant at namespace scope is one.
constexpr CLSID kThing = MakeGuid("6E0E4B43-7F55-4C0B-9D0E-6C1B9A6E1100");
constexpr CLSID kSealed = MakeGuid("6E0E4B43-7F55-4C0B-9D0E-6C1B9A6E1101");

namespace {

// Raised by the constructors of Thing and HandedOut and lowered by their destructors; 0 at the end
// of a test means that the last release really destroyed the object.
int g_alive = 0;

// Answers IBeta from a map of its own, which Thing chains to. It can also be created alone, as the
// death test does.
class Base : public CComObjectRootEx<CComSingleThreadModel>, public IBeta {
 public:
  BEGIN_COM_MAP(Base)
  COM_INTERFACE_ENTRY(IBeta)
  END_COM_MAP()
  int Beta() override { return 2; }
};

// Lists only IAlpha itself; a query for IBeta goes on to Base's map through the chain entry.
class Thing : public Base, public CComCoClass<Thing, &kThing>, public IAlpha {
 public:
  Thing() { ++g_alive; }
  ~Thing() { --g_alive; }
  DECLARE_NO_REGISTRY()
  BEGIN_COM_MAP(Thing)
  COM_INTERFACE_ENTRY(IAlpha)
  COM_INTERFACE_ENTRY_CHAIN(Base)
  END_COM_MAP()
  int Alpha() override { return 1; }
};

// The counterpart to Thing: it refuses to be aggregated, and its creation can be made to fail
// late, in FinalConstruct, when the object already exists.
class Sealed : public CComObjectRootEx<CComSingleThreadModel>, public CComCoClass<Sealed, &kSealed>, public IGamma {
 public:
  DECLARE_NOT_AGGREGATABLE(Sealed)
  DECLARE_NO_REGISTRY()
  BEGIN_COM_MAP(Sealed)
  COM_INTERFACE_ENTRY(IGamma)
  END_COM_MAP()
  HRESULT FinalConstruct() { return fail ? E_ACCESSDENIED : S_OK; }
  int Gamma() override { return 3; }
  // Shared by all instances, so a test that sets it has to set it back.
  static inline bool fail = false;
};

// An outer object that aggregates a Thing.
class Outer : public CComObjectRootEx<CComSingleThreadModel>, public IGamma {
 public:
  // The order matters: IGamma is found first and stays Outer's own, then the blind entry passes an
  // id not matched before it to Delegate.
  BEGIN_COM_MAP(Outer)
  COM_INTERFACE_ENTRY(IGamma)
  COM_INTERFACE_ENTRY_FUNC_BLIND(0, Delegate)
  END_COM_MAP()
  static HRESULT Delegate(void* pThis, REFIID riid, void** ppv, DWORD_PTR) {
    auto* self = static_cast<Outer*>(pThis);
    // inner is null until the test has created the aggregated object, and queries are refused
    // until then.
    return self->inner ? self->inner->QueryInterface(riid, ppv) : E_NOINTERFACE;
  }
  // Lets the aggregated object go once the last outside reference is gone, while Outer itself is
  // still whole.
  void FinalRelease() { inner.Release(); }
  int Gamma() override { return 30; }
  // Holds the inner object's own IUnknown, whose count is separate. Another interface of an
  // aggregated object counts on the outer one, so keeping such a pointer here would keep Outer
  // alive by itself.
  CComPtr<IUnknown> inner;
};

// A module of this test program with a small object map.
class TestModule : public CComModule {};

// Ties each class id to the class that TestModule creates for it; ids not listed here are unknown
// to the module.
BEGIN_OBJECT_MAP(TestMap)
OBJECT_ENTRY(kThing, Thing)
OBJECT_ENTRY(kSealed, Sealed)
END_OBJECT_MAP()

}  // namespace

TEST(AtlObjects, InterfaceMapsAnswerTheirEntriesAndChains) {
  CComPtr<IAlpha> a;
  ASSERT_EQ(Thing::CreateInstance(&a), S_OK);
  EXPECT_EQ(a->Alpha(), 1);
  CComQIPtr<IBeta> b(a.p);  // through the chained base map
  ASSERT_TRUE(b);
  EXPECT_EQ(b->Beta(), 2);
  // Neither Thing's map nor the chained one lists IGamma, so the pointer stays empty.
  CComQIPtr<IGamma> g(a.p);
  EXPECT_FALSE(g);
  CComPtr<IUnknown> u1, u2;
  EXPECT_EQ(S_OK, a->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&u1)));
  EXPECT_EQ(S_OK, b->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&u2)));
  EXPECT_EQ(u1.p, u2.p);  // one identity
  EXPECT_TRUE(a.IsEqualObject(b));
  EXPECT_EQ(a->QueryInterface(IID_IAlpha, nullptr), E_POINTER);
  // The four pointers hold the one Thing between them, so g_alive can reach 0 only after the last
  // of them lets go.
  a.Release(), b.Release(), u1.Release(), u2.Release();
  EXPECT_EQ(g_alive, 0);
}

TEST(AtlObjects, AggregationDelegatesToTheOuterObject) {
  CComObject<Outer>* outer = nullptr;
  ASSERT_EQ(CComObject<Outer>::CreateInstance(&outer), S_OK);
  // CreateInstance returns an object with a count of 0, so the test takes the first reference
  // itself.
  outer->AddRef();
  // An aggregated object may be asked only for IUnknown at creation. Writing to inner.p directly
  // hands the new reference to the smart pointer without a second AddRef.
  ASSERT_EQ(Thing::_CreatorClass::CreateInstance(outer->GetUnknown(), IID_IUnknown,
                                                 reinterpret_cast<void**>(&outer->inner.p)),
            S_OK);
  EXPECT_EQ(g_alive, 1);
  // Outer has no entry for IAlpha, so this query goes through Delegate to the Thing inside.
  CComQIPtr<IAlpha> a(outer->GetUnknown());
  ASSERT_TRUE(a);
  CComQIPtr<IGamma> g(a.p);  // the inner object's QueryInterface is the outer one's
  ASSERT_TRUE(g);
  EXPECT_EQ(g->Gamma(), 30);
  // Both pointers count on the outer object, so they have to go first for the next Release to
  // return 0.
  a.Release(), g.Release();
  EXPECT_EQ(outer->Release(), 0u);
  EXPECT_EQ(g_alive, 0);

  // Starts as a non-null value, so the null found below shows that the refused call cleared it.
  IUnknown* p = reinterpret_cast<IUnknown*>(1);
  CComObject<Outer>* other = nullptr;
  EXPECT_EQ(S_OK, CComObject<Outer>::CreateInstance(&other));
  other->AddRef();
  EXPECT_EQ(Sealed::_CreatorClass::CreateInstance(other->GetUnknown(), IID_IUnknown, reinterpret_cast<void**>(&p)),
            CLASS_E_NOAGGREGATION);
  EXPECT_EQ(p, nullptr);
  other->Release();
}

// An object only handed out: IAlpha its identity, IBeta and IDerived beside it, and IDerived's base answered
// through IDerived (as IDispatch is through a dual interface).
struct IBaseFace : IUnknown {};
ESF_IID(IBaseFace, "6E0E4B43-7F55-4C0B-9D0E-6C1B9A6E1004");
struct IDerived : IBaseFace {};
ESF_IID(IDerived, "6E0E4B43-7F55-4C0B-9D0E-6C1B9A6E1006");
// Belongs to no interface; HandedOut answers it through QueryMore.
constexpr IID kPrivateId = MakeGuid("6E0E4B43-7F55-4C0B-9D0E-6C1B9A6E1005");

// CComAlso gives an id together with the listed interface that answers for it: a query for
// IBaseFace returns the IDerived pointer.
class HandedOut final : public CComHandout<IAlpha, IBeta, IDerived, CComAlso<IBaseFace, IDerived>> {
 public:
  // With the default of 1 the creator already owns a reference; with 0 the first successful query
  // supplies it.
  explicit HandedOut(ULONG references = 1) : CComHandout(references) { ++g_alive; }
  int Alpha() override { return 1; }
  int Beta() override { return 2; }

 private:
  // Private, so that outside code can neither delete the object nor put one on the stack; it ends
  // through Release.
  ~HandedOut() override { --g_alive; }
  // Takes the ids the listed interfaces do not cover. It adds no reference itself: QueryInterface
  // does so, as the release after each answer in the test shows.
  void* QueryMore(REFIID iid) override { return iid == kPrivateId ? this : nullptr; }
};

// One that lives with its owner: the last release leaves it be.
class Held final : public CComHandout<IGamma> {
 public:
  int Gamma() override { return 3; }
  int finalReleases = 0;

 private:
  // Replaces the destruction at the last release by a count, which is what makes an instance on
  // the stack possible.
  void OnFinalRelease() override { ++finalReleases; }
};

TEST(AtlHandout, AnswersItsFacesWithOneIdentityAndGoesAtItsLastRelease) {
  auto* object = new HandedOut();  // the creator's reference
  EXPECT_EQ(g_alive, 1);
  // A null face stands for an id that must be refused.
  const struct {
    const IID* iid;
    void* face;
  } cases[] = {
      {&IID_IUnknown, static_cast<IAlpha*>(object)},
      {&IID_IAlpha, static_cast<IAlpha*>(object)},
      {&IID_IBeta, static_cast<IBeta*>(object)},
      {&IID_IBaseFace, static_cast<IDerived*>(object)},
      {&kPrivateId, object},
      {&IID_IGamma, nullptr},
  };
  for (const auto& c : cases) {
    // A non-null start shows that a refused query sets the pointer to null.
    void* answer = reinterpret_cast<void*>(1);
    EXPECT_EQ(object->QueryInterface(*c.iid, &answer), c.face ? S_OK : E_NOINTERFACE);
    EXPECT_EQ(answer, c.face);
    // Gives back the reference this answer added, so the count is 1 again for the next case.
    if (answer) object->Release();
  }
  EXPECT_EQ(object->QueryInterface(IID_IAlpha, nullptr), E_POINTER);
  // The object has several IUnknown bases, so the cast picks the one to query through.
  CComQIPtr<IBeta> beta(static_cast<IAlpha*>(object));
  CComPtr<IUnknown> fromBeta, fromAlpha;
  ASSERT_EQ(beta->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&fromBeta)), S_OK);
  ASSERT_EQ(object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&fromAlpha)), S_OK);
  EXPECT_EQ(fromBeta.p, fromAlpha.p);
  fromBeta.Release(), fromAlpha.Release();
  EXPECT_EQ(object->Release(), 1u);  // beta's is left
  EXPECT_EQ(g_alive, 1);
  beta.Release();
  EXPECT_EQ(g_alive, 0);

  // Counted from 0: the creator's first query is its reference.
  IBeta* queried = nullptr;
  // The count goes from 0 to 1 with the query and back to 0 with the release, which destroys the
  // object.
  auto* fresh = new HandedOut(0);
  ASSERT_EQ(fresh->QueryInterface(IID_IBeta, reinterpret_cast<void**>(&queried)), S_OK);
  EXPECT_EQ(queried->Release(), 0u);
  EXPECT_EQ(g_alive, 0);

  // Begins with a count of 1, so one AddRef needs two releases to reach 0. Gamma can still be
  // called after that, since the object lives until the end of the test.
  Held held;
  EXPECT_EQ(held.AddRef(), 2u);
  EXPECT_EQ(held.Release(), 1u);
  EXPECT_EQ(held.Release(), 0u);
  EXPECT_EQ(held.finalReleases, 1);
  EXPECT_EQ(held.Gamma(), 3);
}

#ifndef NDEBUG
// A count reaches 0 once: a release past it is a fault caught where it happens, not a freed object used.
TEST(AtlHandoutDeathTest, AReleasePastZeroAsserts) {
  // Runs each death test in a freshly started copy of the program instead of a bare fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The empty pattern accepts whatever is printed; what counts is that the process dies.
  EXPECT_DEATH(
      {
        Held held;
        held.Release();
        held.Release();
      },
      "");
  EXPECT_DEATH(
      {
        CComObject<Base>* object = nullptr;
        (void)CComObject<Base>::CreateInstance(&object);  // a count of 0, never handed out
        object->Release();
      },
      "");
}
#endif

TEST(AtlModule, ClassObjectsAreCachedAndLockTheModuleWhileHeld) {
  IClassFactory* cf = nullptr;
  {
    TestModule module;
    // Before Init the module has no map to search, which is told apart from a class id the map
    // lacks, asked for below.
    EXPECT_EQ(module.GetClassObject(kThing, IID_IClassFactory, reinterpret_cast<void**>(&cf)), E_UNEXPECTED);
    ASSERT_EQ(module.Init(TestMap, nullptr), S_OK);
    EXPECT_EQ(module.GetClassObject(kThing, IID_IClassFactory, nullptr), E_POINTER);
    EXPECT_EQ(module.GetClassObject(CLSID_NULL, IID_IClassFactory, reinterpret_cast<void**>(&cf)),
              CLASS_E_CLASSNOTAVAILABLE);

    ASSERT_EQ(module.GetClassObject(kThing, IID_IClassFactory, reinterpret_cast<void**>(&cf)), S_OK);
    EXPECT_EQ(module.GetLockCount(), 1);  // a reference beyond the map's own
    // A second request must return the same cached class object; its additional reference is given
    // back at once.
    IClassFactory* again = nullptr;
    module.GetClassObject(kThing, IID_IClassFactory, reinterpret_cast<void**>(&again));
    EXPECT_EQ(again, cf);
    again->Release();

    CComPtr<IAlpha> a;
    ASSERT_EQ(cf->CreateInstance(nullptr, IID_IAlpha, reinterpret_cast<void**>(&a)), S_OK);
    EXPECT_EQ(module.GetLockCount(), 2);  // the object locks too
    a.Release();
    // Releasing the object took the count from 2 to 1, and this lock brings it to 2 again. Undoing
    // the lock and releasing cf then leads to 0, although the map still keeps its class object.
    EXPECT_EQ(cf->LockServer(TRUE), S_OK);
    EXPECT_EQ(module.GetLockCount(), 2);
    EXPECT_EQ(cf->LockServer(FALSE), S_OK);
    cf->Release();
    EXPECT_EQ(module.GetLockCount(), 0);

    IClassFactory* sealed = nullptr;
    ASSERT_EQ(module.GetClassObject(kSealed, IID_IClassFactory, reinterpret_cast<void**>(&sealed)), S_OK);
    // Non-null at first, to show that the failed creation clears it.
    IGamma* g = reinterpret_cast<IGamma*>(1);
    Sealed::fail = true;  // a failing FinalConstruct leaves nothing behind
    EXPECT_EQ(sealed->CreateInstance(nullptr, IID_IGamma, reinterpret_cast<void**>(&g)), E_ACCESSDENIED);
    EXPECT_EQ(g, nullptr);
    Sealed::fail = false;
    sealed->Release();
    EXPECT_EQ(module.GetLockCount(), 0);
  }  // the module's end releases the cached class objects
  // The end of the module must also reset the global pointer, so nothing refers to the destroyed
  // object.
  EXPECT_EQ(_pAtlModule, nullptr);
}

// ---- registrar -----------------------------------------------------------------------------------
namespace {

using Registrar = MemoryRegistryTest;

// Reads a text value, or the key's default value when name is null. A missing key and a missing
// value give different marker texts, so a test can tell which of them is gone.
std::wstring Get(const wchar_t* path, const wchar_t* name = nullptr) {
  HKEY k = nullptr;
  if (RegOpenKeyW(HKEY_CLASSES_ROOT, path, &k) != ERROR_SUCCESS) return L"<no key>";
  std::wstring v;
  LONG rc = RegQueryString(k, name, &v);
  RegCloseKey(k);
  return rc == ERROR_SUCCESS ? v : L"<no value>";
}

// NoRemove keeps a key when unregistering, and ForceRemove empties one before it is written. The
// letters s, d and b mark text, a number and bytes in hex, so '0aFF' is the two bytes 0x0A and
// 0xFF. Names between percent signs are replaced from the list RunScript passes.
const wchar_t kScript[] =
    L"HKCR\n"
    L"{\n"
    L"  NoRemove Root\n"
    L"  {\n"
    L"    ForceRemove Owned = s 'Owned by %NAME%'\n"
    L"    {\n"
    L"      Sub = s '%PATH%'\n"
    L"      {\n"
    L"        val Number = d '42'\n"
    L"        val Bytes = b '0aFF'\n"
    L"      }\n"
    L"    }\n"
    L"    Shared = s 'shared'\n"
    L"    Delete Obsolete\n"
    L"  }\n"
    L"}\n";

// The default path contains an apostrophe, the character that also ends a text in the script, so a
// replacement put in as it stands would break the parsing.
HRESULT RunScript(bool reg, const std::wstring& path = L"/opt/it's here/lib.so") {
  return AtlRunRegistryScript(kScript, {{L"NAME", L"test"}, {L"PATH", path}}, reg);
}

}  // namespace

TEST_F(Registrar, RegistersRemovesStaleKeysAndQuotesReplacements) {
  HKEY k = nullptr;
  RegCreateKeyW(HKEY_CLASSES_ROOT, L"Root\\Owned\\Stale", &k);
  RegCloseKey(k);
  // The key to be deleted gets a child, so Delete has to remove a whole tree.
  RegCreateKeyW(HKEY_CLASSES_ROOT, L"Root\\Obsolete\\Deep", &k);
  RegCloseKey(k);

  ASSERT_EQ(RunScript(true), S_OK);
  EXPECT_EQ(Get(L"Root\\Owned"), L"Owned by test");
  EXPECT_EQ(Get(L"Root\\Owned\\Sub"), L"/opt/it's here/lib.so");         // the apostrophe did not end the text
  EXPECT_FALSE(RegKeyExists(HKEY_CLASSES_ROOT, L"Root\\Owned\\Stale"));  // ForceRemove
  EXPECT_FALSE(RegKeyExists(HKEY_CLASSES_ROOT, L"Root\\Obsolete"));      // Delete
  RegOpenKeyW(HKEY_CLASSES_ROOT, L"Root\\Owned\\Sub", &k);
  DWORD d = 0;
  EXPECT_EQ(RegQueryDword(k, L"Number", &d), ERROR_SUCCESS);
  EXPECT_EQ(d, 42u);
  BYTE bytes[2];
  DWORD size = 2;
  EXPECT_EQ(RegQueryValueExW(k, L"Bytes", nullptr, nullptr, bytes, &size), ERROR_SUCCESS);
  EXPECT_EQ(bytes[1], 0xFF);
  RegCloseKey(k);
}

TEST_F(Registrar, UnregisterKeepsNoRemoveKeysAndWhatOthersAdded) {
  ASSERT_EQ(RunScript(true), S_OK);
  HKEY k = nullptr;
  // Shared exists from the script by now, so this opens it and adds a value the script knows
  // nothing of.
  RegCreateKeyW(HKEY_CLASSES_ROOT, L"Root\\Shared", &k);
  RegSetString(k, L"Foreign", L"someone else's");
  RegCloseKey(k);
  ASSERT_EQ(RunScript(false), S_OK);
  // Three outcomes side by side: Root stays because of NoRemove, Owned goes with its subkeys, and
  // Shared loses the script's value but stays for the foreign one.
  EXPECT_TRUE(RegKeyExists(HKEY_CLASSES_ROOT, L"Root"));
  EXPECT_FALSE(RegKeyExists(HKEY_CLASSES_ROOT, L"Root\\Owned"));
  EXPECT_EQ(Get(L"Root\\Shared", L"Foreign"), L"someone else's");
  EXPECT_EQ(Get(L"Root\\Shared"), L"<no value>");  // the script's own value went
  EXPECT_EQ(RunScript(false), S_OK);               // twice is harmless
}

TEST_F(Registrar, BadScriptsWriteNothing) {
  // Each script comes with its replacements. The third has a complete block before the bad one, so
  // finding no key A shows that nothing is written until the whole script has been accepted.
  const std::pair<std::wstring, std::vector<std::pair<std::wstring, std::wstring>>> bad[] = {
      {L"HKCR { A = s 'x' { B = s 'y' }", {}},            // unclosed
      {L"HKLM { A }", {}},                                // unsupported root
      {L"HKCR { A = s 'x' } HKCR { B = q 'y' }", {}},     // unknown type, after a good block
      {L"HKCR { A = s '%MISSING%' }", {}},                // no replacement
      {L"HKCR { %NAME% = s 'x' }", {{L"NAME", L"a b"}}},  // a blank in a bare name
      {L"HKCR { A = d 'x' }", {}},
  };
  for (auto& [script, map] : bad) {
    SCOPED_TRACE(_com_util::ToUtf8(script));
    EXPECT_EQ(AtlRunRegistryScript(script, map, true), DISP_E_EXCEPTION);
    // A fresh pointer on each pass, so every bad script has to leave error information of its own.
    CComPtr<IErrorInfo> info;
    EXPECT_EQ(GetErrorInfo(0, &info), S_OK);
    EXPECT_FALSE(RegKeyExists(HKEY_CLASSES_ROOT, L"A"));
  }
}

// ---- value wrappers ------------------------------------------------------------------------------
TEST(AtlValues, BstrAndVariant) {
  CComBSTR a(L"ab");
  // The narrow text is read as UTF-8: its two bytes become one character, hence the length of 3.
  a.Append("ć");
  EXPECT_EQ(a.Length(), 3u);
  EXPECT_EQ(a.ToUtf8(), "abć");
  CComBSTR empty, null;
  empty = L"";
  EXPECT_TRUE(empty == null);  // null and empty text are equal
  EXPECT_TRUE(CComBSTR(L"a") < CComBSTR(L"b"));

  // A long has 64 bits here, yet 7 becomes a 32-bit VT_I4, while 1 << 40 does not fit one and
  // gives VT_ERROR.
  CComVariant n(7L);
  EXPECT_EQ(n.vt, VT_I4);
  CComVariant big(1L << 40);
  EXPECT_EQ(big.vt, VT_ERROR);  // no silent truncation
  CComVariant copy(CComVariant(L"text"));
  EXPECT_EQ(copy.vt, VT_BSTR);
  EXPECT_TRUE(copy == CComVariant("text"));
  // The text is no number, so the conversion reports a mismatch.
  EXPECT_EQ(copy.ChangeType(VT_I4), DISP_E_TYPEMISMATCH);

  _variant_t v(L"12");
  EXPECT_EQ(static_cast<long>(v), 12);
  // _variant_t converts '12' above but throws on text that is not a number, where CComVariant
  // returns an error code.
  EXPECT_THROW((void)static_cast<long>(_variant_t(L"twelve")), _com_error);
  _bstr_t s = _bstr_t(L"żółw") + "!";
  EXPECT_STREQ(static_cast<const char*>(s), "żółw!");
  // Length counts characters, 5 here, although the same text takes 8 bytes in UTF-8.
  EXPECT_EQ(s.length(), 5u);
}
