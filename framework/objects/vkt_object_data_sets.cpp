// CComVktObject: its data sets, their rows and their setup (IVktDataSet, IVktDataSetup).
#include <algorithm>
#include <cassert>
#include <cstdio>

#include "framework/objects/vkt_object.h"
#include "platform/com/comdef.h"
#include "platform/com/variant_util.h"

namespace {

// Holds an object's recordsets, addressed by one index into both descs_ and sets_, and adds, links
// and deletes their rows. Row calls go through OpenSet before they touch a recordset. Adding runs
// through AddRowEx to InitNewRow, which takes a key from the counter nextNewId_ and stores the
// link on the side that nLinkInSet selects; the parent's cursor decides which parent row is meant.
// Deleting runs from DeleteRow into DeleteRowCore, which removes linked rows before the row
// itself.
bool HasRows(_Recordset* rs) { return !(rs->GetBOF() && rs->GetadoEOF()); }

}  // namespace

// ---- IVktDataSet ---------------------------------------------------------------------------------
HRESULT CComVktObject::GetRecordset(LONG set, IDispatch** rs) {
  VKT_MANAGE_STATE();
  return HandOutSet(set, sets_, rs);
}

// GetRecordset and GetAuxRecordset share this. The vector comes by reference, so the slot is read
// as it stands after OpenSet. On success the caller owns a reference and must release it.
HRESULT CComVktObject::HandOutSet(LONG set, const std::vector<_RecordsetPtr>& sets, IDispatch** rs) {
  HRESULT hr = CheckSet(set);
  if (FAILED(hr)) return hr;
  if (!rs) return E_INVALIDARG;
  *rs = nullptr;
  return VktComCall([&]() -> HRESULT {
    HRESULT hr2 = OpenSet(set);
    if (FAILED(hr2)) return hr2;
    _Recordset* recordset = sets[size_t(set)];
    if (!recordset) return E_POINTER;
    // The main set stands on its row for every reader.
    if (set == 0 && HasRows(recordset) && (recordset->GetBOF() || recordset->GetadoEOF())) recordset->MoveFirst();
    recordset->AddRef();
    *rs = recordset;
    return S_OK;
  });
}

HRESULT CComVktObject::AddDetailRow(LONG set) {
  VKT_MANAGE_STATE();
  return AddDetailRowEx(set, nullptr);
}

// The new row joins the row on which the parent's cursor stands, so position the parent first. The
// set must be of kind VKT_SET_DETAIL, otherwise the answer is E_FAIL; newId may be null when the
// key is not wanted.
HRESULT CComVktObject::AddDetailRowEx(LONG set, VARIANT* newId) {
  VKT_MANAGE_STATE();
  HRESULT hr = CheckSet(set);
  if (FAILED(hr)) return hr;
  return VktComCall([&]() -> HRESULT {
    HRESULT hr2 = OpenSet(set);
    if (FAILED(hr2)) return hr2;
    const VKT_RECORDSET_DESC& desc = descs_[set];
    if (desc.nKind != VKT_SET_DETAIL) return E_FAIL;
    if (desc.nParent < 0 || desc.nParent >= descCount_) return E_INVALIDARG;
    hr2 = OpenSet(desc.nParent);
    if (FAILED(hr2)) return hr2;
    _Recordset* parent = sets_[size_t(desc.nParent)];
    if (!parent) return E_POINTER;
    const LONG parentKey = VariantToLongChecked(parent->GetCollect(_variant_t(descs_[desc.nParent].szKeyColumn)));
    VARIANT link;
    link.vt = VT_I4;
    link.lVal = parentKey;
    if (newId) return AddRowEx(set, link, newId);
    VARIANT ignored;
    // InitNewRow clears the variant before it writes the key, so an uninitialized one would be
    // cleared with a random type.
    VariantInit(&ignored);
    hr2 = AddRowEx(set, link, &ignored);
    VariantClear(&ignored);
    return hr2;
  });
}

HRESULT CComVktObject::AddRow(LONG set, VARIANT link) {
  VKT_MANAGE_STATE();
  VARIANT ignored;
  VariantInit(&ignored);
  const HRESULT hr = AddRowEx(set, link, &ignored);
  VariantClear(&ignored);
  return hr;
}

