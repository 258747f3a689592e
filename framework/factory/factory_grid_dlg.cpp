/*
 * Hosts a data grid inside a form field, either as a list or as an editable grid. SetElement and
 * SetObject bind the field and its object; LoadValue then builds the columns from the field's
 * recordset, lets the field adjust them and sets the grid up at a placeholder control. In the
 * editable grid a cell's text is read by its column's type, and the reason for a refusal stays in
 * the grid until SaveValue raises it. Row moves, sorts and context menu commands are passed on to
 * the object.
 */
#include "framework/factory/factory_grid_dlg.h"

#include <algorithm>
#include <functional>
#include <string_view>

#include "framework/factory/factory_definitions.h"
#include "framework/factory/factory_grid_cells.h"
#include "framework/factory/zqa_position.h"
#include "morfalon/rt_instance.h"
#include "platform/base/scope_exit.h"
#include "platform/mfc/oledate.h"

namespace {
const CPelListInfo kFieldGrid = {"FieldGrid", nullptr};

// Whether the text is a whole line of a list's "\n"-separated texts.
bool IsListItem(std::string_view list, std::string_view text) {
  // For the list "tak\nnie" the lines compared start at 0 and 4, so "nie" matches and "ni" does
  // not. An empty list counts as one empty line, and so does the end after a last "\n": start then
  // equals the size, which substr allows.
  for (size_t start = 0;;) {
    const size_t end = list.find('\n', start);
    if (list.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start) == text) return true;
    if (end == std::string_view::npos) return false;
    start = end + 1;
  }
}
}  // namespace

// ---- the container -------------------------------------------------------------------------------
template <class TCnt>
void CFactoryObjectGridCnt<TCnt>::OnCurRowChanged(ROWCOL) {
  NotifyGridMoved();
}

template <class TCnt>
void CFactoryObjectGridCnt<TCnt>::OnSortChanged() {
  NotifyGridMoved();
}

// Row moves and sort changes both end here and send the same state, so the object cannot tell one
// from the other.
template <class TCnt>
void CFactoryObjectGridCnt<TCnt>::NotifyGridMoved() {
  if (!m_pField) return;
  try {
    CComPtr<IFactoryObjectData> data = QueryObjectInterface<IFactoryObjectData>(m_pObject);
    NotifyObjectState(m_pField->GetDefinition(), data, FO_STATE_GRID_MOVED);
  } catch (const _com_error&) {
    // Telling the object that the grid moved is a courtesy to its events: the grid has moved anyway.
  }
}

// ---- the grid field base -------------------------------------------------------------------------
template <class TCnt>
CFactoryObjectFieldGridBaseDlg<TCnt>::CFactoryObjectFieldGridBaseDlg(const char* templateName, CWnd* parent)
    : CFactoryObjectFieldBaseDlg(templateName, parent) {
  AddCtrlNoDisable(FO_IDC_VALUE);
}

// The container receives bare pointers into the element, so the element must live as long as the
// container uses them. A field without the grid interface marks the dialog faulty, which makes
// LoadValue return at once.
template <class TCnt>
void CFactoryObjectFieldGridBaseDlg<TCnt>::SetElement(std::shared_ptr<IFactoryObjectField> element) {
  CFactoryObjectFieldBaseDlg::SetElement(element);
  m_cnt.m_pField = element.get();
  m_cnt.m_pGridField = FieldAs<IFactoryObjectFieldGrid>(element.get(), "IFactoryObjectFieldGrid");
  if (!m_cnt.m_pGridField) m_bFaulty = true;
}

// In compact mode the field's recordset is registered with the object's data under the field's
// name. This needs the grid interface that SetElement finds, so SetElement has to run first or the
// registration is skipped. A failed registration is raised to the caller.
template <class TCnt>
void CFactoryObjectFieldGridBaseDlg<TCnt>::SetObject(IVktItem* object) {
  CFactoryObjectFieldBaseDlg::SetObject(object);
  m_cnt.m_pObject = object;
  if (GetMode() == FO_MODE_COMPACT && m_cnt.m_pGridField)
    if (CComPtr<IFactoryObjectData> data = GetObjectData()) {
      _bstr_t name(GetElement()->GetName().c_str());
      _RecordsetPtr rs = m_cnt.m_pGridField->GetRecordset();
      HRESULT hr = data->RegisterGridRecordset(name, static_cast<IDispatch*>(rs));
      if (FAILED(hr)) _com_issue_error(hr);
    }
}

template <class TCnt>
void CFactoryObjectFieldGridBaseDlg<TCnt>::CustomizeColumns(CMapCustGridCfg& cfg) {
  for (auto& column : cfg.columns) CustomizeColumn(cfg, column);
}

