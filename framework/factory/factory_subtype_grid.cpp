// The subtype grids and their field dialogs: a subtype's positions as rows, each added, changed and deleted
// through the position's own dialog or in place.
#include <algorithm>
#include <functional>

#include "framework/factory/factory_definitions.h"
#include "framework/factory/factory_grid_cells.h"
#include "framework/factory/factory_grid_dlg.h"
#include "framework/factory/zqa_position.h"
#include "morfalon/rt_instance.h"
#include "platform/base/scope_exit.h"
#include "platform/com/variant_util.h"
#include "platform/mfc/oledate.h"

namespace {

// Copies every field of the source's current record into the destination's field of the same name;
// a field the destination lacks is skipped, any other failure is raised. A field that holds the value already
// is not written: what nobody changed stays as it was read, also a value its column's type would not take.
void CopyByName(_Recordset* from, _Recordset* to) {
  FieldsPtr source = from->GetFields();
  FieldsPtr target = to->GetFields();
  const LONG count = source->GetCount();
  for (LONG i = 0; i < count; ++i) {
    FieldPtr field = source->GetItem(i);
    _bstr_t name = field->GetName();
    FieldPtr destination;
    if (FAILED(target->get_Item(_variant_t(name), &destination)) || !destination) continue;
    const _variant_t value = field->GetValue();
    if (VariantEqual(destination->GetValue(), value)) continue;
    destination->PutValue(value);
  }
}

// The summary row follows the rows it sums whenever they are drawn again.
void RedrawSummary(CBaseCnt* container) {
  CBaseGrid* summary = container ? container->GetSummaryGrid() : nullptr;
  if (summary && summary->m_hWnd && summary->IsWindowVisible()) summary->Redraw(GX_INVALIDATE, TRUE);
}

}  // namespace

// ---- the subtype grid ----------------------------------------------------------------------------
// The list variant too stores its cells in place; its rows are still added and changed whole through
// the positions' own dialogs (it has no append row).
template <class TGrid>
CFactoryObjectSubtypeGrid<TGrid>::CFactoryObjectSubtypeGrid() {
  this->SetReadOnly(FALSE);
  // Whole rows chosen and Delete: the positions go through the hooks (editable) or the delete command (list).
  this->SetRowKeys(TRUE);
}

template <class TGrid>
CFactoryObjectSubtypeGrid<TGrid>::~CFactoryObjectSubtypeGrid() {
  Positions.Release();
  Events.Release();
}

template <class TGrid>
void CFactoryObjectSubtypeGrid<TGrid>::SetObject(IVktItem* owner) {
  Events = QueryObjectInterface<IFactoryObjectEvents>(owner);
  CComPtr<IFactoryObjectSubtypes> subtypes = QueryObjectInterface<IFactoryObjectSubtypes>(owner);
  if (!subtypes || !SubtypeField) return;
  Positions.Release();
  CFactoryObjectDefinition* subtype = SubtypeField->GetSubtypeDefinition();
  HRESULT hr = subtypes->GetPositions(subtype ? subtype->SubtypeId : 0, &Positions);
  if (FAILED(hr)) _com_issue_error(hr);
  CFactoryObjectDefinition* definition = Field ? Field->GetDefinition() : nullptr;
  if (Positions && definition && definition->Mode == FO_MODE_COMPACT) {
    _RecordsetPtr rs = SubtypeField->GetRecordset();
    hr = Positions->AttachRecordset(static_cast<IDispatch*>(rs));
    if (FAILED(hr)) _com_issue_error(hr);
  }
}

template <class TGrid>
CComPtr<IUnknown> CFactoryObjectSubtypeGrid<TGrid>::GetCurrentPosition(_Recordset* rs) {
  CComPtr<IUnknown> position;
  if (!Positions || !rs) return position;
  try {
    _variant_t id = rs->GetCollect(_variant_t(0L));
    _variant_t id4;
    id4.ChangeType(VT_I4, &id);
    if (FAILED(Positions->GetPosition(id4.lVal, &position))) position.Release();
  } catch (const _com_error&) {
    position.Release();
  }
  return position;
}

template <class TGrid>
CComPtr<IUnknown> CFactoryObjectSubtypeGrid<TGrid>::NewPosition() {
  CComPtr<IUnknown> position;
  if (!Positions) return position;
  HRESULT hr = Positions->NewPosition(&position);
  if (FAILED(hr)) _com_issue_error(hr);
  return position;
}

