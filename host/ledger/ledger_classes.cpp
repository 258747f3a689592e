#include "host/ledger/ledger_classes.h"

#include "host/ledger/ledger_books.h"
#include "morfalon/rt_instance.h"
#include "platform/ado/ado_transaction.h"
#include "platform/com/comdef.h"
#include "platform/com/runtime.h"
#include "platform/com/variant_util.h"

namespace esf::host::ledger {

// ---- the statement source ----

HRESULT StatementSource::Wylicz(LONG idSprawozdania, _Recordset** recordset) {
  if (!recordset) return E_POINTER;
  *recordset = nullptr;
  const CComPtr<IVktInstance> instance = CRtInstance::GetInstanceNoAssert();
  CComQIPtr<IHostFiscalYear> fiscalYear(instance);
  if (!fiscalYear)
    return ComSetErrorInfo(E_FAIL, L"The host gives no fiscal year to compute the statement for.",
                           IID_ISprawozdanieZrodlo);
  LONG year = 0;
  HRESULT hr = fiscalYear->GetCurrentYearId(&year);
  if (FAILED(hr)) return hr;
  const CComPtr<IUnknown> unknown = CRtInstance::GetConnectionSelect();
  _ConnectionPtr connection(unknown.p);
  if (!connection)
    return ComSetErrorInfo(E_FAIL, L"The host gives no connection to read its books.", IID_ISprawozdanieZrodlo);
  // One read transaction: every sum from the same state of the books, also while another process loads
  // postings (a part computed from the previous year after a load and the current one before it would
  // match no state the books were ever in).
  LONG level = 0;
  hr = connection->raw_BeginTrans(&level);
  if (FAILED(hr)) return hr;
  hr = ComputeStatement(connection, idSprawozdania, year, recordset);
  if (SUCCEEDED(hr)) {
    // Nothing was written: the end of the transaction only lets the snapshot go.
    hr = connection->raw_CommitTrans();
    if (SUCCEEDED(hr)) return S_OK;
    (*recordset)->Release();
    *recordset = nullptr;
  }
  // The failure that stopped the computation is the one told; the read transaction ends either way.
  AdoRollbackKeepingError(connection);
  return hr;
}

// ---- the fiscal-year object ----

HRESULT FiscalYearObject::GetClassID(CLSID* clsid) {
  if (!clsid) return E_POINTER;
  *clsid = CLSID_CoRokObrotowy;
  return S_OK;
}

HRESULT FiscalYearObject::Load(IVktDataFactory* owner, VARIANT id) {
  if (!owner) return E_POINTER;
  VARIANT number;
  VariantInit(&number);
  if (FAILED(VariantChangeType(&number, &id, 0, VT_I4))) return E_INVALIDARG;
  CComPtr<IUnknown> unknown;
  HRESULT hr = owner->GetReadConnection(&unknown);
  if (FAILED(hr)) return hr;
  _ConnectionPtr connection(unknown.p);
  if (!connection) return E_NOINTERFACE;
  FiscalYear year;
  hr = ReadFiscalYear(connection, number.lVal, &year);
  if (FAILED(hr)) return hr;
  if (hr == S_FALSE)
    return ComSetErrorInfo(E_FAIL, (L"There is no fiscal year " + std::to_wstring(number.lVal) + L".").c_str(),
                           IID_IVktItem);
  loaded_ = true;
  id_ = year.id;
  name_ = year.name;
  first_ = year.first;
  last_ = year.last;
  return S_OK;
}

HRESULT FiscalYearObject::GetErrorCount(LONG* count) {
  if (!count) return E_POINTER;
  *count = 0;
  return S_OK;
}

HRESULT FiscalYearObject::GetEditStateLong(LONG* state) {
  if (!state) return E_POINTER;
  *state = loaded_ ? VKT_EDIT_EXISTING : VKT_EDIT_NONE;
  return S_OK;
}

HRESULT FiscalYearObject::GetItemId(LONG* id) {
  if (!id) return E_POINTER;
  if (!loaded_) return E_UNEXPECTED;
  *id = id_;
  return S_OK;
}

HRESULT FiscalYearObject::get_Nazwa(BSTR* name) {
  if (!name) return E_POINTER;
  *name = nullptr;
  if (!loaded_) return E_UNEXPECTED;
  *name = SysAllocStringLen(name_.data(), UINT(name_.size()));
  return *name ? S_OK : E_OUTOFMEMORY;
}

HRESULT FiscalYearObject::get_DataOd(DATE* first) {
  if (!first) return E_POINTER;
  if (!loaded_) return E_UNEXPECTED;
  *first = first_;
  return S_OK;
}

HRESULT FiscalYearObject::get_DataDo(DATE* last) {
  if (!last) return E_POINTER;
  if (!loaded_) return E_UNEXPECTED;
  *last = last_;
  return S_OK;
}

// ---- the classes, built into the host ----

namespace {

bool KnowsLedgerClass(REFCLSID clsid) { return clsid == CLSID_CoSprawozdanieZrodlo || clsid == CLSID_CoRokObrotowy; }

[[nodiscard]] HRESULT CreateLedgerObject(REFCLSID clsid, IUnknown* outer, REFIID riid, void** ppv) {
  if (outer) return CLASS_E_NOAGGREGATION;
  IUnknown* object = clsid == CLSID_CoRokObrotowy
                         ? static_cast<IUnknown*>(static_cast<IVktItem*>(new FiscalYearObject()))
                         : static_cast<IUnknown*>(new StatementSource());
  const HRESULT hr = object->QueryInterface(riid, ppv);
  object->Release();
  return hr;
}

struct LedgerClassRegistrar {
  LedgerClassRegistrar() { CoRegisterBuiltinClasses(KnowsLedgerClass, CreateLedgerObject, nullptr); }
} ledgerClassRegistrar;

}  // namespace

}  // namespace esf::host::ledger
