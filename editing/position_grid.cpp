#include "editing/position_grid.h"

#include "editing/recordset_handler.h"
#include "framework/objects/error_info.h"
#include "morfalon/vkt_messages.h"
#include "platform/base/text_util.h"
#include "platform/com/variant_util.h"
#include "platform/mfc/ui_driver.h"

namespace {
const CGXPen kErrorPen(PS_SOLID, 2, RGB(255, 0, 0));

}  // namespace

// ---- CEsfBaseEditGrid ------------------------------------------------------------------------------
CEsfBaseEditGrid::CEsfBaseEditGrid(int sourceKind)
    : m_nSourceKind(sourceKind),
      m_nLeading(sourceKind == ESF_SRC_ITEMS     ? 1
                 : sourceKind == ESF_SRC_AMOUNTS ? CRecordsetHandler::kFirstColumn
                                                 : 0) {}

int CEsfBaseEditGrid::ColumnOf(ROWCOL col) {
  const int field = GetCfgIndexForColumn(col);
  return field < 0 ? -1 : field - m_nLeading;
}

bool CEsfBaseEditGrid::CommitPendingEdit(CBaseCnt& cnt, ROWCOL& row, ROWCOL& col, CString& typed, std::string& reason) {
  row = col = 0;
  typed.Empty();
  reason.clear();
  if (!m_hWnd) return true;
  if (GetCurrentCell(&row, &col))
    if (CGXControl* editor = GetCurrentCellControl(); editor && editor->IsActive()) editor->GetCurrentText(typed);
  if (cnt.UpdateIfNeeded() != FALSE) return true;
  // The editor has handed its text to the row being edited: the value refused is the one the cell holds.
  if (typed.IsEmpty() && row && col) typed = GetValueRowCol(row, col);
  reason = RefusalReason(col, typed);
  // The row is stored whole: the value refused may stand in another of its cells than the current one.
  if (reason.empty() && row) {
    ROWCOL other = 0;
    CString held;
    std::string why;
    if (RefusedCell(row, other, held, why)) {
      col = other;
      typed = held;
      reason = std::move(why);
    }
  }
  return false;
}

bool CEsfBaseEditGrid::RefusedCell(ROWCOL row, ROWCOL& col, CString& typed, std::string& reason) {
  for (ROWCOL c = 1; c <= GetColCount(); ++c) {
    const CString held = GetValueRowCol(row, c);
    if (std::string why = LengthRefusal(c, held); !why.empty()) {
      col = c;
      typed = held;
      reason = std::move(why);
      return true;
    }
  }
  return false;
}

void CEsfBaseEditGrid::ShowCellRefusal(ROWCOL row, ROWCOL col, const CString& typed) {
  const std::string reason = RefusalReason(col, typed);
  UiTip tip;
  tip.kind = UiTipKind::ControlError;
  tip.anchor = GridWnd() ? GridWnd()->GetSafeHwnd() : nullptr;
  tip.title = "Błąd";
  tip.text = m_refusalText ? m_refusalText(row, col, typed, reason) : PendingCellText(typed, "", "", reason);
  tip.icon = MB_ICONHAND;
  UiShowTip(tip);
}

void CEsfBaseEditGrid::OnUpdateFailed(const CString& message) {
  // The platform's text names the field by its column in the recordset: the page names the cell as a
  // person sees it.
  ROWCOL col = 0;
  CString typed;
  std::string reason;
  const ROWCOL row = GetEditRow();
  if (!m_refusalText || row == GX_INVALID) {
    CEditGrid::OnUpdateFailed(message);
    return;
  }
  // A refusal no field explains is said at the cell the person left.
  if (!RefusedCell(row, col, typed, reason)) {
    ROWCOL current = 0;
    if (!GetCurrentCell(&current, &col)) col = 1;
    typed = GetValueRowCol(row, col);
  }
  CEditGrid::OnUpdateFailed(CString(m_refusalText(row, col, typed, reason).c_str()));
}

std::string CEsfBaseEditGrid::LengthRefusal(ROWCOL col, const CString& typed) {
  try {
    _Recordset* rs = OnGetRecordset();
    const short field = GetFieldFromCol(col);
    if (!rs || field < 0) return std::string();
    FieldPtr f = rs->GetFields()->GetItem(LONG(field));
    const DataTypeEnum type = f->GetType();
    const LONG size = f->GetDefinedSize();
    const size_t length = typed.Wide().size();
    if ((type == adVarChar || type == adVarWChar || type == adChar || type == adWChar) && size > 0 &&
        length > size_t(size))
      return "może mieć co najwyżej " + std::to_string(size) + " znaków, a ma " + std::to_string(length);
    return std::string();
  } catch (const _com_error&) {
    // Without its field nothing is known to be refused there.
    return std::string();
  }
}

