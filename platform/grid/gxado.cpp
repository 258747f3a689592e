/*
 * Shows an ADO recordset in a grid and writes edits back to it, with sorting, filtering, searching
 * and a window that turns mouse and keyboard input into those operations. A grid row becomes a
 * record counted from 0, and PositionOfRecord turns that into the recordset's position counted
 * from 1, through m_order when the grid is sorted. Cell reads and writes act on the recordset's
 * current record, so MoveTo has to come first, and many operations leave that record changed.
 * m_order holds positions, so it must be rebuilt by BuildOrder when the rows change.
 */
#include "platform/grid/gxado.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cwctype>
#include <set>

#include "platform/com/comdef.h"
#include "platform/mfc/oledate.h"
#include "platform/mfc/ui_actions.h"

namespace {
constexpr char kGridClass[] = "GXWND";

// A text as a person types it into a cell, in the form the field takes it (the recordset converts it
// to the field's type): empty is NULL, a decimal comma is a point, "tak" / "nie" are booleans.
[[nodiscard]] HRESULT TextToValue(const CString& text, DataTypeEnum type, _variant_t& out) {
  if (text.IsEmpty()) {
    out = _variant_t();
    // A default _variant_t is VT_EMPTY, so the type is set by hand to store a database NULL.
    out.vt = VT_NULL;
    return S_OK;
  }
  std::string t = static_cast<const char*>(text);
  // The whole text must be one of the listed words in any letter case; anything else is refused
  // and not taken as false.
  if (type == adBoolean) {
    CString lower = text;
    lower.MakeLower();
    if (lower == "1" || lower == "true" || lower == "tak")
      out = _variant_t(true);
    else if (lower == "0" || lower == "false" || lower == "nie")
      out = _variant_t(false);
    else
      return DISP_E_TYPEMISMATCH;
    return S_OK;
  }
  // Only for numeric fields, because in a text field commas and spaces are content. "1 234,50"
  // becomes "1234.50".
  if (type == adCurrency || type == adDouble || type == adSingle || type == adDecimal || type == adNumeric) {
    std::replace(t.begin(), t.end(), ',', '.');
    t.erase(std::remove(t.begin(), t.end(), ' '), t.end());
  }
  out = _variant_t(_com_util::FromUtf8(t).c_str());
  return S_OK;
}

// Failures of any kind give an empty name, so callers need no error path.
_bstr_t FieldName(_Recordset* rs, short field) {
  if (!rs || field < 0) return _bstr_t(L"");
  FieldsPtr fields;
  FieldPtr f;
  BSTR name = nullptr;
  if (FAILED(rs->get_Fields(&fields)) || FAILED(fields->get_Item(_variant_t(LONG(field)), &f)) ||
      FAILED(f->get_Name(&name)))
    return _bstr_t(L"");
  // Passing false makes the _bstr_t take over the BSTR from get_Name without copying it, and free
  // it later.
  return _bstr_t(name, false);
}
}  // namespace

// ---- CGXAdoGrid ----------------------------------------------------------------------------------
void CGXAdoGrid::SetRecordset(_Recordset* rs) {
  // Runs while m_pRecordset is still the old one. ClearDirty then drops what is left, so no
  // pending edit can reach a record of the new set.
  TransferCurrentCell(FALSE);
  ClearDirty();
  m_pRecordset = rs;
  // The sort field and the stored positions belong to the old recordset and would point at the
  // wrong fields and records in the new one.
  m_nSortField = -1;
  m_order.clear();
  m_bFieldColsSet = false;
  m_colFields.clear();
  ClearSelection(FALSE);
  ResetCurrentCell(FALSE);
  m_nTopRow = FirstDataRow();
  Redraw();
}

long CGXAdoGrid::OnGetRecordCount() {
  // A sorted grid shows exactly the records in m_order, so the count comes from there and indexes
  // into m_order stay in range.
  if (m_nSortField >= 0) return long(m_order.size());
  _Recordset* rs = OnGetRecordset();
  LONG count = 0, state = 0;
  if (!rs || FAILED(rs->get_State(&state)) || state == adStateClosed || FAILED(rs->get_RecordCount(&count))) return 0;
  return count;
}

