/*
 * Lets COM automation clients work with a grid: they can read cells, move the current row, redraw,
 * add menu entries, print, export and walk rows. The component looks the grid up through Grid() on
 * each call; where there is none, reads give a null, zero or empty result with S_OK, while Print
 * and Export fail. Both row iterators share the loop in ZqaIterator::Next, which asks the derived
 * FetchOne for one value at a time. One iterator walks a clone of the recordset, the other the
 * selected rows. Methods that catch _com_error return its HRESULT, because C++ exceptions must not
 * cross a COM boundary.
 */
#include "framework/automation/zqa_grid.h"

#include "framework/module/rt_base.h"
#include "platform/com/comdef.h"

namespace {

[[nodiscard]] HRESULT CopyOut(const _variant_t& value, VARIANT* out) {
  // VariantCopy clears its destination first, so the caller's possibly uninitialised memory must
  // become a valid empty VARIANT before it.
  VariantInit(out);
  return VariantCopy(out, &value);
}

[[nodiscard]] HRESULT NewBstr(const wchar_t* text, BSTR* out) {
  *out = SysAllocString(text);
  // SysAllocString also returns null for null text, so a null result means lack of memory only
  // when there was text to copy.
  return *out || !text ? S_OK : E_OUTOFMEMORY;
}

}  // namespace

// ---- grid component ------------------------------------------------------------------------------
_Px2ZQAComponentStatic* _Px2ZQAComponentStatic::Create(CBaseCnt* container) {
  auto* component = new _Px2ZQAComponentStatic(container);
  // The reference taken here belongs to the caller, who must release it.
  component->AddRef();
  return component;
}

_Px2ZQAComponentStatic::~_Px2ZQAComponentStatic() { LeaveHost(); }

// False both without a grid and with an empty one, so a true result lets callers use Grid()
// without a null check of their own.
bool _Px2ZQAComponentStatic::HasRecords() {
  CBaseGrid* grid = Grid();
  return grid && grid->GetRecordCountFromRecordset() > 0;
}

HRESULT _Px2ZQAComponentStatic::get_Application(IDispatch** out) {
  // Switches MFC to this module's state until the method returns, since the call may arrive from
  // code running under another module's state.
  AFX_MANAGE_STATE(VktModuleState());
  return ZqaApplication(*this, out);
}

HRESULT _Px2ZQAComponentStatic::get_Parent(IDispatch** out) {
  AFX_MANAGE_STATE(VktModuleState());
  return ZqaParent(m_pHost, out);
}

HRESULT _Px2ZQAComponentStatic::GetValue(LONG row, VARIANT column, VARIANT* out) {
  AFX_MANAGE_STATE(VktModuleState());
  if (!out) return E_POINTER;
  try {
    CBaseGrid* grid = Grid();
    _variant_t value;
    value.vt = VT_NULL;
    // ROWCOL is unsigned: a negative row would turn into a huge number, so it is read as row 0.
    if (grid) value = grid->GetValueFromRow(ROWCOL(row < 0 ? 0 : row), _variant_t(column));
    return CopyOut(value, out);
  } catch (_com_error& e) {
    return e.Error();
  }
}

HRESULT _Px2ZQAComponentStatic::get_CurrentRow(LONG* out) {
  AFX_MANAGE_STATE(VktModuleState());
  if (!out) return E_POINTER;
  *out = 0;
  ROWCOL row = 0, col = 0;
  if (HasRecords() && Grid()->GetCurrentCell(&row, &col)) *out = LONG(row);
  return S_OK;
}