std::string CEsfBaseEditGrid::RefusalReason(ROWCOL col, const CString& typed) {
  try {
    _Recordset* rs = OnGetRecordset();
    const short field = GetFieldFromCol(col);
    if (!rs || field < 0) return std::string();
    FieldPtr f = rs->GetFields()->GetItem(LONG(field));
    const LONG size = f->GetDefinedSize();
    const size_t length = typed.Wide().size();
    switch (f->GetType()) {
      case adVarChar:
      case adVarWChar:
      case adChar:
      case adWChar:
        if (size > 0 && length > size_t(size))
          return "może mieć co najwyżej " + std::to_string(size) + " znaków, a ma " + std::to_string(length);
        return std::string();
      case adCurrency:
        return "kolumna przyjmuje kwotę, z co najwyżej dwoma miejscami po przecinku";
      case adDouble:
      case adInteger:
        return "kolumna przyjmuje liczbę";
      default:
        return std::string();
    }
  } catch (const _com_error&) {
    // Without its field the reason is not known; the value and the cell are still said.
    return std::string();
  }
}

std::string CEsfBaseEditGrid::PendingCellText(const CString& typed, const std::string& column, const std::string& row,
                                              const std::string& reason) {
  constexpr size_t kShown = 60;
  std::wstring text = typed.Wide();
  if (text.size() > kShown) text = text.substr(0, kShown) + L"…";
  const size_t first = row.find_first_not_of(' ');
  // A row is named by its title, shortened as the value is: the message stays one line a person reads.
  std::wstring name = _com_util::FromUtf8(first == std::string::npos ? "" : row.substr(first).c_str());
  if (name.size() > kShown) name = name.substr(0, kShown) + L"…";
  return "Wartość \"" + _com_util::ToUtf8(text) + "\" w kolumnie \"" + column + "\" pozycji \"" +
         _com_util::ToUtf8(name) + "\" nie została przyjęta" + (reason.empty() ? std::string() : ": " + reason) +
         ". Popraw ją albo usuń.";
}

void CEsfBaseEditGrid::ClearErrors() {
  m_errors.clear();
  if (m_hWnd) Redraw();
}

void CEsfBaseEditGrid::AddError(const EsfFieldError& error) {
  m_errors.push_back(error);
  if (m_hWnd) Redraw();
}

bool CEsfBaseEditGrid::HasError(const _variant_t& rowId, int column) const {
  // Integer values only: a text that happens to hold digits is no Level or Id.
  if (!IsIntegerType(rowId.vt) || column < 0) return false;
  const LONG id = VariantToLongOr(rowId, 0);
  for (const EsfFieldError& e : m_errors)
    if (e.m_nRowId == id && e.m_nColumn == column) return true;
  return false;
}

BOOL CEsfBaseEditGrid::GetStyleRowCol(ROWCOL row, ROWCOL col, CGXStyle& style, GXModifyType mt, int nType) {
  BOOL result = CEditGrid::GetStyleRowCol(row, col, style, mt, nType);
  if (row < FirstDataRow() || m_errors.empty()) return result;
  try {
    _Recordset* rs = OnGetRecordset();
    if (!rs || rs->GetadoEOF() || rs->GetBOF()) return result;
    const long record = GetRecordFromRow(row);
    if (record < 0) return result;
    CRecordsetBookmark keep(rs);
    const _variant_t id = GetValueFromRow(row, _variant_t(kRsId));
    // A frame is drawn by the error cell and its neighbours: the left neighbour draws its right edge,
    // the cell below its top edge.
    if (col + 1 <= GetColCount() && HasError(id, ColumnOf(col + 1))) {
      style.SetBorders(gxBorderRight, kErrorPen);
      result = TRUE;
    }
    if (col != 0 && row > FirstDataRow() && HasError(GetValueFromRow(row - 1, _variant_t(kRsId)), ColumnOf(col))) {
      style.SetBorders(gxBorderTop, kErrorPen);
      result = TRUE;
    }
    if (col != 0 && HasError(id, ColumnOf(col))) {
      result = TRUE;
      const int column = ColumnOf(col);
      for (const EsfFieldError& e : m_errors)
        if (e.m_nRowId == VariantToLongOr(id, 0) && e.m_nColumn == column) {
          style.SetUserAttribute(ESF_GX_ERROR_TEXT, CString(e.m_strText.c_str()));
          break;
        }
      style.SetTextColor(RGB(255, 0, 0));
      style.SetBorders(gxBorderTop, kErrorPen).SetBorders(gxBorderRight, kErrorPen);
      if (long(row - FirstDataRow() + 1) == OnGetRecordCount()) style.SetBorders(gxBorderBottom, kErrorPen);
    }
  } catch (const _com_error&) {
    // Drawing asks for styles all the time: the cell is drawn without its error mark rather than not at all.
  }
  return result;
}

