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

  [[nodiscard]] HRESULT ReservedSz03() override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT ReservedSz04() override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT Wylicz(LONG idSprawozdania, _Recordset** recordset) override;

 private:
  ~StatementSource() override = default;
};

class FiscalYearObject final : public CComHandout<IVktItem, CComAlso<IPersist, IVktItem>, IRokObrotowy> {
 public:
  FiscalYearObject() = default;

  // ---- IPersist, IVktItem ----------------------------------------------------------------------
  [[nodiscard]] HRESULT GetClassID(CLSID* clsid) override;
  [[nodiscard]] HRESULT New(IVktDataFactory*, VARIANT) override { return E_NOTIMPL; }
  // E_INVALIDARG for an id that is no whole number; E_FAIL (with the text) when there is no such year.
  [[nodiscard]] HRESULT Load(IVktDataFactory* owner, VARIANT id) override;
  [[nodiscard]] HRESULT NewFromSource(IVktDataFactory*, VARIANT) override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT BeginEdit() override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT EndEdit() override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT Save() override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT Validate() override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT Delete(IVktDataFactory*, VARIANT) override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT GetErrorCount(LONG* count) override;
  [[nodiscard]] HRESULT GetErrorText(LONG, BSTR*) override { return E_INVALIDARG; }
  [[nodiscard]] HRESULT CanEdit() override { return S_FALSE; }
  [[nodiscard]] HRESULT CanDelete() override { return S_FALSE; }
  [[nodiscard]] HRESULT SetUseTransaction(LONG) override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT SetUseLock(LONG) override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT SetCheckRights(LONG) override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT SuppressRefresh() override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT SetUserTagA(LONG) override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT GetUserTagA(LONG*) override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT SetUserTagB(LONG) override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT GetUserTagB(LONG*) override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT SetUserTagC(LONG) override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT GetUserTagC(LONG*) override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT Attach(IVktDataFactory*, VARIANT) override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT ClearRecordsets() override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT GetEditStateLong(LONG* state) override;
  [[nodiscard]] HRESULT SetLastTriggerError(BSTR) override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT GetLastTriggerError(BSTR*) override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT GetLogTypeId(LONG*) override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT GetItemId(LONG* id) override;
  [[nodiscard]] HRESULT WriteChangeLog(LONG) override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT TakeSnapshot() override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT SetExternalNotifyMode(LONG) override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT SetUserFlag(VARIANT_BOOL) override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT SetCallContext(LONG, BSTR, LONG) override { return E_NOTIMPL; }

  // ---- IRokObrotowy: E_UNEXPECTED before a successful Load -------------------------------------
  [[nodiscard]] HRESULT get_Nazwa(BSTR* name) override;
  [[nodiscard]] HRESULT ReservedRo04() override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT get_DataOd(DATE* first) override;
  [[nodiscard]] HRESULT ReservedRo06() override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT get_DataDo(DATE* last) override;

 private:
  ~FiscalYearObject() override = default;
  bool loaded_ = false;
  LONG id_ = 0;
  std::wstring name_;
  DATE first_ = 0, last_ = 0;
};

}  // namespace esf::host::ledger