template <class TGrid>
HRESULT CFactoryObjectSubtypeGrid<TGrid>::AddPositionRecord(_Recordset* rs, IUnknown* position) {
  if (!Positions) return S_FALSE;
  HRESULT hr = Positions->AddPosition(position);
  if (FAILED(hr)) return hr;
  try {
    rs->AddNew();
  } catch (const _com_error& e) {
    return e.Error();
  }
  return CopyPositionToRecord(rs, position);
}

template <class TGrid>
HRESULT CFactoryObjectSubtypeGrid<TGrid>::CopyPositionToRecord(_Recordset* rs, IUnknown* position) {
  if (!Positions) return S_FALSE;
  try {
    CopyByName(FactoryItemRecordset(position), rs);
    return S_OK;
  } catch (const _com_error& e) {
    return e.Error();
  }
}

template <class TGrid>
void CFactoryObjectSubtypeGrid<TGrid>::CopyRecordToPosition(_Recordset* rs, IUnknown* position) {
  CopyByName(rs, FactoryItemRecordset(position));
}

template <class TGrid>
void CFactoryObjectSubtypeGrid<TGrid>::ReloadPositions() {
  _Recordset* rs = this->OnGetRecordset();
  if (!rs) return;
  CRecordsetBookmark keep(rs);
  if (rs->GetRecordCount() < 1) return;
  for (rs->MoveFirst(); !rs->GetadoEOF(); rs->MoveNext()) {
    CComPtr<IUnknown> position = GetCurrentPosition(rs);
    HRESULT hr = CopyPositionToRecord(rs, position);
    if (FAILED(hr)) _com_issue_error(hr);
  }
}

template <class TGrid>
CComPtr<IFactoryObjectData> CFactoryObjectSubtypeGrid<TGrid>::GetOwnerData() {
  return Events ? QueryObjectInterface<IFactoryObjectData>(Events) : CComPtr<IFactoryObjectData>();
}

template <class TGrid>
bool CFactoryObjectSubtypeGrid<TGrid>::Before(
    const std::function<HRESULT(IFactoryObjectEvents*, BSTR, VARIANT_BOOL*)>& call) {
  if (!Events) return true;
  VARIANT_BOOL allow = VARIANT_TRUE;
  HRESULT hr = call(Events, SubtypeName, &allow);
  if (FAILED(hr)) _com_issue_error(hr);
  return allow == VARIANT_TRUE;
}

template <class TGrid>
void CFactoryObjectSubtypeGrid<TGrid>::After(const std::function<HRESULT(IFactoryObjectEvents*, BSTR)>& call) {
  if (!Events) return;
  HRESULT hr = call(Events, SubtypeName);
  if (FAILED(hr)) _com_issue_error(hr);
}

template <class TGrid>
BOOL CFactoryObjectSubtypeGrid<TGrid>::OnDeleteRow(ROWCOL row) {
  if (!TGrid::IsEditGrid()) return TGrid::OnDeleteRow(row);
  if (ReadOnly || row >= this->GetAppendRow()) return FALSE;
  try {
    const LONG r = LONG(row);
    if (!Before([&](IFactoryObjectEvents* e, BSTR n, VARIANT_BOOL* a) { return e->BeforeDeleteRow(n, r, a); }))
      return FALSE;
    if (!TGrid::OnDeleteRow(row)) return FALSE;
    After([&](IFactoryObjectEvents* e, BSTR n) { return e->AfterDeleteRow(n, r); });
    if (SubtypeField) {
      if (const HRESULT hr = SubtypeField->Requery(GetOwnerData()); FAILED(hr)) _com_issue_error(hr);
    }
    return TRUE;
  } catch (const _com_error&) {
    // The row stays in the grid, as the person sees it: nothing was deleted that the grid does not show.
    return FALSE;
  }
}

template <class TGrid>
FactoryFieldPtr CFactoryObjectSubtypeGrid<TGrid>::GetColumnField(ROWCOL col) {
  return GetRecordsetFieldField(this->GetFieldFromCol(col));
}

template <class TGrid>
FactoryFieldPtr CFactoryObjectSubtypeGrid<TGrid>::GetRecordsetFieldField(LONG index) {
  _Recordset* rs = this->OnGetRecordset();
  if (!rs || !SubtypeField || index < 0 || index >= rs->GetFields()->GetCount()) return {};
  const std::wstring name(static_cast<const wchar_t*>(rs->GetFields()->GetItem(index)->GetName()));
  return FindFieldByColumn(SubtypeField->GetSubtypeDefinition(), name);
}