short CGXAdoGrid::GetFieldCount() {
  _Recordset* rs = OnGetRecordset();
  FieldsPtr fields;
  LONG count = 0;
  if (!rs || FAILED(rs->get_Fields(&fields)) || !fields || FAILED(fields->get_Count(&count))) return 0;
  return short(count);
}

CString CGXAdoGrid::GetFieldName(short field) {
  return CString(_com_util::ToUtf8(static_cast<const wchar_t*>(FieldName(OnGetRecordset(), field))).c_str());
}

// Makes the record behind a grid row the recordset's current one. Rows without a record, for which
// GetRecordFromRow is negative, give FALSE.
BOOL CGXAdoGrid::MoveTo(ROWCOL row) {
  _Recordset* rs = OnGetRecordset();
  long record = GetRecordFromRow(row);
  if (!rs || record < 0) return FALSE;
  const LONG wanted = PositionOfRecord(record);
  LONG pos = 0;
  // Already being on the record is success; setting the position again would cause a needless
  // move.
  if (SUCCEEDED(rs->get_AbsolutePosition(&pos)) && pos == wanted) return TRUE;
  return SUCCEEDED(rs->put_AbsolutePosition(wanted));
}

// Record 0 is position 1 in an unsorted grid. With m_order holding 7, 2, 5, record 0 is position 7
// and record 2 is position 5.
LONG CGXAdoGrid::PositionOfRecord(long record) const {
  // A sorted grid keeps one position per record it shows.
  assert(m_nSortField < 0 || (record >= 0 && size_t(record) < m_order.size()));
  return m_nSortField >= 0 ? m_order[size_t(record)] : LONG(record + 1);
}

// Reads from whichever record is current, so the caller must have succeeded with MoveTo. A missing
// recordset, a bad field or a failed read gives an empty value, which shows as an empty cell.
_variant_t CGXAdoGrid::GetFieldValue(short field) {
  _Recordset* rs = OnGetRecordset();
  FieldsPtr fields;
  FieldPtr f;
  _variant_t value;
  if (!rs || field < 0 || FAILED(rs->get_Fields(&fields)) || FAILED(fields->get_Item(_variant_t(LONG(field)), &f)) ||
      FAILED(f->get_Value(&value)))
    return _variant_t();
  return value;
}

BOOL CGXAdoGrid::OnLoadCellValue(short field, CString& text) {
  text = ValueToText(GetFieldValue(field));
  return TRUE;
}

CString CGXAdoGrid::ValueToText(const _variant_t& value, const CString& format) {
  switch (value.vt) {
    case VT_EMPTY:
    case VT_NULL:
      return CString();
    case VT_BOOL:
      // Handled here because the general conversion would give "-1" for true. TextToValue accepts
      // both "1" and "0" when the cell is written back.
      return value.boolVal ? "1" : "0";
    case VT_DATE: {
      COleDateTime date(value.date);
      if (!format.IsEmpty()) return date.Format(format);
      double whole = 0;
      // A serial without a fraction is shown as a date alone: 45000 has no time part, while
      // 45000.5 also shows 12:00:00.
      return date.Format(std::modf(value.date, &whole) == 0 ? "%Y-%m-%d" : "%Y-%m-%d %H:%M:%S");
    }
    default:
      break;
  }
  if (value.vt & VT_ARRAY) return CString();
  VARIANT text;
  // A plain VARIANT has no destructor, so it must be initialized before the conversion and cleared
  // after it, or the text's BSTR would leak.
  VariantInit(&text);
  if (FAILED(VariantChangeType(&text, &value, 0, VT_BSTR))) return CString();
  CString out(_com_util::ToUtf8(text.bstrVal ? text.bstrVal : L"").c_str());
  VariantClear(&text);
  return out;
}

