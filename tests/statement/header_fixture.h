// A small world for the statement objects: a host database, a host instance (registered where the
// module looks for it) that aggregates the host's data services, a scripted UI driver, and a stand-in
// dispatch object for the deletes of electronic dispatches.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/data/sql_util.h"
#include "morfalon/process_state.h"
#include "morfalon/rt_instance.h"
#include "morfalon/vkt_view.h"
#include "platform/base/clock.h"
#include "platform/com/runtime.h"
#include "platform/mfc/ui_actions.h"
#include "platform/mfc/ui_driver.h"
#include "statement/element.h"
#include "statement/element_param.h"
#include "statement/header.h"
#include "statement/lock_date.h"
#include "tests/clock_pin.h"
#include "tests/framework/objects/test_object.h"
#include "tests/static_class_factory.h"

// Declared here so that SetUp can ask the module itself for its class factories and register them,
// with no registry entry needed.
extern "C" HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv);

namespace stmt_test {

using esf_test::Ref;

// The host instance: IVktInstance of its own, the data services inside; it remembers its
// broadcasts and parameter calls.
class Host final : public IVktInstance {
 public:
  // The data services are aggregated: they get this object as their outer unknown and hand back
  // their inner one. `services` points into the same aggregate and carries no reference of its
  // own; the destructor gives back `inner_` alone.
  explicit Host(esf::host::HostDatabase* db) {
    IUnknown* inner = nullptr;
    EXPECT_EQ(S_OK, esf::host::HostDataServices::Create(db, this, &inner, &services));
    inner_ = inner;
  }
  ~Host() { inner_->Release(); }
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // Identity and IVktInstance are answered here, two interfaces depend on what the test has set,
  // and the rest goes to the services. The call must go to the inner unknown, since an aggregated
  // object's other interfaces send QueryInterface back to the outer object, which would recurse.
  [[nodiscard]] HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_IUnknown || riid == IID_IVktInstance) {
      *ppv = static_cast<IVktInstance*>(this);
      AddRef();
      return S_OK;
    }
    if (riid == IID_IVktLookupCache) {
      *ppv = lookupCache;
      // By now the null pointer has already been copied to the caller, as a refused QueryInterface
      // requires.
      if (!lookupCache) return E_NOINTERFACE;
      lookupCache->AddRef();
      return S_OK;
    }
    // With offerFiscalYear switched off the interface is withheld before the services are asked,
    // which lets a test play a host that has no fiscal year to give.
    if (riid == IID_IHostFiscalYear && !offerFiscalYear) {
      *ppv = nullptr;
      return E_NOINTERFACE;
    }
    return inner_->QueryInterface(riid, ppv);
  }
  // The count is kept for show and deletes nothing: the fixture's unique_ptr owns the host, so a
  // reference must not be used after TearDown.
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }

  [[nodiscard]] HRESULT RightCheck(LONG right, BSTR* info) override { return services->RightCheck(right, info); }
  [[nodiscard]] HRESULT RefreshAllServices(REFCLSID, tagRefreshType kind, VARIANT) override {
    refreshes.push_back(kind);
    return S_OK;
  }
  [[nodiscard]] HRESULT GetParam(LONG number, IUnknown** value) override {
    paramCalls.push_back(L"GetParam " + std::to_wstring(number));
    return services->GetParam(number, value);
  }
  // Passed on without a note in paramCalls, unlike GetParam and GetParamFromDbEx.
  [[nodiscard]] HRESULT GetParamFromDb(LONG number, IUnknown** value) override {
    return services->GetParamFromDb(number, value);
  }
  [[nodiscard]] HRESULT GetParamFromDbEx(LONG number, VARIANT context, VARIANT extra, IUnknown** value) override {
    // An argument that is not VT_I4 is noted as -1: number 5 with context 7 and an empty extra
    // gives "GetParamFromDbEx 5 7 -1".
    paramCalls.push_back(L"GetParamFromDbEx " + std::to_wstring(number) + L" " +
                         std::to_wstring(context.vt == VT_I4 ? context.lVal : -1) + L" " +
                         std::to_wstring(extra.vt == VT_I4 ? extra.lVal : -1));
    return services->GetParamFromDbEx(number, context, extra, value);
  }
  [[nodiscard]] HRESULT ShowInfoTip(BSTR, BSTR, HWND) override { return S_OK; }
  [[nodiscard]] HRESULT ShowInfoTipEx(BSTR, BSTR, BSTR, HWND) override { return S_OK; }
  [[nodiscard]] HRESULT SetLastTriggerError(BSTR) override { return S_OK; }
  [[nodiscard]] HRESULT RightShowTip(LONG, HWND) override { return S_OK; }
  [[nodiscard]] HRESULT GetConfigNode(BSTR, IXMLDOMNode**) override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT IsServiceBanned(BSTR) override { return S_FALSE; }
  [[nodiscard]] HRESULT ShowInfoObject(VARIANT, VARIANT, LONG) override { return E_NOTIMPL; }

  // Gives a borrowed pointer: the caller must not release it or keep it longer than the host.
  IVktDataFactory* Factory() {
    IVktDataFactory* factory = nullptr;
    EXPECT_EQ(S_OK, QueryInterface(IID_IVktDataFactory, reinterpret_cast<void**>(&factory)));
    factory->Release();  // the host outlives every use of it in a test
    return factory;
  }

  esf::host::HostDataServices* services = nullptr;
  std::vector<tagRefreshType> refreshes;
  std::vector<std::wstring> paramCalls;
  bool offerFiscalYear = true;
  IVktLookupCache* lookupCache = nullptr;  // the host's cache of lookups, when a test offers one
  ULONG refs = 1;

 private:
  IUnknown* inner_ = nullptr;
};