template <class TGrid>
void CFactoryObjectSubtypeGrid<TGrid>::ApplyCfg(const CMapCustGridCfg& cfg) {
  TGrid::ApplyCfg(cfg);
  RegisterUserControls();
  for (ROWCOL col = this->FirstDataCol(); col <= this->GetColCount(); ++col) CustomizeColumn(col);
}

template <class TGrid>
void CFactoryObjectSubtypeGrid<TGrid>::RegisterUserControls() {
  _Recordset* rs = this->OnGetRecordset();
  const LONG count = rs ? rs->GetFields()->GetCount() : 0;
  // The controls belong to the recordset's fields, not to the columns shown: made once.
  if (LONG(CellControlIds.size()) == count) return;
  CellControlIds.assign(size_t(count), 0);
  for (LONG i = 0; i < count; ++i) {
    try {
      auto* context = dynamic_cast<IFieldGridColumnContext*>(GetRecordsetFieldField(i).get());
      CGXControl* control = context ? context->CreateCellControl(this) : nullptr;
      if (!control) continue;
      const WORD id = WORD(FO_ID_CELL_CONTROL + i);
      this->RegisterControl(id, control, FALSE, TRUE);
      CellControlIds[size_t(i)] = id;
    } catch (const _com_error&) {
      // A control that cannot be made leaves the column with the default one.
    }
  }
}

template <class TGrid>
void CFactoryObjectSubtypeGrid<TGrid>::CustomizeColumn(ROWCOL col) {
  const short index = this->GetFieldFromCol(col);
  if (index < 0 || size_t(index) >= CellControlIds.size() || !CellControlIds[size_t(index)]) return;
  try {
    if (!dynamic_cast<IFieldGridColumnContext*>(GetRecordsetFieldField(index).get())) return;
  } catch (const _com_error&) {
    return;
  }
  const CGXStyle* kept = this->GetColStyle(col);
  CGXStyle style = kept ? *kept : CGXStyle();
  style.SetControl(WORD(CellControlIds[size_t(index)]));
  this->SetColStyle(col, style);
}

template <class TGrid>
FactoryFieldPtr CFactoryObjectSubtypeGrid<TGrid>::StorableCurrentField(ROWCOL& row, ROWCOL& col) {
  if (ReadOnly || !this->GetCurrentCell(&row, &col)) return {};
  try {
    FactoryFieldPtr field = GetColumnField(col);
    if (field && !field->IsReadOnly()) return field;
  } catch (const _com_error&) {
    // A column without a field of its own is nothing to store.
  }
  return {};
}

template <class TGrid>
bool CFactoryObjectSubtypeGrid<TGrid>::ShowCurrentLookup() {
  if (!this->IsEditGrid()) return false;
  ROWCOL row = 0, col = 0;
  auto* lookup = dynamic_cast<IFactoryObjectFieldTrafnik*>(StorableCurrentField(row, col).get());
  if (!lookup) return false;
  CFactoryObjectLookupScope scope(this);
  lookup->ShowLookup();
  return true;
}

template <class TGrid>
LRESULT CFactoryObjectSubtypeGrid<TGrid>::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && HIWORD(wParam) == CBN_SELENDOK) {
    ROWCOL row = 0, col = 0;
    if (StorableCurrentField(row, col)) {
      OnValidateCell(row, col);
      this->Redraw(2, TRUE);
      return 0;
    }
  }
  return TGrid::WindowProc(message, wParam, lParam);
}

template <class TGrid>
BOOL CFactoryObjectSubtypeGrid<TGrid>::DoLButtonUp(UINT flags, CPoint pt) {
  if (!TGrid::DoLButtonUp(flags, pt)) return FALSE;
  ROWCOL row = 0, col = 0;
  FactoryFieldPtr field = StorableCurrentField(row, col);
  if (field && field->GetKind() == FO_CHECK) OnValidateCell(row, col);
  return TRUE;
}

template <class TGrid>
BOOL CFactoryObjectSubtypeGrid<TGrid>::DoLButtonDblClk(UINT flags, CPoint pt) {
  if (!TGrid::DoLButtonDblClk(flags, pt)) return FALSE;
  ROWCOL row = 0, col = 0;
  if (this->HitTest(pt, &row, &col) != GX_CELLHIT) return FALSE;
  // The lookup fills the current cell: the clicked one, as the click before the double click made it.
  if (this->IsCurrentCell(row, col) || this->SetCurrentCell(row, col)) ShowCurrentLookup();
  return TRUE;
}

