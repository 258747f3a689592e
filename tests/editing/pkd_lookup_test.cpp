// The PKD pick list as the introduction's page drives it: created by its class, it lists the host's
// dictionary and hands the chosen code back; a cancelled pick hands back nothing.
#include "editing/pkd_lookup.h"

#include "platform/grid/gxui.h"
#include "tests/statement/header_fixture.h"

namespace {

// Runs the PKD lookup through COM against a dictionary of three codes. SetUp fills the table and
// registers the class factory, so that Create can make the lookup by its class id; Show then opens
// the dialog, and Picked reads the result back from the lookup's recordset. What happens in the
// dialog is scripted on the driver before Show is called. The test uses one lookup for an accepted
// and then a cancelled pick, so the second round starts with a pick that has to go.
class PkdLookupTest : public stmt_test::StatementTest {
 protected:
  void SetUp() override {
    StatementTest::SetUp();
    esf::host::ExecuteSql(Plain(),
                          L"INSERT INTO sl_KodPKD (pkd_Kod, pkd_Opis) VALUES ('0111Z', 'Uprawa zbóż'), "
                          L"('6201Z', 'Działalność związana z oprogramowaniem'), ('6920Z', 'Działalność rachunkowa')");
    CComPtr<IUnknown> factory;
    // The factory comes straight from the module's entry point; registering it below lets
    // CoCreateInstance find the class within this process without a registry entry.
    ASSERT_EQ(S_OK, DllGetClassObject(CLSID_CoPkdLookup, IID_IUnknown, reinterpret_cast<void**>(&factory)));
    ASSERT_EQ(S_OK, CoRegisterClassObject(CLSID_CoPkdLookup, factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                                          &classCookie_));
  }
  void TearDown() override {
    // Revoked before the base teardown, so that COM drops its reference to the factory while the
    // rest of the fixture still stands.
    CoRevokeClassObject(classCookie_);
    StatementTest::TearDown();
  }

  // The lookup as the page makes it: by its class, set up with the host's data factory.
  CComPtr<IVktLookup> Create() {
    CComPtr<IVktLookup> lookup;
    EXPECT_EQ(S_OK, CoCreateInstance(CLSID_CoPkdLookup, nullptr, CLSCTX_INPROC_SERVER, IID_IVktLookup,
                                     reinterpret_cast<void**>(&lookup)));
    _variant_t none;
    none.vt = VT_NULL;
    EXPECT_EQ(S_OK, lookup->Init(Owner(), none));
    return lookup;
  }
  static HRESULT Show(IVktLookup* lookup, IUnknown* owner) {
    CComPtr<IVktView> view;
    EXPECT_EQ(S_OK, lookup->QueryInterface(IID_IVktView, reinterpret_cast<void**>(&view)));
    return view->Show(owner);
  }
  // The picked rows: "ID|Nazwa|Opis".
  static std::vector<std::string> Picked(IVktLookup* lookup) {
    CComPtr<IDispatch> dispatch;
    EXPECT_EQ(S_OK, lookup->GetRecordset(&dispatch));
    _RecordsetPtr rs;
    EXPECT_EQ(S_OK, dispatch->QueryInterface(IID__Recordset, reinterpret_cast<void**>(&rs)));
    std::vector<std::string> out;
    // An empty recordset has BOF and EOF both set, and MoveFirst on it would raise an ADO error; a
    // cancelled pick ends here.
    if (rs->GetBOF() && rs->GetadoEOF()) return out;
    for (rs->MoveFirst(); !rs->GetadoEOF(); rs->MoveNext()) {
      const _variant_t id = rs->GetCollect(L"ID");
      EXPECT_EQ(id.vt, VT_I4);
      out.push_back(std::to_string(LONG(id)) + "|" + std::string(_bstr_t(rs->GetCollect(L"Nazwa"))) + "|" +
                    std::string(_bstr_t(rs->GetCollect(L"Opis"))));
    }
    return out;
  }
  LONG IdOf(const wchar_t* code) {
    return esf::host::VariantToLong(
        esf::host::QueryValue(Plain(), L"SELECT pkd_Id FROM sl_KodPKD WHERE pkd_Kod = ?", {_variant_t(code)}));
  }

 private:
  DWORD classCookie_ = 0;
};

TEST_F(PkdLookupTest, ListsTheDictionaryAndHandsBackTheChosenCode) {
  CComPtr<IVktLookup> lookup = Create();
  CComPtr<IPkdLookup> own;
  EXPECT_EQ(S_OK, lookup->QueryInterface(IID_IPkdLookup, reinterpret_cast<void**>(&own)));
  // Filled by the script while the dialog is open, since its controls are gone once Show returns;
  // compared afterwards.
  UiControlState shown;
  driver_.OnDialog(CPkdLookupDlg::IDD)
      .Do([&](HWND dlg) {
        EXPECT_EQ(UiText(dlg), "Kody Polskiej Klasyfikacji Działalności");
        shown = UiDescribe(UiFindControl(dlg, CPkdLookupDlg::IDC_LIST));
        // Grid rows count from 1 while the vector counts from 0: "6201Z" stands in rows[1], so
        // grid row 2 becomes the current one.
        for (ROWCOL row = 1; row <= shown.rows.size(); ++row) {
          if (shown.rows[row - 1][0] == "6201Z") {
            EXPECT_TRUE(UiGridSetCurrentCell(UiFindControl(dlg, CPkdLookupDlg::IDC_LIST), row, 1));
          }
        }
      })
      .Ok();
  EXPECT_EQ(S_OK, Show(lookup, host_.get()));
  // The streamed message is evaluated only when the check fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(driver_.errors.empty()) << driver_.errors.front();
  EXPECT_EQ(shown.columns, (std::vector<std::string>{"Kod", "Opis"}));
  EXPECT_EQ(shown.rows, (std::vector<std::vector<std::string>>{{"0111Z", "Uprawa zbóż"},
                                                               {"6201Z", "Działalność związana z oprogramowaniem"},
                                                               {"6920Z", "Działalność rachunkowa"}}));
  EXPECT_EQ(Picked(lookup), (std::vector<std::string>{std::to_string(IdOf(L"6201Z")) +
                                                      "|6201Z|Działalność związana z oprogramowaniem"}));

  // Cancelled: nothing is handed back, not even the earlier pick.
  driver_.OnDialog(CPkdLookupDlg::IDD).Cancel();
  EXPECT_EQ(S_FALSE, Show(lookup, host_.get()));
  EXPECT_TRUE(Picked(lookup).empty());
}

}  // namespace