HRESULT _Px2ZQAComponentStatic::SelectRow(LONG row) {
  AFX_MANAGE_STATE(VktModuleState());
  try {
    if (!HasRecords()) return S_OK;
    CBaseGrid* grid = Grid();
    ROWCOL current = 0, col = 0;
    // Without a current cell the row is entered at the first column.
    if (!grid->GetCurrentCell(&current, &col) || col == 0) col = 1;
    const long records = grid->GetRecordCountFromRecordset();
    const long headers = long(grid->GetHeaderRows());
    // The upper limit is applied last and therefore wins. With no header rows and 10 records, -3
    // becomes 0 and then 1, while 25 becomes 10.
    long r = row < 0 ? 0 : row;
    if (r <= headers) r = headers + 1;
    if (r > records) r = records;
    if (grid->IsEditGrid())
      if (_Recordset* rs = grid->OnGetRecordset()) {
        // The row number itself serves as the bookmark, so the recordset stands on the row before
        // the grid enters it. The raw put_ call only returns its HRESULT; raising it brings it to
        // the handler below.
        if (const HRESULT hr = rs->put_Bookmark(_variant_t(double(r))); FAILED(hr)) _com_issue_error(hr);
      }
    // The row is selected only if the grid accepted the move; a refused move still ends in S_OK.
    if (grid->SetCurrentCell(ROWCOL(r), col, GX_SCROLLINVIEW | GX_UPDATENOW)) grid->SelectRowCol(ROWCOL(r), col);
    return S_OK;
  } catch (_com_error& e) {
    return e.Error();
  }
}

HRESULT _Px2ZQAComponentStatic::get_SelectedRows(ZQA::Iterator** out) {
  AFX_MANAGE_STATE(VktModuleState());
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!Grid()) return S_OK;
  return ZQAIteratorSelRows::Create(this, out);
}

HRESULT _Px2ZQAComponentStatic::get_Rows(VARIANT column, ZQA::Iterator** out) {
  AFX_MANAGE_STATE(VktModuleState());
  if (!out) return E_POINTER;
  *out = nullptr;
  CBaseGrid* grid = Grid();
  if (!grid) return S_OK;
  // A grid without a recordset still gives an iterator, one that ends at once; only a missing grid
  // gives a null one.
  return ZQAIteratorRS::Create(grid->OnGetRecordset(), column, out);
}

HRESULT _Px2ZQAComponentStatic::get_RowCount(LONG* out) {
  AFX_MANAGE_STATE(VktModuleState());
  if (!out) return E_POINTER;
  CBaseGrid* grid = Grid();
  *out = grid ? grid->GetRecordCountFromRecordset() : 0;
  return S_OK;
}

HRESULT _Px2ZQAComponentStatic::Redraw() {
  AFX_MANAGE_STATE(VktModuleState());
  try {
    if (CBaseGrid* grid = Grid()) {
      grid->Requery();
      // The qualified name calls the base class version directly, bypassing any override in the
      // grid's own class.
      grid->CGXGridCore::Redraw(2, TRUE);
    }
    return S_OK;
  } catch (_com_error& e) {
    return e.Error();
  }
}

HRESULT _Px2ZQAComponentStatic::get_GridDbId(VARIANT* out) {
  AFX_MANAGE_STATE(VktModuleState());
  if (!out) return E_POINTER;
  VariantInit(out);
  if (!Grid()) {
    out->vt = VT_NULL;
    return S_OK;
  }
  return CopyOut(_variant_t(_com_util::FromUtf8(static_cast<const char*>(m_pContainer->GetGridDbId())).c_str()), out);
}

HRESULT _Px2ZQAComponentStatic::get_ContainerName(BSTR* out) {
  AFX_MANAGE_STATE(VktModuleState());
  if (!out) return E_POINTER;
  if (!Grid()) return NewBstr(L"", out);
  return NewBstr(_com_util::FromUtf8(static_cast<const char*>(m_pContainer->GetTitle())).c_str(), out);
}

