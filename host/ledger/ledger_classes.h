// The host's classes over the ledger, built into the host: creating CoSprawozdanieZrodlo or CoRokObrotowy
// in the host's process gives these objects.
//
// StatementSource computes a host statement definition for the fiscal year the host instance works in
// (its IHostFiscalYear), on the read connection of the instance's data factory. FiscalYearObject is one
// row of pd_RokObrotowy, read by IVktItem::Load on the read connection of the factory it is given; its
// other IVktItem operations are not offered (E_NOTIMPL), as the year is never edited through it.
#pragma once

#include <string>

#include "morfalon/vkt_host.h"
#include "morfalon/vkt_interfaces.h"
#include "platform/ado/ado.h"
#include "platform/atl/atlcom.h"

namespace esf::host::ledger {

class StatementSource final : public CComHandout<ISprawozdanieZrodlo> {
 public:
  StatementSource() = default;

  HRESULT ReservedSz03() override { return E_NOTIMPL; }
  HRESULT ReservedSz04() override { return E_NOTIMPL; }
  HRESULT Wylicz(LONG idSprawozdania, _Recordset** recordset) override;

 private:
  ~StatementSource() override = default;
};

class FiscalYearObject final : public CComHandout<IVktItem, CComAlso<IPersist, IVktItem>, IRokObrotowy> {
 public:
  FiscalYearObject() = default;

  // ---- IPersist, IVktItem ----------------------------------------------------------------------
  HRESULT GetClassID(CLSID* clsid) override;
  HRESULT New(IVktDataFactory*, VARIANT) override { return E_NOTIMPL; }
  // E_INVALIDARG for an id that is no whole number; E_FAIL (with the text) when there is no such year.
  HRESULT Load(IVktDataFactory* owner, VARIANT id) override;
  HRESULT NewFromSource(IVktDataFactory*, VARIANT) override { return E_NOTIMPL; }
  HRESULT BeginEdit() override { return E_NOTIMPL; }
  HRESULT EndEdit() override { return E_NOTIMPL; }
  HRESULT Save() override { return E_NOTIMPL; }
  HRESULT Validate() override { return E_NOTIMPL; }
  HRESULT Delete(IVktDataFactory*, VARIANT) override { return E_NOTIMPL; }
  HRESULT GetErrorCount(LONG* count) override;
  HRESULT GetErrorText(LONG, BSTR*) override { return E_INVALIDARG; }
  HRESULT CanEdit() override { return S_FALSE; }
  HRESULT CanDelete() override { return S_FALSE; }
  HRESULT SetUseTransaction(LONG) override { return E_NOTIMPL; }
  HRESULT SetUseLock(LONG) override { return E_NOTIMPL; }
  HRESULT SetCheckRights(LONG) override { return E_NOTIMPL; }
  HRESULT SuppressRefresh() override { return E_NOTIMPL; }
  HRESULT SetUserTagA(LONG) override { return E_NOTIMPL; }
  HRESULT GetUserTagA(LONG*) override { return E_NOTIMPL; }
  HRESULT SetUserTagB(LONG) override { return E_NOTIMPL; }
  HRESULT GetUserTagB(LONG*) override { return E_NOTIMPL; }
  HRESULT SetUserTagC(LONG) override { return E_NOTIMPL; }
  HRESULT GetUserTagC(LONG*) override { return E_NOTIMPL; }
  HRESULT Attach(IVktDataFactory*, VARIANT) override { return E_NOTIMPL; }
  HRESULT ClearRecordsets() override { return E_NOTIMPL; }
  HRESULT GetEditStateLong(LONG* state) override;
  HRESULT SetLastTriggerError(BSTR) override { return E_NOTIMPL; }
  HRESULT GetLastTriggerError(BSTR*) override { return E_NOTIMPL; }
  HRESULT GetLogTypeId(LONG*) override { return E_NOTIMPL; }
  HRESULT GetItemId(LONG* id) override;
  HRESULT WriteChangeLog(LONG) override { return E_NOTIMPL; }
  HRESULT TakeSnapshot() override { return E_NOTIMPL; }
  HRESULT SetExternalNotifyMode(LONG) override { return E_NOTIMPL; }
  HRESULT SetUserFlag(VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT SetCallContext(LONG, BSTR, LONG) override { return E_NOTIMPL; }

  // ---- IRokObrotowy: E_UNEXPECTED before a successful Load -------------------------------------
  HRESULT get_Nazwa(BSTR* name) override;
  HRESULT ReservedRo04() override { return E_NOTIMPL; }
  HRESULT get_DataOd(DATE* first) override;
  HRESULT ReservedRo06() override { return E_NOTIMPL; }
  HRESULT get_DataDo(DATE* last) override;

 private:
  ~FiscalYearObject() override = default;
  bool loaded_ = false;
  LONG id_ = 0;
  std::wstring name_;
  DATE first_ = 0, last_ = 0;
};

}  // namespace esf::host::ledger
