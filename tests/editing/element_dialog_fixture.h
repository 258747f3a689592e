// The element dialog's world: the example statement imported into the host database through the
// objects, its element rows opened in the dialog through the element object as the statement list
// opens them, and the whole statement rebuilt and checked against the schemas afterwards.
#pragma once

#include <functional>
#include <string>

#include "editing/element_dialog.h"
#include "editing/grid_page.h"
#include "platform/com/variant_util.h"
#include "platform/grid/gxui.h"
#include "statement/statement_xml.h"
#include "statement/stored_xml.h"
#include "tests/editing/binding_fixture.h"
#include "tests/host/data/element_rows.h"

namespace edit_test {

// The first cell of a definition row that is editable, of that type, and whose position carries values
// in the XML (headings of the cash flow open their cells but store none).
inline bool FindCell(CEsfRecordsetEditGrid& grid, VARTYPE vt, ROWCOL& row, ROWCOL& col) {
  for (row = 1; row <= grid.GetRowCount(); ++row) {
    const XmlDefPozycja* p = FindPozycja(grid.GetTable()->m_positions,
                                         VariantToLongOr(grid.GetValueFromRow(row, _variant_t(kRsIdXmlDef)), -1));
    if (!p || !p->m_bHasValues) continue;
    for (col = 1; col <= grid.GetColCount(); ++col) {
      const auto kind = grid.GetCellKind(col, row);
      if (kind.editable && kind.vt == vt && !kind.userRow) return true;
    }
  }
  return false;
}

class ElementDialogTest : public BindingTest {
 protected:
  void SetUp() override {
    BindingTest::SetUp();
    esf::host::ExecuteSql(Plain(), L"INSERT INTO sl_Wojewodztwo (woj_Nazwa) VALUES ('małopolskie')");
    esf::host::ExecuteSql(Plain(), L"INSERT INTO sl_KodPKD (pkd_Kod, pkd_Opis) VALUES ('4690Z', 'Sprzedaż hurtowa')");
    header_ = ImportExample();
  }

  // An element row of the type under the header holding the XML in the stored form.
  LONG InsertStoredElement(LONG header, int32_t type, const std::wstring& xml) {
    const LONG part = GetElementType(type)->m_nPart;
    _RecordsetPtr form = esfxmltest::NewElements();
    esfxmltest::AddElement(form, type, part, xml);
    const LONG id = InsertElement(header, type, part);
    EXPECT_EQ(S_OK, AdoWritePieces(Plain(), kStoredPartPieces, id, form->GetCollect(_variant_t(kStoredXmlColumn))));
    return id;
  }

  // The statement's part of the type's kind replaced by an own filing of that type: a statement holds one
  // part of a kind.
  LONG ReplaceStoredPart(int32_t type, const std::wstring& xml) {
    const _variant_t kind(LONG(GetElementType(type)->m_nPart));
    esf::host::ExecuteSql(Plain(),
                          L"DELETE FROM es_SprawozdanieFinElementXml WHERE sfex_IdElementu IN (SELECT sfe_Id FROM "
                          L"es_SprawozdanieFinElement WHERE sfe_IdNaglowka = ? AND sfe_Rodzaj = ?)",
                          {_variant_t(header_), kind});
    esf::host::ExecuteSql(Plain(), L"DELETE FROM es_SprawozdanieFinElement WHERE sfe_IdNaglowka = ? AND sfe_Rodzaj = ?",
                          {_variant_t(header_), kind});
    return InsertStoredElement(header_, type, xml);
  }

  // The example holds no equity or cash flow statement: the part is added as an own filing of the
  // element type the example's definition offers first would store it, and chosen in the header.
  LONG AddPart(LONG part) {
    const XmlDefSprawozdanie* def = FindDefinition(TJ_INNA, ESF_WERSJA_1_2);
    const int32_t type = def->FindPart(part)->m_allowedTypes.front();
    const LONG id = InsertStoredElement(header_, type, StoredElement(type));
    esf::host::ExecuteSql(Plain(),
                          L"UPDATE es_SprawozdanieFinNaglowek SET sfn_WybraneRodzaje = sfn_WybraneRodzaje | ? WHERE "
                          L"sfn_Id = ?",
                          {_variant_t(LONG(1) << part), _variant_t(header_)});
    return id;
  }