HRESULT CComVktObject::AddRowEx(LONG set, VARIANT link, VARIANT* newId) {
  VKT_MANAGE_STATE();
  HRESULT hr = CheckSet(set);
  if (FAILED(hr)) return hr;
  return VktComCall([&]() -> HRESULT {
    HRESULT hr2 = OpenSet(set);
    if (FAILED(hr2)) return hr2;
    _Recordset* rs = sets_[size_t(set)];
    if (!rs) return E_POINTER;
    // AddNew makes the new row current, and InitNewRow writes to the current row; without it the
    // key and link would land in an existing row.
    rs->AddNew();
    return InitNewRow(set, link, newId);
  });
}

// Gives the current row its temporary key and its link. The link argument counts only for a
// non-detail set that stores the link in its own rows, which is also the one case that needs no
// parent set; a detail row takes the parent's current key instead.
HRESULT CComVktObject::InitNewRow(LONG set, VARIANT link, VARIANT* newId) {
  VKT_MANAGE_STATE();
  HRESULT hr = CheckSet(set);
  if (FAILED(hr)) return hr;
  return VktComCall([&]() -> HRESULT {
    HRESULT hr2 = OpenSet(set);
    if (FAILED(hr2)) return hr2;
    const VKT_RECORDSET_DESC& desc = descs_[set];
    _Recordset* rs = sets_[size_t(set)];
    if (!rs) return E_POINTER;
    _variant_t linkValue(link);
    _RecordsetPtr parent;
    if (desc.nKind == VKT_SET_DETAIL || desc.nLinkInSet != 1) {
      if (desc.nParent < 0 || desc.nParent >= descCount_) return E_INVALIDARG;
      hr2 = OpenSet(desc.nParent);
      if (FAILED(hr2)) return hr2;
      parent = sets_[size_t(desc.nParent)];
      if (!parent) return E_POINTER;
    }
    if (desc.nKind == VKT_SET_DETAIL) linkValue = parent->GetCollect(_variant_t(descs_[desc.nParent].szKeyColumn));
    // The counter is shared by the object's sets and counts down: at -5 this row gets -5, and the
    // next new row, in whichever set, gets -6.
    const LONG id = nextNewId_--;
    rs->PutCollect(_variant_t(desc.szKeyColumn), _variant_t(id));
    // With nLinkInSet at 1 the new row points at its parent. Otherwise the parent's current row
    // points at the new one: for id -5 the parent's szLinkColumn becomes -5 and loses its earlier
    // value.
    if (desc.nLinkInSet == 1)
      rs->PutCollect(_variant_t(desc.szLinkColumn), linkValue);
    else
      parent->PutCollect(_variant_t(desc.szLinkColumn), _variant_t(id));
    if (newId) {
      VariantClear(newId);
      newId->vt = VT_I4;
      newId->lVal = id;
    }
    return S_OK;
  });
}

HRESULT CComVktObject::DeleteRow(LONG set, VARIANT key) {
  VKT_MANAGE_STATE();
  HRESULT hr = CheckSet(set);
  if (FAILED(hr)) return hr;
  return VktComCall([&]() -> HRESULT { return DeleteRowCore(set, VariantToLongChecked(key)); });
}

