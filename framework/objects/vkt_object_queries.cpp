// CComVktObject: what the object asks the database itself: the validation rules' tests of a value, the
// default print template of a print type and the comparison of a row with its stored state. Values
// reach the SQL only as bound parameters.
#include <algorithm>
#include <string>
#include <vector>

#include "framework/objects/host_calls.h"
#include "framework/objects/object_lock.h"
#include "framework/objects/owner_connection.h"
#include "framework/objects/vkt_object.h"
#include "platform/ado/ado_bound.h"
#include "platform/com/comdef.h"
#include "platform/com/runtime.h"
#include "platform/com/variant_util.h"

namespace {

// Two values agree when both are empty or both read as the same text.
bool SameValue(const VARIANT& a, const VARIANT& b) {
  // Nulls are settled before the conversion, because a VT_NULL cannot be changed to text: two
  // nulls agree, a null on one side only is a difference.
  if (VariantIsNull(a) || VariantIsNull(b)) return VariantIsNull(a) == VariantIsNull(b);
  _variant_t ta, tb;
  // Going through text lets values of different types agree, such as a long 5 and a string "5". A
  // value that has no text form counts as different.
  if (FAILED(VariantChangeType(&ta, &a, 0, VT_BSTR)) || FAILED(VariantChangeType(&tb, &b, 0, VT_BSTR))) return false;
  // Lengths come from the BSTRs themselves, so a zero character inside a value does not cut the
  // comparison short. Case matters.
  return std::wstring(ta.bstrVal, SysStringLen(ta.bstrVal)) == std::wstring(tb.bstrVal, SysStringLen(tb.bstrVal));
}

// The state is tested first because BOF and EOF raise an error on a closed recordset. Both are
// true together only when there are no rows.
bool HasRows(_Recordset* rs) { return rs && rs->GetState() == adStateOpen && !(rs->GetBOF() && rs->GetadoEOF()); }

// Names taken into SQL text must be plain identifiers.
bool IsIdentifier(const wchar_t* text) {
  if (!text || !*text) return false;
  for (const wchar_t* p = text; *p; ++p) {
    const bool letter = (*p >= L'a' && *p <= L'z') || (*p >= L'A' && *p <= L'Z') || *p == L'_';
    const bool digit = *p >= L'0' && *p <= L'9';
    // A digit is accepted anywhere but first: "a1" passes, while "1a", "a.b" and "a b" are
    // refused.
    if (!letter && !(digit && p != text)) return false;
  }
  return true;
}

}  // namespace

// ---- validation rules ----------------------------------------------------------------------------
bool CComVktObject::IsColumnEmpty(const std::wstring& column, LONG set) {
  // Failures here are thrown, not returned, so a caller has to run this inside VktComCall, as
  // RequireValue does.
  _RecordsetPtr rs = GetSetRecordset(set);
  if (!rs) _com_issue_error(E_POINTER);
  const _variant_t value = rs->GetCollect(_variant_t(column.c_str()));
  if (VariantIsNull(value)) return true;
  // Only a zero-length string counts as empty text: a string of spaces or the number 0 is a value.
  return value.vt == VT_BSTR && SysStringLen(value.bstrVal) == 0;
}

HRESULT CComVktObject::IsValueTaken(const std::wstring& column, LONG set, bool ignoreEmpty, bool* taken) {
  if (!taken) return E_INVALIDARG;
  *taken = false;
  // The set number is checked before it is used as an index into descs_.
  HRESULT hr = CheckSet(set);
  if (FAILED(hr)) return hr;
  return VktComCall([&]() -> HRESULT {
    _RecordsetPtr rs = GetSetRecordset(set);
    if (!rs) return E_POINTER;
    const _variant_t value = rs->GetCollect(_variant_t(column.c_str()));
    // Only text is looked up; a null or a number leaves *taken false without a query.
    if (value.vt != VT_BSTR) return S_OK;
    if (ignoreEmpty && SysStringLen(value.bstrVal) == 0) return S_OK;
    const VKT_RECORDSET_DESC& desc = descs_[set];
    if (!IsIdentifier(desc.szKeyColumn) || !IsIdentifier(desc.szTable) || !IsIdentifier(column.c_str()))
      return E_INVALIDARG;
    std::wstring sql =
        std::wstring(L"SELECT ") + desc.szKeyColumn + L" FROM " + desc.szTable + L" WHERE " + column + L"=?";
    // The values stand in the order of the question marks: the tested text first, then the
    // object's own key.
    std::vector<_variant_t> values{value};
    // A stored object must not meet its own row, or an unchanged value would count as taken. With
    // id 7 and text "ABC", the query looks for "ABC" in rows whose key is not 7.
    if (editState_ != VKT_EDIT_NEW) {
      sql += std::wstring(L" AND ") + desc.szKeyColumn + L"<>?";
      values.emplace_back(VariantIsNull(id_) ? 0L : VariantToLongChecked(id_));
    }
    CComPtr<IUnknown> unknown;
    const HRESULT got = owner_ ? owner_->GetConnection(&unknown) : E_POINTER;
    _ConnectionPtr connection = VktRequireConnection(got, unknown);
    *taken = HasRows(AdoBoundQuery(connection, sql, values));
    return S_OK;
  });
}

// A broken rule both adds an entry to the error list and returns the caller's hr; a check that
// fails for another reason returns its own code and adds no entry.
HRESULT CComVktObject::RequireValue(const std::wstring& column, UINT templateId, INT controlId, const std::string& text,
                                    LONG set, HRESULT hr) {
  HRESULT checked = CheckSet(set);
  if (FAILED(checked)) return checked;
  return VktComCall([&]() -> HRESULT {
    if (!IsColumnEmpty(column, set)) return S_OK;
    AddError(templateId, controlId, text, hr);
    return hr;
  });
}

