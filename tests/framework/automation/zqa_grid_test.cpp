// The automation grid component as a script walks it: rows, values, the selection, iterators and
// context-menu entries; then the window goes and every answer is "no grid" without touching it.
#include "framework/automation/zqa_grid.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "framework/dialogs/grid_helper.h"
#include "host/automation/automation_typelib.h"
#include "morfalon/vkt_host.h"
#include "platform/mfc/mfc.h"
#include "platform/mfc/ui_driver.h"
#include "tests/dispatch_call.h"
#include "tests/platform/ado/fixture.h"
#include "tests/static_class_factory.h"

namespace ext_test {
namespace {

const CPelListInfo kList = {"Dokumenty", nullptr};
const CPelTableInfo kTable = {"Dokumenty", nullptr, nullptr, nullptr};

class TestHelper : public CErpSingleGridHelper {
 public:
  using CErpSingleGridHelper::CErpSingleGridHelper;

 protected:
  // No host comes from the helper, so the tests see the grid's answers without one until they call
  // SetHost themselves.
  IVktInstance* GetHelperInstance() override { return nullptr; }
};

class ZqaGrid : public AdoTest {
 protected:
  // The base comes first here and last in TearDown, because the table is created through it. The
  // ids run from 1 to 4 like the row numbers, so "FV/2" is both document 2 and the second row.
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
    cnt.SetMainRecordset(Query(sql));
    cnt.SetConfig(&kList, nullptr, 0, &kTable, 1, nullptr, "Dok.Lista");
    ASSERT_TRUE(cnt.Init(placeholder));
  }
  // Asks for the grid as IDispatch, then queries it for ZQA::Grid; the result is null if either
  // step gives nothing. The checks are EXPECT because ASSERT cannot be used in a function that
  // returns a value, so callers test the pointer.
  static CComPtr<ZQA::Grid> GridOf(CErpGridHelper& helper, LONG index) {
    CComPtr<IDispatch> object;
    EXPECT_EQ(helper.GetGridObject(index, &object), S_OK);
    CComQIPtr<ZQA::Grid> grid(object.p);
    return CComPtr<ZQA::Grid>(grid.p);
  }
  // Reads an iterator to its end in batches and gives each item as text. It starts wherever the
  // enumerator stands, not at the first item.
  static std::vector<std::wstring> Walk(ZQA::Iterator* it, ULONG batch) {
    CComPtr<IUnknown> unknown;
    EXPECT_EQ(it->get__NewEnum(&unknown), S_OK);
    CComQIPtr<IEnumVARIANT> items(unknown.p);
    std::vector<std::wstring> out;
    std::vector<VARIANT> got(batch);
    for (;;) {
      ULONG fetched = 0;
      HRESULT hr = items->Next(batch, got.data(), &fetched);
      // The items are taken before hr is looked at, because the last batch may be partly filled.
      // Four items in batches of 3 come as 3 with S_OK, then 1 with S_FALSE.
      for (ULONG i = 0; i < fetched; ++i) {
        // Passing false attaches the value instead of copying it, so v frees the string that Next
        // handed over. The slot in got is then stale until the next batch overwrites it.
        _variant_t v(got[i], false);
        // Text is kept as it is; other values become type and number, so row 2 as VT_UI4 (19)
        // reads "19:2".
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
  // Declared outside the block below so that they outlive the container and the helper, which are
  // destroyed at its end.
  CComPtr<ZQA::Grid> grid;
  CComPtr<ZQA::Iterator> selected, values;
  {
    CListCnt cnt;
    Open(cnt, L"SELECT * FROM dok");
    TestHelper helper(&cnt);
    CComPtr<IDispatch> none;
    // Grid numbers start at 1 and this helper has a single grid, so 2 is out of range.
    EXPECT_EQ(helper.GetGridObject(2, &none), E_INVALIDARG);
    grid = GridOf(helper, 1);
    ASSERT_TRUE(grid);
    EXPECT_EQ(GridOf(helper, 1).p, grid.p);  // one component per container

    LONG count = 0, row = 0;
    EXPECT_EQ(grid->get_RowCount(&count), S_OK);
    EXPECT_EQ(count, 4);
    // Targets outside the rows are moved to the nearest end instead of failing: 0 and -5 give row
    // 1, 1000 gives row 4.
    const std::pair<long, long> moves[] = {{0, 1}, {-5, 1}, {3, 3}, {1000, 4}};
    for (auto [to, expect] : moves) {
      EXPECT_EQ(grid->SelectRow(to), S_OK);
      EXPECT_EQ(S_OK, grid->get_CurrentRow(&row));
      EXPECT_EQ(row, expect) << "SelectRow(" << to << ")";
    }
    _variant_t value;
    EXPECT_EQ(grid->GetValue(2, _variant_t(L"doc_Numer"), &value), S_OK);
    EXPECT_EQ(std::wstring(value.bstrVal), L"FV/2");
    BSTR field = nullptr;
    EXPECT_EQ(grid->get_CurrentField(&field), S_OK);
    // ASSERT stops the test here if no field came back; otherwise the string belongs to the
    // caller, who frees it.
    ASSERT_NE(field, nullptr);
    SysFreeString(field);

    // Values of a column on the iterator's own cursor; Next gives as many as asked for.
    ASSERT_EQ(grid->get_Rows(_variant_t(L"doc_Numer"), &values), S_OK);
    EXPECT_EQ(Walk(values, 3), (std::vector<std::wstring>{L"FV/1", L"FV/2", L"FV/3", L"FV/4"}));
    EXPECT_TRUE(Walk(values, 1).empty());  // the enumerator is shared: no second pass without Reset
    CComPtr<IUnknown> a, b;
    EXPECT_EQ(S_OK, values->get__NewEnum(&a));
    EXPECT_EQ(S_OK, values->get__NewEnum(&b));
    EXPECT_EQ(a.p, b.p);
    EXPECT_EQ(S_OK, CComQIPtr<IEnumVARIANT>(a.p)->Reset());
    // A batch larger than what is left still gives all four rows, in one call to Next.
    EXPECT_EQ(Walk(values, 10).size(), 4u);
    CComPtr<ZQA::Iterator> missing;
    // A column the query does not have makes the call fail and leaves the output pointer empty.
    EXPECT_TRUE(FAILED(grid->get_Rows(_variant_t(L"brak"), &missing)));
    EXPECT_FALSE(missing);

    // The selection is taken when the iterator is made.
    cnt.GetGrid()->SelectRowCol(2, 1);
    ASSERT_EQ(grid->get_SelectedRows(&selected), S_OK);
    cnt.GetGrid()->SelectAllRows();
    // The walk still gives row 2 alone although all rows have been selected since the iterator was
    // made.
    EXPECT_EQ(Walk(selected, 2), (std::vector<std::wstring>{L"19:2"}));  // VT_UI4 row 2
    EXPECT_EQ(S_OK, CComQIPtr<IEnumVARIANT>(selected.p)->Reset());
    EXPECT_EQ(S_OK, selected->get_Count(&count));
    // The count is not fixed with the walked rows: it is 4 now that all rows are selected, though
    // the walk just gave one.
    EXPECT_EQ(count, 4);

    // One entry more than the container holds. The call that finds it full still answers S_OK, and
    // the count stays at 1000.
    for (int i = 0; i < 1001; ++i) EXPECT_EQ(grid->AddContextMenuEntry(_bstr_t(L"Pozycja")), S_OK);
    EXPECT_EQ(cnt.GetContextMenuExtraElementsCount(), 1000);
    // The entry added last is the container's first.
    EXPECT_EQ(33678u, cnt.GetContextMenuCommand(0));
    // Command ids rise from 32679 in the order of adding while the index runs from the newest
    // entry: index 0 has 32679 + 999 = 33678, index 998 has 32680 and index 999, the first one
    // added, has 32679.
    EXPECT_EQ(32680u, cnt.GetContextMenuCommand(998));
    EXPECT_EQ(32679u, cnt.GetContextMenuCommand(999));

    // The dispatch side needs the product's registered type library.
    DISPID id = 0;
    LPOLESTR name = const_cast<LPOLESTR>(L"RowCount");
    // The interface methods above work without the library; only the lookup by name needs it.
    EXPECT_EQ(grid->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id), TYPE_E_LIBNOTREGISTERED);
    BSTR text = nullptr;
    EXPECT_EQ(grid->get_Name(&text), S_OK);
    EXPECT_EQ(std::wstring(text), L"Obiekt ZQ dla Aplikacji");
    SysFreeString(text);
    CComPtr<IDispatch> parent, application;
    // Without a host the two properties fail with different codes, so a caller cannot test for one
    // code alone.
    EXPECT_EQ(grid->get_Parent(&parent), E_UNEXPECTED);
    EXPECT_EQ(grid->get_Application(&application), E_POINTER);
    CComQIPtr<ZQE::IObject> object(grid.p);
    _variant_t objectId;
    EXPECT_EQ(object->GetId(&objectId), S_OK);
    EXPECT_EQ(objectId.lVal, -1);
    EXPECT_EQ(object->Close(), S_OK);  // no host: nothing to tell
    CComQIPtr<ISupportErrorInfo> errors(grid.p);
    EXPECT_EQ(errors->InterfaceSupportsErrorInfo(__uuidof(ZQA::Grid)), S_OK);
    // Rich error information is announced for the grid's own interface but not for IDispatch.
    EXPECT_EQ(errors->InterfaceSupportsErrorInfo(IID_IDispatch), S_FALSE);
  }
  // The window and its helper are gone; the script still holds the objects.
  LONG count = -1, row = -1;
  EXPECT_EQ(grid->get_RowCount(&count), S_OK);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(grid->get_CurrentRow(&row), S_OK);
  EXPECT_EQ(row, 0);
  EXPECT_EQ(grid->SelectRow(2), S_OK);
  _variant_t value;
  EXPECT_EQ(grid->GetValue(1, _variant_t(L"doc_Numer"), &value), S_OK);
  // The column existed a moment ago, but without the window the call succeeds with a null value
  // instead of failing.
  EXPECT_EQ(value.vt, VT_NULL);
  CComPtr<ZQA::Iterator> none;
  EXPECT_EQ(grid->get_SelectedRows(&none), S_OK);
  // Success with an empty pointer: a script that holds on to the grid must check the iterator
  // before it walks it.
  EXPECT_FALSE(none);
  EXPECT_EQ(grid->AddContextMenuEntry(_bstr_t(L"Po")), S_OK);
  // Printing is the one call here that reports a failure once the window is gone.
  EXPECT_EQ(grid->Print(1, _bstr_t(L"x")), E_FAIL);
  EXPECT_EQ(grid->Redraw(), S_OK);
  // The iterator was reset above and not walked since, so nothing comes because the grid is gone,
  // not because the items were used up.
  EXPECT_TRUE(Walk(selected, 5).empty());
  EXPECT_EQ(S_OK, selected->get_Count(&count));
  EXPECT_EQ(count, 0);
}

// The host's print object, in memory: what the grid hands it.
class FakePrintout : public esf_test::ComFake<IWydruk> {
 public:
  [[nodiscard]] HRESULT GetDefaultTemplate(LONG, LONG*) override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT SetReportType(LONG t) override {
    type = t;
    return S_OK;
  }
  [[nodiscard]] HRESULT SelectTemplate(LONG, LONG) override { return S_OK; }
  [[nodiscard]] HRESULT SetPrinter(BSTR) override { return S_OK; }
  [[nodiscard]] HRESULT SetCopies(LONG) override { return S_OK; }
  [[nodiscard]] HRESULT PrintDirect() override { return E_NOTIMPL; }
  // Copies the rows as text during the call, since the recordset belongs to the caller. Fields are
  // joined with a bar, as in "FV/1|1", and the recordset is left at its end.
  [[nodiscard]] HRESULT AddDataSource(_Recordset* rs, BSTR name, BSTR) override {
    source = name;
    for (rs->MoveFirst(); !rs->GetadoEOF(); rs->MoveNext()) {
      std::wstring row;
      for (LONG i = 0; i < rs->GetFields()->GetCount(); ++i)
        row += (i ? L"|" : L"") + std::wstring(_bstr_t(rs->GetFields()->GetItem(i)->GetValue()));
      rows.push_back(row);
    }
    return S_OK;
  }
  [[nodiscard]] HRESULT SetParameter(BSTR name, VARIANT value) override {
    // The inner _variant_t is a copy, so the conversion to text leaves the caller's value alone.
    parameters[name] = std::wstring(_bstr_t(_variant_t(value)));
    return S_OK;
  }
  [[nodiscard]] HRESULT SetOwner(IVktDataFactory*) override { return S_OK; }
  [[nodiscard]] HRESULT Print() override {
    ++printed;
    return S_OK;
  }
  [[nodiscard]] HRESULT SetPrintedObject(IVktItem*) override { return S_OK; }
  [[nodiscard]] HRESULT SetPrintDate(DATE) override { return S_OK; }

  LONG type = 0;
  int printed = 0;
  std::wstring source;
  std::vector<std::wstring> rows;
  std::map<std::wstring, std::wstring> parameters;
};

class PrintoutClass : public esf_test::StaticClassFactory {
 public:
  // Every creation hands out the same member object, so what the grid did to the printout it
  // created can be read from printout afterwards.
  [[nodiscard]] HRESULT CreateInstance(IUnknown*, REFIID riid, void** ppv) override {
    return printout.QueryInterface(riid, ppv);
  }
  FakePrintout printout;
};

// Print and Export reach the container while the grid is there: a printout of the rows as shown through the
// host's print object, and a CSV file the person names, never over one that exists.
TEST_F(ZqaGrid, PrintAndExportGiveTheGridAsShown) {
  PrintoutClass printouts;
  DWORD cookie = 0;
  // From here on, creating CLSID_CoWydruk in this process reaches the fake. The registration has
  // to be revoked before printouts goes out of scope.
  ASSERT_EQ(S_OK, CoRegisterClassObject(CLSID_CoWydruk, &printouts, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie));
  CScriptedUiDriver driver;
  CUiDriverScope scope(&driver);
  // The process id in the name keeps test runs that go on at the same time out of each other's
  // files.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("esf-zqa-export-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  {
    CListCnt cnt;
    // The columns are in the reverse order of the table and only two rows match, so the expected
    // texts show that the output follows the query.
    Open(cnt, L"SELECT doc_Numer, doc_Id FROM dok WHERE doc_Id < 3");
    TestHelper helper(&cnt);
    CComPtr<ZQA::Grid> grid = GridOf(helper, 1);
    ASSERT_TRUE(grid);

    EXPECT_EQ(S_OK, grid->Print(1, _bstr_t(L"Dokumenty")));
    FakePrintout& p = printouts.printout;
    EXPECT_EQ(450, p.type);
    EXPECT_EQ(1, p.printed);
    EXPECT_EQ(L"Grid", p.source);
    EXPECT_EQ((std::vector<std::wstring>{L"FV/1|1", L"FV/2|2"}), p.rows);
    EXPECT_EQ(L"Dokumenty", p.parameters[L"Tytul"]);
    // The headings travel as one parameter, split by line feeds, in the order of the columns.
    EXPECT_EQ(L"doc_Numer\ndoc_Id", p.parameters[L"Naglowki"]);

    const std::string file = (dir / "lista.csv").string();
    // The answer is set before Export because the dialog opens and closes within that call.
    driver.AnswerFileDialog(file);
    EXPECT_EQ(S_OK, grid->Export(1, _bstr_t(L"lista"), _bstr_t(L"")));
    ASSERT_EQ(1u, driver.fileDialogs.size());
    EXPECT_FALSE(driver.fileDialogs[0].open);
    // The name passed in was "lista"; the save dialog proposes it with the extension added.
    EXPECT_EQ("lista.csv", driver.fileDialogs[0].fileName);
    // Read in binary so that the line ends are compared as written: a heading line, then one line
    // per row, each closed by CR LF.
    std::ifstream in(file, std::ios::binary);
    const std::string csv((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ("doc_Numer;doc_Id\r\nFV/1;1\r\nFV/2;2\r\n", csv);
    // The same name again: the file stays as it was and the person is told.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << "cudze";
    driver.AnswerFileDialog(file);
    // The name chosen in the dialog is refused after the fact, so the error comes from Export
    // itself and not from the dialog.
    EXPECT_EQ(HRESULT_FROM_WIN32(80), grid->Export(1, _bstr_t(L"lista"), _bstr_t(L"")));
    // A second stream is needed because the first has already been read to its end.
    std::ifstream again(file, std::ios::binary);
    EXPECT_EQ("cudze", std::string((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>()));
    // Must stop the test if there are no tips, because back() on an empty vector is undefined.
    ASSERT_FALSE(driver.tips.empty());
    EXPECT_NE(std::string::npos, driver.tips.back().text.find("już istnieje"));
    // Cancelled: nothing written.
    EXPECT_EQ(S_FALSE, grid->Export(1, _bstr_t(L"inna"), _bstr_t(L"")));
    EXPECT_FALSE(std::filesystem::exists(dir / "inna.csv"));
  }
  // The streams were closed at the end of the block above, so the folder can go.
  std::filesystem::remove_all(dir);
  CoRevokeClassObject(cookie);
}

// A host given to an automation object is the one it calls and answers with.
TEST_F(ZqaGrid, TheObjectKeepsTheHostItIsGiven) {
  // Declared before the container and the helper, so it is destroyed after them and the grid never
  // outlives its host. Only Detach and HostCall7 leave a trace for the test.
  struct Host : esf_test::ComFake<ZQE::IObject> {
    [[nodiscard]] HRESULT SetHost(IUnknown*) override { return S_OK; }
    [[nodiscard]] HRESULT Attach(IUnknown*) override { return S_OK; }
    [[nodiscard]] HRESULT Detach(IUnknown*) override {
      ++detached;
      return S_OK;
    }
    [[nodiscard]] HRESULT Close() override { return S_OK; }
    [[nodiscard]] HRESULT HostCall7(VARIANT v) override {
      // Copied, because the argument is the caller's and is gone after the call.
      seen = _variant_t(v);
      return S_OK;
    }
    [[nodiscard]] HRESULT HostCall8(VARIANT) override { return S_OK; }
    [[nodiscard]] HRESULT GetApplicationObject(IUnknown**) override { return E_NOTIMPL; }
    [[nodiscard]] HRESULT GetHostInterface(ZQE::IObject**) override { return E_NOTIMPL; }
    [[nodiscard]] HRESULT Reserved11(VARIANT, VARIANT) override { return E_NOTIMPL; }
    [[nodiscard]] HRESULT GetId(VARIANT*) override { return E_NOTIMPL; }
    [[nodiscard]] HRESULT Reserved13(VARIANT) override { return E_NOTIMPL; }
    int detached = 0;
    _variant_t seen;
  } host;
  CListCnt cnt;
  Open(cnt, L"SELECT * FROM dok");
  TestHelper helper(&cnt);
  CComQIPtr<ZQE::IObject> object(GridOf(helper, 1).p);
  ASSERT_TRUE(object);
  CComPtr<ZQE::IObject> got;
  EXPECT_EQ(E_UNEXPECTED, object->GetHostInterface(&got));
  ASSERT_EQ(S_OK, object->SetHost(&host));
  ASSERT_EQ(S_OK, object->GetHostInterface(&got));
  // The cast picks the same interface of the fake that the grid hands back; comparing the
  // addresses shows it is this host.
  EXPECT_EQ(static_cast<ZQE::IObject*>(&host), got.p);
  EXPECT_EQ(S_OK, object->HostCall7(_variant_t(7L)));
  EXPECT_EQ(7L, LONG(host.seen));
  EXPECT_EQ(S_OK, object->Close());
  // Close tells the host through Detach, once; the first test shows that without a host it simply
  // succeeds.
  EXPECT_EQ(1, host.detached);
  // Emptied first because the smart pointer is passed by address again below, which would lose a
  // reference it still held.
  got.Release();
  ASSERT_EQ(S_OK, object->SetHost(nullptr));
  EXPECT_EQ(E_UNEXPECTED, object->GetHostInterface(&got));
  // With the host taken away the forwarded call gives E_POINTER, while asking for the host gives
  // E_UNEXPECTED as before SetHost.
  EXPECT_EQ(E_POINTER, object->HostCall7(_variant_t(7L)));
}

// A controller that knows only IDispatch reaches the grid and its iterators by name, through the
// automation product's registered type library.
TEST_F(ZqaGrid, AControllerCallsTheGridAndItsIteratorsByName) {
  using esf_test::CallByName;
  const WORD get = DISPATCH_PROPERTYGET, call = DISPATCH_METHOD;
  RegistryUseMemory();
  // Has to come before the first call by name: the first test shows the lookup failing with
  // TYPE_E_LIBNOTREGISTERED without it.
  ASSERT_EQ(esf::host::RegisterAutomationTypeLib(), S_OK);
  CListCnt cnt;
  Open(cnt, L"SELECT * FROM dok");
  TestHelper helper(&cnt);
  CComPtr<IDispatch> grid;
  ASSERT_EQ(helper.GetGridObject(1, &grid), S_OK);

  EXPECT_EQ(CallByName(grid, L"RowCount", get).value.lVal, 4);
  // Two leniencies at once: names are found whatever their case, and "3" is converted to the
  // number the method takes.
  EXPECT_EQ(CallByName(grid, L"selectrow", call, {_variant_t(L"3")}).hr, S_OK);  // the text becomes a number
  auto row = CallByName(grid, L"CurrentRow", get);
  EXPECT_EQ(row.value.vt, VT_I4);
  EXPECT_EQ(row.value.lVal, 3);
  auto value = CallByName(grid, L"GetValue", call, {_variant_t(2L), _variant_t(L"doc_Numer")});
  ASSERT_EQ(value.value.vt, VT_BSTR);
  EXPECT_EQ(std::wstring(value.value.bstrVal), L"FV/2");
  EXPECT_EQ(std::wstring(CallByName(grid, L"Name", get).value.bstrVal), L"Obiekt ZQ dla Aplikacji");

  // For Each over an iterator: its _NewEnum (DISPID_NEWENUM) and the enumerator behind it.
  auto values = [&](const _variant_t& iterator) {
    std::vector<std::wstring> out;
    EXPECT_EQ(iterator.vt, VT_DISPATCH);
    // An ASSERT cannot be used in a lambda that returns a value, so a wrong type ends the walk by
    // returning an empty list.
    if (iterator.vt != VT_DISPATCH) return out;
    // Both flags are given, as controllers do when they cannot tell a property from a method.
    auto items = CallByName(iterator.pdispVal, L"_NewEnum", get | call);
    EXPECT_EQ(items.value.vt, VT_UNKNOWN);
    CComQIPtr<IEnumVARIANT> each(items.value.vt == VT_UNKNOWN ? items.value.punkVal : nullptr);
    _variant_t item;
    // The fetched count may be null only because one item is asked for. If the query for the
    // enumerator gave nothing, the loop does not start.
    while (each && each->Next(1, &item, nullptr) == S_OK) {
      out.push_back(item.vt == VT_BSTR ? std::wstring(item.bstrVal)
                                       : std::to_wstring(item.vt) + L":" + std::to_wstring(item.ulVal));
      // Next writes over the variant without freeing it, so the string of the last round has to be
      // released first.
      item.Clear();
    }
    return out;
  };
  // Rows is a property with an argument, and the syntax of a script does not separate that from a
  // method call, hence both flags.
  auto rows = CallByName(grid, L"Rows", get | call, {_variant_t(L"doc_Numer")});
  ASSERT_EQ(rows.hr, S_OK);
  EXPECT_EQ(CallByName(rows.value.pdispVal, L"Count", get).value.lVal, 4);
  EXPECT_EQ(values(rows.value), (std::vector<std::wstring>{L"FV/1", L"FV/2", L"FV/3", L"FV/4"}));
  cnt.GetGrid()->SelectRowCol(2, 1);
  auto selected = CallByName(grid, L"SelectedRows", get);
  EXPECT_EQ(CallByName(selected.value.pdispVal, L"Count", get).value.lVal, 1);
  EXPECT_EQ(values(selected.value), (std::vector<std::wstring>{L"19:2"}));  // VT_UI4 row 2

  EXPECT_EQ(CallByName(grid, L"AddContextMenuEntry", call, {_variant_t(L"Pozycja")}).hr, S_OK);
  // The first entry of a new container takes the lowest id, the one at index 999 in the first
  // test.
  EXPECT_EQ(32679u, cnt.GetContextMenuCommand(0));

  // What a controller gets wrong is refused before the grid is called.
  const LONG current = CallByName(grid, L"CurrentRow", get).value.lVal;
  auto wrongType = CallByName(grid, L"SelectRow", call, {_variant_t(L"trzeci")});
  EXPECT_EQ(wrongType.hr, DISP_E_TYPEMISMATCH);
  // The index of the bad argument; with a single argument it can only be 0.
  EXPECT_EQ(wrongType.argErr, 0u);
  EXPECT_EQ(CallByName(grid, L"GetValue", call, {_variant_t(1L)}).hr, DISP_E_BADPARAMCOUNT);
  EXPECT_EQ(CallByName(grid, L"Redraw", call, {_variant_t(1L)}).hr, DISP_E_BADPARAMCOUNT);
  EXPECT_EQ(CallByName(grid, L"Wiersze", get).hr, DISP_E_UNKNOWNNAME);
  // The name exists but can only be read, so the answer differs from that for an unknown name.
  EXPECT_EQ(CallByName(grid, L"RowCount", DISPATCH_PROPERTYPUT, {_variant_t(1L)}).hr, DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(CallByName(grid, L"CurrentRow", get).value.lVal, current);
  // The grid's own failure comes back as the exception it is.
  auto parent = CallByName(grid, L"Parent", get);
  EXPECT_EQ(parent.hr, DISP_E_EXCEPTION);
  // The same code get_Parent returns directly, carried in the exception data because Invoke itself
  // answers DISP_E_EXCEPTION.
  EXPECT_EQ(parent.scode, E_UNEXPECTED);
  RegistryUseMemory();
}

// An empty list is not a missing grid: Rows still gives an iterator, with count 0 and nothing to
// walk, whereas a grid without its window gives none for its selection.
TEST_F(ZqaGrid, AnEmptyGridGivesEmptyIterators) {
  CListCnt cnt;
  Open(cnt, L"SELECT * FROM dok WHERE doc_Id < 0");
  TestHelper helper(&cnt);
  CComPtr<ZQA::Grid> grid = GridOf(helper, 1);
  CComPtr<ZQA::Iterator> values;
  ASSERT_EQ(grid->get_Rows(_variant_t(L"doc_Id"), &values), S_OK);
  LONG count = -1;
  EXPECT_EQ(S_OK, values->get_Count(&count));
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(Walk(values, 1).empty());
  EXPECT_EQ(grid->SelectRow(3), S_OK);
  LONG row = -1;
  EXPECT_EQ(S_OK, grid->get_CurrentRow(&row));
  // With no rows there is nothing to move to, so SelectRow(3) succeeds and the current row is 0,
  // below the first valid number.
  EXPECT_EQ(row, 0);
}

}  // namespace
}  // namespace ext_test
