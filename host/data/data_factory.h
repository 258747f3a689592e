// The host's data services for business objects: the data factory (IVktDataFactory) that reads,
// writes and deletes an object's data sets as its VKT_RECORDSET_DESC array describes them, the
// logged-on user (IVktUserContext), the fiscal year (IHostFiscalYear), and the rights and parameters
// that the host instance's IVktInstance answers with.
//
// The host's texts (IVktText) come with them.
//
// The object can stand alone or be aggregated by the host instance (outer), so that one COM identity
// answers IVktInstance and these interfaces together.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "host/data/host_database.h"
#include "morfalon/vkt_interfaces.h"
#include "platform/ado/ado.h"

namespace esf::host {

// The refusal of a right: E_ACCESSDENIED with the text "Brak uprawnienia ..." in info.
constexpr HRESULT HOST_E_NORIGHT = HR(0x80070005);

class HostDataServices final : public IVktDataFactory, public IVktUserContext, public IHostFiscalYear, public IVktText {
 public:
  // db must outlive the object. outer: the aggregating object (its IUnknown takes every
  // QueryInterface, AddRef and Release of these interfaces), or null to stand alone. *inner receives
  // the object's own IUnknown (one reference): the aggregator keeps it and releases it last.
  [[nodiscard]] static HRESULT Create(HostDatabase* db, IUnknown* outer, IUnknown** inner,
                                      HostDataServices** services = nullptr);

  // ---- IUnknown (delegating) -------------------------------------------------------------------
  [[nodiscard]] HRESULT QueryInterface(REFIID riid, void** ppv) override { return outer_->QueryInterface(riid, ppv); }
  ULONG AddRef() override { return outer_->AddRef(); }
  ULONG Release() override { return outer_->Release(); }

  // ---- IVktDataFactory -------------------------------------------------------------------------
  [[nodiscard]] HRESULT New(IVktDataSetup* object) override;
  [[nodiscard]] HRESULT Load(IVktDataSetup* object) override;
  [[nodiscard]] HRESULT SaveNew(IVktDataSetup* object) override;
  [[nodiscard]] HRESULT SaveEdited(IVktDataSetup* object) override;
  [[nodiscard]] HRESULT Delete(IVktDataSetup* object) override;
  [[nodiscard]] HRESULT NotifyRollback(IVktDataSetup* object) override;
  [[nodiscard]] HRESULT OpenRecordset(IVktDataSetup* object, LONG set) override;
  [[nodiscard]] HRESULT GetConnection(IUnknown** connection) override;
  [[nodiscard]] HRESULT GetSecondConnection(IUnknown** connection) override;
  // Flag 1 gives the lock connection, or the plain one while it holds a transaction.
  [[nodiscard]] HRESULT GetConnectionEx(LONG flag, IUnknown** connection) override;
  [[nodiscard]] HRESULT GetReadConnection(IUnknown** connection) override;

  // ---- IVktUserContext -------------------------------------------------------------------------
  [[nodiscard]] HRESULT ReservedUc03() override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT ReservedUc04() override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT ReservedUc05() override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT ReservedUc06() override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT ReservedUc07() override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT ReservedUc08() override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT ReservedUc09() override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT ReservedUc10() override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT ReservedUc11() override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT ReservedUc12() override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT ReservedUc13() override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT ReservedUc14() override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT ReservedUc15() override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT ReservedUc16() override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT ReservedUc17() override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT ReservedUc18() override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT ReservedUc19() override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT ReservedUc20() override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT GetUserName(BSTR* name) override;
  [[nodiscard]] HRESULT GetUserId(LONG* id) override;
  [[nodiscard]] HRESULT GetPermissionUserName(BSTR* name) override;
  [[nodiscard]] HRESULT GetPermissionUserId(LONG* id) override;

  // ---- IHostFiscalYear -------------------------------------------------------------------------
  [[nodiscard]] HRESULT GetCurrentYearId(LONG* id) override;
  [[nodiscard]] HRESULT ReservedFy04() override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT ReservedFy05() override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT ReservedFy06() override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT ReservedFy07() override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT ReservedFy08() override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT ReservedFy09() override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT GetCurrentYearDates(DATE* first, DATE* last) override;

  // ---- IVktText: the host's texts (0: the title of message boxes and tips) ----------------------
  [[nodiscard]] HRESULT GetText(LONG index, BSTR* text) override;
  [[nodiscard]] HRESULT GetTextForKey(VARIANT, IVktDataFactory*, BSTR*) override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT GetTextSql(VARIANT, BSTR*) override { return E_NOTIMPL; }

  // ---- what the host instance's IVktInstance answers with --------------------------------------
  // S_OK when the logged-on user holds the right; HOST_E_NORIGHT with the refusal's text in info
  // (and in the COM error information) when not. info may be null.
  [[nodiscard]] HRESULT RightCheck(LONG right, BSTR* info);
  // Host parameters as client-side recordsets: 6 the logged-on user's pd_Uzytkownik row, 240 the
  // accounting lock date (bl_BlokadaKlv), 277 the change-log switches (pelspt_Typ, pelspt_TypEx,
  // pelspt_Stan), 716 the document-management switch (syp_PdmType). E_INVALIDARG for other numbers.
  [[nodiscard]] HRESULT GetParam(LONG number, IUnknown** recordset);
  [[nodiscard]] HRESULT GetParamFromDb(LONG number, IUnknown** recordset);
  [[nodiscard]] HRESULT GetParamFromDbEx(LONG number, VARIANT context, VARIANT extra, IUnknown** recordset);

  HostDatabase* Database() const { return db_; }

 private:
  struct Inner : IUnknown {
    HostDataServices* self;
    [[nodiscard]] HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override;
    ULONG Release() override;
  };
  // One value the factory changed in an object's recordset while storing it (a temporary id turned
  // into the stored one), kept to put it back when the object's transaction is rolled back.
  struct Change {
    _RecordsetPtr recordset;
    _variant_t bookmark;
    std::wstring field;
    _variant_t before;
  };
  struct Undo {
    IVktDataSetup* object = nullptr;  // identity only, never called
    std::vector<Change> changes;
    bool idChanged = false;
    _variant_t idBefore;
    std::vector<std::pair<LONG, _RecordsetPtr>> copies;  // aux recordsets the store replaced, by set
  };

  HostDataServices(HostDatabase* db, IUnknown* outer);
  ~HostDataServices() = default;

  class Writer;  // one store of an object (data_factory_write.cpp)

  [[nodiscard]] HRESULT Write(IVktDataSetup* object, bool isNew);
  void WriteCore(IVktDataSetup* object, bool isNew, Undo* undo);
  void DeleteCore(IVktDataSetup* object);
  // Refused when a set the object read is no longer as it read it (data_factory_write.cpp).
  void CheckStoredAsRead(IVktDataSetup* object, LONG id);
  static void ApplyUndo(IVktDataSetup* object, const Undo& undo);
  _RecordsetPtr OpenParam(const std::wstring& sql);
  LONG LoggedOnUser();

  Inner inner_;
  IUnknown* outer_;
  ULONG refs_ = 1;
  HostDatabase* db_;
  Undo lastUndo_;
};

}  // namespace esf::host
