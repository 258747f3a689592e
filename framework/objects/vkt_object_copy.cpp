// CComVktObject: copying the rows of another object of the class into this new one (the duplicate road,
// IVktItem::NewFromSource). Every copied row gets a temporary key of this object; the id map remembers
// which source row each new key stands for, so that copied rows point at copied parents.
#include <algorithm>
#include <cstdio>

#include "framework/objects/vkt_object.h"
#include "platform/com/comdef.h"
#include "platform/com/variant_util.h"

namespace {

bool HasRows(_Recordset* rs) { return !(rs->GetBOF() && rs->GetadoEOF()); }

_RecordsetPtr SourceRecordset(IVktDataSet* source, LONG set) {
  IDispatch* dispatch = nullptr;
  AdoCheck(source->GetRecordset(set, &dispatch), nullptr, IID_IVktDataSet);
  _RecordsetPtr rs;
  rs.QueryFrom(dispatch);
  if (dispatch) dispatch->Release();
  if (!rs) _com_issue_error(E_POINTER);
  return rs;
}

}  // namespace

std::string CComVktObject::IdMapKey(const VKT_RECORDSET_DESC& desc, LONG key) {
  char text[512];
  std::snprintf(text, sizeof text, "%ls_%ls_%d", desc.szName ? desc.szName : L"",
                desc.szKeyColumn ? desc.szKeyColumn : L"", static_cast<int>(key));
  return text;
}

HRESULT CComVktObject::CopyDataFrom(IVktDataSet* source, void* idMap) {
  if (!source || !idMap) return E_INVALIDARG;
  VktIdMap* map = static_cast<VktIdMap*>(idMap);
  for (LONG set = 0; set < descCount_; ++set) {
    const HRESULT hr = CopySet(source, set, map);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT CComVktObject::CopySet(IVktDataSet* source, LONG set, VktIdMap* idMap) {
  HRESULT hr = CheckSet(set);
  if (FAILED(hr)) return hr;
  if (!source || !idMap) return E_INVALIDARG;
  return VktComCall([&]() -> HRESULT {
    const VKT_RECORDSET_DESC& desc = descs_[set];
    _RecordsetPtr from = SourceRecordset(source, set);
    if (!HasRows(from)) return S_OK;
    for (from->MoveFirst(); !from->GetadoEOF(); from->MoveNext()) {
      const _variant_t sourceKey = from->GetCollect(_variant_t(desc.szKeyColumn));
      if (set != 0) {
        _variant_t newId;
        HRESULT added;
        if (desc.nKind == VKT_SET_DETAIL) {
          added = AddDetailRowEx(set, &newId);
        } else {
          VARIANT link;
          link.vt = VT_I4;
          link.lVal = 0;
          added = AddRowEx(set, link, &newId);
        }
        if (FAILED(added)) return added;
        if (!VariantIsNull(sourceKey))
          (*idMap)[IdMapKey(desc, VariantToLongChecked(sourceKey))] = VariantToLongChecked(newId);
      }
      _RecordsetPtr to = GetSetRecordset(set);
      if (!to) return E_POINTER;
      if (set == 0 && HasRows(to) && (to->GetBOF() || to->GetadoEOF())) to->MoveFirst();
      const HRESULT copied = CopyRow(source, set, from, to, idMap);
      if (FAILED(copied)) return copied;
      // The main row is mapped too: sets that hang on it by an explicit link follow it.
      if (set == 0 && !VariantIsNull(sourceKey)) {
        const _variant_t ownKey = to->GetCollect(_variant_t(desc.szKeyColumn));
        if (!VariantIsNull(ownKey))
          (*idMap)[IdMapKey(desc, VariantToLongChecked(sourceKey))] = VariantToLongChecked(ownKey);
      }
    }
    return S_OK;
  });
}

HRESULT CComVktObject::CopyRow(IVktDataSet* /*source*/, LONG set, _Recordset* from, _Recordset* to, VktIdMap* idMap) {
  HRESULT hr = CheckSet(set);
  if (FAILED(hr)) return hr;
  if (!from || !to || !idMap) return E_INVALIDARG;
  return VktComCall([&]() -> HRESULT {
    const VKT_RECORDSET_DESC& desc = descs_[set];
    const bool linkInRow = set != 0 && desc.nLinkInSet == 1;
    if (set == 0 || linkInRow) {
      FieldsPtr source = from->GetFields();
      FieldsPtr target = to->GetFields();
      const LONG count = std::min(source->GetCount(), target->GetCount());
      for (LONG i = 0; i < count; ++i) {
        FieldPtr field = source->GetItem(i);
        const std::wstring name(static_cast<const wchar_t*>(field->GetName()));
        if (name == desc.szKeyColumn) continue;
        if (linkInRow && i > 0 && name == desc.szLinkColumn) continue;
        target->GetItem(i)->PutValue(field->GetValue());
      }
    }
    // A row that carries its link points at the copy of its source parent (when that was copied).
    if (linkInRow && desc.nParent >= 0 && desc.nParent < descCount_) {
      const _variant_t link = from->GetCollect(_variant_t(desc.szLinkColumn));
      if (!VariantIsNull(link)) {
        const LONG parentKey = VariantToLongChecked(link);
        const auto found = idMap->find(IdMapKey(descs_[desc.nParent], parentKey));
        if (parentKey > 0 && found != idMap->end())
          to->PutCollect(_variant_t(desc.szLinkColumn), _variant_t(found->second));
      }
    }
    return S_OK;
  });
}