BOOL CGXAdoGrid::OnLoadCellStyle(ROWCOL row, ROWCOL col, CGXStyle& style, LPCTSTR) {
  if (!MoveTo(row)) return FALSE;
  // The cell's own format wins and the column's is the fallback. ValueToText applies it to dates
  // only.
  CString format = style.GetFormat();
  if (format.IsEmpty())
    if (const CGXStyle* colStyle = GetColStyle(col)) format = colStyle->GetFormat();
  style.SetValue(ValueToText(GetFieldValue(GetFieldFromCol(col)), format));
  return TRUE;
}

// Writes to the current record and ignores the row, so OnFlushRecord must have called AddNew or
// MoveTo before. The reason for a refusal goes into m_strLastError, from where OnFlushRecord
// passes it on.
BOOL CGXAdoGrid::OnFlushCellValue(ROWCOL, ROWCOL col, LPCTSTR text) {
  _Recordset* rs = OnGetRecordset();
  short field = GetFieldFromCol(col);
  if (!rs || field < 0) return FALSE;
  FieldPtr f = rs->GetFields()->GetItem(LONG(field));
  _variant_t value;
  const CString typed(text ? text : "");
  if (FAILED(TextToValue(typed, f->GetType(), value)) || FAILED(f->put_Value(value))) {
    m_strLastError = "The field " + GetFieldName(field) + " cannot take \"" + typed + "\".";
    return FALSE;
  }
  return TRUE;
}

// Saves a row's edited cells as one step: start a new record or move to the existing one, set the
// fields, let the hook act, then Update. A refused cell or a raised _com_error cancels the whole
// edit, so no part of it is stored.
BOOL CGXAdoGrid::OnFlushRecord(ROWCOL row, CString* message) {
  _Recordset* rs = OnGetRecordset();
  if (!rs) return FALSE;
  // Settled before AddNew, since adding a record can change which rows have one.
  const bool adding = GetRecordFromRow(row) < 0;
  try {
    if (adding)
      rs->AddNew();
    else if (!MoveTo(row))
      return FALSE;
    m_strLastError.Empty();
    for (auto& [col, text] : DirtyCells())
      if (!OnFlushCellValue(row, col, text)) {
        // The flush failure is the one the caller is told; a cancel that fails too leaves the edit for the
        // next Update or CancelUpdate of the recordset to end.
        (void)rs->raw_CancelUpdate();
        if (message) *message = m_strLastError;
        return FALSE;
      }
    // Called when the typed values are in the fields but not yet saved, so an override can still
    // set or change fields of the same record.
    OnPrepareRecordUpdate(row, adding);
    rs->Update();
    // Only a new record causes a rebuild. An edited one keeps its row, even if its sort field
    // changed, until the order is next built.
    if (adding && m_nSortField >= 0) {
      // The new record joins the order at its place; the current cell goes with it.
      LONG pos = 0;
      // A position the recordset cannot tell is 0: the order is rebuilt all the same, the cell at its top.
      (void)rs->get_AbsolutePosition(&pos);
      BuildOrder(pos);
    }
    return TRUE;
  } catch (_com_error& e) {
    // The caught error is the one the caller is told; a cancel that fails too leaves the edit for the next
    // Update or CancelUpdate of the recordset to end.
    (void)rs->raw_CancelUpdate();
    if (message) {
      // The provider's own description is preferred; the general text for the error code stands in
      // when there is none.
      _bstr_t description = e.Description();
      *message = description.length() ? CString(static_cast<const char*>(description))
                                      : CString(static_cast<const char*>(_bstr_t(e.ErrorMessage())));
    }
    return FALSE;
  }
}

void CGXAdoGrid::OnPrepareRecordUpdate(ROWCOL, BOOL) {}

BOOL CGXAdoGrid::OnDeleteRecord(ROWCOL row) {
  _Recordset* rs = OnGetRecordset();
  // The delete acts on the current record, so it must not run unless MoveTo succeeded; otherwise a
  // different record would go.
  return rs && MoveTo(row) && SUCCEEDED(rs->raw_Delete(adAffectCurrent));
}

