/*
 * Runs QueryCommands of a service against a fake view and a fake sink. The view supplies a set of
 * commands, the service supplies a title and a command table, and the sink records the title and
 * the commands whose ids are not in the table. The fixture creates the three COM objects and holds
 * one reference to each. A test sets the answers in their public fields, calls Query and then
 * reads what the sink has kept. The last test puts the module's own list service in place of the
 * fake one.
 */
#include <vector>

#include "framework/services/service_object.h"
#include "interfaces/module.h"
#include "tests/server/server_fixture.h"

namespace {

// The tests rely on the third field as the command id: 100 and 200 are the ids held back from the
// sink.
SCommandTableEntry kTable[] = {{0, "EDYTUJ", 100}, {0, "USUN", 200}};

class FakeService : public CComVktService {
 public:
  [[nodiscard]] HRESULT GetTitle(BSTR* title) override {
    if (!title) return E_INVALIDARG;
    // On a failure *title is left untouched, so the caller has no string to free.
    if (FAILED(titleAnswer)) return titleAnswer;
    *title = SysAllocString(L"Sprawozdania finansowe");
    return S_OK;
  }
  const SCommandTableEntry* GetCommandTable(LONG* count) override {
    *count = 2;
    return kTable;
  }
  HRESULT titleAnswer = S_OK;
};

class FakeView : public CComObjectRootEx<CComSingleThreadModel>, public IErpViewInfo {
 public:
  BEGIN_COM_MAP(FakeView)
  COM_INTERFACE_ENTRY(IErpViewInfo)
  END_COM_MAP()
  [[nodiscard]] HRESULT GetCommands(CSet<CCmdInfo>* commands) override {
    // The order of ids expected in the first test depends on 17 buckets: 18 and 1 both leave
    // remainder 1 and share a bucket, while 2 goes to the next one.
    EXPECT_EQ(commands->GetHashTableSize(), 17u);
    commands->RemoveAll();
    for (const CCmdInfo& c : known) commands->Add(c);
    return S_OK;
  }
  std::vector<CCmdInfo> known;
};

class FakeSink : public CComObjectRootEx<CComSingleThreadModel>, public IErpCommandSink {
 public:
  BEGIN_COM_MAP(FakeSink)
  COM_INTERFACE_ENTRY(IErpCommandSink)
  END_COM_MAP()
  [[nodiscard]] HRESULT SetTitle(BSTR title) override {
    this->title = CComBSTR(title).ToUtf8();
    return titleAnswer;
  }
  [[nodiscard]] HRESULT AddCommand(LONG id, BSTR name) override {
    ids.push_back(id);
    names.push_back(CComBSTR(name).ToUtf8());
    // The id is stored before the check, so the refused command is counted too. With failAt at 0
    // no call fails, because the size is at least 1 here.
    return ids.size() == failAt ? E_OUTOFMEMORY : S_OK;
  }
  std::string title;
  std::vector<LONG> ids;
  std::vector<std::string> names;
  HRESULT titleAnswer = S_OK;
  size_t failAt = 0;
};

// CreateInstance hands back an object with a reference count of zero. The AddRef makes the caller
// the owner of one reference, which it must release.
template <class T>
CComObject<T>* Make() {
  CComObject<T>* p = nullptr;
  EXPECT_EQ(S_OK, CComObject<T>::CreateInstance(&p));
  p->AddRef();
  return p;
}

class AdapterTest : public ::testing::Test {
 protected:
  ~AdapterTest() override {
    service->Release();
    view->Release();
    sink->Release();
  }
  HRESULT Query() { return static_cast<IErpQueryNotImplemented*>(service)->QueryCommands(view, sink); }
  CComObject<FakeService>* service = Make<FakeService>();
  CComObject<FakeView>* view = Make<FakeView>();
  CComObject<FakeSink>* sink = Make<FakeSink>();
};

}  // namespace

TEST_F(AdapterTest, ReportsTheTitleAndTheCommandsOutsideTheTable) {
  // Ids 100 and 200 are in kTable and drop out. The empty name of command 2 does not keep it from
  // being reported.
  view->known = {{1, "a"}, {100, "edit"}, {18, "b"}, {200, "delete"}, {2, ""}};
  ASSERT_EQ(Query(), S_OK);
  EXPECT_EQ(sink->title, "Sprawozdania finansowe");
  // The set's walk: bucket 1 holds 18 and 1 (the latest first), bucket 2 holds 2.
  EXPECT_EQ(sink->ids, (std::vector<LONG>{18, 1, 2}));
  EXPECT_EQ(sink->names, (std::vector<std::string>{"b", "a", ""}));
}