// For a detail set this works from the bottom up: linked rows whose set has sets below it go by
// recursion, then the other linked rows, then the row itself. The index is not checked here, so
// callers must pass a valid one.
HRESULT CComVktObject::DeleteRowCore(LONG set, LONG key) {
  HRESULT hr = OpenSet(set);
  if (FAILED(hr)) return hr;
  const VKT_RECORDSET_DESC& desc = descs_[set];
  _RecordsetPtr rs = sets_[size_t(set)];
  if (!rs) return E_POINTER;
  if (!HasRows(rs)) return E_FAIL;
  char criterion[128];
  std::snprintf(criterion, sizeof criterion, "%ls=%d", desc.szKeyColumn, static_cast<int>(key));
  // Find searches forward from the current row, so it has to start at the first one; a key that is
  // not there ends at EOF.
  rs->MoveFirst();
  rs->Find(_com_util::FromUtf8(criterion).c_str());
  if (rs->GetadoEOF()) return E_FAIL;

  // The sets hanging on this one (never the set itself: the main set is its own parent).
  std::vector<LONG> children;
  for (LONG c = 0; c < descCount_; ++c)
    if (c != set && descs_[c].nParent == set) children.push_back(c);
  auto hasChildren = [&](LONG c) {
    for (LONG g = 0; g < descCount_; ++g)
      if (g != c && descs_[g].nParent == c) return true;
    return false;
  };
  // Tells whether a child row hangs on the row being deleted. If the child carries the link,
  // deleting key 7 matches children whose szLinkColumn is 7; if the parent carries it and holds
  // 12, the child with key 12 matches. A null never matches.
  auto linkedTo = [&](LONG c, _Recordset* childRs, const VARIANT& parentLinkValue) {
    const VKT_RECORDSET_DESC& cd = descs_[c];
    if (cd.nLinkInSet == 1) {
      _variant_t link = childRs->GetCollect(_variant_t(cd.szLinkColumn));
      return !VariantIsNull(link) && VariantToLongChecked(link) == key;
    }
    _variant_t own = childRs->GetCollect(_variant_t(cd.szKeyColumn));
    return !VariantIsNull(parentLinkValue) && !VariantIsNull(own) &&
           VariantToLongChecked(own) == VariantToLongChecked(parentLinkValue);
  };

  if (desc.nKind == VKT_SET_DETAIL) {
    for (LONG c : children) {
      if (!hasChildren(c)) continue;
      hr = OpenSet(c);
      if (FAILED(hr)) return hr;
      _Recordset* childRs = sets_[size_t(c)];
      _variant_t parentLink =
          descs_[c].nLinkInSet == 1 ? _variant_t() : rs->GetCollect(_variant_t(descs_[c].szLinkColumn));
      // The keys are collected before anything is deleted because the recursive call moves the
      // cursor of this same recordset, which would break the walk.
      std::vector<LONG> keys;
      if (HasRows(childRs)) {
        for (childRs->MoveFirst(); !childRs->GetadoEOF(); childRs->MoveNext())
          if (linkedTo(c, childRs, parentLink))
            keys.push_back(VariantToLongChecked(childRs->GetCollect(_variant_t(descs_[c].szKeyColumn))));
      }
      for (LONG childKey : keys) {
        hr = DeleteRowCore(c, childKey);
        if (FAILED(hr)) return hr;
      }
    }
  }
  // For a detail set this removes the linked rows that the recursion left; a dependent set comes
  // straight here.
  if (desc.nKind == VKT_SET_DETAIL || desc.nKind == VKT_SET_DEPENDENT) {
    for (LONG c : children) {
      hr = OpenSet(c);
      if (FAILED(hr)) return hr;
      _Recordset* childRs = sets_[size_t(c)];
      _variant_t parentLink =
          descs_[c].nLinkInSet == 1 ? _variant_t() : rs->GetCollect(_variant_t(descs_[c].szLinkColumn));
      if (!HasRows(childRs)) continue;
      for (childRs->MoveFirst(); !childRs->GetadoEOF(); childRs->MoveNext())
        if (linkedTo(c, childRs, parentLink)) childRs->Delete(adAffectCurrent);
    }
  }
  rs->Delete(adAffectCurrent);
  // The cursor still stands on the deleted row, so step off it; if that runs past the end, fall
  // back to the last row, or stay at EOF when none is left.
  rs->MoveNext();
  if (rs->GetadoEOF() && HasRows(rs)) rs->MoveLast();
  return S_OK;
}

HRESULT CComVktObject::ClearRecordset(LONG set) {
  HRESULT hr = CheckSet(set);
  if (FAILED(hr)) return hr;
  return VktComCall([&]() -> HRESULT {
    HRESULT hr2 = OpenSet(set);
    if (FAILED(hr2)) return hr2;
    _Recordset* rs = sets_[size_t(set)];
    if (!rs) return E_POINTER;
    if (!HasRows(rs)) return S_OK;
    for (rs->MoveFirst(); !rs->GetadoEOF(); rs->MoveNext()) rs->Delete(adAffectCurrent);
    return S_OK;
  });
}

