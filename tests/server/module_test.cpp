/*
 * Checks the module as its host sees it: the state left by start-up, the profile's place in the
 * registry, the class factories, the conditions for unloading and the exported names. Except for
 * the last test, the code under test is the copy linked into this program, reached through theApp,
 * theModule and the Dll functions. The tests for creation and lifetime both walk kClasses, so a
 * class added there is covered by both. The lifetime test needs every earlier object, class object
 * and lock in the process to be released.
 */
#include "server/module.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "framework/module/rt_base.h"
#include "interfaces/module.h"
#include "morfalon/hook_supp.h"
#include "tests/server/server_fixture.h"

namespace {

struct ClassCase {
  const char* name;
  CLSID clsid;
  IID iid;
  // Selects the expected result when an outer object is passed: S_OK and an inner object, or
  // CLASS_E_NOAGGREGATION and a null pointer.
  bool aggregatable;
};
const ClassCase kClasses[] = {
    {"PkdLookup", CLSID_CoPkdLookup, IID_IPkdLookup, false},
    {"SprawozdaniaFinansoweSvc", CLSID_CoSprawozdaniaFinansoweSvc, IID_ISprawozdaniaFinansoweSvc, false},
    {"SprawozdanieFinElement", CLSID_CoSprawozdanieFinElement, IID_ISprawozdanieFinElement, false},
    {"SprawozdanieFinElementParam", CLSID_CoSprawozdanieFinElementParam, IID_ISprawozdanieFinElementParam, true},
    {"SprawozdanieFinHeader", CLSID_CoSprawozdanieFinHeader, IID_ISprawozdanieFinHeader, false},
    {"SprawozdanieWysylka", CLSID_CoSprawozdanieWysylka, IID_ISprawozdanieWysylka, false},
};

// A plain outer object for aggregation attempts.
class Outer : public CComObjectRootEx<CComSingleThreadModel>, public IPersist {
 public:
  BEGIN_COM_MAP(Outer)
  COM_INTERFACE_ENTRY(IPersist)
  END_COM_MAP()
  [[nodiscard]] HRESULT GetClassID(CLSID*) override { return E_NOTIMPL; }
};

}  // namespace

// The body calls no start-up code, so everything it checks was set before the test began.
TEST(ModuleStartUp, LoadingTheModuleStartedTheApplication) {
  EXPECT_TRUE(theModule.IsInitialized());
  EXPECT_STREQ(theApp.m_pszRegistryKey, "Pelkor\\Pelkor ZQ");
  EXPECT_EQ(std::string(theApp.m_pszProfileName), ImageName() + "\\1.0");
  EXPECT_TRUE(CHookSupp::IsCtrlsDllInitialized());
  EXPECT_EQ(CHookSupp::GridInitCount(), 1);
  EXPECT_EQ(CHookSupp::GridFlags(), 2u);
  EXPECT_TRUE(theApp.m_pModuleState->m_bControlContainer);
  EXPECT_EQ(theApp.m_tracerHook, TracerHook::Absent);
  // The module's state is its image's static state; outside a module call no application is current.
  EXPECT_EQ(theApp.m_pModuleState, VktModuleState());
  EXPECT_EQ(theApp.m_pModuleState->m_pCurrentWinApp, &theApp);
  EXPECT_EQ(AfxGetApp(), nullptr);
}

TEST_F(ServerTest, ProfileIsKeptUnderTheMakersKey) {
  // Nothing has been written yet, so the default of 0 comes back. The last read passes the same
  // default and gets 1, which must therefore come from the registry.
  EXPECT_EQ(theApp.GetProfileInt("eSprawozdania", "TestGate", 0), 0u);
  EXPECT_TRUE(theApp.WriteProfileInt("eSprawozdania", "TestGate", 1));
  // The path is put together from Software, the registry key, the profile name (image name and
  // version) and the section.
  const std::wstring key =
      L"Software\\Pelkor\\Pelkor ZQ\\" + _com_util::FromUtf8(ImageName()) + L"\\1.0\\eSprawozdania";
  EXPECT_TRUE(RegKeyExists(HKEY_CURRENT_USER, key.c_str()));
  EXPECT_EQ(theApp.GetProfileInt("eSprawozdania", "TestGate", 0), 1u);
}

TEST(ModuleClasses, EveryClassIsCreatedAndOnlyTheParameterAggregates) {
  CComObject<Outer>* outer = nullptr;
  EXPECT_EQ(S_OK, CComObject<Outer>::CreateInstance(&outer));
  // A new object starts with no references; this one keeps the outer object alive through the
  // whole loop.
  outer->AddRef();
  for (const ClassCase& c : kClasses) {
    SCOPED_TRACE(c.name);
    CComPtr<IClassFactory> cf = ClassFactory(c.clsid);
    ASSERT_TRUE(cf);
    CComPtr<IUnknown> object;
    ASSERT_EQ(cf->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&object)), S_OK);
    // Goes from the object to its own interface and back to IUnknown, which must lead to the same
    // pointer.
    CComPtr<IUnknown> face, self;
    EXPECT_EQ(object->QueryInterface(c.iid, reinterpret_cast<void**>(&face)), S_OK);
    EXPECT_EQ(face->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&self)), S_OK);
    EXPECT_EQ(self.p, object.p);
    CComPtr<IUnknown> none;
    EXPECT_EQ(object->QueryInterface(IID_IStream, reinterpret_cast<void**>(&none)), E_NOINTERFACE);

    // Starts as a non-null marker, so that the null check below proves the factory cleared it. The
    // marker must not be released.
    IUnknown* inner = reinterpret_cast<IUnknown*>(1);
    // COM requires IID_IUnknown when an outer object is given, because the outer needs the inner
    // object's own IUnknown to control its lifetime.
    HRESULT hr = cf->CreateInstance(outer->GetUnknown(), IID_IUnknown, reinterpret_cast<void**>(&inner));
    if (c.aggregatable) {
      EXPECT_EQ(hr, S_OK);
      ASSERT_NE(inner, nullptr);
      // Drops the one reference to the inner object while the outer still exists.
      inner->Release();
    } else {
      EXPECT_EQ(hr, CLASS_E_NOAGGREGATION);
      EXPECT_EQ(inner, nullptr);
    }
  }
  outer->Release();
}