// With both ids found in the table AddCommand is not called at all, yet the title is sent and the
// query succeeds.
TEST_F(AdapterTest, AllCommandsInTheTableGiveTheTitleAlone) {
  view->known = {{100, ""}, {200, ""}};
  ASSERT_EQ(Query(), S_OK);
  EXPECT_EQ(sink->title, "Sprawozdania finansowe");
  EXPECT_TRUE(sink->ids.empty());
}

// The service's E_FAIL is not returned to the caller: a Polish text saying that the module's title
// could not be read is sent in place of the title.
TEST_F(AdapterTest, AnUnreadableTitleIsNamedAndTheCommandsStillFollow) {
  service->titleAnswer = E_FAIL;
  view->known = {{5, "x"}};
  ASSERT_EQ(Query(), S_OK);
  EXPECT_EQ(sink->title, "błąd w odczycie tytułu modułu");
  EXPECT_EQ(sink->ids, std::vector<LONG>{5});
}

TEST_F(AdapterTest, TheSinksFirstFailureEndsTheQuery) {
  view->known = {{1, ""}, {2, ""}, {3, ""}};
  // The second AddCommand fails, so command 3 is not offered and two ids remain.
  sink->failAt = 2;
  EXPECT_EQ(Query(), E_OUTOFMEMORY);
  EXPECT_EQ(sink->ids.size(), 2u);

  // The sink keeps its ids from one query to the next, so they are cleared to show that the second
  // query adds none.
  sink->ids.clear();
  sink->titleAnswer = E_ACCESSDENIED;
  EXPECT_EQ(Query(), E_ACCESSDENIED);
  EXPECT_TRUE(sink->ids.empty());  // nothing after a refused title
}

TEST_F(AdapterTest, MissingPartnersAreRefused) {
  auto* q = static_cast<IErpQueryNotImplemented*>(service);
  EXPECT_EQ(q->QueryCommands(nullptr, sink), E_INVALIDARG);
  EXPECT_EQ(q->QueryCommands(view, nullptr), E_INVALIDARG);
  EXPECT_EQ(static_cast<IErpService*>(service)->GetTitle(nullptr), E_INVALIDARG);
}

TEST_F(AdapterTest, TheHostReachesTheAdapterThroughQueryInterface) {
  CComPtr<IErpQueryNotImplemented> query;
  ASSERT_EQ(service->QueryInterface(IID_IErpQueryNotImplemented, reinterpret_cast<void**>(&query)), S_OK);
  CComPtr<IUnknown> self;
  ASSERT_EQ(query->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&self)), S_OK);
  // COM identity: asking any interface of an object for IUnknown must give the same pointer.
  EXPECT_EQ(self.p, service->GetUnknown());
  view->known = {{7, "z"}, {100, ""}};
  ASSERT_EQ(query->QueryCommands(view, sink), S_OK);
  EXPECT_EQ(sink->title, "Sprawozdania finansowe");
  EXPECT_EQ(sink->ids, std::vector<LONG>{7});
}

// Uses the real class from its factory; id 3 reaches the sink, so it is not held back by that
// service's own table.
TEST_F(AdapterTest, TheModulesListServiceAnswersTheHostsCommandQuery) {
  CComPtr<IClassFactory> cf = ClassFactory(CLSID_CoSprawozdaniaFinansoweSvc);
  ASSERT_TRUE(cf);
  CComPtr<IErpQueryNotImplemented> query;
  ASSERT_EQ(cf->CreateInstance(nullptr, IID_IErpQueryNotImplemented, reinterpret_cast<void**>(&query)), S_OK);
  view->known = {{3, "c"}};
  EXPECT_EQ(query->QueryCommands(view, sink), S_OK);
  EXPECT_EQ(sink->ids, std::vector<LONG>{3});
  EXPECT_EQ(query->QueryCommands(nullptr, sink), E_INVALIDARG);
}