template <class TGrid>
BOOL CFactoryObjectSubtypeGrid<TGrid>::PreTranslateMessage(MSG* msg) {
  ROWCOL row = 0, col = 0;
  if ((msg->message == WM_KEYDOWN || msg->message == WM_KEYUP) && msg->hwnd == this->m_hWnd &&
      this->GetCurrentCell(&row, &col)) {
    FactoryFieldPtr field;
    try {
      field = GetColumnField(col);
    } catch (const _com_error&) {
      // A column without a field of its own takes the grid's keys as they are.
    }
    if (field && field->IsReadOnly()) return TRUE;
    // A cleared cell is stored as a typed one is (hooks, position), not left in the row's edits. Whole rows
    // chosen are deleted by the grid's Delete; the row for new rows holds nothing to clear.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_DELETE && this->GetSelectedRowCount() == 0) {
      if (TGrid::IsEditGrid() && row == this->GetAppendRow()) return TRUE;
      CGXControl* control = this->IsCellEditable(row, col) ? this->GetCurrentCellControl() : nullptr;
      if (!control || !this->StartEditing()) return TRUE;
      control->SetCurrentText(CString());
      this->TransferCurrentCell(TRUE, TRUE, TRUE);
      return TRUE;
    }
    if (field && msg->message == WM_KEYDOWN) {
      CGXControl* control = this->GetCurrentCellControl();
      // The box is turned over by the grid's own key handling, then stored at once.
      if (msg->wParam == VK_SPACE && field->GetKind() == FO_CHECK && control && !ReadOnly) {
        this->ProcessKeys(this, WM_KEYDOWN, VK_SPACE);
        this->TransferCurrentCell(TRUE, TRUE, TRUE);
        return TRUE;
      }
      if (msg->wParam == VK_RETURN && field->GetKind() == FO_DATE && control && control->IsActive()) {
        this->TransferCurrentCell(TRUE, TRUE, TRUE);
        return TRUE;
      }
      if (msg->wParam == VK_F2 && ShowCurrentLookup()) return TRUE;
    }
  }
  return TGrid::PreTranslateMessage(msg);
}

template <class TGrid>
BOOL CFactoryObjectSubtypeGrid<TGrid>::OnStartEditing(ROWCOL row, ROWCOL col) {
  return ReadOnly ? FALSE : TGrid::OnStartEditing(row, col);
}

