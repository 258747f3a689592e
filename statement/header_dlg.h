// The statement header dialog (template 7000): a tabbed object dialog over the header object with one
// page, the basic page (26234), on which the person names the statement, chooses its kind, fiscal
// year, schema version and filing place, and ticks the parts of the statement to produce.
#pragma once

#include "framework/dialogs/property_dlg.h"
#include "morfalon/grid_cnt.h"
#include "statement/header.h"

// The element-kind grid: a mandatory part cannot be unticked, a computed part is not unticked.
class CRodzajEditGrid : public CEditGrid {
  DECLARE_DYNAMIC(CRodzajEditGrid)
 public:
  CRodzajEditGrid();
  BOOL GetStyleRowCol(ROWCOL row, ROWCOL col, CGXStyle& style, GXModifyType mt = gxCopy, int nType = 0) override;
  void OnClickedButtonRowCol(ROWCOL row, ROWCOL col) override;
};

class CSprawozdanieFinHeaderPodstPage : public CVktObjectPropertyPage {
  DECLARE_DYNAMIC(CSprawozdanieFinHeaderPodstPage)
 public:
  enum { IDD = ESF_HEADER_PAGE };
  static constexpr int IDC_LABEL_NAZWA = 7000;
  static constexpr int IDC_LABEL_TYP = 7004;
  static constexpr int IDC_LABEL_OKRES = 6347;
  static constexpr int IDC_LABEL_WERSJA = 7001;
  static constexpr int IDC_KRS = 7045;
  static constexpr int IDC_KAS = 7046;
  static constexpr int IDC_GROUP_MIEJSCE = 7047;
  static constexpr int IDC_GROUP_ELEMENTY = 7003;

  explicit CSprawozdanieFinHeaderPodstPage(CCoSprawozdanieFinHeader* header);

  BOOL OnInitDialog() override;
  void AddFlexConstraints() override;
  void OnLoadData(CVktDataExchange& dx) override;
  void OnSaveData(CVktDataExchange& dx) override;

  CEditCnt& GetKindsContainer() { return m_kinds; }
  // Why the last save could not read the parts grid (empty when it could).
  const CString& GetKindsFailure() const { return m_strKindsFailure; }
  // Why the last save could not give the header its name (empty when it could).
  const CString& GetNameFailure() const { return m_strNameFailure; }
  // Why the window's data could not all be shown (empty when it was): its OK then stores nothing.
  const CString& GetLoadFailure() const { return m_strLoadFailure; }

 protected:
  afx_msg void OnKindChanged();
  afx_msg void OnVersionChanged();
  DECLARE_MESSAGE_MAP()

 private:
  // Each answers whether it added an entry.
  bool FillPeriodCombo(CVktDataExchange& dx);
  bool FillVersionCombo(LONG kind, CVktDataExchange& dx);
  void UpdateControlStates(CVktDataExchange& dx);
  // Raises the failure of reading the grid: a partial set must not be stored.
  LONG GetSelectedKindsMask();
  bool IsIntroductionComputed();
  CVktDataExchange Exchange(BOOL saving) { return CVktDataExchange(GetErrorList(), this, GetTemplateID(), saving); }

  CCoSprawozdanieFinHeader* m_pHeader;
  CEditCnt m_kinds;
  bool m_bImported = false;
  CString m_strKindsFailure;
  CString m_strNameFailure;
  CString m_strLoadFailure;
};

class CSprawozdanieFinHeaderDlg : public CVktObjectPropertyDlg {
  DECLARE_DYNAMIC(CSprawozdanieFinHeaderDlg)
 public:
  enum { IDD = 7000 };
  static constexpr int IDC_PAGE_FRAME = 16407;

  CSprawozdanieFinHeaderDlg(CCoSprawozdanieFinHeader* header, CWnd* parent);
  void AddFlexConstraints() override;
  // The framework goes on after a page's failed save: a parts grid that could not be read stops it.
  BOOL BeforeUpdate() override;
  // A name the page could not take leaves the header's name empty: its own reason, not "give a name".
  [[nodiscard]] HRESULT ValidateObject() override;

  CSprawozdanieFinHeaderPodstPage& GetBasicPage() { return m_page; }

 private:
  CSprawozdanieFinHeaderPodstPage m_page;
};
