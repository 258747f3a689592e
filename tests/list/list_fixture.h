// The statement list in the host frame: a fresh host database with a current fiscal year (2020), the
// module's statement classes and the list service registered, the service created and shown through
// the host's interfaces, and a scripted UI driver.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/data/sql_util.h"
#include "list/statement_list.h"
#include "platform/com/runtime.h"
#include "platform/mfc/ui_driver.h"
#include "statement/registry.h"
#include "tests/clock_pin.h"
#include "tests/framework/services/service_fixture.h"

extern "C" HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv);

namespace list_test {

class ListFixture : public esf_test::ServiceFixture {
 protected:
  void SetUp() override {
    clock_.Set(EsfDate(2021, 3, 15) + 0.5);
    ServiceFixture::SetUp();
    Exec(
        L"UPDATE pd_RokObrotowy SET robr_Nazwa = '2020', robr_DataOd = '2020-01-01 00:00:00', "
        L"robr_DataDo = '2020-12-31 00:00:00', robr_Biezacy = 1 WHERE robr_Id = 1");
    for (const CLSID* clsid : {&CLSID_CoSprawozdanieFinHeader, &CLSID_CoSprawozdanieFinElement,
                               &CLSID_CoSprawozdanieFinElementParam, &CLSID_CoSprawozdaniaFinansoweSvc}) {
      CComPtr<IUnknown> factory;
      ASSERT_EQ(S_OK, DllGetClassObject(*clsid, IID_IUnknown, reinterpret_cast<void**>(&factory)));
      DWORD cookie = 0;
      ASSERT_EQ(S_OK, CoRegisterClassObject(*clsid, factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie));
      cookies_.push_back(cookie);
    }
  }
  void TearDown() override {
    list_.Release();
    frame_->CloseAll();
    for (DWORD cookie : cookies_) CoRevokeClassObject(cookie);
    ServiceFixture::TearDown();
  }

  // Opens the list in the host frame, as the host's menu would.
  CSprawozdaniaFinansoweSvcView* Open() {
    EXPECT_EQ(S_OK, frame_->ActivateServiceCLSID(CLSID_CoSprawozdaniaFinansoweSvc, _variant_t()));
    CComPtr<IUnknown> active;
    EXPECT_EQ(S_OK, frame_->GetActiveService(&active));
    if (active) {
      EXPECT_EQ(S_OK, active->QueryInterface(IID_IVktServiceView, reinterpret_cast<void**>(&list_.p)));
    }
    return View();
  }
  CSprawozdaniaFinansoweSvcView* View() {
    HWND window = nullptr;
    if (!list_ || FAILED(list_->GetWindow(&window)) || !window) return nullptr;
    return dynamic_cast<CSprawozdaniaFinansoweSvcView*>(CWnd::FromHandlePermanent(window));
  }

  LONG InsertHeader(const std::wstring& name, LONG parts = 0x03, bool approved = false, LONG place = 1) {
    esf::host::ExecuteSql(Plain(),
                          L"INSERT INTO es_SprawozdanieFinNaglowek (sfn_Typ, sfn_Wariant, sfn_WersjaTechniczna, "
                          L"sfn_WersjaSchemy, sfn_Nazwa, sfn_IdRoku, sfn_OkresOd, sfn_OkresDo, sfn_Zatwierdzony, "
                          L"sfn_Wyeksportowany, sfn_Importowany, sfn_WybraneRodzaje, sfn_MiejsceSkladania) VALUES "
                          L"(1, 1, 2, '1-2', ?, 1, '2020-01-01 00:00:00', '2020-12-31 00:00:00', ?, 0, 0, ?, ?)",
                          {_variant_t(name.c_str()), _variant_t(approved), _variant_t(parts), _variant_t(place)});
    return LastId();
  }
  // An element of the part with the first type the definition allows there.
  LONG InsertElement(LONG header, LONG part, bool approved = false) {
    const LONG type = FindDefinition(1, 2)->m_parts[size_t(part)].m_allowedTypes.front();
    esf::host::ExecuteSql(Plain(),
                          L"INSERT INTO es_SprawozdanieFinElement (sfe_IdNaglowka, sfe_IdWersja, sfe_Rodzaj, "
                          L"sfe_Zatwierdzony) VALUES (?, ?, ?, ?)",
                          {_variant_t(header), _variant_t(type), _variant_t(part), _variant_t(approved)});
    return LastId();
  }
  LONG LastId() { return esf::host::VariantToLong(esf::host::QueryValue(Plain(), L"SELECT last_insert_rowid()")); }
  LONG Value(const std::wstring& sql, LONG id) {
    return esf::host::VariantToLong(esf::host::QueryValue(Plain(), sql, {_variant_t(id)}));
  }
  void RefuseRights() { Exec(L"UPDATE pd_Uzytkownik SET uz_Administrator = 0"); }

  // Makes a row current (1: the first) of the header list or the element list.
  static bool SelectRow(CBaseCnt& container, ROWCOL row) {
    CBaseGrid* grid = container.GetGrid();
    return grid && grid->SelectRowCol(row + grid->GetHeaderRows(), 1);
  }
  static LONG Rows(CBaseCnt& container) {
    CBaseGrid* grid = container.GetGrid();
    return grid ? grid->GetRecordCountFromRecordset() : -1;
  }
  // Whether the list enables the command now, as the frame asks it (-1: nobody answered).
  int State(UINT id) {
    bool enabled = false, handled = false;
    EXPECT_EQ(S_OK, frame_->CommandState(id, &enabled, &handled));
    return handled ? (enabled ? 1 : 0) : -1;
  }
  // A command as a person gives it: what it answers them is what the driver saw, which the tests read.
  void Run(UINT id) { (void)frame_->RunCommand(id); }
  HWND HeaderGrid() { return View()->GetUpperContainer().GetGrid()->m_hWnd; }
  HWND ElementGrid() { return View()->GetLowerContainer().GetGrid()->m_hWnd; }
  // The window the last tip was shown at.
  HWND LastTipAnchor() const { return driver_.tips.empty() ? nullptr : driver_.tips.back().anchor; }
  // Imports the repository's example statement through the list and makes it current.
  void ImportExample() {
    driver_.AnswerFileDialog(std::string(ESF_SOURCE_DIR) + "/examples/jednostka-inna-1-2.xml");
    driver_.OnDialog(7000).Ok();
    Run(16582);
    ASSERT_TRUE(SelectRow(View()->GetUpperContainer(), 1)) << ::testing::PrintToString(driver_.errors);
  }
  // The texts of the tips shown since the last call.
  std::vector<std::string> Tips() {
    std::vector<std::string> out;
    for (size_t i = tipsSeen_; i < driver_.tips.size(); ++i) out.push_back(driver_.tips[i].text);
    tipsSeen_ = driver_.tips.size();
    return out;
  }

  ClockPin clock_;
  CComPtr<IVktServiceView> list_;
  std::vector<DWORD> cookies_;
  size_t tipsSeen_ = 0;
};

}  // namespace list_test