template <class TGrid>
BOOL CFactoryObjectSubtypeGrid<TGrid>::OnValidateCell(ROWCOL row, ROWCOL col) {
  CString typed;
  CGXControl* control = this->GetCurrentCellControl();
  if (control) control->GetCurrentText(typed);
  // Whether a record's cell holds a record chosen, asked before ending the edit forgets it.
  auto* records = dynamic_cast<CFactoryObjectRecordCell*>(control);
  const std::wstring chosen = records ? records->ChosenId() : std::wstring();
  // Kept as typed, blanks and all, as the object's own fields and its other grids keep it.
  const std::wstring text(CStringW(typed.GetString()).GetString());
  // Nothing typed into the row for new rows is no position.
  if (row == this->GetAppendRow() && text.empty() && chosen.empty()) {
    if (control) control->Reset();
    return TRUE;
  }
  CGridLocker lock(this, TRUE);
  try {
    this->CancelRecord();
    if (!this->MoveTo(row) && row != this->GetAppendRow()) _com_issue_error(E_FAIL);
    _Recordset* rs = this->OnGetRecordset();
    if (!rs) _com_issue_error(E_POINTER);
    const short index = this->GetFieldFromCol(col);
    if (index < 0) _com_issue_error(E_INVALIDARG);
    const _bstr_t fieldName = rs->GetFields()->GetItem(LONG(index))->GetName();
    FactoryFieldPtr field = GetColumnField(col);
    if (ReadOnly || (field && field->IsReadOnly())) return TRUE;
    const _variant_t hookName(field ? _bstr_t(field->GetName().c_str()) : fieldName);
    const _variant_t hookText(text.c_str());
    const bool appending = row == this->GetAppendRow();
    const LONG r = LONG(row);
    const bool allowed = appending ? Before([&](IFactoryObjectEvents* e, BSTR n, VARIANT_BOOL* a) {
      return e->BeforeNewRowCellChange(n, hookName, hookText, a);
    })
                                   : Before([&](IFactoryObjectEvents* e, BSTR n, VARIANT_BOOL* a) {
                                       return e->BeforeRowCellChange(n, r, hookName, hookText, a);
                                     });
    if (!allowed) return TRUE;
    // Read before a row is added for it: a text the column cannot take adds no position. A record's
    // column takes the record the text names, as its type takes the record's id.
    _variant_t value;
    std::wstring why;
    std::wstring stored = text;
    if ((records && !records->RecordOfText(text, chosen, &stored, &why)) ||
        !TypedCellValue(rs, index, stored, &value, &why)) {
      Refusal =
          L"kolumna " +
          (field ? LabelInText(field->GetColumnCaption()) : std::wstring(static_cast<const wchar_t*>(fieldName))) +
          L": " + why;
      throw FieldRefusal(Refusal);
    }
    if (appending) {
      CComPtr<IUnknown> fresh = NewPosition();
      HRESULT hr = AddPositionRecord(rs, fresh);
      if (FAILED(hr)) _com_issue_error(hr);
    }
    rs->GetFields()->GetItem(LONG(index))->PutValue(value);
    rs->Update();
    Refusal.clear();
    if (auto* context = dynamic_cast<IFieldGridColumnContext*>(GetRecordsetFieldField(index).get()))
      context->OnCellStored(this, text);
    if (row == this->GetAppendRow())
      After([&](IFactoryObjectEvents* e, BSTR n) { return e->AfterNewRowCellChange(n, r); });
    else
      After([&](IFactoryObjectEvents* e, BSTR n) { return e->AfterRowCellChange(n, r); });
    CComPtr<IUnknown> position = GetCurrentPosition(rs);
    if (position) CopyRecordToPosition(rs, position);
    if (field) {
      CComPtr<IFactoryObjectData> positionData =
          position ? QueryObjectInterface<IFactoryObjectData>(position) : CComPtr<IFactoryObjectData>();
      BroadcastFieldChange(SubtypeField->GetSubtypeDefinition(), positionData, field->GetName());
      HRESULT hr = CopyPositionToRecord(rs, position);
      if (FAILED(hr)) _com_issue_error(hr);
    }
    {
      const ScopeExit idle([this] { Busy = false; });
      Busy = true;
      if (SubtypeField) {
        if (const HRESULT hr = SubtypeField->Requery(GetOwnerData()); FAILED(hr)) _com_issue_error(hr);
      }
      this->Redraw(2, TRUE);
      this->MoveTo(row);
      RedrawSummary(this->GetContainer());
    }
    return TRUE;
  } catch (const _com_error& e) {
    // The value was not stored: the person is told why and the cell shows the stored value again.
    // The caught error is the one told; a cancel refused too leaves the edit for the recordset's next
    // Update or CancelUpdate to end.
    if (_Recordset* rs = this->OnGetRecordset()) (void)rs->raw_CancelUpdate();
    if (CComPtr<IVktInstance> host = CRtInstance::GetInstanceNoAssert()) {
      _bstr_t title(Field ? Field->GetLabel().c_str() : L"");
      _bstr_t reason(FieldFailureReason(e).c_str());
      // The tip is itself the report: one the host cannot show has nowhere further to go.
      (void)host->ShowInfoTip(title, reason, this->m_hWnd);
    }
    this->Redraw(2, TRUE);
    return FALSE;
  }
}

template <class TGrid>
BOOL CFactoryObjectSubtypeGrid<TGrid>::OnLoadCellStyle(ROWCOL row, ROWCOL col, CGXStyle& style, LPCTSTR existing) {
  BOOL result = TGrid::OnLoadCellStyle(row, col, style, existing);
  if (row > this->GetHeaderRows() && row < this->GetAppendRow()) {
    try {
      FactoryFieldPtr field = GetColumnField(col);
      if (field && field->IsReadOnly()) {
        style.SetReadOnly(TRUE);
        // A read-only pick list still shows its entry's text, greyed.
        const short index = this->GetFieldFromCol(col);
        if (field->GetKind() == FO_SELECT && index >= 0 && size_t(index) < CellControlIds.size() &&
            CellControlIds[size_t(index)])
          style.SetControl(WORD(CellControlIds[size_t(index)])).SetTextColor(GetSysColor(COLOR_BTNSHADOW));
      }
    } catch (const _com_error&) {
      // Drawing asks for styles all the time: the cell is drawn with the column's style.
    }
  }
  return result;
}

template class CFactoryObjectSubtypeGrid<CListGridEx>;
template class CFactoryObjectSubtypeGrid<CEditGrid>;

// ---- the subtype grid field dialogs --------------------------------------------------------------
template <class TDlg, class TGrid>
CFactoryObjectFieldSubtypeBaseDlg<TDlg, TGrid>::CFactoryObjectFieldSubtypeBaseDlg(const char* templateName,
                                                                                  CWnd* parent)
    : TDlg(parent, templateName) {
  this->m_cnt.AttachGrid(&m_subtypeGrid, FALSE);
}