template <class TCnt>
void CFactoryObjectFieldGridBaseDlg<TCnt>::CustomizeColumn(CMapCustGridCfg&, CCustColCfg& column) {
  // A kind that is already set wins over the recordset's type. Only the plain date kind is
  // changed, to the one OnValidateCell looks for when it stores a date.
  if (column.kind != 0) {
    if (column.kind == PCC_KIND_DATE) column.kind = PCC_KIND_DATE_CELL;
    return;
  }
  _RecordsetPtr rs = m_cnt.m_pGridField ? m_cnt.m_pGridField->GetRecordset() : nullptr;
  // A negative index names no recordset field, so there is no type to ask for.
  if (!rs || column.fieldIndex < 0) return;
  if (rs->GetFields()->GetItem(LONG(column.fieldIndex))->GetType() == adBoolean) {
    column.kind = GetBoolCellControl();
    column.valueList = GetBoolCellTexts();
    column.attributes = GetBoolCellStyle();
    column.controlWidth = GetBoolCellWidth();
    column.customized = true;
  }
}

// m_bValueLoaded is set only after the configuration is applied: calls after a success return at
// once, while an early return or a COM error leaves the next call free to start over.
template <class TCnt>
void CFactoryObjectFieldGridBaseDlg<TCnt>::LoadValue() {
  if (m_bValueLoaded || m_bFaulty || !m_cnt.m_pGridField) return;
  try {
    _RecordsetPtr rs = m_cnt.m_pGridField->GetRecordset();
    CMapCustGridCfg cfg;
    CMapCustGridCfg::GenerateDefaultColumnsInfo(rs, cfg);
    CustomizeColumns(cfg);
    CFactoryObjectDefinition* definition = GetElement()->GetDefinition();
    // Without an object or a definition the code part of the key stays empty, and the grid's name
    // alone tells the configurations apart.
    const std::string code = object_ && definition ? _com_util::ToUtf8(definition->Code) : std::string();
    const std::string key = FormatGridConfigKey(code, _com_util::ToUtf8(m_cnt.m_pGridField->GetGridName()));
    m_cnt.SetSummaryGrid(m_cnt.m_pGridField->HasSummaryRow());
    m_cnt.SetMainRecordset(rs);
    m_cnt.SetConfig(&kFieldGrid, nullptr, 0, nullptr, 0, CRtInstance::GetInstanceNoAssert(), key.c_str());
    cfg.name = key;
    cfg.title = m_cnt.GetTitle().GetString();
    // The container keeps no configuration of its own under the key: the definition always has its say.
    m_cnt.m_pGridField->CustomizeGridConfig(&cfg);
    CWnd* placeholder = GetDlgItem(FO_IDC_VALUE);
    if (!placeholder || !m_cnt.Init(placeholder)) return;
    m_cnt.SetDlgCtrlID(FO_IDC_VALUE);
    m_cnt.ApplyConfiguration(cfg);
    m_bValueLoaded = true;
  } catch (const _com_error&) {
    // The field stays without a grid; a later load tries again.
  }
}

// The first state change that finds a window repaints it at once, and the flag keeps later ones
// from doing so. A change that comes before the window exists leaves the flag unset, so the
// repaint is not lost.
template <class TCnt>
void CFactoryObjectFieldGridBaseDlg<TCnt>::NotifyStateChange() {
  CFactoryObjectFieldBaseDlg::NotifyStateChange();
  if (!m_bRepainted && m_hWnd) {
    m_bRepainted = true;
    Invalidate(TRUE);
    UpdateWindow();
  }
}

template <class TCnt>
void CFactoryObjectFieldGridBaseDlg<TCnt>::OnContextMenuCommand(UINT id) {
  try {
    CComPtr<IFactoryObjectEvents> events = GetObjectEvents();
    // The lower bound is tested first because id is unsigned: below FO_ID_CONTEXT_FIRST the
    // subtraction would wrap to a huge number.
    if (!events || id < FO_ID_CONTEXT_FIRST || id - FO_ID_CONTEXT_FIRST > 999) return;
    const int count = m_cnt.GetContextMenuExtraElementsCount();
    // Ids run against the order of the elements. With three elements the first id gives index 2
    // and the third gives 0; a fourth gives -1 and is dropped below.
    const int index = count - 1 - int(id - FO_ID_CONTEXT_FIRST);
    if (index < 0 || index >= count) return;
    _bstr_t name(GetElement()->GetName().c_str());
    _bstr_t entry(CString(m_cnt.GetContextMenuElement(index)).GetString());
    // A notice to the object's own handler: the step is done, and what the handler answers changes nothing here.
    (void)events->OnContextMenuCommand(name, entry);
  } catch (const _com_error&) {
    // A message handler: the object's own menu command failed, and the grid stays as it was.
  }
}