HRESULT CComVktObject::RequireUnique(const std::wstring& column, UINT templateId, INT controlId,
                                     const std::string& text, LONG set, bool ignoreEmpty, HRESULT hr) {
  bool taken = false;
  const HRESULT tested = IsValueTaken(column, set, ignoreEmpty, &taken);
  // A test that could not be made is not told as a duplicate: its code goes back and no entry is
  // added.
  if (FAILED(tested)) return tested;
  if (!taken) return S_OK;
  AddError(templateId, controlId, text, hr);
  return hr;
}

// ---- the default print template ------------------------------------------------------------------
HRESULT CComVktObject::GetDefaultPrintTemplate(LONG type, LONG* templateId) {
  if (!templateId) return E_INVALIDARG;
  *templateId = 0;
  // S_FALSE also passes SUCCEEDED, so a caller must compare with S_OK or look for a templateId of
  // 0.
  if (type <= 0) return S_FALSE;
  return VktComCall([&]() -> HRESULT {
    const CComQIPtr<IPx2Instance> px2(GetInstance().p);

    // With the automation product the host's print object knows the template.
    if (px2) {
      CComPtr<IUnknown> unknown;
      // If any step with the print object fails, control falls through to the table query below.
      if (SUCCEEDED(unknown.CoCreateInstance(CLSID_CoWydruk)) && unknown) {
        CComQIPtr<IWydruk> print;
        if (SUCCEEDED(OleRun(unknown))) print = unknown.p;
        LONG found = 0;
        // A successful call is final even when it gives 0; the table is not asked then.
        if (print && SUCCEEDED(print->GetDefaultTemplate(type, &found))) {
          *templateId = found;
          return S_OK;
        }
      }
    }

    // Otherwise the host's table: a template kept for this computer comes before the one for all.
    std::wstring sql = L"SELECT wzd_WzorzecId FROM wy_WzDomyslny";
    // The inner join drops defaults whose template is not in vwp_wy_Wzorzec.
    if (px2) sql += L" INNER JOIN vwp_wy_Wzorzec ON wzd_WzorzecId = wzw_Id";
    // Descending order puts a computer's name before the empty one. With rows 'PC1' for template
    // 12 and '' for template 5, PC1 gets 12 and another computer gets 5.
    sql +=
        L" WHERE wzd_Typ = ? AND (wzd_NazwaKomputera = ? OR wzd_NazwaKomputera = '')"
        L" ORDER BY wzd_NazwaKomputera DESC";
    if (!owner_) return E_POINTER;
    CComPtr<IUnknown> unknown;
    const HRESULT got = owner_->GetReadConnection(&unknown);
    _ConnectionPtr connection = VktRequireConnection(got, unknown);
    _RecordsetPtr rs = AdoBoundQuery(connection, sql, {_variant_t(type), _variant_t(PelGetComputerName().c_str())});
    if (!HasRows(rs)) return S_FALSE;
    rs->MoveFirst();
    *templateId = VariantToLongChecked(rs->GetCollect(_variant_t(L"wzd_WzorzecId")));
    return S_OK;
  });
}

HRESULT CComVktObject::GetDefaultPrintTemplateId(LONG* templateId) {
  return GetDefaultPrintTemplate(GetPrintTemplateType(), templateId);
}

// ---- comparing a row with its stored state -------------------------------------------------------
HRESULT CComVktObject::CompareStoredRow(LONG set, const wchar_t* orderColumn) {
  // S_OK means the compared columns agree; S_FALSE stands for a difference, a null key or no
  // stored row.
  HRESULT hr = CheckSet(set);
  if (FAILED(hr)) return hr;
  return VktComCall([&]() -> HRESULT {
    const VKT_RECORDSET_DESC& desc = descs_[set];
    const bool ordered = orderColumn && *orderColumn;
    if (!IsIdentifier(desc.szTable) || !IsIdentifier(desc.szKeyColumn) || (ordered && !IsIdentifier(orderColumn)))
      return E_INVALIDARG;
    _RecordsetPtr own = GetSetRecordset(set);
    if (!own) return E_POINTER;
    const _variant_t key = own->GetCollect(_variant_t(desc.szKeyColumn));
    if (VariantIsNull(key)) return S_FALSE;
    std::wstring sql = std::wstring(L"SELECT * FROM ") + desc.szTable + L" WHERE " + desc.szKeyColumn + L"=?";
    // When several rows share the key, the one with the highest orderColumn comes first and is the
    // one compared.
    if (ordered) sql += std::wstring(L" ORDER BY ") + orderColumn + L" DESC";
    if (!owner_) return E_POINTER;
    CComPtr<IUnknown> unknown;
    const HRESULT got = owner_->GetConnection(&unknown);
    _ConnectionPtr connection = VktRequireConnection(got, unknown);
    _RecordsetPtr stored = AdoBoundQuery(connection, sql, {_variant_t(VariantToLongChecked(key))});
    if (!HasRows(stored)) return S_FALSE;
    stored->MoveFirst();
    FieldsPtr fields = stored->GetFields();
    // The first three columns are left out by position, so the result depends on the table's
    // column order: of five columns, only those at indexes 3 and 4 are compared.
    for (LONG i = 3; i < fields->GetCount(); ++i) {
      FieldPtr field = fields->GetItem(i);
      // Columns are matched by name, so the object's own recordset must hold each compared column;
      // a missing one raises an error.
      const _variant_t mine = own->GetCollect(_variant_t(static_cast<const wchar_t*>(field->GetName())));
      const _variant_t theirs = field->GetValue();
      if (!SameValue(mine, theirs)) return S_FALSE;
    }
    return S_OK;
  });
}