BOOL CEsfBaseEditGrid::OnValidateCell(ROWCOL row, ROWCOL col) {
  CGXControl* editor = GetCurrentCellControl();
  if (!editor) return CEditGrid::OnValidateCell(row, col);
  CString text;
  editor->GetCurrentText(text);
  const std::string why = NonXmlCharProblem(text.Wide());
  if (why.empty()) return CEditGrid::OnValidateCell(row, col);
  UiTip tip;
  tip.kind = UiTipKind::ControlError;
  tip.anchor = GridWnd() ? GridWnd()->GetSafeHwnd() : nullptr;
  tip.title = "Niepoprawny tekst";
  tip.text = why;
  tip.icon = MB_ICONHAND;
  UiShowTip(tip);
  return FALSE;
}

void CEsfBaseEditGrid::PreUpdateRecordset() {
  CEditGrid::PreUpdateRecordset();
  if (!IsAddNewMode()) return;
  try {
    _Recordset* rs = OnGetRecordset();
    if (!rs || rs->GetadoEOF() || rs->GetBOF()) return;
    LONG highest = 0;
    {
      CRecordsetBookmark keep(rs);
      _RecordsetPtr clone = rs->Clone(adLockUnspecified);
      clone->PutSort(L"Id DESC");
      for (clone->MoveFirst(); !clone->GetadoEOF(); clone->MoveNext()) {
        const _variant_t id = clone->GetCollect(_variant_t(kRsId));
        if (IsIntegerType(id.vt)) highest = std::max(highest, VariantToLongOr(id, 0));
      }
    }
    rs->PutCollect(_variant_t(kRsId), _variant_t(highest + 1));
  } catch (const _com_error& e) {
    TipMsgBox(m_hWnd, "Błąd", _com_util::ToUtf8(ComErrorText(e)).c_str(), MB_ICONHAND);
  }
}

// ---- CEsfRecordsetEditGrid -------------------------------------------------------------------------
CEsfRecordsetEditGrid::CEsfRecordsetEditGrid() : CEsfBaseEditGrid(ESF_SRC_AMOUNTS) {
  // Rows of a tree come from its positions: a person adds them through the page's commands.
  SetCanAppend(FALSE);
  RegisterControl(PEL_IDS_CTRL_CURREDIT, new CPelGXCurrEdit(this));
}

CEsfRecordsetEditGrid::CellKind CEsfRecordsetEditGrid::GetCellKind(ROWCOL col, ROWCOL row) {
  CellKind kind;
  const int i = ColumnOf(col);
  if (!m_pTable || i < 0 || i >= int(m_pTable->m_columns.size())) return kind;
  const _variant_t def = GetValueFromRow(row, _variant_t(kRsIdXmlDef));
  if (!IsIntegerType(def.vt) || VariantToLongOr(def, 0) <= 0) return kind;
  const XmlDefPozycja* position = FindPozycja(m_pTable->m_positions, VariantToLongOr(def, 0));
  if (!position) return kind;
  kind.userRow = position->m_bUserPosition;
  // A position that only groups others writes no value of its own: its cells take no typing.
  const bool bit = position->m_bHasValues && ((position->m_nEditableColumns >> i) & 1u);
  switch (m_pTable->m_columns[size_t(i)].m_nType) {
    case ESF_COL_AMOUNT:
      kind = {VT_CY, bit, kind.userRow};
      break;
    case ESF_COL_TEXT:
      kind = {VT_BSTR, bit, kind.userRow};
      break;
    case ESF_COL_THOUSANDS:
      kind = {VT_I8, bit, kind.userRow};
      break;
    case ESF_COL_TITLE:
      kind.vt = kind.userRow ? VT_BSTR : VT_NULL;
      kind.editable = kind.userRow;
      break;
    case ESF_COL_VALUE:
      kind = {VARTYPE(position->m_nValueCellKind), bit, kind.userRow};
      break;
    default:
      break;
  }
  return kind;
}

std::string CEsfRecordsetEditGrid::ReadOnlyCellReason(ROWCOL row, ROWCOL col) {
  const int i = ColumnOf(col);
  if (!m_pTable || i < 0 || i >= int(m_pTable->m_columns.size()) || row < FirstDataRow()) return std::string();
  const XmlDefPozycja* position =
      FindPozycja(m_pTable->m_positions, VariantToLongOr(GetValueFromRow(row, _variant_t(kRsIdXmlDef)), 0));
  const int type = m_pTable->m_columns[size_t(i)].m_nType;
  if (!position || position->m_bHasValues || type == ESF_COL_TITLE || type == ESF_COL_TAG) return std::string();
  return "Pozycja tylko grupuje inne pozycje i nie ma własnych wartości: wpisz je w pozycjach, które grupuje.";
}