namespace {
// A sort key read once per record: empty values first, then numbers and dates, then texts folded to
// lower case.
struct SortKey {
  int kind;  // 0 empty, 1 number, 2 text
  double number;
  std::wstring text;
  // Position in the recordset, counted from 1. It is carried along for m_order and never compared.
  LONG position;
};

// Numbers are never compared with texts, because a different kind decides first. Texts compare by
// character code, not by language rules. Two empty keys are equal, so the stable sort leaves them
// in the recordset's order.
bool KeyLess(const SortKey& a, const SortKey& b) {
  if (a.kind != b.kind) return a.kind < b.kind;
  if (a.kind == 1) return a.number < b.number;
  return a.text < b.text;
}

SortKey KeyOf(const _variant_t& v, LONG position) {
  SortKey key{0, 0, std::wstring(), position};
  if (v.vt == VT_EMPTY || v.vt == VT_NULL) return key;
  if (v.vt == VT_BSTR) {
    key.kind = 2;
    key.text.assign(v.bstrVal ? v.bstrVal : L"", v.bstrVal ? SysStringLen(v.bstrVal) : 0);
    for (wchar_t& c : key.text) c = wchar_t(std::towlower(wint_t(c)));
    return key;
  }
  VARIANT d;
  VariantInit(&d);
  // Dates become their serial numbers and booleans -1 or 0, so true sorts before false. A value
  // that does not convert keeps kind 0 and sorts with the empty ones.
  if (SUCCEEDED(VariantChangeType(&d, &v, 0, VT_R8))) {
    key.kind = 1;
    key.number = d.dblVal;
  }
  return key;
}
}  // namespace

// Identifies the current record by its recordset position, which stays the same when the grid is
// sorted differently, while its row does not. Moves the recordset to that record.
LONG CGXAdoGrid::CurrentPosition() {
  LONG pos = 0;
  ROWCOL row = GX_INVALID, col = GX_INVALID;
  // A position the recordset cannot tell is 0, as for no current cell.
  if (GetCurrentCell(&row, &col) && MoveTo(row)) (void)OnGetRecordset()->get_AbsolutePosition(&pos);
  return pos;
}

// Reads the sort field of every record in one pass, sorts the keys and keeps their positions in
// m_order. A keepPos above 0 names the record that is to stay current. The pass leaves the
// recordset elsewhere, so later reads need MoveTo again.
void CGXAdoGrid::BuildOrder(LONG keepPos) {
  _Recordset* rs = OnGetRecordset();
  m_order.clear();
  if (!rs || m_nSortField < 0) return;
  LONG count = 0;
  // A count the recordset cannot tell leaves the rows in the recordset's own order, as for an empty one.
  if (FAILED(rs->get_RecordCount(&count))) return;
  std::vector<SortKey> keys;
  keys.reserve(size_t(count));
  FieldsPtr fields;
  FieldPtr field;
  // One Field object serves the whole pass, because its value follows the recordset's current
  // record.
  if (count > 0 && SUCCEEDED(rs->get_Fields(&fields)) &&
      SUCCEEDED(fields->get_Item(_variant_t(LONG(m_nSortField)), &field)) && SUCCEEDED(rs->raw_MoveFirst())) {
    for (LONG pos = 1; pos <= count; ++pos) {
      _variant_t value;
      // A value that cannot be read sorts as an empty one, and the row stays in the list.
      (void)field->get_Value(&value);
      keys.push_back(KeyOf(value, pos));
      if (FAILED(rs->raw_MoveNext())) break;
    }
  }
  // Descending order swaps the arguments and does not reverse the list, so records with equal keys
  // keep the recordset's order in both directions.
  if (m_bSortAscending)
    std::stable_sort(keys.begin(), keys.end(), KeyLess);
  else
    std::stable_sort(keys.begin(), keys.end(), [](const SortKey& a, const SortKey& b) { return KeyLess(b, a); });
  m_order.reserve(keys.size());
  for (const SortKey& k : keys) m_order.push_back(k.position);
  if (keepPos > 0) {
    // The index of the position is the record number in the new order: with m_order 3, 1, 2 and
    // keepPos 1 the record is 1, the second one shown.
    auto it = std::find(m_order.begin(), m_order.end(), keepPos);
    if (it != m_order.end()) {
      m_nCurRow = GetRowFromRecord(long(it - m_order.begin()));
      UnbindControl();
      ROWCOL visible = GetVisibleRowCount();
      // Scrolls only when the row lies outside the view. With top row 10 and 5 visible rows, rows
      // 10 to 14 stay where they are, while row 15 becomes the top row.
      if (m_nCurRow < m_nTopRow || m_nCurRow >= m_nTopRow + visible) m_nTopRow = m_nCurRow;
    }
  }
}

