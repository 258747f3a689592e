// CCoSprawozdanieFinElement: the business object of one part of a statement (a row of
// es_SprawozdanieFinElement). A new element is made from a CCoSprawozdanieFinElementParam (header,
// element type, source statement); its XML is written by the element dialog or by an import. Edits and
// deletes are guarded by the header's period lock and the element's own approval.
#pragma once

#include "framework/module/resource_ids.h"
#include "framework/module/vkt_com_object.h"
#include "framework/objects/object_lock.h"
#include "framework/objects/vkt_object.h"
#include "interfaces/module.h"
#include "platform/atl/atlcom.h"
#include "statement/registry.h"

// Delete of an approved element.
constexpr HRESULT ESF_E_ELEMENT_APPROVED = HR(0x800418AD);
// Object type of the element (locks, change log).
constexpr LONG ESF_OBJECT_TYPE_ELEMENT = 448;

class CCoSprawozdanieFinElement : public CComVktObject,
                                  public CComObjectRootEx<CComSingleThreadModel>,
                                  public CComCoClass<CCoSprawozdanieFinElement, &CLSID_CoSprawozdanieFinElement>,
                                  public ISprawozdanieFinElement {
 public:
  CCoSprawozdanieFinElement();

  DECLARE_VKT_COMOBJECT(CCoSprawozdanieFinElement)
  DECLARE_REGISTRY_RESOURCEID(IDR_SPRAWOZDANIEFINELEMENT)
  BEGIN_COM_MAP(CCoSprawozdanieFinElement)
  COM_INTERFACE_ENTRY(IVktDataSet)
  COM_INTERFACE_ENTRY(ISprawozdanieFinElement)
  VKT_OBJECT_COM_MAP_ENTRIES()
  END_COM_MAP()

  // ---- CComVktObject hooks ---------------------------------------------------------------------
  CLSID GetCLSID() override { return CLSID_CoSprawozdanieFinElement; }
  LONG ShowDialog(HWND parent) override;
  // The context is a VT_UNKNOWN holding an ISprawozdanieFinElementParam.
  [[nodiscard]] HRESULT InitNewRecord(VARIANT context) override;
  [[nodiscard]] HRESULT OnAfterLoad(VARIANT id) override;
  // A part is changed only while no other process holds its statement (which holds all its parts).
  [[nodiscard]] HRESULT OnBeginEdit() override;
  // In the save's transaction: a part is stored only while its statement is.
  [[nodiscard]] HRESULT OnRecordsWritten() override;

  // ---- IVktItem replaced -----------------------------------------------------------------------
  // A part whose stored pieces do not make its XML is refused naming the part.
  [[nodiscard]] HRESULT Load(IVktDataFactory* owner, VARIANT id) override;
  [[nodiscard]] HRESULT CanEdit() override;
  [[nodiscard]] HRESULT CanDelete() override;

  // ---- ISprawozdanieFinElement -----------------------------------------------------------------
  [[nodiscard]] HRESULT get_StatusZatwierdzenia(VARIANT_BOOL* pVal) override;
  [[nodiscard]] HRESULT put_StatusZatwierdzenia(VARIANT_BOOL newVal) override;

  // Keeps the source of a new element by its part: the company data for the introduction, the given
  // recordset (the host statement's figures) for parts 1 to 4, nothing for part 5; E_FAIL for any
  // other part. Takes over the given reference (released in every case).
  [[nodiscard]] static HRESULT SetSource(IDispatch* given, CCoSprawozdanieFinElement* element);
  // The unit's identification and address from the host's tables, for the introduction of the
  // element's header.
  [[nodiscard]] static HRESULT QueryCompanyData(CCoSprawozdanieFinElement* element, _RecordsetPtr& rs);

  // The element dialog lives in the editing layer above this one and registers itself here; without
  // it the element has no window.
  typedef LONG (*DialogFn)(CCoSprawozdanieFinElement* element, HWND parent);
  static void SetDialog(DialogFn dialog);

  // Before Load, for a change of the approval alone: the part's XML (megabytes) is then neither read nor
  // written again. A change log that records the element's rows takes them whole, so then all is read.
  void LeaveXmlUnread(IVktInstance* instance);

  // Read by the element dialog.
  const XmlDefTypElementu* ElementType() const { return elementType_; }
  _Recordset* Source() const { return source_; }

 private:
  static VKT_RECORDSET_DESC kSets[1];
  static VKT_RECORDSET_DESC kSetsWithoutXml[1];
  _ConnectionPtr HostConnection();
  // sfn_OkresDo of the element's header: E_FAIL when the header has none.
  [[nodiscard]] HRESULT ReadPeriodEnd(DATE* end);

  // The refusal, reported, when another process holds the part's statement.
  [[nodiscard]] HRESULT RefuseWhileStatementHeld(LONG header);

  const XmlDefTypElementu* elementType_ = nullptr;  // not owned
  // A new part holds its kind in its statement (the statement's type and id, the kind + 1 as the extra key)
  // from its computation to its end: the statement's own edit sees it and waits, as does a second computation
  // of the kind.
  CVktObjectLock computing_;
  _RecordsetPtr source_;
};