template <class TDlg, class TGrid>
CFactoryObjectFieldSubtypeBaseDlg<TDlg, TGrid>::~CFactoryObjectFieldSubtypeBaseDlg() {
  if (m_subtypeGrid.m_hWnd) m_subtypeGrid.DestroyWindow();
  this->m_cnt.OnGridDestroyed(&m_subtypeGrid);
}

template <class TDlg, class TGrid>
void CFactoryObjectFieldSubtypeBaseDlg<TDlg, TGrid>::SetElement(std::shared_ptr<IFactoryObjectField> element) {
  TDlg::SetElement(element);
  m_subtypeGrid.Field = element.get();
  m_subtypeGrid.SubtypeField = FieldAs<IFactoryObjectFieldSubtypeGrid>(element.get(), "IFactoryObjectFieldSubtypeGrid");
  if (!m_subtypeGrid.SubtypeField) this->m_bFaulty = true;
  m_subtypeGrid.SubtypeName = _bstr_t(element ? element->GetName().c_str() : L"");
}

template <class TDlg, class TGrid>
void CFactoryObjectFieldSubtypeBaseDlg<TDlg, TGrid>::SetObject(IVktItem* object) {
  TDlg::SetObject(object);
  m_subtypeGrid.SetObject(object);
}

template <class TDlg, class TGrid>
void CFactoryObjectFieldSubtypeBaseDlg<TDlg, TGrid>::CustomizeColumns(CMapCustGridCfg& cfg) {
  TDlg::CustomizeColumns(cfg);
  IFactoryObjectFieldSubtypeGrid* subtype = m_subtypeGrid.SubtypeField;
  _RecordsetPtr rs = subtype ? subtype->GetRecordset() : nullptr;
  if (!rs) return;
  CFactoryObjectDefinition* definition = subtype->GetSubtypeDefinition();
  static const LONG kShown[] = {0, 1, 2, 3, 4, 7, 10, 11, 12, 13, 18, 19, 20};
  for (auto& column : cfg.columns) {
    FactoryFieldPtr field =
        column.fieldIndex >= 0
            ? FindFieldByColumn(definition, std::wstring(static_cast<const wchar_t*>(
                                                rs->GetFields()->GetItem(LONG(column.fieldIndex))->GetName())))
            : FactoryFieldPtr();
    const bool kindShown =
        field && std::find(std::begin(kShown), std::end(kShown), field->GetKind()) != std::end(kShown);
    if (!kindShown) {
      column.visible = false;
      column.secondColumn = false;
      continue;
    }
    column.caption = _com_util::ToUtf8(field->GetColumnCaption());
    column.visible = field->GetGridDisplay() != 2;
    column.secondColumn = field->GetGridDisplay() == 1;
    column.width = 50;
    if (field->GetKind() == FO_AMOUNT) column.format = szFormatCy0Dec;
  }
}

template <class TDlg, class TGrid>
void CFactoryObjectFieldSubtypeBaseDlg<TDlg, TGrid>::SetReadOnly(BOOL readOnly) {
  TDlg::SetReadOnly(readOnly);
  m_subtypeGrid.ReadOnly = readOnly != FALSE;
}

template <class TDlg, class TGrid>
void CFactoryObjectFieldSubtypeBaseDlg<TDlg, TGrid>::SaveValue() {
  if (!m_subtypeGrid.Refusal.empty()) throw FieldRefusal(m_subtypeGrid.Refusal);
  TDlg::SaveValue();
}

template <class TDlg, class TGrid>
LRESULT CFactoryObjectFieldSubtypeBaseDlg<TDlg, TGrid>::OnReloadValue(WPARAM, LPARAM) {
  if (m_subtypeGrid.Busy) return 0;
  try {
    m_subtypeGrid.ReloadPositions();
  } catch (const _com_error&) {
    // A record whose position cannot be given keeps what it showed.
  }
  if (m_subtypeGrid.m_hWnd) m_subtypeGrid.Redraw(2, TRUE);
  RedrawSummary(&this->m_cnt);
  return 0;
}

template class CFactoryObjectFieldSubtypeBaseDlg<CFactoryObjectFieldGridDlg, CListGridEx>;
template class CFactoryObjectFieldSubtypeBaseDlg<CFactoryObjectFieldEditGridDlg, CEditGrid>;

IMPLEMENT_DYNAMIC(CFactoryObjectFieldSubtypeGridDlg, CFactoryObjectFieldSubtypeBaseDlg)
IMPLEMENT_DYNAMIC(CFactoryObjectFieldSubtypeEditGridDlg, CFactoryObjectFieldSubtypeBaseDlg)

