// The host's definable object: a row of fo_Obiekt edited through the tab pages of its definition
// (foo_IdDefinicji), with the positions of its subtypes as rows of fo_Pozycja (fopz_IdObiektu,
// fopz_IdPodtypu) and the rows of its editable list grids as rows of fo_Wiersz (fow_IdObiektu,
// fow_IdPola), both stored and loaded with it. A new object takes its definition from the context it is
// made with: the definition's id or code. Each subtype's positions object hands out one position item
// per row, a copy of the row edited in its own dialog over the subtype's pages; the subtype grids copy
// the item back into the row.
#pragma once

#include <map>
#include <memory>

#include "framework/factory/factory_definitions.h"
#include "framework/factory/factory_object.h"

inline constexpr CLSID CLSID_FactoryStoredObject = MakeGuid("3F0B8E52-7C1D-4E6A-9B27-51D8A4C6E093");
inline constexpr CLSID CLSID_FactoryStoredPosition = MakeGuid("A7D2C41E-5B83-4F19-8E6C-0C92B7F3D415");

// The dialog of a position item and that of the object, registered with the module's templates.
constexpr UINT FO_IDD_POSITION = 31020;
constexpr UINT FO_IDD_OBJECT = 31021;

class CFactoryStoredPositions;

// The object data of the host's definable objects and their positions. The host runs no scripts: a
// change is taken as it comes, no change affects a subtype grid (each renews its rows itself), and
// what the host does not offer answers E_NOTIMPL.
class CFactoryStoredData : public IFactoryObjectData {
 public:
#define FO_STORED_RESERVED(name) \
  [[nodiscard]] HRESULT name() override { return E_NOTIMPL; }
  FO_STORED_RESERVED(ReservedDt0)
  FO_STORED_RESERVED(ReservedDt1)
  FO_STORED_RESERVED(ReservedDt2)
  FO_STORED_RESERVED(ReservedDt3)
  FO_STORED_RESERVED(ReservedDt4)
  FO_STORED_RESERVED(ReservedDt5)
  [[nodiscard]] HRESULT CreateLinkedObject(LONG, IUnknown*, IUnknown**) override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT SetNumberingMethod(LONG) override { return S_OK; }
  FO_STORED_RESERVED(ReservedDt9)
  FO_STORED_RESERVED(ReservedDt10)
  FO_STORED_RESERVED(ReservedDt11)
  [[nodiscard]] HRESULT RegisterGridRecordset(BSTR, IUnknown*) override { return S_OK; }
  FO_STORED_RESERVED(ReservedDt13)
  FO_STORED_RESERVED(ReservedDt14)
  FO_STORED_RESERVED(ReservedDt16)
  FO_STORED_RESERVED(ReservedDt17)
  [[nodiscard]] HRESULT SetStandalone(VARIANT_BOOL) override { return S_OK; }
  FO_STORED_RESERVED(ReservedDt19)
  FO_STORED_RESERVED(ReservedDt20)
  FO_STORED_RESERVED(ReservedDt21)
  FO_STORED_RESERVED(ReservedDt22)
  FO_STORED_RESERVED(ReservedDt23)
  [[nodiscard]] HRESULT FieldChanged(BSTR) override { return S_OK; }
  FO_STORED_RESERVED(ReservedDt25)
  FO_STORED_RESERVED(ReservedDt26)
  FO_STORED_RESERVED(ReservedDt27)
  [[nodiscard]] HRESULT IsGridAffected(BSTR, VARIANT_BOOL* affected) override {
    if (!affected) return E_POINTER;
    *affected = VARIANT_FALSE;
    return S_OK;
  }
  [[nodiscard]] HRESULT BeginFieldChange() override { return S_OK; }
  [[nodiscard]] HRESULT RegisterFieldWindow(BSTR, HWND) override { return S_OK; }
  [[nodiscard]] HRESULT SetChangeMode(LONG) override { return S_OK; }
#undef FO_STORED_RESERVED

 protected:
  ~CFactoryStoredData() = default;
};

class CFactoryStoredObject : public CComVktObjectFO,
                             public CFactoryStoredData,
                             public IFactoryObjectSubtypes,
                             public IFactoryGridRows {
 public:
  // A new object with one reference.
  static CFactoryStoredObject* Create();

  [[nodiscard]] HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override;
  CLSID GetCLSID() override { return CLSID_FactoryStoredObject; }
  // The loaded object takes its definition and fills its grid fields.
  [[nodiscard]] HRESULT OnAfterLoad(VARIANT id) override;
  // A new object of the definition that the context names: its id (a number) or its code (a text).
  // Another context, or one that names no definition, is refused with E_INVALIDARG and a message.
  [[nodiscard]] HRESULT InitNewRecord(VARIANT context) override;
  // The object's pages in its own dialog; OK stores it.
  LONG ShowDialog(HWND parent) override;
  // A number typed that another object holds is refused at its field.
  [[nodiscard]] HRESULT ValidateObject() override;
  // In the save's transaction: a new object numbered automatically takes its format's next number that no
  // object holds into its number field; a number typed that another object holds refuses the save.
  [[nodiscard]] HRESULT OnSaveWriting() override;

  // ---- IFactoryObjectData ----------------------------------------------------------------------
  [[nodiscard]] HRESULT GetNumberingFormat(LONG* format) override;
  // 0: the number is typed; -1 (a new object's own): it is the format's next, taken when the object is saved.
  [[nodiscard]] HRESULT SetNumberingMethod(LONG method) override;
  [[nodiscard]] HRESULT GetOwner(IUnknown** owner) override;

  // ---- IFactoryObjectSubtypes ------------------------------------------------------------------
  [[nodiscard]] HRESULT ReservedSt0() override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT ReservedSt1() override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT ReservedSt2() override { return E_NOTIMPL; }
  // The positions of the subtype; those of a subtype without a definition have no pages.
  [[nodiscard]] HRESULT GetPositions(LONG subtypeId, IFactoryObjectPositions** positions) override;

  // ---- IFactoryGridRows -------------------------------------------------------------------------
  _RecordsetPtr GetGridRows(LONG fieldId) override;
  void LinkGridRow(LONG fieldId, _Recordset* rows) override;

  // The definition of the subtype, kept alive with the object's definition; null when none shows it.
  std::shared_ptr<CFactoryObjectDefinition> FindSubtype(LONG subtypeId);
  // The recordset of all the object's positions (data set 1).
  _RecordsetPtr PositionRows() { return GetRecordset(1); }
  // The key of the object's row: its id once stored, a temporary one before (the rows linked to it
  // take the stored one when it is stored).
  _variant_t MainKey();

 private:
  CFactoryStoredObject();
  ~CFactoryStoredObject() override;
  // The definition becomes the object's, and its grid fields show what the object's values select.
  [[nodiscard]] HRESULT TakeDefinition(std::shared_ptr<CFactoryObjectDefinition> definition);
  // The number typed into the field when another object holds it (a number unchanged since it was
  // stored is the object's own); empty when the number may be stored. Database failures are raised.
  std::wstring TypedNumberHeld(_Connection* connection, IFactoryObjectField* field);

  std::shared_ptr<CFactoryObjectDefinition> definition_;
  LONG numberingMethod_ = -1;
  std::map<LONG, CFactoryStoredPositions*> positions_;  // one reference each
  ULONG refs_ = 1;
};