// The dispatch object as the header uses it: a business object over the dispatch row and its log.
class FakeDispatch : public CComVktObject {
 public:
  static inline VKT_RECORDSET_DESC sets[] = {
      {0, VKT_SET_MAIN, 0, L"Wysylka", L"es_WysylkaElektroniczna", L"sfw_Id", L"", L"*", L"", 0, 0},
      {1, VKT_SET_DETAIL, 0, L"WysylkaLog", L"es_WysylkaElektronicznaLog", L"sfwl_Id", L"sfwl_IdWysylki", L"*", L"", 0,
       1},
  };
  // What the next deletes answer from their guard (S_OK lets them go on).
  static inline HRESULT canDelete = S_OK;

  FakeDispatch() {
    // The count passed must match the number of entries in `sets`.
    EXPECT_EQ(S_OK, SetDescriptors(sets, 2));
    EXPECT_EQ(S_OK, SetObjectType(449));
  }
  [[nodiscard]] HRESULT QueryInterface(REFIID riid, void** ppv) override { return QueryFrameworkInterface(riid, ppv); }
  ULONG AddRef() override { return ++refs_; }
  // The new count is copied first because the member is gone once the object has deleted itself.
  ULONG Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  CLSID GetCLSID() override { return CLSID_CoSprawozdanieWysylka; }
  // The answer is static since the dispatch object is created by class during the header's delete,
  // where the test holds no pointer to it.
  [[nodiscard]] HRESULT CanDelete() override { return canDelete; }

 private:
  ULONG refs_ = 1;
};

class FakeDispatchFactory : public esf_test::StaticClassFactory {
 public:
  // The object starts with one reference, QueryInterface adds the caller's, and the Release drops
  // the first. On success the caller is left as sole owner; if the interface is refused, the same
  // Release destroys the object.
  [[nodiscard]] HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    if (outer) return CLASS_E_NOAGGREGATION;
    auto* object = new FakeDispatch();
    const HRESULT hr = object->QueryInterface(riid, ppv);
    object->Release();
    return hr;
  }
};

// Binary mode keeps the bytes as they are, which the byte-for-byte comparisons of documents rely
// on. A file that cannot be opened reads as an empty string.
inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// The valid Jednostka inna 1-2 statement of the examples.
inline std::string ExampleStatement() {
  return ReadFile(std::string(ESF_SOURCE_DIR) + "/examples/jednostka-inna-1-2.xml");
}

