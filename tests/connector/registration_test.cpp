// The connector's registration as a COM server of its own.
#include <climits>
#include <cstdlib>

#include "tests/connector/connector_fixture.h"

namespace connector_test {
namespace {

// Reads back what registration left in the registry for a class, so that the test can compare it
// with the built library's path and, after DllUnregisterServer, see it gone. The result joins the
// InprocServer32 key's default value and its ThreadingModel with a space; a key that cannot be
// opened gives a fixed marker instead.
std::wstring InprocServer(REFCLSID clsid) {
  // A GUID in braces takes 38 characters, 39 with the terminating null.
  wchar_t text[40];
  StringFromGUID2(clsid, text, 40);
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, (std::wstring(L"CLSID\\") + text + L"\\InprocServer32").c_str(), 0, KEY_READ,
                    &key) != ERROR_SUCCESS)
    return L"<none>";
  std::wstring path, model;
  RegQueryString(key, nullptr, &path);
  RegQueryString(key, L"ThreadingModel", &model);
  RegCloseKey(key);
  return path + L" " + model;
}

TEST_F(ConnectorTest, RegistersItsThreeClassesAndRemovesThemAgain) {
  // Given nullptr, realpath allocates its result, hence the free below.
  char* built = realpath(ESF_LIB_DIR "/libconnector.so", nullptr);
  const std::wstring expected = _com_util::FromUtf8(built) + L" Apartment";
  std::free(built);
  for (const CLSID* clsid : {&CLSID_CoEsfConnector, &CLSID_CoWyborCertyfikatu, &CLSID_CoWyborCertyfikatuSink})
    EXPECT_EQ(InprocServer(*clsid), expected);

  void* module = nullptr;
  std::string error;
  ASSERT_EQ(CoLoadServerModule(ESF_LIB_DIR "/libconnector.so", &module, &error), S_OK);
  auto unregister = reinterpret_cast<HRESULT (*)()>(CoGetServerProc(module, "DllUnregisterServer"));
  auto canUnload = reinterpret_cast<HRESULT (*)()>(CoGetServerProc(module, "DllCanUnloadNow"));
  {
    // The block releases this object at its end: the module answers S_FALSE while it lives and
    // S_OK after.
    CComPtr<IEsfConnector> c = Connector();
    EXPECT_EQ(canUnload(), S_FALSE);
  }
  EXPECT_EQ(canUnload(), S_OK);
  ASSERT_EQ(unregister(), S_OK);
  for (const CLSID* clsid : {&CLSID_CoEsfConnector, &CLSID_CoWyborCertyfikatu, &CLSID_CoWyborCertyfikatuSink})
    EXPECT_EQ(InprocServer(*clsid), L"<none>");
}

}  // namespace
}  // namespace connector_test
