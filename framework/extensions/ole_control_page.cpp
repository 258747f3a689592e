/*
 * Hosts an ActiveX control as a dialog tab, with the control's own window serving as the page
 * window. The constructor stores the context and class id; Create later makes the window, hands
 * the context to the control and only then subclasses the window. From that point
 * GetControlDispatch reaches the control through m_hWnd, and OnNotify turns property-sheet
 * notifications into the activation hooks and the save.
 */
#include "framework/extensions/ole_control_page.h"

#include <cstdio>

#include "platform/com/comdef.h"
#include "platform/com/dispatch.h"
#include "platform/mfc/olecontrol.h"

IMPLEMENT_DYNAMIC(CVktObjectOleControlPage, CVktObjectPropertyPage)

template <class TPage>
CVktOleControlPageBase<TPage>::CVktOleControlPageBase(CComVktObject* object, IUnknown* context, REFCLSID clsid,
                                                      BSTR caption, int tabNumber)
    : TPage(object, static_cast<LPCTSTR>(nullptr)), m_pContext(context), m_clsid(clsid) {
  // SysStringLen gives 0 for a null BSTR too, so null and empty captions both get a numbered one:
  // tabNumber 2 gives "Zakładka #2".
  if (SysStringLen(caption) > 0) {
    m_strCaption = CString(caption);
  } else {
    char text[32];
    std::snprintf(text, sizeof text, "Zakładka #%d", tabNumber);
    m_strCaption = text;
  }
}

template <class TPage>
CComPtr<IDispatch> CVktOleControlPageBase<TPage>::GetControlDispatch() {
  CComPtr<IDispatch> dispatch;
  if (!this->m_hWnd) return dispatch;
  CComPtr<IUnknown> control;
  control.Attach(GetControlUnknown(this->m_hWnd));
  // A control without IDispatch has no dispatch to give: the callers check for null.
  if (control) (void)control.QueryInterface(&dispatch);
  return dispatch;
}

template <class TPage>
HRESULT CVktOleControlPageBase<TPage>::CallControl(const wchar_t* method, VARIANT* arg, VARIANT* result) {
  CComPtr<IDispatch> dispatch = GetControlDispatch();
  if (!dispatch) return E_NOINTERFACE;
  return DispCallByName(dispatch, method, arg, result);
}

template <class TPage>
BOOL CVktOleControlPageBase<TPage>::Create(UINT, CWnd* parent) {
  if (m_clsid == CLSID_NULL) return FALSE;
  HWND window = CreateControlWindow(m_clsid, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                                    CRect(0, 0, 0, 0), parent ? parent->m_hWnd : nullptr, VKT_IDC_OLECONTROL);
  if (!window) return FALSE;
  // GetControlDispatch can't serve here: it needs m_hWnd, which is not set until SubclassWindow
  // below, so the control is reached through the raw window handle.
  CComPtr<IDispatch> dispatch;
  {
    CComPtr<IUnknown> control;
    control.Attach(GetControlUnknown(window));
    // A control without IDispatch is told nothing, as below.
    if (control) (void)control.QueryInterface(&dispatch);
  }
  if (dispatch) {
    // The context goes as IDispatch: an object that has none is handed over as a null object.
    CComPtr<IDispatch> context;
    if (m_pContext) (void)m_pContext.QueryInterface(&context);
    VARIANT arg;
    VariantInit(&arg);
    arg.vt = VT_DISPATCH;
    // Detach moves the reference into the VARIANT, and VariantClear releases it after the call.
    arg.pdispVal = context.Detach();
    (void)DispCallByName(dispatch, L"Inicjuj", &arg);  // optional: a control without it takes no context
    VariantClear(&arg);
  }
  // From here the page no longer keeps the context alive; a Create that failed earlier still holds
  // it.
  m_pContext.Release();
  if (dispatch) (void)DispCallByName(dispatch, L"PoUtworzeniu");  // optional: a control may have no such step
  this->SubclassWindow(window);
  this->ModifyStyleEx(0, WS_EX_CONTROLPARENT);
  this->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  return TRUE;
}

template <class TPage>
BOOL CVktOleControlPageBase<TPage>::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  auto* nm = reinterpret_cast<NMHDR*>(lParam);
  // A null header gives code 0, which matches no case here and so goes on to TPage.
  switch (nm ? nm->code : 0) {
    case PSN_HELP:
      this->SendMessage(WM_COMMAND, ID_HELP);
      return TRUE;
    case PSN_APPLY:
      SavePageData();
      *pResult = 0;
      return TRUE;
    case PSN_KILLACTIVE:
      *pResult = OnKillActive() ? 0 : -1;
      return TRUE;
    case PSN_SETACTIVE:
      *pResult = OnSetActive() ? 0 : -1;
      return TRUE;
    default:
      return TPage::OnNotify(wParam, lParam, pResult);
  }
}

template <class TPage>
BOOL CVktOleControlPageBase<TPage>::OnKillActive() {
  (void)CallControl(L"NaDeaktywacje");  // a control without the handler has nothing to do
  return TRUE;
}

template <class TPage>
BOOL CVktOleControlPageBase<TPage>::OnSetActive() {
  CComPtr<IDispatch> dispatch = GetControlDispatch();
  if (!dispatch) return TRUE;
  _variant_t result;
  if (FAILED(DispCallByName(dispatch, L"NaAktywacje", nullptr, &result))) return TRUE;
  // Only a VT_BOOL other than VARIANT_TRUE (-1) refuses: an empty result or a VT_I4 of 0 lets the
  // tab open, a VT_BOOL holding 1 does not.
  return !(result.vt == VT_BOOL && result.boolVal != VARIANT_TRUE);
}

// The member bodies live in this .cpp, so a base other than CVktObjectPropertyPage needs its own
// instantiation here to link.
template class CVktOleControlPageBase<CVktObjectPropertyPage>;