// The module finds its host through a cookie in the process state, and COM finds the classes
// through registrations; both are set before each test and undone after it. Rows can be written by
// SQL, past the objects and their checks, or made through the objects themselves.
class StatementTest : public esf_test::HostDbFixture {
 protected:
  ClockPin clock_;
  void SetUp() override {
    // The base goes first because the host is built over the database it opens.
    HostDbFixture::SetUp();
    host_ = std::make_unique<Host>(db_.get());
    EXPECT_EQ(S_OK, git_.CoCreateInstance(CLSID_StdGlobalInterfaceTable));
    ASSERT_TRUE(git_);
    ASSERT_EQ(S_OK, git_->RegisterInterfaceInGlobal(host_.get(), IID_IVktInstance, &cookie_));
    // The cookie is the module's way to the host, so it has to be in place before a test makes a
    // statement object.
    VxlGetProcessState()->m_dwInstanceCookie = cookie_;
    ASSERT_EQ(S_OK, CoRegisterClassObject(CLSID_CoSprawozdanieWysylka, &dispatchFactory_, CLSCTX_INPROC_SERVER,
                                          REGCLS_MULTIPLEUSE, &dispatchCookie_));
    // The value is static and outlives a test, so a refusal set by an earlier one is cleared here.
    FakeDispatch::canDelete = S_OK;
    // The module's own classes, as the registry would find them (duplicating creates by class).
    for (const CLSID* clsid : {&CLSID_CoSprawozdanieFinHeader, &CLSID_CoSprawozdanieFinElement}) {
      CComPtr<IUnknown> factory;
      ASSERT_EQ(S_OK, DllGetClassObject(*clsid, IID_IUnknown, reinterpret_cast<void**>(&factory)));
      DWORD cookie = 0;
      ASSERT_EQ(S_OK, CoRegisterClassObject(*clsid, factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie));
      // Noted as soon as it is registered: if a later step fails, TearDown still runs and revokes
      // exactly what was registered.
      classCookies_.push_back(cookie);
    }
    // Midday on 15 March 2021, half a day being 0.5 in a DATE. The day lies after 1 September
    // 2019, so version 1-2 is the current one unless a test moves the clock.
    clock_.Set(EsfDate(2021, 3, 15) + 0.5);
  }
  void TearDown() override {
    if (dispatchCookie_) CoRevokeClassObject(dispatchCookie_);
    for (DWORD cookie : classCookies_) CoRevokeClassObject(cookie);
    VxlGetProcessState()->m_dwInstanceCookie = 0;
    if (git_) {
      // The table gives back its reference here, so the host has to be alive still; it is
      // destroyed a few lines below, and the database it reads goes last.
      EXPECT_EQ(S_OK, git_->RevokeInterfaceFromGlobal(cookie_));
    }
    git_.Release();
    host_.reset();
    HostDbFixture::TearDown();
  }

  IVktDataFactory* Owner() { return host_->Factory(); }
  // Lets the module's own dispatch object answer its class from here on.
  void RevokeFakeDispatch() {
    // The cookie is zeroed afterwards so that TearDown does not revoke the same registration
    // again.
    if (dispatchCookie_) CoRevokeClassObject(dispatchCookie_);
    dispatchCookie_ = 0;
  }

  // ---- rows made directly in the database -----------------------------------------------------
  LONG InsertHeader(const std::wstring& name, LONG kind = 1, LONG version = 2, DATE periodEnd = EsfDate(2020, 12, 31),
                    bool approved = false, LONG parts = 0) {
    // Version 1 is stored with schema "1-0E", any other number with "1-2". The period starts on 1
    // January 2020 whatever its end, and an approved row gets no approval date: a test that needs
    // one writes it itself.
    esf::host::ExecuteSql(Plain(),
                          L"INSERT INTO es_SprawozdanieFinNaglowek (sfn_Typ, sfn_Wariant, sfn_WersjaTechniczna, "
                          L"sfn_WersjaSchemy, sfn_Nazwa, sfn_IdRoku, sfn_OkresOd, sfn_OkresDo, sfn_Zatwierdzony, "
                          L"sfn_Wyeksportowany, sfn_Importowany, sfn_WybraneRodzaje, sfn_MiejsceSkladania) VALUES "
                          L"(?, 1, ?, ?, ?, 1, ?, ?, ?, 0, 0, ?, 1)",
                          {_variant_t(kind), _variant_t(version), _variant_t(version == 1 ? L"1-0E" : L"1-2"),
                           _variant_t(name.c_str()), _variant_t(EsfDate(2020, 1, 1), VT_DATE),
                           _variant_t(periodEnd, VT_DATE), _variant_t(approved), _variant_t(parts)});
    return LastId();
  }
  LONG InsertElement(LONG header, LONG typeIndex, LONG part, bool approved = false, _variant_t source = Null()) {
    // Makes the row alone, without any stored XML; a test that needs content writes the pieces
    // under the returned id.
    esf::host::ExecuteSql(Plain(),
                          L"INSERT INTO es_SprawozdanieFinElement (sfe_IdNaglowka, sfe_IdWersja, sfe_Rodzaj, "
                          L"sfe_Zatwierdzony, sfe_IdSprawozdania) VALUES (?, ?, ?, ?, ?)",
                          {_variant_t(header), _variant_t(typeIndex), _variant_t(part), _variant_t(approved), source});
    return LastId();
  }
  LONG InsertDispatch(LONG header, LONG status) {
    esf::host::ExecuteSql(Plain(), L"INSERT INTO es_WysylkaElektroniczna (sfw_IdNaglowka, sfw_Status) VALUES (?, ?)",
                          {_variant_t(header), _variant_t(status)});
    // Read before the log row goes in, since that insert changes what LastId returns.
    const LONG id = LastId();
    esf::host::ExecuteSql(Plain(), L"INSERT INTO es_WysylkaElektronicznaLog (sfwl_IdWysylki, sfwl_Opis) VALUES (?, ?)",
                          {_variant_t(id), _variant_t(L"podpisano")});
    return id;
  }
  void SetLockDate(const _variant_t& date) {
    esf::host::ExecuteSql(Plain(), L"UPDATE bl_Blokada SET bl_BlokadaKlv = ?", {date});
  }
  // SQLite keeps this value per connection, so it must be asked on the connection that did the
  // insert and before the next insert there.
  LONG LastId() { return esf::host::VariantToLong(esf::host::QueryValue(Plain(), L"SELECT last_insert_rowid()")); }
  // VT_NULL stands for a database null, while a default _variant_t is VT_EMPTY.
  static _variant_t Null() {
    _variant_t v;
    v.vt = VT_NULL;
    return v;
  }
  LONG CountWhere(const std::wstring& table, const std::wstring& where, LONG id) {
    // `where` is a bare column name, as " = ?" is appended to it; the id alone is bound, the rest
    // becomes part of the SQL text.
    return esf::host::VariantToLong(esf::host::QueryValue(
        Plain(), L"SELECT COUNT(*) FROM " + table + L" WHERE " + where + L" = ?", {_variant_t(id)}));
  }

