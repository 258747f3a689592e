/*
 * Puts a grid configuration onto a recordset grid and turns cell values into shown texts and typed
 * texts back into values. ApplyCfg fixes which configuration column each grid column shows, and
 * loading and storing cells rely on that mapping, so it must run again when the configuration
 * changes. Rows are found by key and read by moving the recordset to the row's record. Row, sort
 * and selection changes go to the container unless a CGridLocker holds the grid's lock, while
 * stored and deleted rows refresh its sums regardless. The amount editor checks a typed number
 * before the cell takes it.
 */
#include "morfalon/grid_wnd.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "morfalon/grid_cnt.h"
#include "platform/com/comdef.h"
#include "platform/com/typed_value.h"
#include "platform/mfc/oledate.h"
#include "platform/mfc/ui_driver.h"

namespace {
// The n-th line of a "\n"-separated list, or null.
bool ListItem(const std::string& list, long n, std::string& out) {
  if (n < 0) return false;
  size_t start = 0;
  for (long i = 0; i < n; ++i) {
    start = list.find('\n', start);
    if (start == std::string::npos) return false;
    ++start;
  }
  size_t end = list.find('\n', start);
  out = list.substr(start, end == std::string::npos ? std::string::npos : end - start);
  return true;
}
}  // namespace

// ---- CFixedAdoGridWnd ----------------------------------------------------------------------------
IMPLEMENT_DYNAMIC(CFixedAdoGridWnd, CGXAdoRecordWnd)

void CFixedAdoGridWnd::ApplyCfg(const CMapCustGridCfg& cfg) {
  // Old headings are blanked while m_colCfg still has its old size; otherwise a narrower
  // configuration would leave headings behind in the columns it no longer uses.
  for (ROWCOL c = 1; c <= ROWCOL(m_colCfg.size()); ++c) StoreStyleRowCol(0, c, nullptr);
  m_cfg = cfg;
  m_colCfg.clear();
  std::vector<short> fields;
  // fields and m_colCfg grow together, so entry k of both belongs to grid column k + 1. If
  // configuration column 0 is hidden and column 1 shows field 4, grid column 1 gets field 4 and
  // m_colCfg[0] is 1.
  for (size_t i = 0; i < m_cfg.columns.size(); ++i) {
    const CCustColCfg& c = m_cfg.columns[i];
    if (!c.visible || c.fieldIndex < 0) continue;
    fields.push_back(short(c.fieldIndex));
    m_colCfg.push_back(int(i));
  }
  SetFieldColumns(fields);
  // A check box reads as the yes and no of the other columns.
  SetCheckBoxTexts(dorn_lpszStatusBoolNieTak);
  for (ROWCOL col = 1; col <= ROWCOL(m_colCfg.size()); ++col) {
    const CCustColCfg& c = m_cfg.columns[size_t(m_colCfg[col - 1])];
    CGXStyle heading;
    heading.SetValue(CString(c.caption.c_str()));
    StoreStyleRowCol(0, col, &heading, gxCopy);
    SetColWidth(col, col, c.width);
    CGXStyle style;
    style.SetReadOnly(!c.editable);
    // These two formats name a rendering, not a pattern: the amount is rounded in
    // CBaseGrid::OnLoadCellStyle, and the other becomes a check box below.
    if (c.format != szFormatCy0Dec && c.format != szFormatBoolTrueFalse && !c.format.empty())
      style.SetFormat(CString(c.format.c_str()));
    if ((c.flags & PCI_CHECK) || c.kind == PCC_KIND_CHECK || c.format == szFormatBoolTrueFalse)
      style.SetControl(GX_IDS_CTRL_CHECKBOX);
    if (c.flags & PCI_RIGHT) style.SetHorizontalAlignment(DT_RIGHT);
    SetColStyle(col, style);
  }
  Redraw();
}

int CFixedAdoGridWnd::GetCfgColumn(ROWCOL col) {
  return col >= 1 && col <= ROWCOL(m_colCfg.size()) ? m_colCfg[col - 1] : -1;
}

// ---- CBaseGrid -----------------------------------------------------------------------------------
IMPLEMENT_DYNAMIC(CBaseGrid, CFixedAdoGridWnd)

CBaseGrid::CBaseGrid() = default;
CBaseGrid::~CBaseGrid() {
  if (m_pContainer) m_pContainer->OnGridDestroyed(this);
}

