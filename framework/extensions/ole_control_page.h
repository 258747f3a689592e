// The OLE-control tab page: an ActiveX control chosen by class id stands as a tab of an object dialog.
// The page tells the control the dialog's life by calling its methods by name: "Inicjuj"(context) and
// "PoUtworzeniu" once created, "NaAktywacje" (which may refuse) and "NaDeaktywacje" as the tab is
// entered and left, "NaOK" and "NaAnuluj" as the dialog is confirmed or cancelled.
#pragma once

#include "framework/dialogs/property_dlg.h"
#include "platform/atl/atlbase.h"

// The control id of the control window.
constexpr UINT VKT_IDC_OLECONTROL = 0xE900;

template <class TPage>
class CVktOleControlPageBase : public TPage {
 public:
  CVktOleControlPageBase(CComVktObject* object, IUnknown* context, REFCLSID clsid, BSTR caption, int tabNumber);
  ~CVktOleControlPageBase() override = default;

  // Creates the control in place of a dialog; FALSE for a null class id or a control that cannot be made.
  [[nodiscard]] BOOL Create(UINT templateId, CWnd* parent) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  void PostNcDestroy() override {}
  // A control without the handler has nothing to do.
  void HandleOK() override { (void)CallControl(L"NaOK"); }
  void HandleCancel() override { (void)CallControl(L"NaAnuluj"); }
  CString GetCaption() override { return m_strCaption; }
  BOOL SaveData() override { return TRUE; }
  [[nodiscard]] BOOL LoadData() override { return TRUE; }
  void SavePageData() override {}
  BOOL OnKillActive() override;
  BOOL OnSetActive() override;

  const CLSID& GetControlClsid() const { return m_clsid; }

 protected:
  // The control's IDispatch, or null without a control or without the interface.
  CComPtr<IDispatch> GetControlDispatch();
  // Calls method of the control when it has it; the outcome is the call's.
  [[nodiscard]] HRESULT CallControl(const wchar_t* method, VARIANT* arg = nullptr, VARIANT* result = nullptr);

  CComPtr<IUnknown> m_pContext;
  CLSID m_clsid;
  CString m_strCaption;
};

class CVktObjectOleControlPage : public CVktOleControlPageBase<CVktObjectPropertyPage> {
  DECLARE_DYNAMIC(CVktObjectOleControlPage)
 public:
  using CVktOleControlPageBase::CVktOleControlPageBase;
};