TEST(ModuleClasses, UnknownClassesAndMissingPointers) {
  // The same kind of marker: a refused request must also set the output pointer to null.
  IUnknown* p = reinterpret_cast<IUnknown*>(1);
  EXPECT_EQ(DllGetClassObject(MakeGuid("00000000-1111-2222-3333-444444444444"), IID_IClassFactory,
                              reinterpret_cast<void**>(&p)),
            CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(DllGetClassObject(CLSID_CoSprawozdanieFinHeader, IID_IClassFactory, nullptr), E_POINTER);
  EXPECT_EQ(ClassFactory(CLSID_CoSprawozdanieFinHeader)->CreateInstance(nullptr, IID_IUnknown, nullptr), E_POINTER);
  // The class object answers only what a class object is; the map's refusal gives way to the answer of
  // MFC's (empty) factories.
  EXPECT_EQ(DllGetClassObject(CLSID_CoSprawozdanieFinHeader, IID_IStream, reinterpret_cast<void**>(&p)),
            CLASS_E_CLASSNOTAVAILABLE);
}

TEST(ModuleLifetime, CanUnloadFollowsObjectsClassObjectsAndLocks) {
  // An object or lock left over from an earlier test in this process would already fail here.
  ASSERT_EQ(DllCanUnloadNow(), S_OK);
  for (const ClassCase& c : kClasses) {
    SCOPED_TRACE(c.name);
    CComPtr<IClassFactory> cf = ClassFactory(c.clsid);
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE);  // a class object held outside the module
    // A raw pointer, because the test makes the AddRef and Release calls itself and compares the
    // counts they return.
    IUnknown* object = nullptr;
    ASSERT_EQ(cf->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&object)), S_OK);
    // With the class object gone, the new object alone must keep the module loaded.
    cf.Release();
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE);  // a live object
    // CreateInstance left the count at 1, so it goes to 2 here, then to 1 and 0.
    EXPECT_EQ(object->AddRef(), 2u);
    EXPECT_EQ(object->Release(), 1u);
    EXPECT_EQ(object->Release(), 0u);
    EXPECT_EQ(DllCanUnloadNow(), S_OK);

    cf = ClassFactory(c.clsid);
    EXPECT_EQ(cf->LockServer(TRUE), S_OK);
    cf.Release();
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE);  // a server lock alone
    // The lock is undone through a newly fetched class object, so the lock has to be counted for
    // the module and not in the class object that set it.
    cf = ClassFactory(c.clsid);
    EXPECT_EQ(cf->LockServer(FALSE), S_OK);
    cf.Release();
    EXPECT_EQ(DllCanUnloadNow(), S_OK);
  }
}

TEST(ModuleGlobalInterfaceTable, HandedOutWithAReference) {
  CComPtr<IGlobalInterfaceTable> a, b;
  EXPECT_EQ(theModule.GetGlobalInterfaceTable(&a), S_OK);
  EXPECT_EQ(theModule.GetGlobalInterfaceTable(&b), S_OK);
  // Both calls give the same table, each with a reference of its own that the smart pointer
  // releases.
  EXPECT_EQ(a.p, b.p);
  EXPECT_EQ(theModule.GetGlobalInterfaceTable(nullptr), E_POINTER);
}

TEST(ModuleImage, ExportsOnlyItsFourEntryPoints) {
  // Lists the dynamic symbols that the built library defines, so the nm tool and the built file
  // must both be present.
  FILE* nm = popen("nm -D --defined-only " ESF_LIB_DIR "/libvestrano.so", "r");
  ASSERT_NE(nm, nullptr);
  std::vector<std::string> exported;
  char line[1024];
  while (fgets(line, sizeof line, nm)) {
    // The skipped address is not counted by sscanf, so a complete line yields 2. The width 899
    // leaves room in name for the terminating zero.
    char type = 0;
    char name[900] = {};
    // "address type name"; absolute symbols (A) are version markers, not exports.
    if (sscanf(line, "%*s %c %899s", &type, name) == 2 && type != 'A') exported.push_back(name);
  }
  // This is the exit status of nm; a library it cannot read gives a non-zero value here.
  EXPECT_EQ(pclose(nm), 0);
  // Sorted so that the comparison does not depend on the order in which nm prints.
  std::sort(exported.begin(), exported.end());
  EXPECT_EQ(exported, (std::vector<std::string>{"DllCanUnloadNow", "DllGetClassObject", "DllRegisterServer",
                                                "DllUnregisterServer"}));
}