// ---- IVktDataSetup -------------------------------------------------------------------------------
HRESULT CComVktObject::PutRecordset(LONG set, IUnknown* rs) {
  VKT_MANAGE_STATE();
  HRESULT hr = CheckSet(set);
  if (FAILED(hr)) return hr;
  EnsureSetArrays();
  // The slot is emptied first, so a null or an object that is no recordset leaves it empty and
  // still gives S_OK. Otherwise Attach takes over the reference from QueryInterface without adding
  // one.
  sets_[size_t(set)] = nullptr;
  if (rs) {
    _Recordset* recordset = nullptr;
    if (SUCCEEDED(rs->QueryInterface(IID__Recordset, reinterpret_cast<void**>(&recordset))))
      sets_[size_t(set)].Attach(recordset);
  }
  return S_OK;
}

HRESULT CComVktObject::GetDescriptor(LONG set, VKT_RECORDSET_DESC** desc) {
  VKT_MANAGE_STATE();
  HRESULT hr = CheckSet(set);
  if (FAILED(hr)) return hr;
  if (!desc) return E_INVALIDARG;
  *desc = &descs_[set];
  return S_OK;
}

HRESULT CComVktObject::GetDescriptorCount(LONG* count) {
  VKT_MANAGE_STATE();
  if (!count) return E_INVALIDARG;
  *count = descCount_;
  return S_OK;
}

HRESULT CComVktObject::GetNextNewId(LONG* id) {
  VKT_MANAGE_STATE();
  if (!id) return E_INVALIDARG;
  *id = nextNewId_;
  return S_OK;
}

HRESULT CComVktObject::PutNextNewId(LONG id) {
  VKT_MANAGE_STATE();
  nextNewId_ = id;
  return S_OK;
}

HRESULT CComVktObject::GetAuxRecordset(LONG set, IDispatch** rs) {
  VKT_MANAGE_STATE();
  return HandOutSet(set, auxSets_, rs);
}

HRESULT CComVktObject::PutAuxRecordset(LONG set, IUnknown* rs) {
  VKT_MANAGE_STATE();
  HRESULT hr = CheckSet(set);
  if (FAILED(hr)) return hr;
  if (!rs) return E_INVALIDARG;
  EnsureSetArrays();
  auxSets_[size_t(set)] = nullptr;
  _Recordset* recordset = nullptr;
  if (SUCCEEDED(rs->QueryInterface(IID__Recordset, reinterpret_cast<void**>(&recordset))))
    auxSets_[size_t(set)].Attach(recordset);
  return S_OK;
}

HRESULT CComVktObject::PutId(VARIANT id) {
  VKT_MANAGE_STATE();
  VARIANT copy;
  VariantInit(&copy);
  // Copied aside first, so a failed copy leaves the old id in place.
  const HRESULT hr = VariantCopy(&copy, &id);
  if (FAILED(hr)) return hr;
  VariantClear(&id_);
  id_ = copy;
  return S_OK;
}

HRESULT CComVktObject::IsRecordsetLoaded(LONG set, LONG* loaded) {
  VKT_MANAGE_STATE();
  HRESULT hr = CheckSet(set);
  if (FAILED(hr)) return hr;
  if (!loaded) return E_INVALIDARG;
  *loaded = size_t(set) < sets_.size() && sets_[size_t(set)] ? 1 : 0;
  return S_OK;
}

HRESULT CComVktObject::PutRollbackNotify(LONG on) {
  VKT_MANAGE_STATE();
  rollbackNotice_ = on;
  return S_OK;
}

HRESULT CComVktObject::GetRollbackNotify(LONG* on) {
  VKT_MANAGE_STATE();
  if (!on) return E_INVALIDARG;
  *on = rollbackNotice_;
  return S_OK;
}

HRESULT CComVktObject::SetDescriptors(VKT_RECORDSET_DESC* descs, LONG count) {
  VKT_MANAGE_STATE();
  // Only the pointer is kept, so the array must stay alive and in place as long as the object uses
  // it. A null array forces the count to 0.
  descs_ = descs;
  descCount_ = descs ? count : 0;
  return S_OK;
}
