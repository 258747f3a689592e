/*
 * Registers and unregisters the module and compares the resulting keys with the expected ones. The
 * fixture switches to the registry in memory before and after each test. Single values are read
 * with RegText, and whole trees are compared as text through Dump. The first three tests call the
 * entry points linked into this program, while the last one loads the built library and goes
 * through its exports, so the image path written to the registry differs between them.
 */
#include <cstdlib>

#include "interfaces/module.h"
#include "platform/com/typelib.h"
#include "tests/server/server_fixture.h"

namespace {

// The ProgIDs without a version; adding ".1" gives the versioned form of each.
const wchar_t* const kProgIds[] = {L"Kalvero.PkdLookup",
                                   L"Kalvero.SprawozdaniaFinansoweSvc",
                                   L"Kalvero.SprawozdanieFinElement",
                                   L"Kalvero.SprawozdanieFinElementParam",
                                   L"Kalvero.SprawozdanieFinHeader",
                                   L"Kalvero.SprawozdanieWysylka"};

// Registration names the image that carries the module's code.
std::wstring ModulePath() { return _com_util::FromUtf8(ImagePath()); }

std::wstring ClsidKey(REFCLSID clsid) {
  // A GUID in braces takes 38 characters and a terminating zero, so 40 is enough.
  wchar_t text[40];
  StringFromGUID2(clsid, text, 40);
  return std::wstring(L"CLSID\\") + text;
}

using Registration = ServerTest;

}  // namespace

TEST_F(Registration, WritesTheAppIdTheClassesAndTheTypeLibrary) {
  ASSERT_EQ(DllRegisterServer(), S_OK);

  EXPECT_EQ(RegText(L"AppID\\{93A217D8-15D9-431F-9A43-59C79858F4D9}"), L"Vestrano");
  // The AppID is entered twice: the GUID key holds the name, and the key named after the file
  // leads back to the GUID.
  EXPECT_EQ(RegText(L"AppID\\Vestrano.DLL", L"AppID"), L"{93A217D8-15D9-431F-9A43-59C79858F4D9}");

  const std::wstring header = ClsidKey(CLSID_CoSprawozdanieFinHeader);
  EXPECT_EQ(RegText(L"Kalvero.SprawozdanieFinHeader.1"), L"CoSprawozdanieFinHeader Class");
  EXPECT_EQ(RegText(L"Kalvero.SprawozdanieFinHeader.1\\CLSID"), L"{1F202F96-0A52-4591-8760-F3BAF48FEEDC}");
  EXPECT_EQ(RegText(L"Kalvero.SprawozdanieFinHeader\\CurVer"), L"Kalvero.SprawozdanieFinHeader.1");
  // The ProgID without a version has no CLSID of its own here; it leads to the class through
  // CurVer.
  EXPECT_FALSE(RegKeyExists(HKEY_CLASSES_ROOT, L"Kalvero.SprawozdanieFinHeader\\CLSID"));
  EXPECT_EQ(RegText(header), L"CoSprawozdanieFinHeader Class");
  EXPECT_EQ(RegText(header + L"\\ProgID"), L"Kalvero.SprawozdanieFinHeader.1");
  EXPECT_EQ(RegText(header + L"\\VersionIndependentProgID"), L"Kalvero.SprawozdanieFinHeader");
  EXPECT_TRUE(RegKeyExists(HKEY_CLASSES_ROOT, (header + L"\\Programmable").c_str()));
  EXPECT_EQ(RegText(header + L"\\InprocServer32"), ModulePath());
  EXPECT_EQ(RegText(header + L"\\InprocServer32", L"ThreadingModel"), L"Apartment");
  EXPECT_EQ(RegText(header + L"\\TypeLib"), L"{D8EBBABC-2568-49CB-9DB0-C53C6F7319B5}");
  EXPECT_EQ(RegText(header + L"\\Version"), L"1.0");
  // RegText answers "<no value>" when the key opens but the value cannot be read, and "<no key>"
  // when the key does not open. So this shows an existing class key without an AppID, unlike the
  // sending class below, whose AppID is present but empty.
  EXPECT_EQ(RegText(header, L"AppID"), L"<no value>");

  // The sending class: CLSID under its version-independent ProgID, an empty AppID, no Programmable
  // and no Version.
  const std::wstring sending = ClsidKey(CLSID_CoSprawozdanieWysylka);
  EXPECT_EQ(RegText(L"Kalvero.SprawozdanieWysylka\\CLSID"), L"{F2AC7CC3-BC25-4649-BDF8-0CBECFB833B6}");
  EXPECT_EQ(RegText(sending, L"AppID"), L"");
  EXPECT_FALSE(RegKeyExists(HKEY_CLASSES_ROOT, (sending + L"\\Programmable").c_str()));
  EXPECT_FALSE(RegKeyExists(HKEY_CLASSES_ROOT, (sending + L"\\Version").c_str()));
  EXPECT_EQ(RegText(sending + L"\\InprocServer32", L"ThreadingModel"), L"Apartment");

  const std::wstring lib = L"TypeLib\\{D8EBBABC-2568-49CB-9DB0-C53C6F7319B5}\\1.0";
  EXPECT_EQ(RegText(lib), L"Vestrano 1.0 Type Library");
  EXPECT_EQ(RegText(lib + L"\\0\\win32"), ModulePath());
  // The library loads from the image it names, which is loaded here.
  ITypeLib* loaded = nullptr;
  EXPECT_EQ(LoadRegTypeLib(LIBID_VestranoLib, 1, 0, LOCALE_USER_DEFAULT, &loaded), S_OK);
  // loaded stays null if the call above fails, and EXPECT_EQ does not stop the test.
  if (loaded) loaded->Release();

  for (const wchar_t* progId : kProgIds) {  // every class by both of its ProgIDs
    SCOPED_TRACE(_com_util::ToUtf8(progId));
    CLSID a, b;
    EXPECT_EQ(CLSIDFromProgID(progId, &a), S_OK);
    EXPECT_EQ(CLSIDFromProgID((std::wstring(progId) + L".1").c_str(), &b), S_OK);
    // Both forms of the ProgID must lead to the same class, whether through CurVer or through a
    // CLSID key directly.
    EXPECT_EQ(a, b);
    EXPECT_EQ(RegText(ClsidKey(a) + L"\\InprocServer32", L"ThreadingModel"), L"Apartment");
  }
}

