/*
 * Serves the list grids of a window by container number, to automation callers and to services,
 * and saves and restores their filters. Two sets of grid objects are built lazily from the same
 * containers: reference-counted automation components, which may outlive the helper, and plain
 * ones that the helper owns. The plain objects count data rows from 1, while the grid counts its
 * header rows too, so row numbers are shifted by the header count in both directions. Filter
 * storing and restoring walk the containers in the same order, because the stream holds no
 * container numbers.
 */
#include "framework/dialogs/grid_helper.h"

#include "framework/automation/zqa_grid.h"
#include "platform/com/comdef.h"
#include "platform/com/stream.h"

HRESULT CErpGridHelper::GetGridCount(LONG* count) {
  if (!count) return E_POINTER;
  *count = GetContainerCount();
  return S_OK;
}

// Detaching comes before Release because a script may still hold a reference, and its component
// must not reach a container through the old pointer.
CErpGridHelper::~CErpGridHelper() {
  for (auto& [number, component] : m_gridObjects) {
    component->DetachContainer();
    component->Release();
  }
}

// Appends without clearing, so it relies on an empty list. Missing containers get no entry: with 1
// and 3 present the second entry carries number 3, hence the lookup by number and not by position.
void CErpGridHelper::CreateGridComponents() {
  for (int i = 1; i <= GetContainerCount(); ++i)
    if (CBaseCnt* container = GetContainer(i)) m_gridObjects.emplace_back(i, _Px2ZQAComponentStatic::Create(container));
}

HRESULT CErpGridHelper::GetGridObject(LONG index, IDispatch** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (m_gridObjects.empty() && GetContainerCount() > 0) CreateGridComponents();
  if (index < 1 || index > GetContainerCount()) return E_INVALIDARG;
  for (auto& [number, component] : m_gridObjects)
    if (number == index) return component->QueryInterface(__uuidof(ZQA::Grid), reinterpret_cast<void**>(object));
  return E_INVALIDARG;
}

// With one header row, grid row 5 is data row 4; 0 means no current row.
LONG CErpGridComponent::CurrentRow() {
  CBaseGrid* grid = m_pContainer ? m_pContainer->GetGrid() : nullptr;
  ROWCOL row = 0, col = 0;
  if (!grid || !m_pContainer->HasCurrentRow() || !grid->GetCurrentCell(&row, &col)) return 0;
  return LONG(row - grid->GetHeaderRows());
}

std::vector<LONG> CErpGridComponent::SelectedRows() {
  std::vector<LONG> rows;
  CBaseGrid* grid = m_pContainer ? m_pContainer->GetGrid() : nullptr;
  CListEnum selected;
  if (!selected.Reset(grid)) return rows;
  for (ROWCOL row = 0; selected.Next(row);)
    if (row > grid->GetHeaderRows()) rows.push_back(LONG(row - grid->GetHeaderRows()));
  return rows;
}

HRESULT CErpGridComponent::GetValue(LONG row, const std::wstring& column, VARIANT* value) {
  if (!value) return E_POINTER;
  CBaseGrid* grid = m_pContainer ? m_pContainer->GetGrid() : nullptr;
  _Recordset* rs = m_pContainer ? m_pContainer->GetRS() : nullptr;
  if (!grid || !rs || row < 1 || row > grid->GetRecordCountFromRecordset()) return E_INVALIDARG;
  FieldsPtr fields;
  FieldPtr field;
  // The field itself is not used: the lookup only makes an unknown column fail before the grid is
  // asked.
  if (FAILED(rs->get_Fields(&fields)) || FAILED(fields->get_Item(_variant_t(column.c_str()), &field)) || !field)
    return E_INVALIDARG;
  _variant_t found = grid->GetValueFromRow(ROWCOL(row) + grid->GetHeaderRows(), _variant_t(column.c_str()));
  // Frees what the caller's variant held, so it must come in initialized; Detach then hands the
  // new value over without a copy.
  VariantClear(value);
  *value = found.Detach();
  return S_OK;
}

HRESULT CErpGridHelper::GetGridComponent(LONG index, IServiceGridValues** component) {
  if (!component) return E_POINTER;
  *component = nullptr;
  const int count = GetContainerCount();
  // Missing containers get an object too, which keeps index - 1 valid. The caller borrows the
  // pointer and must not release it.
  if (m_components.empty())
    for (int i = 1; i <= count; ++i) m_components.push_back(std::make_unique<CErpGridComponent>(GetContainer(i)));
  if (index < 1 || index > count || !GetContainer(int(index))) return E_INVALIDARG;
  *component = m_components[size_t(index - 1)].get();
  return S_OK;
}

void CErpGridHelper::SetForAllGrids(LONG value) {
  // The flag tells a stored 0 from no value set.
  m_bGridContextSet = true;
  m_nGridContext = value;
  for (int i = 1; i <= GetContainerCount(); ++i) {
    CBaseCnt* c = GetContainer(i);
    if (!c) break;
    c->SetContextValue(value);
  }
}

bool CErpGridHelper::HasAutomation() {
  IVktInstance* instance = GetHelperInstance();
  if (!instance) return false;
  IPx2Instance* px2 = nullptr;
  bool present = SUCCEEDED(instance->QueryInterface(IID_IPx2Instance, reinterpret_cast<void**>(&px2))) && px2;
  if (px2) px2->Release();
  return present;
}

HRESULT CErpGridHelper::GetActiveFilters(IStream* stream) {
  if (!stream || !HasAutomation()) return S_OK;
  for (int i = 1; i <= GetContainerCount(); ++i) {
    CBaseCnt* c = GetContainer(i);
    if (!c) continue;
    HRESULT hr = WriteStringToStream(stream, _com_util::FromUtf8(static_cast<const char*>(c->GetActiveFilterName())));
    if (SUCCEEDED(hr))
      hr = WriteStringToStream(stream, _com_util::FromUtf8(static_cast<const char*>(c->GetActiveFilterSql(0))));
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT CErpGridHelper::SetActiveFilters(IStream* stream) {
  if (!stream || !HasAutomation()) return S_OK;
  for (int i = 1; i <= GetContainerCount(); ++i) {
    CBaseCnt* c = GetContainer(i);
    if (!c) continue;
    LARGE_INTEGER zero{};
    ULARGE_INTEGER position{};
    STATSTG stat{};
    if (FAILED(stream->Seek(zero, STREAM_SEEK_CUR, &position)) || FAILED(stream->Stat(&stat, STATFLAG_NONAME))) break;
    // Filters are read only while the stream has data: a shorter stream leaves the rest untouched.
    if (position.QuadPart >= stat.cbSize.QuadPart) continue;
    std::wstring name, sql;
    // Both strings are read before either is applied, so a failure after the name leaves this
    // container unchanged, while earlier ones keep their restored filters.
    HRESULT hr = ReadStringFromStream(stream, name);
    if (SUCCEEDED(hr)) hr = ReadStringFromStream(stream, sql);
    if (FAILED(hr)) return hr;
    c->SetActiveFilterName(_com_util::ToUtf8(name).c_str());
    c->SetActiveFilterSql(_com_util::ToUtf8(sql).c_str());
  }
  return S_OK;
}