template <class TCnt>
BOOL CFactoryObjectFieldGridBaseDlg<TCnt>::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  // Menu commands come with a zero lParam, while a control's notification carries its window
  // handle. The test keeps a control whose id falls in this range from being taken for a menu
  // entry.
  if (lParam == 0 && id >= FO_ID_CONTEXT_FIRST && id <= FO_ID_CONTEXT_LAST) {
    OnContextMenuCommand(id);
    return TRUE;
  }
  return CFactoryObjectFieldBaseDlg::OnCommand(wParam, lParam);
}

template <class TCnt>
LRESULT CFactoryObjectFieldGridBaseDlg<TCnt>::OnRedrawGrid(WPARAM, LPARAM) {
  if (m_cnt.GetGrid() && m_cnt.GetGrid()->m_hWnd) m_cnt.GetGrid()->Redraw(2, TRUE);
  return 0;
}

template <class TCnt>
void CFactoryObjectFieldGridBaseDlg<TCnt>::OnContextMenu(CWnd*, CPoint point) {
  if (m_cnt.m_hWnd) m_cnt.ShowContextMenu(point);
}

BEGIN_TEMPLATE_MESSAGE_MAP(CFactoryObjectFieldGridBaseDlg, TCnt, CFactoryObjectFieldBaseDlg)
ON_MESSAGE(FO_WM_REDRAW_GRID, &ThisClass::OnRedrawGrid)
ON_WM_CONTEXTMENU()
END_MESSAGE_MAP()

template class CFactoryObjectGridCnt<CListCnt>;
// The template members have their bodies only in this source, so a further container type needs
// its own instantiations here to link.
template class CFactoryObjectGridCnt<CEditCnt>;
template class CFactoryObjectFieldGridBaseDlg<CListCnt>;
template class CFactoryObjectFieldGridBaseDlg<CEditCnt>;

// ---- the two grid fields -------------------------------------------------------------------------
CFactoryObjectFieldGridDlg::CFactoryObjectFieldGridDlg(CWnd* parent, const char* templateName)
    : CFactoryObjectFieldGridBaseDlg<CListCnt>(templateName, parent) {
  m_cnt.SetUseTimer(FALSE);
}

LRESULT CFactoryObjectFieldGridDlg::OnReloadValue(WPARAM, LPARAM) {
  if (m_cnt.m_hWnd) m_cnt.Refresh();
  return 0;
}

// The container gets the recordset only after the field's Requery has succeeded, because a failure
// is raised before the replacement.
LRESULT CFactoryObjectFieldGridDlg::OnRequery(WPARAM, LPARAM) {
  if (!m_cnt.m_pGridField) return 0;
  try {
    CComPtr<IFactoryObjectData> data = GetObjectData();
    HRESULT hr = m_cnt.m_pGridField->Requery(data);
    if (FAILED(hr)) _com_issue_error(hr);
    m_cnt.ReplaceMainRecordset(m_cnt.m_pGridField->GetRecordset(), TRUE);
  } catch (const _com_error&) {
    // A message handler: the grid keeps the rows it showed.
  }
  return 0;
}

CFactoryObjectFieldEditGridDlg::CFactoryObjectFieldEditGridDlg(CWnd* parent, const char* templateName)
    : CFactoryObjectFieldGridBaseDlg<CEditCnt>(templateName, parent) {
  m_cnt.AttachGrid(&m_grid, FALSE);
  m_grid.SetRowKeys(TRUE);
}

// The container was given the address of m_grid, so it is told that the grid is gone before the
// member itself is destroyed. The window goes first, while the grid object behind it still exists.
CFactoryObjectFieldEditGridDlg::~CFactoryObjectFieldEditGridDlg() {
  if (m_grid.m_hWnd) m_grid.DestroyWindow();
  m_cnt.OnGridDestroyed(&m_grid);
}

// The read-only state is taken afresh on each call, even when the base returns early because the
// grid is already loaded.
void CFactoryObjectFieldEditGridDlg::LoadValue() {
  CFactoryObjectFieldGridBaseDlg<CEditCnt>::LoadValue();
  m_grid.m_bReadOnly = IsReadOnly() != FALSE;
}

