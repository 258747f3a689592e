// The automation object of one position of a subtype grid that a definable object's scripts get while
// the position is added or edited: its fields by name, its subtype, its row id, its own dialog and the
// objects linked to it. It lives for the one event call it is handed to.
#pragma once

#include "framework/automation/zqa_object.h"
#include "framework/factory/factory_object.h"
#include "platform/atl/atlcom.h"
#include "platform/com/errorinfo.h"

class CZQAObiektDefiniowalnyPozycja : public CComObjectRootEx<CComSingleThreadModel>,
                                      public ZQAImpl<ZQA::ObiektDefiniowalnyPozycja>,
                                      public IObjectImpl,
                                      public ISupportErrorInfo {
 public:
  BEGIN_COM_MAP(CZQAObiektDefiniowalnyPozycja)
  COM_INTERFACE_ENTRY(ZQA::ObiektDefiniowalnyPozycja)
  COM_INTERFACE_ENTRY2(ZQA::_ZQA, ZQA::ObiektDefiniowalnyPozycja)
  COM_INTERFACE_ENTRY2(IDispatch, ZQA::ObiektDefiniowalnyPozycja)
  COM_INTERFACE_ENTRY(ZQE::IObject)
  COM_INTERFACE_ENTRY(ISupportErrorInfo)
  END_COM_MAP()

  ~CZQAObiektDefiniowalnyPozycja() override { LeaveHost(); }

  // The position (not owned beyond the event call; may be null) and the grid field that shows it.
  IUnknown* m_pRow = nullptr;
  IFactoryObjectFieldSubtypeGrid* m_pSubtypeField = nullptr;
  // Set: a value written brackets its change with the owner's change mode.
  bool m_bChangeMode = true;

  [[nodiscard]] HRESULT get_Application(IDispatch** out) override;
  [[nodiscard]] HRESULT get_Parent(IDispatch** out) override;
  [[nodiscard]] HRESULT get_SubtypeId(LONG* out) override;
  [[nodiscard]] HRESULT get_SubtypeCode(BSTR* out) override;
  [[nodiscard]] HRESULT get_SubtypeTitle(BSTR* out) override;
  [[nodiscard]] HRESULT GetValue(VARIANT field, VARIANT* value) override;
  [[nodiscard]] HRESULT SetValue(VARIANT field, VARIANT value) override;
  [[nodiscard]] HRESULT get_RowProperty(LONG property, VARIANT* value) override;
  [[nodiscard]] HRESULT put_RowProperty(LONG property, VARIANT value) override;
  [[nodiscard]] HRESULT Edit() override;
  [[nodiscard]] HRESULT get_RowId(LONG* out) override;
  [[nodiscard]] HRESULT get_ParentId(LONG* out) override;
  [[nodiscard]] HRESULT CreateChildObject(LONG kind, IUnknown** out) override;
  [[nodiscard]] HRESULT Reserved23() override { return S_FALSE; }
  [[nodiscard]] HRESULT InterfaceSupportsErrorInfo(REFIID riid) override;

 protected:
  virtual void OnInit() {}
  virtual void OnBeforeEdit() {}
  virtual void OnAfterEdit() {}
  // The position's recordset; errors raised.
  virtual _RecordsetPtr GetRowRecordset();
  _RecordsetPtr RowRecordset() { return GetRowRecordset(); }

  IUnknown* GetObjectUnknown() override { return GetUnknown(); }

 private:
  CFactoryObjectDefinition* Subtype();
  // The subtype's field of that name, or null.
  FactoryFieldPtr FindField(const VARIANT& name);
};

class CZQAObiektDefiniowalnyPozycjaPreview : public CZQAObiektDefiniowalnyPozycja {
 public:
  // A new object for the position with one reference for the caller, the change-mode switch cleared
  // and no host.
  static CComPtr<ZQA::ObiektDefiniowalnyPozycja> Create(IUnknown* row, IFactoryObjectFieldSubtypeGrid* field);
};
