// Tabbed object dialogs: an object dialog with a tab control (12320) whose pages are property pages,
// each an object dialog on the same object. Pages are made when first shown (or when an error has to
// be shown on them); they share the dialog's error list and read-only state. The object property
// dialog adds the object-window extensions; the tab-list dialog picks its pages in list box 1000.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "framework/dialogs/object_dlg.h"
#include "framework/dialogs/object_extensions.h"

constexpr int VKT_IDC_PROPERTYTAB = 12320;
constexpr int VKT_IDC_PROPERTYTAB2 = 12321;
constexpr int VKT_IDC_PAGELIST = 1000;
// Sent by the tab to its parent dialog when a page window has been made (wParam: the page window).
constexpr UINT VKT_WM_PAGECREATED = 0x8013;

// The caption of a dialog template of the module ("" when there is none).
CString LoadDialogCaption(HINSTANCE module, LPCTSTR templateName);

// ---- property page -------------------------------------------------------------------------------
class CVktObjectPropertyPage : public CVktObjectDlg {
  DECLARE_DYNAMIC(CVktObjectPropertyPage)
 public:
  CVktObjectPropertyPage(CComVktObject* object, LPCTSTR templateName);
  CVktObjectPropertyPage(CComVktObject* object, UINT templateId);

  // New virtual operations, in slot order.
  virtual void SavePageData();
  virtual BOOL OnKillActive() { return TRUE; }
  virtual BOOL OnSetActive() { return TRUE; }
  virtual void SaveSettings() {}
  // The dialog was confirmed (closing with OK) or cancelled; the base does nothing.
  virtual void HandleOK() {}
  virtual void HandleCancel() {}

  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  BOOL OnInitDialog() override;
  BOOL SaveData() override;
  [[nodiscard]] BOOL LoadData() override;
  void OnSize(UINT type, int cx, int cy) override;

 protected:
  afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor);
  DECLARE_MESSAGE_MAP()
};

// The framework's stock colours of pages and property dialogs for a WM_CTLCOLOR of a window.
HBRUSH VktStockCtlColor(CDC* dc, CWnd* wnd);
// The pages' rule: group boxes, the dialog background and static controls take the stock colours; any
// other control gets null and keeps the default colours of the caller's base.
HBRUSH VktPageCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor);

// ---- the tab control -----------------------------------------------------------------------------
class CVktPropertyTab : public CTabCtrl {
  DECLARE_DYNAMIC(CVktPropertyTab)
 public:
  int m_nPageAreaId = -1;  // placeholder control whose rectangle the pages fill; -1: the display area
  std::vector<CVktObjectPropertyPage*> m_pages;
  int m_nCurrent = -1;
  int m_nInitial = -1;
  CRect m_rcPageArea;
  std::function<void(CDC*)> m_painter;
  // May refuse a page change: (new index, old index) -> FALSE refuses.
  std::function<BOOL(int, int)> m_veto;

  int AddPage(CVktObjectPropertyPage* page);
  void InsertPage(int index, CVktObjectPropertyPage* page);
  void RemovePage(int index, int next);
  void RemovePageAt(int index);
  void SetActivePage(int index);
  CVktObjectPropertyPage* GetActivePage() const { return GetPage(m_nCurrent); }
  CVktObjectPropertyPage* GetPage(int index) const;
  int GetPageCount() const { return int(m_pages.size()); }
  int GetCurSel() const { return CTabCtrl::GetCurSel(); }
  // Makes the page's window without showing it.
  [[nodiscard]] BOOL CreatePageAt(int index);
  // Ctrl+PageUp/PageDown, Ctrl+(Shift+)Tab and Alt+1..9; TRUE when the message was consumed.
  BOOL TranslateKeys(MSG* msg);
  BOOL NextPage();
  BOOL PrevPage();
  // Selects page newIndex in place of oldIndex; FALSE when the change was refused.
  BOOL SelectPage(int newIndex, int oldIndex);

  void PreSubclassWindow() override;

 protected:
  void InsertItemFor(int index, CVktObjectPropertyPage* page);
  void ComputePageArea();
  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg void OnPaint();
  DECLARE_MESSAGE_MAP()
};