_variant_t CBaseGrid::GetID() {
  ROWCOL row = 0, col = 0;
  // A current cell may stand in a row without a record, such as the row for new rows; that gives
  // VT_EMPTY just like no current cell.
  if (!GetCurrentCell(&row, &col) || GetRecordFromRow(row) < 0) return _variant_t();
  return m_strKeyField.empty() ? GetValueFromRow(row, _variant_t(0L))
                               : GetValueFromRow(row, _variant_t(m_strKeyField.c_str()));
}

ROWCOL CBaseGrid::FindRowByID(const _variant_t& id) {
  // GetValueFromRow answers VT_EMPTY for a value it cannot read, so an empty id could otherwise
  // match such a row.
  if (id.vt == VT_EMPTY || id.vt == VT_NULL) return GX_INVALID;
  const CString wanted = ValueToText(id);
  const _variant_t field = m_strKeyField.empty() ? _variant_t(0L) : _variant_t(m_strKeyField.c_str());
  // A negative record count is taken as 0, which puts last on the header rows. Keys are compared
  // as texts, and with duplicate keys the topmost row is returned.
  const ROWCOL last = GetHeaderRows() + ROWCOL(std::max(0L, OnGetRecordCount()));
  for (ROWCOL row = FirstDataRow(); row <= last; ++row)
    if (ValueToText(GetValueFromRow(row, field)) == wanted) return row;
  return GX_INVALID;
}

BOOL CBaseGrid::MoveToField(ROWCOL row, const _variant_t& field, FieldPtr& out) {
  _Recordset* rs = OnGetRecordset();
  FieldsPtr fields;
  // Moving comes before reading because an ADO field gives the value of the recordset's current
  // record. The position stays on that row afterwards; a caller that needs the old one has to keep
  // it.
  if (!rs || !MoveTo(row) || FAILED(rs->get_Fields(&fields))) return FALSE;
  _variant_t index = field;
  // Other integer types become VT_I4 so that an index reaches get_Item in one form; a field name
  // passes unchanged.
  if (index.vt == VT_I2 || index.vt == VT_UI4 || index.vt == VT_INT) index.ChangeType(VT_I4);
  return SUCCEEDED(fields->get_Item(index, &out)) && out;
}

_variant_t CBaseGrid::GetValueFromRow(ROWCOL row, const _variant_t& field) {
  FieldPtr f;
  _variant_t value;
  if (!MoveToField(row, field, f) || FAILED(f->get_Value(&value))) return _variant_t();
  return value;
}

BOOL CBaseGrid::SetValueToRow(ROWCOL row, const _variant_t& field, const _variant_t& value) {
  FieldPtr f;
  if (!MoveToField(row, field, f)) return FALSE;
  _Recordset* rs = OnGetRecordset();
  // Update is not tried when the field refuses the value. A failure of either step cancels the
  // pending edit, and the row is redrawn only after both succeed.
  if (FAILED(f->put_Value(value)) || FAILED(rs->raw_Update(vtMissing, vtMissing))) {
    // The refused value is what the caller hears of; a cancel refused too leaves the edit for the
    // recordset's next Update or CancelUpdate to end.
    (void)rs->raw_CancelUpdate();
    return FALSE;
  }
  RedrawRowCol(CGXRange().SetRows(row));
  return TRUE;
}

BOOL CBaseGrid::PostAdd(const _variant_t& id) {
  // The search must follow the requery, since a new record is not among the old rows and row
  // numbers may change.
  Requery();
  ROWCOL row = FindRowByID(id);
  if (row == GX_INVALID) return FALSE;
  ROWCOL curRow = 0, curCol = 0;
  if (!GetCurrentCell(&curRow, &curCol)) curCol = FirstDataCol();
  // The current column is kept but held within the grid: column 7 becomes 5 if only five columns
  // are left.
  SelectRowCol(row, std::min(curCol, GetColCount()));
  return TRUE;
}

// A changed record may have moved in the sort order or left the filter, so it is looked up again
// as an added one is.
BOOL CBaseGrid::PostEdit(const _variant_t& id) { return PostAdd(id); }

BOOL CBaseGrid::PostDel(const _variant_t&) {
  Requery();
  return TRUE;
}

void CBaseGrid::Requery() {
  if (m_pContainer)
    m_pContainer->Refresh();
  else
    OnRefresh();
}

void CBaseGrid::OnRefresh() {
  CFixedAdoGridWnd::OnRefresh();
  // The row under the current cell may be another record now: the container hears of it.
  ROWCOL row = 0, col = 0;
  if (m_pContainer && !m_nLock) m_pContainer->OnGridCurRowChanged(GetCurrentCell(&row, &col) ? row : GX_INVALID);
}

