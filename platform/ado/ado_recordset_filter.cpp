// The recordset's filter and sort: which rows are visible, and in which order.
#include <algorithm>
#include <cassert>

#include "platform/ado/ado_recordset_impl.h"

namespace ado {

// Turns filter and sort texts into parsed criteria and keys, and applies both by rebuilding the
// view, a list of pointers into the store's rows. With an open store, each setter parses first,
// then commits the pending edit, and replaces the old setting only when both succeeded, so a
// failure leaves the previous one in force.
HRESULT RecordsetImpl::get_Filter(VARIANT* v) {
  if (!v) return E_POINTER;
  VariantInit(v);
  if (filterText_.empty()) {
    v->vt = VT_I4;
    v->lVal = 0;  // adFilterNone
  } else {
    v->vt = VT_BSTR;
    v->bstrVal = MakeBstr(filterText_);
  }
  return S_OK;
}

HRESULT RecordsetImpl::put_Filter(VARIANT value) {
  const VARIANT& v = Deref(value);
  std::wstring text;
  if (v.vt == VT_BSTR) {
    text = Trim(FromBstr(v.bstrVal));
  } else if (!(Missing(v) || v.vt == VT_NULL)) {
    VARIANT i;
    VariantInit(&i);
    // Any other value must convert to 0, which clears the filter just as a missing or Null
    // argument does; 2, for example, is refused.
    if (FAILED(VariantChangeType(&i, &v, 0, VT_I4)) || i.lVal != 0)
      return Failure(adErrInvalidArgument, L"Only a criterion text or adFilterNone can be a filter.");
  }
  if (!store_) {
    // Kept for the next Open.
    filterText_ = text;
    return S_OK;
  }
  std::unique_ptr<Criteria> criteria;
  if (!text.empty()) {
    std::wstring error;
    HRESULT code = adErrInvalidArgument;
    criteria = Criteria::Parse(text, *store_, &error, &code);
    if (!criteria) return Failure(code, L"Bad filter \"" + text + L"\": " + error + L".");
  }
  HRESULT hr = CommitPendingEdit();
  if (FAILED(hr)) return hr;
  filter_ = std::move(criteria);
  filterText_ = text;
  Rebuild();
  return S_OK;
}

HRESULT RecordsetImpl::put_Sort(BSTR value) {
  const std::wstring text = Trim(FromBstr(value));
  if (!store_) return Closed();
  std::vector<SortKey> keys;
  std::wstring error;
  if (!ParseSort(text, *store_, &keys, &error))
    return Failure(adErrItemNotFound, L"Bad sort \"" + text + L"\": " + error + L".");
  HRESULT hr = CommitPendingEdit();
  if (FAILED(hr)) return hr;
  sort_ = std::move(keys);
  sortText_ = text;
  Rebuild();
  return S_OK;
}

void RecordsetImpl::Rebuild() {
  view_.clear();
  view_.reserve(store_->rows.size());
  const bool compare = filter_ || !sort_.empty();
  for (Row& r : store_->rows) {
    if (r.deleted) continue;
    // Values are needed only for matching or sorting, so a plain view skips this work.
    if (compare) store_->Materialize(r);
    if (!filter_ || filter_->Match(r)) view_.push_back(&r);
  }
  if (!sort_.empty()) {
    // A sort names fields of this store: it is parsed against them.
    for ([[maybe_unused]] const SortKey& k : sort_) assert(k.field >= 0 && size_t(k.field) < store_->fields.size());
    std::stable_sort(view_.begin(), view_.end(), [this](const Row* a, const Row* b) {
      // The first key that differs decides. With a descending key, 7 against 3 gives c > 0 and
      // puts 7 first; rows equal on all keys keep their store order.
      for (const SortKey& k : sort_) {
        const int c = CompareValues(a->values[size_t(k.field)], b->values[size_t(k.field)]);
        if (c != 0) return k.descending ? c > 0 : c < 0;
      }
      return false;
    });
  }
  // The view now reflects this version, so Sync has nothing to do until the store changes again.
  seenCount_ = store_->rows.size();
  seenVersion_ = store_->version;
  onDeleted_ = false;
  pos_ = 0;
}

}  // namespace ado