// ---- the tabbed dialog template ------------------------------------------------------------------
template <class TDialog, class TPage>
class CVktPropertyDlgTempl : public TDialog {
  DECLARE_DYNAMIC_INLINE(CVktPropertyDlgTempl, TDialog)
 public:
  CVktPropertyDlgTempl(CComVktObject* object, UINT templateId, CWnd* parent, int initialPage, int pageAreaId);
  ~CVktPropertyDlgTempl() override;

  // New virtual operations, in slot order.
  virtual int AddPage(TPage* page);
  virtual void InsertPage(int index, TPage* page);
  virtual void RemovePage(int index);
  virtual BOOL CanChangePage(int index) {
    (void)index;
    return TRUE;
  }
  virtual void OnPageChanged(int oldIndex, int newIndex) { (void)oldIndex, (void)newIndex; }

  // Index of the last page with the template id, or -1.
  int FindPageByTemplateId(UINT templateId) const;
  CVktPropertyTab& GetTab() { return m_tab; }

  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  BOOL OnInitDialog() override;
  void SendErrorMsgToCtrl(const CVktErrorEntry& entry) override;
  void IndicateErrorControl(UINT templateId, HWND window, int controlId) override;
  void SetReadOnly(BOOL readOnly) override;
  void ShowErrors() override;
  void OnRefreshDlg() override;

 protected:
  // Selects a page and tells OnPageChanged when the page in front changed.
  void ActivatePage(int index);

  CVktPropertyTab m_tab;
  HGDIOBJ m_hGdiObject = nullptr;
};

typedef CVktPropertyDlgTempl<CVktObjectDlg, CVktObjectPropertyPage> CVktPropertyDlgBase;

// ---- the object property dialog ------------------------------------------------------------------
class CVktObjectPropertyDlg : public CVktPropertyDlgBase {
  DECLARE_DYNAMIC(CVktObjectPropertyDlg)
 public:
  CVktObjectPropertyDlg(CComVktObject* object, UINT templateId, CWnd* parent, int initialPage, int pageAreaId);
  ~CVktObjectPropertyDlg() override;

  // New virtual operations, in slot order.
  virtual void OnEnterFactoryPages() {}
  virtual void OnLeaveFactoryPages() {}
  virtual void CreateFactoryPages(CComVktObject* object);
  virtual void RemoveFactoryPages(int count);
  virtual int GetFactoryPageCount();

  void OnPageChanged(int oldIndex, int newIndex) override;
  BOOL HandleApply() override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

  CFactoryObjectPageList* GetFactoryPageList() const { return m_pPageList.get(); }
  CVktObjectPropertyConfig* GetConfig() const { return m_pConfig; }

 protected:
  afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor);
  afx_msg LRESULT OnPageCreated(WPARAM wParam, LPARAM lParam);
  afx_msg int OnCreate(LPCREATESTRUCT cs);
  afx_msg void OnDestroy();
  afx_msg void OnShowWindow(BOOL show, UINT status);
  DECLARE_MESSAGE_MAP()

  CVktObjectPropertyConfig* m_pConfig = nullptr;
  BOOL m_bHadTabsObject = FALSE;
  std::unique_ptr<CFactoryObjectPageList> m_pPageList;
};

// ---- the tab-list variant ------------------------------------------------------------------------
class CPropListBox : public CListBox {
  DECLARE_DYNAMIC(CPropListBox)
 public:
  void DrawItem(LPDRAWITEMSTRUCT dis) override;
};

class CVktObjectTabListDlg : public CVktObjectPropertyDlg {
  DECLARE_DYNAMIC(CVktObjectTabListDlg)
 public:
  CVktObjectTabListDlg(CComVktObject* object, UINT templateId, CWnd* parent, int initialPage, int pageAreaId);

  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  void IndicateErrorControl(UINT templateId, HWND window, int controlId) override;
  CPropListBox& GetList() { return m_list; }

 protected:
  afx_msg void OnListSelChange();
  DECLARE_MESSAGE_MAP()

  CPropListBox m_list;
  CStatic m_static;
};