void CBaseGrid::SelectAllRows() {
  if (GetAllowMultiSelect()) SelectRange(CGXRange().SetTable());
}

BOOL CBaseGrid::SelectRowCol(ROWCOL row, ROWCOL col) {
  ClearSelection();
  return SetCurrentCell(row, col);
}

long CBaseGrid::GetRecordCountFromRecordset() { return OnGetRecordCount(); }

// This is the recordset's field index, unlike GetCfgColumn, which gives a position in
// m_cfg.columns; the two must not be interchanged.
int CBaseGrid::GetCfgIndexForColumn(ROWCOL col) { return GetFieldFromCol(col); }

void CBaseGrid::PreUpdateRecordset() {}

void CBaseGrid::OnPrepareRecordUpdate(ROWCOL, BOOL) { PreUpdateRecordset(); }

BOOL CBaseGrid::OnFlushCellValue(ROWCOL row, ROWCOL col, LPCTSTR text) {
  const int i = GetCfgColumn(col);
  if (i >= 0 && text) {
    const CCustColCfg& c = m_cfg.columns[size_t(i)];
    CString typed(text);
    // With the list "Nie\nTak", the text "Tak" matches at n = 1 and "1" is stored. The match is
    // exact, case included, and the first of equal texts wins. A text not in the list goes on to
    // the base as typed.
    if (c.kind == PCC_KIND_LIST) {
      std::string item;
      for (long n = 0; ListItem(c.valueList, n, item); ++n)
        if (item == text) return CFixedAdoGridWnd::OnFlushCellValue(row, col, std::to_string(n).c_str());
    } else if (c.kind == PCC_KIND_DATE_CELL) {
      // The typed text is trimmed and parsed, then passed on in COleDateTime's default format; if
      // it does not parse, the base gets the original text.
      COleDateTime date;
      if (date.ParseDateTime(typed.Trim().GetString()))
        return CFixedAdoGridWnd::OnFlushCellValue(row, col, date.Format().GetString());
    }
  }
  return CFixedAdoGridWnd::OnFlushCellValue(row, col, text);
}

BOOL CBaseGrid::OnLoadCellStyle(ROWCOL row, ROWCOL col, CGXStyle& style, LPCTSTR existing) {
  if (!CFixedAdoGridWnd::OnLoadCellStyle(row, col, style, existing)) return FALSE;
  int i = GetCfgColumn(col);
  if (i < 0) return TRUE;
  const CCustColCfg& c = m_cfg.columns[size_t(i)];
  if (!c.valueList.empty() || c.format == szFormatCy0Dec) {
    // The field's own value is read, because the style may already hold formatted text. Null, or a
    // value that is no number, keeps what the base class loaded.
    _variant_t value = GetFieldValue(GetFieldFromCol(col));
    if (value.vt == VT_EMPTY || value.vt == VT_NULL) return TRUE;
    VARIANT number;
    VariantInit(&number);
    // A boolean picks the list's second text for true (its number would be -1).
    if (value.vt == VT_BOOL) value = _variant_t(value.boolVal ? 1L : 0L);
    if (FAILED(VariantChangeType(&number, &value, 0, VT_R8))) return TRUE;
    std::string text;
    if (!c.valueList.empty()) {
      // A value outside the list, such as 7 in a list of six texts, leaves the base's text
      // showing.
      if (ListItem(c.valueList, std::lround(number.dblVal), text)) style.SetValue(CString(text.c_str()));
    } else {
      // Halves round away from zero: 1234.5 shows as 1235 and -1234.5 as -1235. Only the shown
      // text changes, not the field.
      style.SetValue(CString(std::to_string(std::llround(number.dblVal)).c_str()));
    }
  }
  return TRUE;
}

BOOL CBaseGrid::OnStartEditing(ROWCOL row, ROWCOL col) { return CFixedAdoGridWnd::OnStartEditing(row, col); }

BOOL CBaseGrid::OnDeleteRow(ROWCOL row) {
  CRowColArray rows;
  rows.Add(row);
  const BOOL deleted = DeleteRows(rows);
  if (deleted && m_pContainer) m_pContainer->RefreshSummary();
  return deleted;
}