TEST_F(Registration, TwiceLeavesOneSetOfKeys) {
  ASSERT_EQ(DllRegisterServer(), S_OK);
  // Taken before the stale key is added, so that equality at the end proves two things: the second
  // registration removed that key and added nothing new.
  const std::wstring once = Dump(HKEY_CLASSES_ROOT);
  // Something stale under a class key goes with the next registration.
  HKEY k = nullptr;
  RegCreateKeyW(HKEY_CLASSES_ROOT, (ClsidKey(CLSID_CoPkdLookup) + L"\\Stale").c_str(), &k);
  RegCloseKey(k);
  ASSERT_EQ(DllRegisterServer(), S_OK);
  EXPECT_EQ(Dump(HKEY_CLASSES_ROOT), once);
}

TEST_F(Registration, UnregisterKeepsTheRootsAndOthersKeys) {
  HKEY k = nullptr;
  // Stands for another program's class, which unregistering must leave alone. The call creates the
  // missing parent keys as well.
  RegCreateKeyW(HKEY_CLASSES_ROOT, L"CLSID\\{00000000-0000-0000-0000-00000000000A}\\InprocServer32", &k);
  RegCloseKey(k);
  ASSERT_EQ(DllRegisterServer(), S_OK);
  ASSERT_EQ(DllUnregisterServer(), S_OK);
  // Dump writes a key before its subkeys. AppID and TypeLib stay although they are empty, and of
  // the classes just the foreign one remains.
  EXPECT_EQ(Dump(HKEY_CLASSES_ROOT),
            L"\\AppID\n"
            L"\\CLSID\n"
            L"\\CLSID\\{00000000-0000-0000-0000-00000000000A}\n"
            L"\\CLSID\\{00000000-0000-0000-0000-00000000000A}\\InprocServer32\n"
            L"\\TypeLib\n");
  EXPECT_EQ(DllUnregisterServer(), S_OK);  // again: nothing left to remove
}

// As a host meets it: the built module registers itself, and every class is created through the registry.
TEST_F(Registration, ClassesAreCreatedThroughTheRegistry) {
  // Declared first and so destroyed last: the library must stay loaded until the objects created
  // from it are released.
  LoadedModule module;
  ASSERT_NE(module.handle, nullptr) << dlerror();
  auto registerServer = module.Export<HRESULT()>("DllRegisterServer");
  // The count asked for must be the loaded library's own; the DllCanUnloadNow linked into this
  // program answers for a different image.
  auto canUnloadNow = module.Export<HRESULT()>("DllCanUnloadNow");
  ASSERT_TRUE(registerServer && canUnloadNow);
  IUnknown* p = nullptr;
  CLSID clsid;
  // Before registration neither the ProgID nor the class can be found, so the successes below are
  // due to registerServer.
  EXPECT_EQ(CLSIDFromProgID(L"Kalvero.SprawozdanieFinHeader", &clsid), CO_E_CLASSSTRING);
  EXPECT_EQ(
      CoCreateInstance(CLSID_CoSprawozdanieFinHeader, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&p)),
      REGDB_E_CLASSNOTREG);
  ASSERT_EQ(registerServer(), S_OK);
  // The registry holds the resolved path, so the build path is resolved before comparing. realpath
  // allocates the result, which is freed below.
  char* built = realpath(ESF_LIB_DIR "/libvestrano.so", nullptr);
  EXPECT_EQ(RegText(ClsidKey(CLSID_CoSprawozdanieFinHeader) + L"\\InprocServer32"), _com_util::FromUtf8(built));
  std::free(built);
  for (const wchar_t* progId : kProgIds) {
    SCOPED_TRACE(_com_util::ToUtf8(progId));
    ASSERT_EQ(CLSIDFromProgID(progId, &clsid), S_OK);
    // Local to the loop, so each object is released before the next is created and none is left
    // when canUnloadNow is asked.
    CComPtr<IUnknown> object;
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&object)), S_OK);
    EXPECT_EQ(OleRun(object), S_OK);
  }
  EXPECT_EQ(canUnloadNow(), S_OK);
}