CFactoryObjectFieldSubtypeGridDlg::CFactoryObjectFieldSubtypeGridDlg(CWnd* parent)
    : CFactoryObjectFieldSubtypeBaseDlg<CFactoryObjectFieldGridDlg, CListGridEx>("IDD_FACTORY_FIELD_GRID_EX", parent) {
  m_cnt.SetUseTimer(FALSE);
  m_cnt.SetViewAppendMenu(0, 0, int(FO_CMD_EDIT));
  // The container's menu and keys reach the add, edit and delete of positions as the links do.
  m_cnt.SetRowCommands(FO_CMD_ADD, FO_CMD_EDIT, FO_CMD_DELETE);
}

CFactoryObjectFieldSubtypeEditGridDlg::CFactoryObjectFieldSubtypeEditGridDlg(CWnd* parent)
    : CFactoryObjectFieldSubtypeBaseDlg<CFactoryObjectFieldEditGridDlg, CEditGrid>("IDD_FACTORY_FIELD_GRID", parent) {}

BOOL CFactoryObjectFieldSubtypeGridDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT code = HIWORD(wParam);
  const UINT id = LOWORD(wParam);
  const bool fromGrid = lParam != 0 && id == FO_IDC_VALUE;
  if ((fromGrid && code == FO_CMD_ADD)) {
    OnAddPosition();
    return TRUE;
  }
  if ((fromGrid && code == FO_CMD_DELETE)) {
    OnDeletePosition();
    return TRUE;
  }
  if ((fromGrid && code == FO_CMD_EDIT) || (lParam == 0 && id == FO_CMD_EDIT)) {
    OnEditPosition();
    return TRUE;
  }
  return CFactoryObjectFieldGridDlg::OnCommand(wParam, lParam);
}

BOOL CFactoryObjectFieldSubtypeGridDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  auto* header = reinterpret_cast<NMHDR*>(lParam);
  if (header && header->code == VKT_NM_HYPERLINKCLICK) {
    switch (int(header->idFrom)) {
      case FO_IDC_ADD_POSITION:
        OnAddPosition();
        return TRUE;
      case FO_IDC_EDIT_POSITION:
        OnEditPosition();
        return TRUE;
      case FO_IDC_DELETE_POSITION:
        OnDeletePosition();
        return TRUE;
      default:
        break;
    }
  }
  return CFactoryObjectFieldGridDlg::OnNotify(wParam, lParam, result);
}

ROWCOL CFactoryObjectFieldSubtypeGridDlg::TakeSingleRow() {
  CRowColArray rows;
  if (m_subtypeGrid.GetSelectedRows(rows, FALSE, TRUE) != 1 || rows.GetSize() != 1) return 0;
  const ROWCOL row = rows[0];
  return m_subtypeGrid.MoveTo(row) ? row : 0;
}

namespace {
// The position's switch back to standalone whatever way the handler ends.
struct StandaloneScope {
  CComPtr<IFactoryObjectData> data;
  explicit StandaloneScope(IUnknown* position) : data(QueryObjectInterface<IFactoryObjectData>(position)) {
    if (!data) _com_issue_error(E_POINTER);
    HRESULT hr = data->SetStandalone(VARIANT_FALSE);
    if (FAILED(hr)) _com_issue_error(hr);
  }
  // A destructor has no one to tell: the flag is a plain field of the position, which takes any value.
  ~StandaloneScope() { (void)data->SetStandalone(VARIANT_TRUE); }
};

[[nodiscard]] HRESULT EditPositionInDialog(IUnknown* position) {
  CComPtr<IVktItemView> view = QueryObjectInterface<IVktItemView>(position);
  if (!view) _com_issue_error(E_POINTER);
  CComPtr<IVktInstance> host = CRtInstance::GetInstanceNoAssert();
  return view->EditInDialog(nullptr, host);
}

// What the scripts get for the position at hand.
CComPtr<IDispatch> PositionForScripts(IUnknown* position, IFactoryObjectFieldSubtypeGrid* field) {
  CComPtr<ZQA::ObiektDefiniowalnyPozycja> object = CZQAObiektDefiniowalnyPozycjaPreview::Create(position, field);
  if (!object) _com_issue_error(E_OUTOFMEMORY);
  return CComPtr<IDispatch>(object);
}
}  // namespace