HRESULT _Px2ZQAComponentStatic::get_CurrentField(BSTR* out) {
  AFX_MANAGE_STATE(VktModuleState());
  if (!out) return E_POINTER;
  *out = nullptr;
  CBaseGrid* grid = Grid();
  ROWCOL row = 0, col = 0;
  if (!grid || !grid->GetCurrentCell(&row, &col)) return S_OK;
  try {
    _Recordset* rs = grid->OnGetRecordset();
    if (!rs) return S_OK;
    // A LONG index makes ADO look the field up by position, so the grid column is first translated
    // to its field number.
    const _bstr_t name = rs->GetFields()->GetItem(_variant_t(LONG(grid->GetFieldFromCol(col))))->GetName();
    *out = name.copy();
    return S_OK;
  } catch (_com_error& e) {
    return e.Error();
  }
}

HRESULT _Px2ZQAComponentStatic::AddContextMenuEntry(BSTR caption) {
  AFX_MANAGE_STATE(VktModuleState());
  if (!Grid()) return S_OK;
  const int n = m_pContainer->GetContextMenuExtraElementsCount();
  // The command id follows from the number of entries already present: with two there, the new one
  // gets kZqaFirstMenuCommand + 2. At the limit the request is ignored and still answers S_OK.
  if (n < kZqaMaxMenuEntries)
    m_pContainer->AddContextMenuEntry(_com_util::ToUtf8(caption ? caption : L"").c_str(),
                                      kZqaFirstMenuCommand + UINT(n));
  return S_OK;
}

HRESULT _Px2ZQAComponentStatic::Print(LONG number, BSTR text) {
  AFX_MANAGE_STATE(VktModuleState());
  if (!Grid() || !m_pContainer) return E_FAIL;
  return m_pContainer->zqaPrintCR(number, _com_util::ToUtf8(text ? text : L"").c_str());
}

HRESULT _Px2ZQAComponentStatic::Export(LONG number, BSTR first, BSTR second) {
  AFX_MANAGE_STATE(VktModuleState());
  if (!Grid() || !m_pContainer) return E_FAIL;
  return m_pContainer->zqaExportCR(number, _com_util::ToUtf8(first ? first : L"").c_str(),
                                   _com_util::ToUtf8(second ? second : L"").c_str());
}

HRESULT _Px2ZQAComponentStatic::InterfaceSupportsErrorInfo(REFIID riid) {
  return riid == __uuidof(ZQA::Grid) || riid == __uuidof(ZQE::IObject) ? S_OK : S_FALSE;
}

HRESULT _Px2ZQAComponentStatic::get_Handle(LONG_PTR* handle) {
  if (!handle) return E_POINTER;
  CBaseGrid* grid = Grid();
  *handle = grid ? reinterpret_cast<LONG_PTR>(grid->m_hWnd) : 0;
  return S_OK;
}

// ---- iterators -----------------------------------------------------------------------------------
HRESULT ZqaIterator::get__NewEnum(IUnknown** out) {
  // The iterator is its own enumerator, so a For Each loop shares its position with direct calls
  // to Next, Skip and Reset.
  AFX_MANAGE_STATE(VktModuleState());
  if (!out) return E_POINTER;
  *out = static_cast<IEnumVARIANT*>(this);
  AddRef();
  return S_OK;
}

// Asked for 5 items with 3 left, it fills 3, sets fetched to 3 and returns S_FALSE.
HRESULT ZqaIterator::Next(ULONG count, VARIANT* items, ULONG* fetched) {
  AFX_MANAGE_STATE(VktModuleState());
  if (fetched) *fetched = 0;
  if (!items && count) return E_POINTER;
  ULONG n = 0;
  while (n < count) {
    HRESULT hr = FetchOne(&items[n]);
    if (FAILED(hr)) {
      // fetched is still 0 here, so the caller will not free the items already filled; they are
      // cleared before the error is returned.
      for (ULONG i = 0; i < n; ++i) VariantClear(&items[i]);
      return hr;
    }
    if (hr != S_OK) break;
    ++n;
  }
  if (fetched) *fetched = n;
  return n == count ? S_OK : S_FALSE;
}

