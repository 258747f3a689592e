// CComVktLookup: the base of the module's pick lists. It keeps the picked items in an in-memory
// recordset (ID, Nazwa and the columns a derived lookup adds), answers the lookup interfaces through
// which the host and the module's fields drive it, shows its dialog between the owner's hooks, and
// takes the rows the person picks into its recordset.
//
// A derived class adds CComCoClass and its COM map, chaining to this one:
//   BEGIN_COM_MAP(CMyLookup) COM_INTERFACE_ENTRY(IMyLookup) COM_INTERFACE_ENTRY_CHAIN(CComVktLookup) END_COM_MAP()
#pragma once

#include <string>

#include "framework/module/rt_base.h"
#include "morfalon/vkt_view.h"
#include "platform/ado/ado.h"
#include "platform/atl/atlcom.h"
#include "platform/com/errorinfo.h"

class CVktLookupDlg;

class CComVktLookup : public CRtBase,
                      public CComObjectRootEx<CComSingleThreadModel>,
                      public ISupportErrorInfo,
                      public IVktLookup,
                      public IVktView,
                      public IVktRefresh {
 public:
  BEGIN_COM_MAP(CComVktLookup)
  COM_INTERFACE_ENTRY(IVktLookup)
  COM_INTERFACE_ENTRY(IVktList)
  COM_INTERFACE_ENTRY(IVktView)
  COM_INTERFACE_ENTRY2(IVktWnd, IVktView)
  COM_INTERFACE_ENTRY2(IOleWindow, IVktView)
  COM_INTERFACE_ENTRY(IVktRefresh)
  COM_INTERFACE_ENTRY(ISupportErrorInfo)
  END_COM_MAP()

  CComVktLookup();
  // Virtual operations, in slot order (the destructor first).
  ~CComVktLookup() override;
  virtual void CreateRecordset();
  virtual void AddColumns() {}
  virtual BOOL FillRow(_Recordset* source) {
    (void)source;
    return TRUE;
  }
  // Copies the picked row's values into the lookup's current row.
  virtual void TakeSelection(_Recordset* source) = 0;
  virtual void OnValueSelected(VARIANT* value) { (void)value; }
  virtual INT_PTR ShowDialog(HWND parent) {
    (void)parent;
    return 0;
  }
  virtual void SelectValue(const VARIANT& value);
  virtual void FindRow(const VARIANT& id);
  virtual BOOL TakeRow(_Recordset* source);

  // ---- IVktLookup ----
  [[nodiscard]] HRESULT GetRecordset(IDispatch** recordset) override;
  [[nodiscard]] HRESULT GetFlags(LONG* flags) override;
  [[nodiscard]] HRESULT Init(IUnknown* owner, VARIANT context) override;
  [[nodiscard]] HRESULT GetTitle(BSTR* title) override;
  [[nodiscard]] HRESULT SetTitle(BSTR title) override;
  [[nodiscard]] HRESULT SetOwner(IUnknown* hooks, LONG value) override;
  [[nodiscard]] HRESULT Reserved7(LONG value) override;
  [[nodiscard]] HRESULT SetFilterText(BSTR text) override;
  [[nodiscard]] HRESULT GetSelectedText(BSTR* text) override;
  [[nodiscard]] HRESULT SetMultiSelect(VARIANT_BOOL on) override;
  [[nodiscard]] HRESULT SetSelection(VARIANT selection) override;
  [[nodiscard]] HRESULT SetHandler(IUnknown* handler) override;
  [[nodiscard]] HRESULT GetCaption2(BSTR* caption) override;
  [[nodiscard]] HRESULT SetCaption2(BSTR caption) override;
  [[nodiscard]] HRESULT SetFlag2(VARIANT_BOOL on) override;
  [[nodiscard]] HRESULT SetLookupOption(LONG option) override;

  // ---- IVktView ----
  [[nodiscard]] HRESULT GetWindow(HWND* hwnd) override;
  [[nodiscard]] HRESULT ContextSensitiveHelp(BOOL enterMode) override;
  [[nodiscard]] HRESULT Show(IUnknown* owner) override;

  // ---- IVktRefresh ----
  [[nodiscard]] HRESULT Refresh(REFCLSID clsid, tagRefreshType type, VARIANT context) override;
  [[nodiscard]] HRESULT SetActive(LONG active) override;

  // ---- ISupportErrorInfo ----
  [[nodiscard]] HRESULT InterfaceSupportsErrorInfo(REFIID riid) override;

  // What the lookup dialog reads and writes.
  IUnknown* GetInitObject() const { return m_pOwner; }
  IVktInstance* GetHostInstance() const { return m_pInstance; }
  IVktLookupOwner* GetOwnerEvents() const { return m_pOwnerEvents; }
  // The caller of the lookup (an interface a caller may set; none in this system).
  IUnknown* GetCaller() const { return m_pCaller; }
  void SetCaller(IUnknown* caller);
  const std::string& GetTitleText() const { return m_strTitle; }
  const std::string& GetCaption2Text() const { return m_strCaption2; }
  bool IsActive() const { return m_nActive != 0; }
  bool IsMultiSelect() const { return m_bMultiSelect != 0; }
  const VARIANT& GetSelection() const { return m_vSelection; }
  const VARIANT& GetContext() const { return m_vContext; }
  _Recordset* GetLookupRecordset() const { return m_pRecordset; }
  CVktLookupDlg* m_pDialog = nullptr;  // set by the lookup dialog while it is shown

 protected:
  IUnknown* m_pOwner = nullptr;
  IVktLookupSelectionSite* m_pSite = nullptr;
  _RecordsetPtr m_pRecordset;
  VARIANT m_vContext;
  VARIANT m_vSelection;
  IVktInstance* m_pInstance = nullptr;
  std::string m_strTitle;
  std::string m_strCaption2;
  LONG m_nActive = 1;
  BSTR m_bstrFilterText = nullptr;
  BYTE m_bMultiSelect = 0;
  IVktLookupHandler* m_pHandler = nullptr;
  BYTE m_bFlag2 = 0;
  LONG m_nLookupOption = 0;
  LONG m_nOwnerValue = -1;
  IUnknown* m_pOwnerHooks = nullptr;
  IVktLookupOwner* m_pOwnerEvents = nullptr;
  IUnknown* m_pCaller = nullptr;
};
