// The SQL grid tab page against a real host database: the query it accepts, the per-user active
// filter row, and the named filters it keeps in the host's filter group.
#include "framework/extensions/grid_tab_page.h"

#include <memory>

#include "platform/mfc/ui_driver.h"
#include "tests/framework/objects/registered_host.h"

namespace ext_test {
namespace {

// Named filters as an extension passes them: a VT_RECORD array of (name, SQL) pairs.
class Filters {
 public:
  explicit Filters(std::initializer_list<std::pair<const wchar_t*, const wchar_t*>> pairs, VARTYPE vt = VT_RECORD) {
    array_ = SafeArrayCreateVector(vt, 0, ULONG(pairs.size()));
    if (vt != VT_RECORD) return;
    BSTR* data = static_cast<BSTR*>(array_->pvData);
    for (auto& [name, sql] : pairs) {
      *data++ = SysAllocString(name);
      *data++ = SysAllocString(sql);
    }
  }
  ~Filters() {
    if (array_->vt == VT_RECORD)
      for (ULONG i = 0; i < 2 * array_->rgsabound[0].cElements; ++i)
        SysFreeString(static_cast<BSTR*>(array_->pvData)[i]);
    SafeArrayDestroy(array_);
  }
  SAFEARRAY** get() { return &array_; }

 private:
  SAFEARRAY* array_;
};

class Page : public CCustomGridObjectPropPage {
 public:
  Page(const wchar_t* sql, SAFEARRAY** filters = nullptr, const wchar_t* name = L"Zamowienia")
      : CCustomGridObjectPropPage(nullptr, _bstr_t(L"Zamówienia"), _bstr_t(sql), filters, _bstr_t(name)) {}
  using CCustomGridBase::SaveActiveFilter;
  void ShowRefused() { ShowRefusedFilters(); }
};

// The host's filter group, in memory.
class FakeGroup : public IVktFilterGroup {
 public:
  explicit FakeGroup(_Connection* connection) : connection_(connection) {}
  [[nodiscard]] HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  [[nodiscard]] HRESULT AddFilter(BSTR name, BSTR sql) override {
    filters.push_back({next++, name, sql});
    log += L"add " + std::wstring(name) + L";";
    return S_OK;
  }
  [[nodiscard]] HRESULT FindFilter(BSTR name, LONG* id, BSTR* sql) override {
    *id = -1;
    *sql = nullptr;
    for (auto& f : filters)
      if (f.name == name) {
        *id = f.id;
        *sql = SysAllocString(f.sql.c_str());
      }
    return S_OK;
  }
  [[nodiscard]] HRESULT DeleteFilter(LONG id) override {
    std::erase_if(filters, [&](const Filter& f) { return f.id == id; });
    log += L"delete " + std::to_wstring(id) + L";";
    return S_OK;
  }
  [[nodiscard]] HRESULT GetFilters(IUnknown** rs) override {
    std::wstring sql = L"SELECT 0 AS grf_Id, '' AS grf_Nazwa WHERE 1 = 0";
    for (auto& f : filters) sql += L" UNION ALL SELECT " + std::to_wstring(f.id) + L", '" + f.name + L"'";
    _RecordsetPtr out = connection_->Execute(sql.c_str());
    *rs = out.Detach();
    return S_OK;
  }
#define UNUSED_SLOT(n) \
  HRESULT ReservedFg##n() override { return E_NOTIMPL; }
  // clang-format off
  UNUSED_SLOT(04) UNUSED_SLOT(05) UNUSED_SLOT(08) UNUSED_SLOT(09) UNUSED_SLOT(10) UNUSED_SLOT(12)
  UNUSED_SLOT(13) UNUSED_SLOT(14) UNUSED_SLOT(15) UNUSED_SLOT(16) UNUSED_SLOT(18) UNUSED_SLOT(20)
  UNUSED_SLOT(22)
  // clang-format on
#undef UNUSED_SLOT
          [[nodiscard]] HRESULT PutName(BSTR) override {
    return S_OK;
  }
  [[nodiscard]] HRESULT PutOwner(LONG) override { return S_OK; }
  [[nodiscard]] HRESULT PutCaption(BSTR) override { return S_OK; }
  [[nodiscard]] HRESULT PutKind(BSTR) override { return S_OK; }

