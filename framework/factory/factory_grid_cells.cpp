#include "framework/factory/factory_grid_cells.h"

#include <algorithm>
#include <cwchar>
#include <limits>

#include "framework/factory/factory_field_dlg.h"
#include "framework/factory/factory_helpers.h"
#include "framework/factory/factory_trafnik_dlg.h"
#include "morfalon/grid_wnd.h"
#include "platform/base/parse_number.h"
#include "platform/com/typed_value.h"

namespace {
CString CellText(const _variant_t& value) {
  if (value.vt == VT_NULL || value.vt == VT_EMPTY) return CString();
  _variant_t text;
  text.ChangeType(VT_BSTR, &value);
  return CString(_com_util::ToUtf8(std::wstring(text.bstrVal, SysStringLen(text.bstrVal))).c_str());
}

CGXComboBox* CreatePickList(IFactoryObjectField* field, CGXGridCore* grid) {
  auto* select = FieldAs<IFactoryObjectFieldSelect>(field, "IFactoryObjectFieldSelect");
  if (!select) return nullptr;
  _RecordsetPtr rows = OpenHostSelect(ReplaceFilterPlaceholder(select->GetSql(), L""));
  auto combo = std::make_unique<CGXComboBox>(grid);
  for (; !rows->GetadoEOF(); rows->MoveNext())
    combo->AddEntry(CellText(rows->GetCollect(_variant_t(1L))), CellText(rows->GetCollect(_variant_t(0L))));
  return combo.release();
}

// The grid a lookup column's field fills; the user-interface thread's only.
CGXGridCore* g_lookupGrid = nullptr;
}  // namespace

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

HRESULT CFactoryObjectLookupCell::ShowLookup() {
  ROWCOL row = 0, col = 0;
  if (!m_pGrid || !m_pGrid->GetCurrentCell(&row, &col) || m_pGrid->GetCurrentCellControl() != this ||
      !m_pGrid->IsCellEditable(row, col))
    return S_FALSE;
  auto* select = FieldAs<IFactoryObjectFieldSelect>(m_pField, "IFactoryObjectFieldSelect");
  if (!select) return E_NOINTERFACE;
  try {
    CPelSenseSubExtFilter sense;
    sense.SetField(m_pField);
    sense.InitKind(m_kind, ReplaceFilterPlaceholder(select->GetSql(), L"", L"1=1"));
    // The window opens on the cell's record.
    CString shown;
    GetCurrentText(shown);
    const std::wstring text(CStringW(shown.GetString()).GetString());
    LONG id = 0;
    if (ParseWholeNumber<LONG>(text, std::numeric_limits<LONG>::min(), std::numeric_limits<LONG>::max(), &id))
      sense.SetText(_variant_t(id));
    const HRESULT hr = sense.ShowDictWnd();
    if (hr != S_OK) return hr;
    const _variant_t& chosen = sense.GetID();
    if (chosen.vt == VT_EMPTY || chosen.vt == VT_NULL || !m_pGrid->StartEditing()) return S_FALSE;
    _variant_t chosenText;
    chosenText.ChangeType(VT_BSTR, &chosen);
    SetCurrentText(CString(_com_util::ToUtf8(chosenText.bstrVal).c_str()));
    return m_pGrid->TransferCurrentCell(TRUE, GX_UPDATENOW, TRUE) ? S_OK : S_FALSE;
  } catch (const _com_error& e) {
    return e.Error();
  }
}

CFactoryObjectLookupScope::CFactoryObjectLookupScope(CGXGridCore* grid) : m_pPrevious(g_lookupGrid) {
  g_lookupGrid = grid;
}

CFactoryObjectLookupScope::~CFactoryObjectLookupScope() { g_lookupGrid = m_pPrevious; }

void CFactoryObjectLookupScope::ShowLookupInCurrentCell() {
  if (!g_lookupGrid) return;
  if (auto* cell = dynamic_cast<CFactoryObjectLookupCell*>(g_lookupGrid->GetCurrentCellControl()))
    (void)cell->ShowLookup();  // a key press: the lookup tells its own failures at the cell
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
    case FO_TRAFNIK_KH:
    case FO_TRAFNIK_TW:
    case FO_TRAFNIK_PK:
    case FO_TRAFNIK_PR:
    case FO_TRAFNIK_DOK:
      return new CFactoryObjectLookupCell(grid, field, *FindFactoryLookupKind(field->GetKind()));
    default:
      return nullptr;
  }
}

bool TypedCellValue(_Recordset* rs, short field, const std::wstring& text, _variant_t* value, std::wstring* why) {
  FieldPtr column = rs->GetFields()->GetItem(LONG(field));
  const DataTypeEnum type = column->GetType();
  VARTYPE vt = VT_EMPTY;
  LONG size = 0;
  switch (type) {
    case adCurrency:
      vt = VT_CY;
      break;
    case adDate:
    case adDBTimeStamp:
      vt = VT_DATE;
      break;
    case adBoolean:
      vt = VT_BOOL;
      break;
    case adTinyInt:
    case adSmallInt:
    case adInteger:
      vt = VT_I4;
      break;
    case adBigInt:
      vt = VT_I8;
      break;
    case adChar:
    case adVarChar:
    case adWChar:
    case adVarWChar:
    case adLongVarChar:
    case adLongVarWChar:
      vt = VT_BSTR;
      size = std::max(0L, long(column->GetDefinedSize()));
      break;
    default:
      *value = text.empty() ? _variant_t() : _variant_t(text.c_str());
      if (text.empty()) value->vt = VT_NULL;
      return true;
  }
  const TypedRule rule = FieldRule(vt, size);
  const TypedValue read = ReadTypedText(std::wstring_view(text), rule);
  if (!read.Taken()) {
    *why = _com_util::FromUtf8(read.why);
    return false;
  }
  if (text.empty()) {
    *value = _variant_t();
    value->vt = VT_NULL;
  } else if (rule.kind == TypedKind::Text) {
    *value = _variant_t(text.c_str());
  } else {
    *value = read.Variant();
    if (value->vt == VT_I8 && type != adBigInt) *value = _variant_t(LONG(value->llVal));
  }
  return true;
}