BOOL CGXAdoGrid::SortByCol(ROWCOL col, BOOL ascending) {
  short field = GetFieldFromCol(col);
  // Pending edits are saved first, while the rows still mean the same records; if they cannot be
  // saved, the grid is not sorted.
  if (!OnGetRecordset() || field < 0 || !Update()) return FALSE;
  ClearSelection(FALSE);
  // Must be read before m_nSortField changes, because turning the current row into a position
  // still uses the old order.
  const LONG currentPos = CurrentPosition();
  m_nSortField = field;
  m_bSortAscending = ascending != FALSE;
  BuildOrder(currentPos);
  Redraw();
  OnChangedSort();
  return TRUE;
}

void CGXAdoGrid::ClearSort() {
  if (m_nSortField < 0) return;
  // Taken while m_order still translates rows. Without a sort, the record number is simply the
  // position less one.
  const LONG currentPos = CurrentPosition();
  m_nSortField = -1;
  m_order.clear();
  if (currentPos > 0) m_nCurRow = GetRowFromRecord(currentPos - 1);
  Redraw();
  OnChangedSort();
}

void CGXAdoGrid::OnRefresh() {
  // The rows may have changed: the order is read again before the current cell is checked.
  if (m_nSortField >= 0) {
    TransferCurrentCell(FALSE);
    ClearDirty();
    // With 0 no record is followed: the current row number stays and may now show another record.
    BuildOrder(0);
  }
  CGXBrowserGrid::OnRefresh();
}

// Searches from fromRow, which can itself match, and returns a grid row or GX_INVALID. The
// recordset's own Find follows its own order, so a sorted grid first collects all matches and then
// walks m_order in the wanted direction.
ROWCOL CGXAdoGrid::FindRow(const CString& criterion, ROWCOL fromRow, BOOL forward) {
  _Recordset* rs = OnGetRecordset();
  if (!rs || OnGetRecordCount() == 0) return GX_INVALID;
  if (m_nSortField >= 0) {
    // The matches in the recordset's order, then the first of them in the grid's.
    _bstr_t text(_com_util::FromUtf8(static_cast<const char*>(criterion)).c_str());
    std::set<LONG> matches;
    HRESULT hr = rs->raw_MoveFirst();
    // The first search skips no record, so record 1 can match. Later ones skip one, or the match
    // just found would be returned again and again.
    while (SUCCEEDED(hr) && SUCCEEDED(rs->raw_Find(text, matches.empty() ? 0 : 1, adSearchForward, vtMissing))) {
      LONG pos = 0;
      if (FAILED(rs->get_AbsolutePosition(&pos)) || pos < 1) break;
      matches.insert(pos);
    }
    const long count = OnGetRecordCount();
    long record = GetRecordFromRow(fromRow);
    // A start row without a record, such as a heading, begins at the first record going forward
    // and at the last going backward.
    if (record < 0) record = forward ? 0 : count - 1;
    for (; record >= 0 && record < count; record += forward ? 1 : -1)
      if (matches.count(m_order[size_t(record)])) return GetRowFromRecord(record);
    return GX_INVALID;
  }
  if (!MoveTo(fromRow) && FAILED(forward ? rs->raw_MoveFirst() : rs->raw_MoveLast())) return GX_INVALID;
  _bstr_t text(_com_util::FromUtf8(static_cast<const char*>(criterion)).c_str());
  if (FAILED(rs->raw_Find(text, 0, forward ? adSearchForward : adSearchBackward, vtMissing))) return GX_INVALID;
  LONG pos = 0;
  // A Find without a match still succeeds but leaves the recordset past its end or before its
  // start, where the position is below 1.
  if (FAILED(rs->get_AbsolutePosition(&pos)) || pos < 1) return GX_INVALID;
  return GetRowFromRecord(pos - 1);
}