void CFactoryObjectFieldSubtypeGridDlg::OnAddPosition() {
  // A read-only field refuses every change of its positions.
  if (IsReadOnly()) return;
  bool redraw = false;
  try {
    CGridLocker lock(&m_subtypeGrid, TRUE);
    CComPtr<IUnknown> position = m_subtypeGrid.NewPosition();
    if (!position) return;
    {
      StandaloneScope standalone(position);
      if (EditPositionInDialog(position) == S_OK) {
        CComPtr<IDispatch> script = PositionForScripts(position, m_subtypeGrid.SubtypeField);
        if (!m_subtypeGrid.Before(
                [&](IFactoryObjectEvents* e, BSTR n, VARIANT_BOOL* a) { return e->BeforeAddPosition(n, script, a); }))
          return;
        HRESULT hr = m_subtypeGrid.AddPositionRecord(m_subtypeGrid.OnGetRecordset(), position);
        if (FAILED(hr)) _com_issue_error(hr);
        if (m_subtypeGrid.SubtypeField) {
          hr = m_subtypeGrid.SubtypeField->Requery(GetObjectData());
          if (FAILED(hr)) _com_issue_error(hr);
        }
        const LONG count = m_subtypeGrid.OnGetRecordCount() + 1;
        m_subtypeGrid.After([&](IFactoryObjectEvents* e, BSTR n) { return e->AfterAddPosition(n, count); });
      }
    }
    redraw = true;
  } catch (const _com_error& e) {
    // What failed is told; the grid shows the rows as they stand.
    ShowFieldError(e);
    return;
  }
  if (redraw && m_subtypeGrid.m_hWnd) m_subtypeGrid.Redraw(2, TRUE);
}

void CFactoryObjectFieldSubtypeGridDlg::OnEditPosition() {
  if (IsReadOnly()) return;
  bool redraw = false;
  try {
    CGridLocker lock(&m_subtypeGrid, TRUE);
    const ROWCOL row = TakeSingleRow();
    if (!row) return;
    CComPtr<IUnknown> position = m_subtypeGrid.GetSelectedPosition();
    if (!position) return;
    {
      StandaloneScope standalone(position);
      if (EditPositionInDialog(position) == S_OK) {
        CComPtr<IDispatch> script = PositionForScripts(position, m_subtypeGrid.SubtypeField);
        const LONG r = LONG(row);
        if (!m_subtypeGrid.Before([&](IFactoryObjectEvents* e, BSTR n, VARIANT_BOOL* a) {
              return e->BeforeEditPosition(n, r, script, a);
            }))
          return;
        HRESULT hr = m_subtypeGrid.CopyPositionToRecord(m_subtypeGrid.OnGetRecordset(), position);
        if (FAILED(hr)) _com_issue_error(hr);
        if (m_subtypeGrid.SubtypeField) {
          hr = m_subtypeGrid.SubtypeField->Requery(GetObjectData());
          if (FAILED(hr)) _com_issue_error(hr);
        }
        m_subtypeGrid.After([&](IFactoryObjectEvents* e, BSTR n) { return e->AfterEditPosition(n, r); });
      }
    }
    redraw = true;
  } catch (const _com_error& e) {
    // What failed is told; the grid shows the rows as they stand.
    ShowFieldError(e);
    return;
  }
  if (redraw && m_subtypeGrid.m_hWnd) m_subtypeGrid.Redraw(2, TRUE);
}

void CFactoryObjectFieldSubtypeGridDlg::OnDeletePosition() {
  if (IsReadOnly()) return;
  try {
    CGridLocker lock(&m_subtypeGrid, TRUE);
    const ROWCOL row = TakeSingleRow();
    if (!row) return;
    const LONG r = LONG(row);
    if (!m_subtypeGrid.Before(
            [&](IFactoryObjectEvents* e, BSTR n, VARIANT_BOOL* a) { return e->BeforeDeletePosition(n, r, a); }))
      return;
    _Recordset* rs = m_subtypeGrid.OnGetRecordset();
    if (!rs) _com_issue_error(E_POINTER);
    rs->Delete(adAffectCurrent);
    if (m_subtypeGrid.SubtypeField) {
      HRESULT hr = m_subtypeGrid.SubtypeField->Requery(GetObjectData());
      if (FAILED(hr)) _com_issue_error(hr);
    }
    m_subtypeGrid.After([&](IFactoryObjectEvents* e, BSTR n) { return e->AfterDeletePosition(n, r); });
  } catch (const _com_error& e) {
    // What failed is told; the grid shows the rows as they stand.
    ShowFieldError(e);
    return;
  }
  if (m_subtypeGrid.m_hWnd) m_subtypeGrid.Redraw(2, TRUE);
}
