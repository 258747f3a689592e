#include "framework/dialogs/grid_helper.h"

#include "platform/com/comdef.h"
#include "platform/com/stream.h"

HRESULT CErpGridHelper::GetGridCount(LONG* count) {
  if (!count) return E_POINTER;
  *count = GetContainerCount();
  return S_OK;
}

HRESULT CErpGridHelper::GetGridObject(LONG index, IDispatch** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (index < 1 || index > GetContainerCount()) return E_INVALIDARG;
  return E_NOTIMPL;
}

void CErpGridHelper::SetForAllGrids(LONG value) {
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
    HRESULT hr = ReadStringFromStream(stream, name);
    if (SUCCEEDED(hr)) hr = ReadStringFromStream(stream, sql);
    if (FAILED(hr)) return hr;
    c->SetActiveFilterName(_com_util::ToUtf8(name).c_str());
    c->SetActiveFilterSql(_com_util::ToUtf8(sql).c_str());
  }
  return S_OK;
}