BOOL CGXAdoGrid::SetFilter(const CString& criterion) {
  _Recordset* rs = OnGetRecordset();
  // Edits are saved before the filter goes on, since their record may not be among the rows that
  // remain.
  if (!rs || !Update()) return FALSE;
  _variant_t filter(_com_util::FromUtf8(static_cast<const char*>(criterion)).c_str());
  if (FAILED(rs->put_Filter(filter))) return FALSE;
  ClearSelection(FALSE);
  ResetCurrentCell(FALSE);
  // Filtering renumbers the positions, so the old order is useless. For an unsorted grid this only
  // empties m_order.
  BuildOrder(0);
  m_nTopRow = FirstDataRow();
  // A filter that leaves no rows, or a grid without columns, gets no current cell.
  if (GetRowCount() >= FirstDataRow() && GetColCount() >= FirstDataCol())
    SetCurrentCell(FirstDataRow(), FirstDataCol());
  Redraw();
  return TRUE;
}

CString CGXAdoGrid::GetFilter() {
  _Recordset* rs = OnGetRecordset();
  _variant_t filter;
  // ADO filters can also be constants or bookmark arrays; those have no text and are reported as
  // an empty one.
  if (!rs || FAILED(rs->get_Filter(&filter)) || filter.vt != VT_BSTR || !filter.bstrVal) return CString();
  return CString(_com_util::ToUtf8(filter.bstrVal).c_str());
}

// ---- CGXAdoRecordWnd -----------------------------------------------------------------------------
IMPLEMENT_DYNAMIC(CGXAdoRecordWnd, CWnd)

BEGIN_MESSAGE_MAP(CGXAdoRecordWnd, CWnd)
ON_WM_KEYDOWN()
ON_WM_CHAR()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_LBUTTONDBLCLK()
ON_WM_GETDLGCODE()
ON_MESSAGE(UI_WM_DESCRIBE, &CGXAdoRecordWnd::OnUiDescribe)
END_MESSAGE_MAP()

CGXAdoRecordWnd::~CGXAdoRecordWnd() {
  // Done here and not left to the base class, so that this class's part of the object still exists
  // while the window is being destroyed.
  if (m_hWnd) DestroyWindow();
}

BOOL CGXAdoRecordWnd::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  WNDCLASS wc{};
  // The window class is registered once; later grids find it already there.
  if (!GetClassInfo(nullptr, kGridClass, &wc)) {
    wc.lpfnWndProc = &::DefWindowProc;
    wc.lpszClassName = kGridClass;
    RegisterClass(&wc);
  }
  return CWnd::Create(kGridClass, "", style | WS_CHILD, rect, parent, id);
}

BOOL CGXAdoRecordWnd::PreTranslateMessage(MSG* pMsg) { return CWnd::PreTranslateMessage(pMsg); }

void CGXAdoRecordWnd::OnKeyDown(UINT ch, UINT repeat, UINT flags) {
  // Keys the grid does not use go on to the default handling with the original message.
  if (!ProcessKeys(this, WM_KEYDOWN, ch, repeat, flags)) Default();
}

void CGXAdoRecordWnd::OnChar(UINT ch, UINT repeat, UINT flags) {
  if (!ProcessKeys(this, WM_CHAR, ch, repeat, flags)) Default();
}