HRESULT ZQAIteratorRS::Create(_Recordset* rs, const VARIANT& column, ZQA::Iterator** out) {
  *out = nullptr;
  auto* it = new ZQAIteratorRS;
  // Holds the new iterator so that the early error returns release it; Detach hands the reference
  // to the caller on success.
  CComPtr<ZQA::Iterator> holder(it);
  if (rs) {
    // A clone has a current record of its own, so walking it leaves the grid's position alone.
    HRESULT hr = rs->raw_Clone(adLockReadOnly, &it->m_rs);
    if (FAILED(hr)) return hr;
    FieldsPtr fields;
    // The field belongs to the clone, so its value follows the clone's current record and one
    // lookup serves the whole walk.
    if (FAILED(hr = it->m_rs->get_Fields(&fields)) || FAILED(hr = fields->get_Item(column, &it->m_field))) return hr;
    if (!it->m_field) return E_INVALIDARG;
  }
  *out = holder.Detach();
  return S_OK;
}

HRESULT ZQAIteratorRS::FetchOne(VARIANT* out) {
  VariantInit(out);
  VARIANT_BOOL eof = VARIANT_TRUE;
  if (!m_rs || !m_field || FAILED(m_rs->get_EOF(&eof)) || eof) return S_FALSE;
  if (FAILED(m_field->get_Value(out))) return S_FALSE;
  // Moves on only after the value is read, leaving the clone on the record for the next fetch.
  HRESULT hr = Skip(1);
  return SUCCEEDED(hr) ? S_OK : hr;
}

HRESULT ZQAIteratorRS::Skip(ULONG count) {
  AFX_MANAGE_STATE(VktModuleState());
  if (!m_rs) return S_FALSE;
  // With the start argument missing, ADO counts from the current record.
  return m_rs->raw_Move(LONG(count), vtMissing);
}

HRESULT ZQAIteratorRS::Reset() {
  AFX_MANAGE_STATE(VktModuleState());
  return m_rs && SUCCEEDED(m_rs->raw_MoveFirst()) ? S_OK : S_FALSE;
}

HRESULT ZQAIteratorRS::get_Count(LONG* out) {
  AFX_MANAGE_STATE(VktModuleState());
  if (!out) return E_POINTER;
  *out = 0;
  if (!m_rs) return S_FALSE;
  LONG count = 0;
  HRESULT hr = m_rs->get_RecordCount(&count);
  *out = count;
  return hr;
}

HRESULT ZQAIteratorSelRows::Create(_Px2ZQAComponentStatic* grid, ZQA::Iterator** out) {
  auto* it = new ZQAIteratorSelRows;
  CComPtr<ZQA::Iterator> holder(it);
  it->m_owner = grid;
  it->m_pComponent = grid;
  (void)it->Reset();  // tells only whether there are rows (S_OK or S_FALSE): an empty walk is a valid one
  *out = holder.Detach();
  return S_OK;
}

HRESULT ZQAIteratorSelRows::Reset() {
  AFX_MANAGE_STATE(VktModuleState());
  // get_Count reports the number obtained here, so it reflects the selection as of the last Reset.
  m_count = 0;
  return m_enum.Reset(m_pComponent->Grid(), &m_count) ? S_OK : S_FALSE;
}

HRESULT ZQAIteratorSelRows::FetchOne(VARIANT* out) {
  VariantInit(out);
  ROWCOL row = 0;
  // Records are checked again on each fetch, so the walk ends early if the grid has lost them
  // since Reset.
  if (!m_pComponent->HasRecords() || !m_enum.Next(row)) return S_FALSE;
  out->vt = VT_UI4;
  out->ulVal = ULONG(row);
  return S_OK;
}

HRESULT ZQAIteratorSelRows::Skip(ULONG count) {
  AFX_MANAGE_STATE(VktModuleState());
  return m_enum.Skip(count) ? S_OK : S_FALSE;
}

HRESULT ZQAIteratorSelRows::get_Count(LONG* out) {
  AFX_MANAGE_STATE(VktModuleState());
  if (!out) return E_POINTER;
  *out = m_pComponent->HasRecords() ? LONG(m_count) : 0;
  return S_OK;
}