BOOL CBaseGrid::ProcessKeys(CWnd* sender, UINT message, UINT ch, UINT repeat, UINT flags) {
  // Key combinations with Ctrl or Alt, and messages other than a key press, keep the grid kit's
  // handling.
  if (message != WM_KEYDOWN || GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0)
    return CFixedAdoGridWnd::ProcessKeys(sender, message, ch, repeat, flags);
  if (ch == VK_INSERT && m_pContainer && m_pContainer->RunRowCommand(CBaseCnt::ROW_ADD)) return TRUE;
  // In a list Enter changes the current row, as its menu's "Zmień" does; a text typed over a cell is stored by it.
  if (ch == VK_RETURN && !IsEditGrid() && !IsRecordDirty() && m_pContainer) {
    const CGXControl* typing = GetCurrentCellControl();
    if (!(typing && (typing->IsActive() || typing->GetModify())) && m_pContainer->RunRowCommand(CBaseCnt::ROW_EDIT))
      return TRUE;
  }
  if (ch != VK_DELETE || !m_bRowKeys) return CFixedAdoGridWnd::ProcessKeys(sender, message, ch, repeat, flags);
  CRowColArray chosen;
  // Only rows really selected count here; CListEnum asks with TRUE instead, to fall back on the
  // current row.
  GetSelectedRows(chosen, FALSE, FALSE);
  if (!chosen.IsEmpty()) {
    if (!IsEditGrid()) return m_pContainer && m_pContainer->RunRowCommand(CBaseCnt::ROW_DELETE);
    if (IsReadOnly()) return TRUE;
    std::vector<ROWCOL> rows;
    // Header rows and rows without a record, such as the one for new rows, are left out.
    for (INT_PTR i = 0; i < chosen.GetSize(); ++i)
      if (chosen[i] >= FirstDataRow() && GetRecordFromRow(chosen[i]) >= 0) rows.push_back(chosen[i]);
    // Deleting from the highest row down keeps the remaining numbers valid: if row 3 went first,
    // the chosen row 5 would have become row 4.
    std::sort(rows.rbegin(), rows.rend());
    ClearSelection();
    // The rows are deleted as chosen: one refused (by its hooks or its record) keeps its place, the others go.
    for (ROWCOL row : rows) (void)OnDeleteRow(row);
    Redraw();
    return TRUE;
  }
  ROWCOL row = 0, col = 0;
  // The row for new rows holds no record: a cell cleared there before anything was typed into the row is no row.
  if (IsEditGrid() && GetCurrentCell(&row, &col) && row == GetAppendRow() && GetRecordFromRow(row) < 0 &&
      !(IsRecordDirty() && GetEditRow() == row)) {
    if (CGXControl* control = GetCurrentCellControl()) control->Reset();
    RedrawRowCol(row, col);
    return TRUE;
  }
  return CFixedAdoGridWnd::ProcessKeys(sender, message, ch, repeat, flags);
}

BOOL CBaseGrid::OnFlushRecord(ROWCOL row, CString* message) {
  // The record is stored first because RefreshSummary reads the amounts back from the grid's rows.
  const BOOL stored = CFixedAdoGridWnd::OnFlushRecord(row, message);
  if (stored && m_pContainer) m_pContainer->RefreshSummary();
  return stored;
}

void CBaseGrid::OnMovedCurrentCell(ROWCOL row, ROWCOL col) {
  CFixedAdoGridWnd::OnMovedCurrentCell(row, col);
  if (m_pContainer && !m_nLock) m_pContainer->OnGridCurRowChanged(row);
}

void CBaseGrid::OnChangedSort() {
  CFixedAdoGridWnd::OnChangedSort();
  if (m_pContainer && !m_nLock) m_pContainer->OnGridSortChanged();
}

void CBaseGrid::OnChangedSelection(const CGXRange* range, BOOL isDragging, BOOL isKeyboard) {
  CFixedAdoGridWnd::OnChangedSelection(range, isDragging, isKeyboard);
  if (m_pContainer && !m_nLock) m_pContainer->OnGridSelCountChanged(GetSelectedRowCount());
}

IMPLEMENT_DYNAMIC(CListGrid, CBaseGrid)
CListGrid::CListGrid() {
  SetReadOnly(TRUE);
  SetAllowMultiSelect(TRUE);
}

IMPLEMENT_DYNAMIC(CListGridEx, CListGrid)

IMPLEMENT_DYNAMIC(CEditGrid, CBaseGrid)
CEditGrid::CEditGrid() {
  SetCanAppend(TRUE);
  SetAllowMultiSelect(FALSE);
}

