// CVktLookupDlg: the dialog in which a pick list (CComVktLookup) shows its list: one list grid, the
// owner's veto on opening, choosing and cancelling, and refreshes that wait while it is hidden.
#pragma once

#include <string>
#include <vector>

#include "framework/dialogs/grid_helper.h"
#include "framework/dialogs/lookup.h"
#include "framework/objects/own_flags_list.h"
#include "morfalon/vkt_dialog.h"

class CVktLookupDlg : public CVktDialog, public CErpSingleGridHelper {
  DECLARE_DYNAMIC(CVktLookupDlg)
 public:
  CVktLookupDlg(CComVktLookup* lookup, UINT templateId, CWnd* parent);
  ~CVktLookupDlg() override;

  // Virtual operations added to the dialog base, in slot order.
  virtual void SetSearchText(const char* text) { m_strSearchText = text ? text : ""; }
  [[nodiscard]] virtual HRESULT OnObjectChanged(REFCLSID clsid, tagRefreshType type, VARIANT context);
  virtual void FlushPendingRefreshes();
  virtual const std::vector<std::string>* GetSelectColumns() { return nullptr; }
  virtual bool TakeSelection();

  // The lookup's refresh notice: at once when the lookup is active and the window shown, else queued
  // (once per class and kind).
  [[nodiscard]] HRESULT OnLookupRefresh(REFCLSID clsid, tagRefreshType type, VARIANT context);
  // Classes whose notices refresh the list (beside the all-zero class).
  void AddRefreshClass(REFCLSID clsid) { m_refreshClasses.push_back(clsid); }
  // The dialog's list grid container; a derived dialog configures it and puts it on its placeholder
  // (CBaseCnt::Init) in SubclassControls.
  CListCnt& GetList() { return m_list; }
  void SetAccelerators(HACCEL accelerators) { m_hAccel = accelerators; }
  // The window's saved filter configuration (the stream LoadCustomFiltersCfg reads and
  // SaveCustomFiltersCfg writes); none by default.
  void SetFiltersStream(IStream* stream) { m_pFiltersStream = stream; }
  const std::string& GetSearchText() const { return m_strSearchText; }
  bool IsRefreshPending() const { return m_bPending; }
  size_t PendingRefreshCount() const { return m_queue.size(); }

  BOOL PreTranslateMessage(MSG* pMsg) override;
  void SubclassControls() override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void OnRefreshDlg() override;
  void LoadCustomFiltersCfg() override;
  void SaveCustomFiltersCfg() override;

  CComVktLookup* m_pLookup;  // not counted; cleared when the lookup goes

 protected:
  IVktInstance* GetHelperInstance() override { return m_pLookup ? m_pLookup->GetHostInstance() : nullptr; }
  // A failed owner callback is shown as the host's tip.
  void ReportOwnerFailure(HRESULT hr);

  afx_msg void OnOwnFlag(UINT id);
  afx_msg void OnUpdateOwnFlag(CCmdUI* ui);
  afx_msg LRESULT OnOwnFlagsRefresh(WPARAM, LPARAM);
  afx_msg LRESULT OnOwnFlagsColumn(WPARAM, LPARAM);
  afx_msg void OnShowWindow(BOOL show, UINT status);
  DECLARE_MESSAGE_MAP()

  struct PendingRefresh {
    CLSID clsid;
    tagRefreshType type;
    VARIANT context;
  };
  CListCnt m_list;
  std::string m_strSearchText;
  bool m_bPending = false;
  std::vector<PendingRefresh> m_queue;
  std::vector<CLSID> m_refreshClasses;
  // The own flags of the list (owned); nothing in this system makes one, a derived dialog may.
  CFlagiWlasneImpl* m_pOwnFlags = nullptr;
  HACCEL m_hAccel = nullptr;
  IStream* m_pFiltersStream = nullptr;
};