  struct Filter {
    LONG id;
    std::wstring name, sql;
  };
  std::vector<Filter> filters;
  std::wstring log;
  LONG next = 1;

 private:
  _Connection* connection_;
};

using GridTabPage = esf_test::RegisteredHostFixture;

TEST_F(GridTabPage, OnlyOneReadOnlySelectIsOpened) {
  const wchar_t* refused[] = {L"DELETE FROM vwcg_KonfiguracjaWidoku", L"SELECT 1; DELETE FROM vwcg_KonfiguracjaWidoku",
                              L"PRAGMA table_info(es_SprawozdanieFinNaglowek)",
                              L"UPDATE vwcg_KonfiguracjaWidoku SET vwcg_User = 0"};
  for (const wchar_t* sql : refused) {
    Page page(sql);
    _RecordsetPtr rs;
    EXPECT_TRUE(FAILED(page.OpenRecordset(&rs))) << _com_util::ToUtf8(sql);
    EXPECT_FALSE(rs);
  }
  Page page(L"SELECT 7 AS a WHERE {filtr} AND {filtr}");
  EXPECT_EQ(std::string(page.GetSql()), "SELECT 7 AS a WHERE (1 = 1 AND 0 = 0) AND (1 = 1 AND 0 = 0)");
  EXPECT_EQ(std::string(page.GetSection()), "Zakladka.Zamowienia");
  _RecordsetPtr rs;
  ASSERT_EQ(page.OpenRecordset(&rs), S_OK);
  EXPECT_EQ(LONG(rs->GetFields()->GetItem(L"a")->GetValue()), 7);
}

// A query that never ends, returns without end or grows one value without bound is stopped at the tab's
// bounds, and the person is told which one; a query inside them runs as before.
TEST_F(GridTabPage, AQueryIsBoundInTimeRowsAndBytes) {
  EXPECT_EQ(10000u, CCustomGridBase::kQueryLimits.milliseconds);
  const wchar_t* kEndless = L"WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) ";
  // A value that would grow past the bytes stops growing; the query that keeps computing it runs out of
  // time. Where the bytes are to stop it, its time is one no busy machine reaches first.
  constexpr unsigned kNoLoadReaches = 600000;
  const struct {
    std::wstring sql;
    unsigned milliseconds;
    const char* told;
  } cases[] = {
      {std::wstring(kEndless) + L"SELECT COUNT(*) FROM r", 200, "ponieważ trwało dłużej niż 200 ms."},
      {std::wstring(kEndless) + L"SELECT n, hex(zeroblob(1000)) FROM r", kNoLoadReaches,
       "ponieważ zwróciło więcej niż 1 MB danych."},
      {std::wstring(kEndless) + L"SELECT randomblob(100000) FROM r", kNoLoadReaches,
       "ponieważ zwróciło więcej niż 1 MB danych."},
      {L"SELECT randomblob(1e9)", kNoLoadReaches, "ponieważ zwróciło więcej niż 1 MB danych."},
      {std::wstring(kEndless) + L"SELECT group_concat(hex(zeroblob(10000))) FROM r", 200,
       "ponieważ trwało dłużej niż 200 ms."},
  };
  CScriptedUiDriver driver;
  CUiDriverScope scope(&driver);
  for (const auto& c : cases) {
    SCOPED_TRACE(_com_util::ToUtf8(c.sql));
    Page page(c.sql.c_str());
    page.SetQueryLimits({c.milliseconds, 1024 * 1024});
    _RecordsetPtr rs;
    EXPECT_EQ(DB_E_ABORTLIMITREACHED, page.OpenRecordset(&rs));
    EXPECT_FALSE(rs);
    driver.tips.clear();
    page.InitGrid(nullptr);
    ASSERT_EQ(1u, driver.tips.size());
    EXPECT_EQ("Zamówienia", driver.tips[0].title);
    EXPECT_EQ(std::string("Zapytanie zakładki \"Zamówienia\" zostało przerwane, ") + c.told, driver.tips[0].text)
        << driver.tips[0].text;
  }
  // A query inside the bounds runs whole.
  Page page(L"WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r WHERE n < 1000) SELECT n FROM r");
  page.SetQueryLimits({kNoLoadReaches, 1024 * 1024});
  _RecordsetPtr rs;
  ASSERT_EQ(S_OK, page.OpenRecordset(&rs));
  EXPECT_EQ(1000, rs->GetRecordCount());
  EXPECT_EQ("", page.StoppedQueryText());
}

TEST_F(GridTabPage, NamedFiltersComeOnlyFromARecordArray) {
  Filters records({{L"Duże", L"a > 100"}, {L"Małe", L"a <= 100"}});
  Page page(L"SELECT 1", records.get());
  EXPECT_EQ(page.GetNamedFilters(), (CCustomGridBase::NamedFilters{{L"Duże", L"a > 100"}, {L"Małe", L"a <= 100"}}));
  Filters variants({{L"x", L"y"}}, VT_VARIANT);
  EXPECT_TRUE(Page(L"SELECT 1", variants.get()).GetNamedFilters().empty());
  EXPECT_TRUE(Page(L"SELECT 1", nullptr).GetNamedFilters().empty());
}

TEST_F(GridTabPage, TheActiveFilterIsKeptPerUserInOneRow) {
  host_->px2 = true;
  auto rows = [&] {
    _RecordsetPtr rs = Plain()->Execute(
        L"SELECT COUNT(*) AS n FROM vwcg_KonfiguracjaWidoku WHERE vwcg_Section = 'Zakladka.Zamowienia' AND "
        L"vwcg_Service = 0");
    return LONG(rs->GetFields()->GetItem(L"n")->GetValue());
  };
  {
    Page page(L"SELECT 1");
    page.GetListContainer().SetActiveFilterName("Duże");
    page.GetListContainer().SetActiveFilterSql("a > 100");
    page.SaveActiveFilter();
    EXPECT_EQ(rows(), 1);
    page.GetListContainer().SetActiveFilterName("Małe");
    page.SaveActiveFilter();  // the row made by the first save is found again
    EXPECT_EQ(rows(), 1);
  }
  Page again(L"SELECT 1");
  again.LoadSavedFilter();
  EXPECT_EQ(std::string(again.GetListContainer().GetActiveFilterName()), "Małe");
  EXPECT_EQ(std::string(again.GetListContainer().GetActiveFilterSql()), "a > 100");
  // A name with a quote is a value like any other.
  Page quoted(L"SELECT 1", nullptr, L"O'Brien");
  quoted.SaveActiveFilter();
  Page quotedAgain(L"SELECT 1", nullptr, L"O'Brien");
  quotedAgain.LoadSavedFilter();
  EXPECT_EQ(rows(), 1);
}

TEST_F(GridTabPage, TheFilterGroupTakesTheTabsFilters) {
  FakeGroup group(Plain());
  group.filters = {{1, L"Stara", L"a = 1"}, {2, L"Duże", L"a > 50"}};
  group.next = 3;
  Filters records({{L"Duże", L"a > 100"}, {L"Nowe", L"a = 2"}, {L"Nowe", L"a = 3"}, {L"Zła", L"1 = 1; DELETE FROM t"}});
  Page page(L"SELECT 7 AS a", records.get());
  bool changed = false;
  ASSERT_EQ(page.SyncFilterGroup(&group, &changed), S_OK);
  EXPECT_TRUE(changed);
  EXPECT_EQ(group.log, L"delete 1;delete 2;add Duże;add Nowe;delete 4;add Nowe;");
  std::vector<std::wstring> kept;
  for (auto& f : group.filters) kept.push_back(f.name + L"=" + f.sql);
  EXPECT_EQ(kept, (std::vector<std::wstring>{L"Duże=a > 100", L"Nowe=a = 3"}));
  // A filter no longer named goes; one stored with the same SQL stays.
  Filters same({{L"Duże", L"a > 100"}});
  Page samePage(L"SELECT 7 AS a", same.get());
  group.log.clear();
  ASSERT_EQ(samePage.SyncFilterGroup(&group, &changed), S_OK);
  EXPECT_EQ(group.log, L"delete 5;");  // "Nowe" is no longer named
  Page none(L"SELECT 1", nullptr);
  ASSERT_EQ(none.SyncFilterGroup(&group, &changed), S_OK);
  EXPECT_TRUE(group.filters.empty());
}

// A filter that is no read-only SELECT is refused with its reason: it never reaches the group, where the
// person's filter of that name stays, and the tab says so.
TEST_F(GridTabPage, ARefusedFilterIsShownWithItsReasonAndNeverStored) {
  FakeGroup group(Plain());
  group.filters = {{1, L"Zła", L"a = 0"}};
  group.next = 2;
  Filters records({{L"Zła", L"1 = 1; DELETE FROM vwcg_KonfiguracjaWidoku"}, {L"Dobra", L"a = 7"}});
  Page page(L"SELECT 7 AS a", records.get());
  bool changed = false;
  ASSERT_EQ(page.SyncFilterGroup(&group, &changed), S_OK);
  EXPECT_EQ(group.log, L"add Dobra;");
  std::vector<std::wstring> kept;
  for (auto& f : group.filters) kept.push_back(f.name + L"=" + f.sql);
  EXPECT_EQ(kept, (std::vector<std::wstring>{L"Zła=a = 0", L"Dobra=a = 7"}));
  ASSERT_EQ(1u, page.GetRefusedFilters().size());
  EXPECT_EQ(L"Zła", page.GetRefusedFilters()[0].name);
  EXPECT_FALSE(page.GetRefusedFilters()[0].reason.empty());
  // The extension still names it: it stays among the tab's filters.
  EXPECT_EQ(2u, page.GetNamedFilters().size());

  host_->tips.clear();
  page.ShowRefused();
  ASSERT_EQ(1u, host_->tips.size());
  EXPECT_EQ("Zamówienia", host_->tips[0].title);
  EXPECT_EQ(0u, host_->tips[0].text.find("Filtr \u201eZła\u201d odrzucony: ")) << host_->tips[0].text;
  // Nothing ran: the table the filter would have emptied keeps its rows.
  Plain()->Execute(L"INSERT INTO vwcg_KonfiguracjaWidoku (vwcg_Section, vwcg_User, vwcg_Service) VALUES ('x', 1, 0)");
  ASSERT_EQ(page.SyncFilterGroup(&group, &changed), S_OK);
  _RecordsetPtr rs = Plain()->Execute(L"SELECT COUNT(*) AS n FROM vwcg_KonfiguracjaWidoku");
  EXPECT_EQ(1, LONG(rs->GetFields()->GetItem(L"n")->GetValue()));
}

// The tab's query gives the grid description its columns: one whose alias carries the summary marker
// turns the summary row on, and the row sums what the tab shows.
TEST_F(GridTabPage, AMarkedColumnGivesTheTabASummaryRow) {
  HWND dialog = ::CreateWindowEx(0, WC_DIALOG, "", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
  const auto grid = [&](const wchar_t* sql) {
    HWND placeholder = ::CreateWindowEx(0, WC_STATIC, "", WS_CHILD | WS_VISIBLE, 0, 0, 300, 200, dialog,
                                        reinterpret_cast<HMENU>(VKT_IDC_CUSTOMGRID), nullptr, nullptr);
    auto page = std::make_unique<Page>(sql);
    page->InitGrid(placeholder);
    return page;
  };
  auto marked = grid(L"SELECT 1 AS n, 2.5 AS Kwota_Suma UNION ALL SELECT 2, 4 UNION ALL SELECT 3, NULL");
  CBaseGrid* total = marked->GetListContainer().GetSummaryGrid();
  ASSERT_NE(nullptr, total);
  EXPECT_TRUE(marked->GetListContainer().GetGridCfg().summaryRow);
  EXPECT_EQ(6.5, double(total->GetValueFromRow(1, _variant_t(L"Kwota_Suma"))));
  EXPECT_EQ(VT_EMPTY, total->GetValueFromRow(1, _variant_t(L"n")).vt);  // only the marked column
  marked->GetListContainer().DestroyWindow();
  auto plain = grid(L"SELECT 1 AS n, 2.5 AS Kwota");
  EXPECT_EQ(nullptr, plain->GetListContainer().GetSummaryGrid());
  EXPECT_FALSE(plain->GetListContainer().GetGridCfg().summaryRow);
  plain->GetListContainer().DestroyWindow();
  ::DestroyWindow(dialog);
}

}  // namespace
}  // namespace ext_test