// ---- CListEnum, CGridLocker, CRecordsetBookmark --------------------------------------------------
BOOL CListEnum::Reset(CBaseGrid* grid, ULONG* count) {
  // Emptied before the grid is checked, so after a failed Reset, Next finds no rows instead of
  // those of an earlier grid. The row numbers are a snapshot and do not follow later deletions.
  m_rows.RemoveAll();
  m_nPos = 0;
  if (!grid) return FALSE;
  grid->GetSelectedRows(m_rows, FALSE, TRUE);
  if (count) *count = ULONG(m_rows.GetSize());
  return TRUE;
}

BOOL CListEnum::Next(ROWCOL& row) {
  if (m_nPos >= m_rows.GetSize()) return FALSE;
  row = m_rows[m_nPos++];
  return TRUE;
}

BOOL CListEnum::Skip(ULONG n) {
  // With three rows and position 1, Skip(2) reaches the end and succeeds, while Skip(3) stops at
  // the end and returns FALSE.
  if (m_nPos + INT_PTR(n) > m_rows.GetSize()) {
    m_nPos = m_rows.GetSize();
    return FALSE;
  }
  m_nPos += INT_PTR(n);
  return TRUE;
}

CGridLocker::CGridLocker(CBaseGrid* grid, BOOL lock) : m_pGrid(grid), m_bLocked(grid && lock) {
  // A count rather than a flag lets lockers nest. The grid must outlive the locker, and notices
  // held back meanwhile are not sent on release.
  if (m_bLocked) ++m_pGrid->m_nLock;
}

CGridLocker::~CGridLocker() {
  if (m_bLocked) --m_pGrid->m_nLock;
}

CRecordsetBookmark::CRecordsetBookmark(_Recordset* rs) : m_rs(rs) {
  VARIANT_BOOL bof = VARIANT_TRUE, eof = VARIANT_TRUE;
  // Both flags start as true, so a failed call counts as no current record; the bookmark then
  // stays empty and the destructor moves nothing.
  if (m_rs && SUCCEEDED(m_rs->get_BOF(&bof)) && SUCCEEDED(m_rs->get_EOF(&eof)) && !bof && !eof)
    (void)m_rs->get_Bookmark(&m_bookmark);  // a row that cannot be marked is not gone back to
}

CRecordsetBookmark::~CRecordsetBookmark() {
  // A destructor has no one to tell: a row that cannot be gone back to leaves the set where the work left it.
  if (m_rs && m_bookmark.vt != VT_EMPTY) (void)m_rs->put_Bookmark(m_bookmark);
}

// ---- CPelGXCurrEdit ----------------------------------------------------------------------------------
std::string CPelGXCurrEdit::CheckAmount(const CString& text, int decimals, int digits, CString& normalized) {
  // The digits before the point are the total less the decimals: 10 and 2 leave 8. Without a
  // total, 15 are allowed. normalized is written even for a refused text, so the reason must be
  // checked first.
  const TypedValue v =
      ReadTypedText(std::wstring_view(text.Wide()), TypedRule::Amount(decimals, digits > 0 ? digits - decimals : 15));
  normalized = CString(v.XmlText());
  return v.why;
}

BOOL CPelGXCurrEdit::Store() {
  // Only a changed text is checked, so an untouched amount is neither refused nor rewritten.
  if (m_bModified && m_pGrid) {
    const CGXStyle style = m_pGrid->LookupStyleRowCol(m_nRow, m_nCol);
    const int decimals = style.GetIncludeUserAttribute(PEL_CURREDIT_DECIMALS)
                             ? std::atoi(style.GetUserAttribute(PEL_CURREDIT_DECIMALS).GetString())
                             : 2;
    const int digits = style.GetIncludeUserAttribute(PEL_CURREDIT_DIGITS)
                           ? std::atoi(style.GetUserAttribute(PEL_CURREDIT_DIGITS).GetString())
                           : 0;
    CString normalized;
    const std::string why = CheckAmount(m_strText, decimals, digits, normalized);
    if (!why.empty()) {
      UiTip tip;
      tip.kind = UiTipKind::ControlError;
      tip.anchor = m_pGrid->GridWnd() ? m_pGrid->GridWnd()->GetSafeHwnd() : nullptr;
      tip.title = "Niepoprawna kwota";
      tip.text = why;
      tip.extra = std::string(m_strText.GetString());
      tip.icon = MB_ICONHAND;
      UiShowTip(tip);
      // Returning before the base's Store leaves the typed text in the cell for correction.
      return FALSE;
    }
    m_strText = normalized;
  }
  return CGXEditControl::Store();
}
