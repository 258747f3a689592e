/*
 * Builds the control that edits or shows a grid cell, chosen by the kind of the column's field.
 * CreateFieldCellControl makes the choice, and for list kinds CreatePickList runs the field's SQL
 * and fills a combo box. The caller receives a newly allocated control or null.
 */
#include "framework/extensions/factory_grid_cells.h"

#include "framework/extensions/factory_helpers.h"
#include "morfalon/grid_wnd.h"

namespace {
CString CellText(const _variant_t& value) {
  // A NULL has no string form and would make ChangeType raise an error.
  if (value.vt == VT_NULL || value.vt == VT_EMPTY) return CString();
  _variant_t text;
  text.ChangeType(VT_BSTR, &value);
  return CString(_com_util::ToUtf8(std::wstring(text.bstrVal, SysStringLen(text.bstrVal))).c_str());
}

CGXComboBox* CreatePickList(IFactoryObjectField* field, CGXGridCore* grid) {
  auto* select = FieldAs<IFactoryObjectFieldSelect>(field, "IFactoryObjectFieldSelect");
  if (!select) return nullptr;
  _RecordsetPtr rows = OpenHostSelect(ReplaceFilterPlaceholder(select->GetSql(), L""));
  // Held by a unique_ptr so that a COM error while reading rows frees the half-filled list. A row
  // (7, "Towar") becomes AddEntry("Towar", "7"), so the SQL must return at least two columns.
  auto combo = std::make_unique<CGXComboBox>(grid);
  for (; !rows->GetadoEOF(); rows->MoveNext())
    combo->AddEntry(CellText(rows->GetCollect(_variant_t(1L))), CellText(rows->GetCollect(_variant_t(0L))));
  return combo.release();
}
}  // namespace

// A row that cannot be reached, a NULL and a value with no boolean form all read as "0"; a stored
// 1 or -1 reads as "1".
BOOL CFactoryObjectCheckCell::GetValue(CString& text) {
  auto* grid = dynamic_cast<CGXAdoGrid*>(m_pGrid);
  _variant_t value;
  if (grid && grid->MoveTo(m_nRow)) value = grid->GetFieldValue(grid->GetFieldFromCol(m_nCol));
  bool checked = false;
  if (value.vt != VT_NULL && value.vt != VT_EMPTY) {
    _variant_t flag;
    checked = SUCCEEDED(VariantChangeType(&flag, &value, 0, VT_BOOL)) && flag.boolVal != VARIANT_FALSE;
  }
  text = checked ? "1" : "0";
  return TRUE;
}

CGXControl* CreateFieldCellControl(IFactoryObjectField* field, CGXGridCore* grid) {
  if (!field) return nullptr;
  switch (field->GetKind()) {
    case FO_AMOUNT:
    case FO_AMOUNT2:
      return new CPelGXCurrEdit(grid);
    case FO_DATE:
      return new CFactoryObjectDateCell(grid);
    case FO_SELECT:
    case FO_SLOWNIK:
    case FO_PERSONEL:
      return CreatePickList(field, grid);
    case FO_CHECK:
      return new CFactoryObjectCheckCell(grid);
    default:
      return nullptr;
  }
}