  // ---- objects ----------------------------------------------------------------------------------
  struct HeaderRef {
    CComPtr<IVktItem> item;
    CCoSprawozdanieFinHeader* operator->() const { return static_cast<CCoSprawozdanieFinHeader*>(item.p); }
    CCoSprawozdanieFinHeader* get() const { return static_cast<CCoSprawozdanieFinHeader*>(item.p); }
    // Goes through the concrete class so that the compiler adjusts the pointer between the two
    // interfaces. No reference is added, so the HeaderRef must outlive the result.
    ISprawozdanieFinHeader* Api() const { return static_cast<ISprawozdanieFinHeader*>(get()); }
  };
  HeaderRef MakeHeader() {
    HeaderRef h;
    EXPECT_EQ(S_OK, CCoSprawozdanieFinHeader::CreateInstance(&h.item.p));
    return h;
  }
  HeaderRef NewHeader() {
    HeaderRef h = MakeHeader();
    VARIANT none;
    VariantInit(&none);
    EXPECT_EQ(S_OK, h.item->New(Owner(), none));
    return h;
  }
  HeaderRef LoadHeader(LONG id) {
    HeaderRef h = MakeHeader();
    EXPECT_EQ(S_OK, h.item->Load(Owner(), esf_test::V(id)));
    return h;
  }
  // Imports the example through the objects as the statement list does; the id of the saved header.
  LONG ImportExample(const std::string& fileName = "Sprawozdanie 2020.xml") {
    // The file name matters: the header takes its name from it, so "Sprawozdanie 2020.xml" is
    // stored as "Sprawozdanie 2020".
    const std::string path = (dir_ / fileName).string();
    WriteFile(path, ExampleStatement());
    HeaderRef h = NewHeader();
    // The answer must be queued before Importuj, which asks for the file while it runs.
    driver_.AnswerFileDialog(path);
    EXPECT_EQ(S_OK, h.Api()->Importuj());
    EXPECT_EQ(S_OK, h.item->Validate());
    EXPECT_EQ(S_OK, h.item->Save());
    LONG id = 0;
    EXPECT_EQ(S_OK, h->GetFieldLong(L"sfn_Id", &id));
    return id;
  }
  std::vector<std::string> Errors(IVktItem* item) {
    std::vector<std::string> out;
    LONG count = 0;
    EXPECT_EQ(S_OK, item->GetErrorCount(&count));
    for (LONG i = 0; i < count; ++i) {
      BSTR text = nullptr;
      EXPECT_EQ(S_OK, item->GetErrorText(i, &text));
      // A null text is listed as an empty string, so the result has one entry for each error
      // counted.
      out.push_back(_com_util::ToUtf8(text ? text : L""));
      SysFreeString(text);
    }
    return out;
  }

  std::unique_ptr<Host> host_;
  CScriptedUiDriver driver_;
  // Declared after driver_, so the scope that points to the driver is destroyed before the driver
  // itself.
  CUiDriverScope driverScope_{&driver_};

 private:
  CComPtr<IGlobalInterfaceTable> git_;
  DWORD cookie_ = 0;
  // A member, so that the factory outlives its registration with COM.
  FakeDispatchFactory dispatchFactory_;
  DWORD dispatchCookie_ = 0;
  std::vector<DWORD> classCookies_;
};

}  // namespace stmt_test