// The pointer leads into the container's own configuration and holds only while its column list
// stays unchanged. It is null without a container, for a negative field and for a field no column
// shows.
const CCustColCfg* CFactoryObjectEditGrid::ColumnOfField(short field) {
  if (CBaseCnt* container = GetContainer(); container && field >= 0)
    for (const CCustColCfg& c : container->GetGridCfg().columns)
      if (c.fieldIndex == field) return &c;
  return nullptr;
}

// A date cell's text is put into the record before the base class validates the cell. A text that
// does not parse as a date writes nothing and goes on to the base check like any other cell's.
BOOL CFactoryObjectEditGrid::OnValidateCell(ROWCOL row, ROWCOL col) {
  CGridLocker lock(this, TRUE);
  try {
    const short field = GetFieldFromCol(col);
    const CCustColCfg* column = ColumnOfField(field);
    if (column && column->kind == PCC_KIND_DATE_CELL) {
      CString text;
      if (CGXControl* control = GetCurrentCellControl()) control->GetCurrentText(text);
      text.Trim();
      COleDateTime date;
      _Recordset* rs = OnGetRecordset();
      // Only the row's own record takes the date: the append row has none yet.
      if (date.ParseDateTime(text.GetString(), 0) && rs && rs->GetRecordCount() > 0 && MoveTo(row))
        rs->GetFields()->GetItem(LONG(field))->PutValue(_variant_t(double(date.m_dt)));
    }
  } catch (const _com_error&) {
    // The cell stays in editing as typed, its record as it was: the person sees the value not taken.
    return FALSE;
  }
  return CEditGrid::OnValidateCell(row, col);
}

// The base prepares the record first, so what the field's PrepareNewRow sets comes on top of it.
// Updates of existing rows, and fields without IFactoryGridNewRow, get the base's work alone.
void CFactoryObjectEditGrid::OnPrepareRecordUpdate(ROWCOL row, BOOL adding) {
  CEditGrid::OnPrepareRecordUpdate(row, adding);
  if (!adding) return;
  auto* container = dynamic_cast<CFactoryObjectGridCnt<CEditCnt>*>(GetContainer());
  if (!container) return;
  if (auto* field = dynamic_cast<IFactoryGridNewRow*>(container->m_pField))
    field->PrepareNewRow(container->m_pObject, OnGetRecordset());
}

BOOL CFactoryObjectEditGrid::OnFlushCellValue(ROWCOL row, ROWCOL col, LPCTSTR text) {
  // Cleared on entry, so that a reason left by an earlier cell is not raised for this one.
  Refusal.clear();
  const short field = GetFieldFromCol(col);
  const CCustColCfg* column = ColumnOfField(field);
  _Recordset* rs = OnGetRecordset();
  // A list's cell stores the number of the item shown: the grid's own reading of an item's text. Any other
  // text is read as its column's type reads it (a check box's: tak or nie), or refused with its reason.
  if (!rs || field < 0 || !text || (column && column->kind == PCC_KIND_LIST && IsListItem(column->valueList, text)))
    return CEditGrid::OnFlushCellValue(row, col, text);
  const std::wstring typed = _com_util::FromUtf8(text);
  _variant_t value;
  std::wstring why;
  if (!TypedCellValue(rs, field, typed, &value, &why)) {
    // The field's name stands in when the column is not configured or has no caption, so the
    // message names a column either way.
    const std::string caption =
        column && !column->caption.empty() ? column->caption : static_cast<const char*>(GetFieldName(field));
    Refusal = L"kolumna " + _com_util::FromUtf8(caption) + L": " + why;
    // The reason is kept twice: in Refusal, which SaveValue raises, and as the grid's last error.
    m_strLastError = CString(_com_util::ToUtf8(Refusal).c_str());
    return FALSE;
  }
  // put_Value returns its failure as an HRESULT, where the PutValue used in OnValidateCell raises
  // it, so the base can still try the text.
  if (FAILED(rs->GetFields()->GetItem(LONG(field))->put_Value(value)))
    return CEditGrid::OnFlushCellValue(row, col, text);  // the grid's own reading says why
  return TRUE;
}

// Without a grid window there is nothing to save. Refusal is emptied before the update, so a text
// found in it afterwards belongs to this attempt and is thrown as FieldRefusal. A failure that
// left no reason becomes the COM error E_FAIL.
void CFactoryObjectFieldEditGridDlg::SaveValue() {
  if (!m_cnt.GetGrid() || !m_cnt.GetGrid()->m_hWnd) return;
  m_grid.Refusal.clear();
  if (m_cnt.UpdateIfNeeded()) return;
  if (!m_grid.Refusal.empty()) throw FieldRefusal(m_grid.Refusal);
  _com_issue_error(E_FAIL);
}