void CGXAdoRecordWnd::OnLButtonDown(UINT, CPoint pt) {
  ROWCOL row = 0, col = 0;
  int hit = HitTest(pt, &row, &col);
  if (hit == GX_NOHIT) return;
  SetFocus();
  if (hit == GX_HEADERHIT) {
    // Row 0 holds the column headings. Other heading cells are ignored unless they are in column 0
    // beside a record, where a click selects the row.
    if (row == 0 && col >= FirstDataCol()) {
      // A heading sorts by its column; a second click turns the order round.
      bool descending = m_nSortField == GetFieldFromCol(col) && m_bSortAscending;
      SortByCol(col, !descending);
    } else if (col == 0 && row >= FirstDataRow()) {
      // GetKeyState is negative while the key is held. Without Ctrl the earlier selection goes;
      // with it, the row is added.
      if (GetKeyState(VK_CONTROL) >= 0) ClearSelection();
      SelectRange(CGXRange().SetRows(row));
      SetCurrentCell(row, m_nCurCol != GX_INVALID ? m_nCurCol : FirstDataCol());
    }
    return;
  }
  if (GetKeyState(VK_CONTROL) < 0) {
    // Ctrl and a click turn the row's selection over, so clicking a selected row again deselects
    // it.
    SelectRange(CGXRange().SetRows(row), !IsRowSelected(row));
  } else {
    ClearSelection();
  }
  SetCurrentCell(row, col);
}

void CGXAdoRecordWnd::OnLButtonUp(UINT flags, CPoint pt) { DoLButtonUp(flags, pt); }

void CGXAdoRecordWnd::OnLButtonDblClk(UINT flags, CPoint pt) { DoLButtonDblClk(flags, pt); }

UINT CGXAdoRecordWnd::OnGetDlgCode() {
  // An editing grid takes Enter and Escape; a read-only list leaves them to its dialog.
  return DLGC_WANTARROWS | DLGC_WANTCHARS | (IsReadOnly() ? 0 : DLGC_WANTALLKEYS);
}

// Fills the caller's UiControlState with the visible columns, the text of all records, the
// selection and the current cell. Returns 1 when it was filled and 0 when no structure was passed.
LRESULT CGXAdoRecordWnd::OnUiDescribe(WPARAM, LPARAM lParam) {
  auto* s = reinterpret_cast<UiControlState*>(lParam);
  if (!s) return 0;
  s->columns.clear();
  s->rows.clear();
  s->selectedRows.clear();
  // Ends at the last record, so a row without one is not listed. The count is held at 0 or more
  // because ADO reports -1 when it cannot tell.
  const ROWCOL cols = GetColCount(), lastRecordRow = GetHeaderRows() + ROWCOL(std::max(0L, OnGetRecordCount()));
  std::vector<ROWCOL> shown;
  for (ROWCOL c = FirstDataCol(); c <= cols; ++c)
    if (!IsColHidden(c)) {
      shown.push_back(c);
      s->columns.emplace_back(static_cast<const char*>(GetValueRowCol(0, c)));
    }
  for (ROWCOL r = FirstDataRow(); r <= lastRecordRow; ++r) {
    std::vector<std::string> cells;
    for (ROWCOL c : shown) cells.emplace_back(static_cast<const char*>(GetDescribedValueRowCol(r, c)));
    s->rows.push_back(std::move(cells));
    // Reported rows count from 1 below the headings: with one heading row, grid row 3 is the third
    // record.
    if (IsRowSelected(r)) s->selectedRows.push_back(int(r - GetHeaderRows()));
  }
  ROWCOL row = 0, col = 0;
  if (GetCurrentCell(&row, &col)) {
    s->curRow = int(row - GetHeaderRows());
    // Counts among the shown columns only: if columns 1 and 3 are shown, column 3 is reported as
    // 2. A hidden current column gives one more than the number shown.
    s->curCol = int(std::find(shown.begin(), shown.end(), col) - shown.begin()) + 1;
    CGXControl* control = GetCurrentCellControl();
    // The text being typed is reported apart from the cells, and only while the control is active.
    if (control && control->IsActive()) {
      CString text;
      control->GetCurrentText(text);
      s->editing = true;
      s->editText = static_cast<const char*>(text);
    }
  }
  return 1;
}
