// The automation grid component as a script walks it: rows, values, the selection, iterators and
// context-menu entries; then the window goes and every answer is "no grid" without touching it.
#include "framework/extensions/zqa_grid.h"

#include "framework/dialogs/grid_helper.h"
#include "platform/mfc/mfc.h"
#include "tests/platform/ado/fixture.h"

namespace ext_test {
namespace {

// Puts a list container over a four-row table, gets its automation grid from the helper and calls
// it the way a script would. Open binds the query, configuration and placeholder window, GridOf
// fetches the component by index, and Walk drains an iterator into strings. The component and its
// iterators are reference counted apart from the container, so the first test can let the
// container go and keep calling them. The second test runs the same calls over a query with no
// rows.
const CPelListInfo kList = {"Dokumenty", nullptr};
const CPelTableInfo kTable = {"Dokumenty", nullptr, nullptr, nullptr};

class TestHelper : public CErpSingleGridHelper {
 public:
  using CErpSingleGridHelper::CErpSingleGridHelper;

 protected:
  // No host instance stands behind the helper, so the checks of parent, application and Close
  // below run without one.
  IVktInstance* GetHelperInstance() override { return nullptr; }
};

class ZqaGrid : public AdoTest {
 protected:
  void SetUp() override {
    AdoTest::SetUp();
    Exec(L"CREATE TABLE dok (doc_Id INT PRIMARY KEY, doc_Numer NVARCHAR(20))");
    Exec(L"INSERT INTO dok VALUES (1, 'FV/1'), (2, 'FV/2'), (3, 'FV/3'), (4, 'FV/4')");
    ASSERT_TRUE(holder.CreateEx(0, WC_DIALOG, "", WS_POPUP | WS_VISIBLE, 0, 0, 500, 400, nullptr, nullptr));
  }
  void TearDown() override {
    holder.DestroyWindow();
    AdoTest::TearDown();
  }
  // A list over the query on a placeholder of the window.
  void Open(CListCnt& cnt, const wchar_t* sql) {
    HWND placeholder = ::CreateWindowEx(0, WC_STATIC, "", WS_CHILD | WS_VISIBLE, 10, 10, 400, 300, holder.m_hWnd,
                                        reinterpret_cast<HMENU>(700), nullptr, nullptr);
    // The recordset and configuration are in place before Init, which puts the list on the
    // placeholder.
    cnt.SetMainRecordset(Query(sql));
    cnt.SetConfig(&kList, nullptr, 0, &kTable, 1, nullptr, "Dok.Lista");
    ASSERT_TRUE(cnt.Init(placeholder));
  }
  static CComPtr<ZQA::Grid> GridOf(CErpGridHelper& helper, LONG index) {
    CComPtr<IDispatch> object;
    // EXPECT, as a function that returns a value cannot hold a gtest ASSERT; the caller checks the
    // pointer for null instead.
    EXPECT_EQ(helper.GetGridObject(index, &object), S_OK);
    CComQIPtr<ZQA::Grid> grid(object.p);
    return CComPtr<ZQA::Grid>(grid.p);
  }
  // Calls Next until it answers something other than S_OK. Items that come with that last answer
  // still count, so they are collected before the loop ends. The enumerator is not rewound here: a
  // walk starts where the previous one stopped.
  static std::vector<std::wstring> Walk(ZQA::Iterator* it, ULONG batch) {
    CComPtr<IUnknown> unknown;
    EXPECT_EQ(it->get__NewEnum(&unknown), S_OK);
    CComQIPtr<IEnumVARIANT> items(unknown.p);
    std::vector<std::wstring> out;
    std::vector<VARIANT> got(batch);
    for (;;) {
      ULONG fetched = 0;
      HRESULT hr = items->Next(batch, got.data(), &fetched);
      for (ULONG i = 0; i < fetched; ++i) {
        // false takes the value over instead of copying it, so a string in it is freed once, at
        // the end of this pass.
        _variant_t v(got[i], false);
        // Anything but a string is written as type:value, which lets a test check the variant type
        // too.
        out.push_back(v.vt == VT_BSTR ? std::wstring(v.bstrVal)
                                      : std::to_wstring(v.vt) + L":" + std::to_wstring(v.ulVal));
      }
      if (hr != S_OK) break;
    }
    return out;
  }
  class Holder : public CWnd {
  } holder;
};

TEST_F(ZqaGrid, AScriptWalksTheGridAndOutlivesTheWindow) {
  CComPtr<ZQA::Grid> grid;
  // Declared outside the block below so that they outlive the container and the helper.
  CComPtr<ZQA::Iterator> selected, values;
  {
    CListCnt cnt;
    Open(cnt, L"SELECT * FROM dok");
    TestHelper helper(&cnt);
    CComPtr<IDispatch> none;
    // Indices start at 1 and the helper has one grid, so 2 is already out of range.
    EXPECT_EQ(helper.GetGridObject(2, &none), E_INVALIDARG);
    grid = GridOf(helper, 1);
    ASSERT_TRUE(grid);
    EXPECT_EQ(GridOf(helper, 1).p, grid.p);  // one component per container

    long count = 0, row = 0;
    EXPECT_EQ(grid->get_RowCount(&count), S_OK);
    EXPECT_EQ(count, 4);
    // A row out of range is moved to the nearest end and still answers S_OK: 0 and -5 give row 1,
    // 1000 gives row 4.
    const std::pair<long, long> moves[] = {{0, 1}, {-5, 1}, {3, 3}, {1000, 4}};
    for (auto [to, expect] : moves) {
      EXPECT_EQ(grid->SelectRow(to), S_OK);
      grid->get_CurrentRow(&row);
      EXPECT_EQ(row, expect) << "SelectRow(" << to << ")";
    }
    _variant_t value;
    EXPECT_EQ(grid->GetValue(2, _variant_t(L"doc_Numer"), &value), S_OK);
    EXPECT_EQ(std::wstring(value.bstrVal), L"FV/2");
    BSTR field = nullptr;
    EXPECT_EQ(grid->get_CurrentField(&field), S_OK);
    ASSERT_NE(field, nullptr);
    // The caller owns the returned string and frees it.
    SysFreeString(field);

    // Values of a column on the iterator's own cursor; Next gives as many as asked for.
    ASSERT_EQ(grid->get_Rows(_variant_t(L"doc_Numer"), &values), S_OK);
    // With a batch of 3 the first Next fills three items, and the second has only one left, which
    // must not be lost.
    EXPECT_EQ(Walk(values, 3), (std::vector<std::wstring>{L"FV/1", L"FV/2", L"FV/3", L"FV/4"}));
    EXPECT_TRUE(Walk(values, 1).empty());  // the enumerator is shared: no second pass without Reset
    CComPtr<IUnknown> a, b;
    values->get__NewEnum(&a);
    values->get__NewEnum(&b);
    EXPECT_EQ(a.p, b.p);
    CComQIPtr<IEnumVARIANT>(a.p)->Reset();
    EXPECT_EQ(Walk(values, 10).size(), 4u);
    CComPtr<ZQA::Iterator> missing;
    // An unknown column is refused when the iterator is asked for, not during the walk, and the
    // out pointer stays null.
    EXPECT_TRUE(FAILED(grid->get_Rows(_variant_t(L"brak"), &missing)));
    EXPECT_FALSE(missing);

    // The selection is taken when the iterator is made.
    cnt.GetGrid()->SelectRowCol(2, 1);
    ASSERT_EQ(grid->get_SelectedRows(&selected), S_OK);
    // Selecting everything after the iterator was made would show up in the walk as four rows if
    // the iterator read the live selection.
    cnt.GetGrid()->SelectAllRows();
    EXPECT_EQ(Walk(selected, 2), (std::vector<std::wstring>{L"19:2"}));  // VT_UI4 row 2
    // This rewind also matters for the end of the test: the walk after the window is gone starts
    // from the first item, so its empty result cannot come from an enumerator already used up.
    CComQIPtr<IEnumVARIANT>(selected.p)->Reset();
    // Count is not the length of the walk: the iterator gave one row, yet Count answers 4 now that
    // all four rows are selected.
    selected->get_Count(&count);
    EXPECT_EQ(count, 4);

    // The list holds at most 1000 extra entries. The 1001st is dropped but still answers S_OK, so
    // a script cannot tell from the result.
    for (int i = 0; i < 1001; ++i) EXPECT_EQ(grid->AddContextMenuEntry(_bstr_t(L"Pozycja")), S_OK);
    EXPECT_EQ(cnt.GetContextMenuExtraElementsCount(), 1000);

    // The dispatch side needs the product's registered type library.
    DISPID id = 0;
    LPOLESTR name = const_cast<LPOLESTR>(L"RowCount");
    EXPECT_EQ(grid->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id), TYPE_E_LIBNOTREGISTERED);
    BSTR text = nullptr;
    EXPECT_EQ(grid->get_Name(&text), S_OK);
    EXPECT_EQ(std::wstring(text), L"Obiekt ZQ dla Aplikacji");
    SysFreeString(text);
    CComPtr<IDispatch> parent, application;
    EXPECT_EQ(grid->get_Parent(&parent), E_UNEXPECTED);
    EXPECT_EQ(grid->get_Application(&application), E_POINTER);
    CComQIPtr<ZQE::IObject> object(grid.p);
    _variant_t objectId;
    EXPECT_EQ(object->GetId(&objectId), S_OK);
    EXPECT_EQ(objectId.lVal, -1);
    EXPECT_EQ(object->Close(), S_OK);  // no host: nothing to tell
    CComQIPtr<ISupportErrorInfo> errors(grid.p);
    EXPECT_EQ(errors->InterfaceSupportsErrorInfo(__uuidof(ZQA::Grid)), S_OK);
    EXPECT_EQ(errors->InterfaceSupportsErrorInfo(IID_IDispatch), S_FALSE);
  }
  // The window and its helper are gone; the script still holds the objects.
  long count = -1, row = -1;
  // Both variables start at -1, so a 0 proves that the call wrote its answer.
  EXPECT_EQ(grid->get_RowCount(&count), S_OK);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(grid->get_CurrentRow(&row), S_OK);
  EXPECT_EQ(row, 0);
  EXPECT_EQ(grid->SelectRow(2), S_OK);
  _variant_t value;
  EXPECT_EQ(grid->GetValue(1, _variant_t(L"doc_Numer"), &value), S_OK);
  EXPECT_EQ(value.vt, VT_NULL);
  CComPtr<ZQA::Iterator> none;
  // Success with a null iterator: a caller has to test the pointer, not just the result code.
  EXPECT_EQ(grid->get_SelectedRows(&none), S_OK);
  EXPECT_FALSE(none);
  EXPECT_EQ(grid->AddContextMenuEntry(_bstr_t(L"Po")), S_OK);
  // Print is the exception here: it fails, while the other calls on the grid without a window
  // answer S_OK.
  EXPECT_EQ(grid->Print(1, _bstr_t(L"x")), E_FAIL);
  EXPECT_EQ(grid->Redraw(), S_OK);
  EXPECT_TRUE(Walk(selected, 5).empty());
  selected->get_Count(&count);
  EXPECT_EQ(count, 0);
}

TEST_F(ZqaGrid, AnEmptyGridGivesEmptyIterators) {
  CListCnt cnt;
  Open(cnt, L"SELECT * FROM dok WHERE doc_Id < 0");
  TestHelper helper(&cnt);
  CComPtr<ZQA::Grid> grid = GridOf(helper, 1);
  CComPtr<ZQA::Iterator> values;
  // No rows is not an error, unlike an unknown column: the iterator is made and is simply empty.
  ASSERT_EQ(grid->get_Rows(_variant_t(L"doc_Id"), &values), S_OK);
  long count = -1;
  values->get_Count(&count);
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(Walk(values, 1).empty());
  // With no rows there is no nearest row to move to, so the current row is 0 rather than 1.
  EXPECT_EQ(grid->SelectRow(3), S_OK);
  long row = -1;
  grid->get_CurrentRow(&row);
  EXPECT_EQ(row, 0);
}

}  // namespace
}  // namespace ext_test