  LONG ElementOfPart(LONG part) {
    return esf::host::VariantToLong(esf::host::QueryValue(
        Plain(), L"SELECT sfe_Id FROM es_SprawozdanieFinElement WHERE sfe_IdNaglowka = ? AND sfe_Rodzaj = ?",
        {_variant_t(header_), _variant_t(part)}));
  }
  std::wstring StoredXmlOf(LONG element) {
    std::string text;
    EXPECT_EQ(S_OK, ReadStoredXml(Plain(), element, text));
    return _com_util::FromUtf8(text);
  }
  // The statement of the header built from its rows as the export builds it, checked by the schemas.
  void ExpectStatementValidates() {
    _RecordsetPtr header = esf::host::QueryRecords(
        Plain(), L"SELECT * FROM es_SprawozdanieFinNaglowek WHERE sfn_Id = ?", {_variant_t(header_)});
    _RecordsetPtr elements = esf_test::ElementRowsWithParts(Plain(), L"sfe_IdNaglowka = ?", {_variant_t(header_)});
    std::wstring xml;
    std::string why;
    ASSERT_EQ(S_OK, StatementXml::BuildXml(nullptr, header, elements, xml, &why)) << why;
    EXPECT_EQ(S_OK, StatementXml::ValidateXml(header, xml, why)) << why;
  }

  // Opens the element for editing with the steps done inside the dialog; the answer of EditInDialog.
  HRESULT Edit(LONG element, const std::function<void(CSprawozdanieFinElementDlg&, HWND)>& steps, bool ok = true) {
    return Open(element, steps, ok, false);
  }
  // Opens the element only to be shown, does the steps and closes the dialog.
  HRESULT View(LONG element, const std::function<void(CSprawozdanieFinElementDlg&, HWND)>& steps) {
    return Open(element, steps, false, true);
  }
  HRESULT Open(LONG element, const std::function<void(CSprawozdanieFinElementDlg&, HWND)>& steps, bool ok,
               bool viewing) {
    CComPtr<IVktItem> item;
    EXPECT_EQ(S_OK, CCoSprawozdanieFinElement::CreateInstance(&item.p));
    EXPECT_EQ(S_OK, item->Load(Owner(), esf_test::V(element)));
    auto& script = driver_.OnDialog(ESF_DLG_ELEMENT).Do([&](HWND h) {
      auto* dlg = static_cast<CSprawozdanieFinElementDlg*>(CWnd::FromHandlePermanent(h));
      ASSERT_NE(dlg, nullptr);
      steps(*dlg, h);
    });
    if (ok)
      script.Ok();
    else
      script.Cancel();
    CComQIPtr<IVktItemView> view(item);
    const HRESULT hr = viewing ? view->ShowInDialog(nullptr, host_.get()) : view->EditInDialog(nullptr, host_.get());
    for (const std::string& e : driver_.errors) ADD_FAILURE() << e;
    driver_.errors.clear();
    return hr;
  }

  // Brings the page forward through the page list; the page object.
  static CSprawozdanieFinElementPageBase* ShowPage(CSprawozdanieFinElementDlg& dlg, HWND h, int32_t pageId) {
    const auto& pages = dlg.GetPages();
    for (size_t i = 0; i < pages.size(); ++i)
      if (int32_t(pages[i]->GetTemplateID()) == pageId) {
        if (HWND list = UiFindControl(h, VKT_IDC_PAGELIST); list && IsWindowVisible(list))
          EXPECT_TRUE(UiSelectIndex(list, int(i)));
        else
          dlg.GetTab().SetActivePage(int(i));
        return pages[i].get();
      }
    ADD_FAILURE() << "no page " << pageId;
    return nullptr;
  }

  // The example leaves out the accounting policies' P_7D ("pozostałe").
  static void FillPolicies(CSprawozdanieFinElementDlg& dlg, HWND h) {
    ASSERT_TRUE(UiSetText(UiFindControl(ShowPage(dlg, h, 26261)->m_hWnd, 7020), "Brak zmian zasad."));
  }

  LONG header_ = 0;
};

}  // namespace edit_test