void CEsfRecordsetEditGrid::ClearCurrentValue() {
  ROWCOL row = 0, col = 0;
  if (!GetCurrentCell(&row, &col)) return;
  if (GetCellKind(col, row).editable) {
    _variant_t null;
    null.vt = VT_NULL;
    SetValueToRow(row, _variant_t(LONG(GetCfgIndexForColumn(col))), null);
    if (CGXControl* editor = GetCurrentCellControl()) editor->Reset();
  }
  RedrawRowCol(CGXRange().SetRows(row));
}

void CEsfRecordsetEditGrid::MoveToNextEditableCell() {
  ROWCOL row = 0, col = 0;
  if (!GetCurrentCell(&row, &col)) return;
  // What was typed is taken into the row first: a value the row refuses keeps the current cell on it, so
  // that the person sees where, and OK names that cell.
  CString why;
  if (!Update(&why)) {
    if (!why.IsEmpty()) OnUpdateFailed(why);
    return;
  }
  const ROWCOL rows = GetRowCount(), cols = GetColCount();
  for (ROWCOL r = row, c = col + 1; r <= rows; ++r, c = 1)
    for (; c <= cols; ++c)
      if (GetCellKind(c, r).editable) {
        SelectRowCol(r, c);
        return;
      }
}

BOOL CEsfRecordsetEditGrid::PreTranslateMessage(MSG* pMsg) {
  if (pMsg && pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN && GetKeyState(VK_CONTROL) >= 0 &&
      GetKeyState(VK_SHIFT) >= 0) {
    MoveToNextEditableCell();
    return TRUE;
  }
  return CEsfBaseEditGrid::PreTranslateMessage(pMsg);
}

BOOL CEsfRecordsetEditGrid::GetStyleRowCol(ROWCOL row, ROWCOL col, CGXStyle& style, GXModifyType mt, int nType) {
  const BOOL result = CEsfBaseEditGrid::GetStyleRowCol(row, col, style, mt, nType);
  if (row < FirstDataRow() || GetRecordFromRow(row) < 0) return result;
  if (col == 0) {
    if (GetCellKind(1, row).editable) return result;
    style.SetInterior(ESF_READONLY_CELL);
    return TRUE;
  }
  // An error cell keeps its red text.
  if (!style.GetIncludeUserAttribute(ESF_GX_ERROR_TEXT)) style.SetTextColor(RGB(0, 0, 0));
  const CellKind kind = GetCellKind(col, row);
  if (m_bReadOnly || !kind.editable) {
    style.SetInterior(ESF_READONLY_CELL).SetReadOnly(TRUE);
    return TRUE;
  }
  style.SetReadOnly(FALSE);
  if (kind.vt == VT_CY) {
    // The schemas' amount type: two decimals, sixteen digits.
    style.SetHorizontalAlignment(DT_RIGHT)
        .SetControl(PEL_IDS_CTRL_CURREDIT)
        .SetUserAttribute(PEL_CURREDIT_DECIMALS, "2")
        .SetUserAttribute(PEL_CURREDIT_DIGITS, "16");
  } else if (kind.vt == VT_I8) {
    // The schemas' amount in thousands: whole, thirteen digits; typed and refused as the złoty's are.
    style.SetHorizontalAlignment(DT_RIGHT)
        .SetControl(PEL_IDS_CTRL_CURREDIT)
        .SetUserAttribute(PEL_CURREDIT_DECIMALS, "0")
        .SetUserAttribute(PEL_CURREDIT_DIGITS, "13");
  }
  if (kind.userRow) style.SetFont(CGXFont().SetItalic(TRUE));
  return TRUE;
}

BOOL CEsfRecordsetEditGrid::OnValidateCell(ROWCOL row, ROWCOL col) {
  if (!CEsfBaseEditGrid::OnValidateCell(row, col)) return FALSE;
  const int i = ColumnOf(col);
  if (!m_pTable || i < 0 || i >= int(m_pTable->m_columns.size()) ||
      m_pTable->m_columns[size_t(i)].m_nType != ESF_COL_TITLE)
    return TRUE;
  CGXControl* editor = GetCurrentCellControl();
  if (!editor) return TRUE;
  const _variant_t level = GetValueFromRow(row, _variant_t(kRsLevel));
  CString text;
  editor->GetCurrentText(text);
  std::wstring value = Trim(text.Wide());
  for (LONG l = IsIntegerType(level.vt) ? VariantToLongOr(level, 1) : 1; l > 1; --l) value.insert(0, L"   ");
  // A title the row cannot hold stays typed in its cell, refused, and the grid says why.
  if (!SetValueToRow(row, _variant_t(LONG(GetCfgIndexForColumn(col))), _variant_t(value.c_str()))) {
    ShowCellRefusal(row, col, text);
    return FALSE;
  }
  editor->SetCurrentText(CString(value));
  return TRUE;
}
