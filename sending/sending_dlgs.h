// The windows of the sending object: the sending window (3013), the signatures window (7028) with its
// notice (26258), the confirmation of a signed file's import (26259), the additional documents of a
// sending (26254) and the reference number typed in by hand (7029).
#pragma once

#include <string>

#include "framework/dialogs/object_dlg.h"
#include "morfalon/grid_cnt.h"
#include "morfalon/vkt_dialog.h"
#include "platform/mfc/controls.h"

class CCoSprawozdanieWysylka;

// The text an action shows: its own, or for a failure without one a general text with the error's
// description.
std::string ActionMessage(HRESULT hr, const std::string& text);
// The address of the signing notice's help page, when it may be opened: http or https only.
bool IsHelpPageAddress(const std::string& address);

class CSprawozdanieWysylkaDlg : public CVktObjectDlg {
  DECLARE_DYNAMIC(CSprawozdanieWysylkaDlg)
 public:
  enum { IDD = 3013 };
  enum : int {
    IDC_STRIP = 138,
    IDC_NAZWA = 154,
    IDC_TYP = 3007,
    IDC_TYPY = 7043,
    IDC_OKRES = 3005,
    IDC_STATUS = 3019,
    IDC_NUMER = 3016,
    IDC_WYSLANO = 3018,
    IDC_UPO = 3017,
    IDC_GRID = 26001,
    IDC_PODPISZ = 3021,
    IDC_WYSLIJ = 3020,
    IDC_POSWIADCZENIE = 3030,
    IDC_WPISZ_NUMER = 3034,
    IDC_POBIERZ_UPO = 3029,
    IDC_POKAZ_UPO = 3031,
    IDC_IMPORTUJ_UPO = 3033,
    IDC_EKSPORTUJ_UPO = 3032,
    IDC_USUN_DANE = 3027,
    IDC_USUN_LOG = 3026,
    IDC_EKSPORTUJ_ARCHIWUM = 3028,
    IDC_TEST_GATE = 3023,
    IDC_OPERACJA = 3014,
    IDC_POSTEP = 3024,
    IDC_NAGLOWEK = 3025,
  };

  CSprawozdanieWysylkaDlg(CCoSprawozdanieWysylka* object, CWnd* parent);

  void RefreshLog();
  void ShowOperation(const std::string& text);
  void BeginProgress(long count);
  void SetProgressPos(long position);
  void HideProgress();
  void UpdateControls(CVktDataExchange& dx);
  void ShowReceiptLinks(BOOL show);
  int GetDefaultLink() const { return m_nDefaultLink; }
  CListCnt& GetLogGrid() { return m_log; }

  BOOL OnInitDialog() override;
  void AddFlexConstraints() override;
  void SubclassControls() override;
  void OnLoadData(CVktDataExchange& dx) override;

 protected:
  afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor);
  afx_msg void OnLink(NMHDR* nm, LRESULT* result);
  DECLARE_MESSAGE_MAP()

 private:
  void UpdateFields(CVktDataExchange& dx);
  void SetDefaultLink(int id);
  void Refresh();
  // Commits the action just done; a failed save is shown, and the window keeps its data.
  void Commit();
  void Tip(int linkId, const char* title, HRESULT hr, const std::string& text);

  CCoSprawozdanieWysylka* m_pSending;
  CListCnt m_log;
  CProgressCtrl m_progress;
  bool m_bRangeSet = false;
  int m_nDefaultLink = 0;
};

class CSprawozdaniePodpisDlg : public CVktObjectDlg {
  DECLARE_DYNAMIC(CSprawozdaniePodpisDlg)
 public:
  enum { IDD = 7028 };
  enum : int {
    IDC_STATUS = 3004,
    IDC_GRID = 26001,
    IDC_PODPISZ = 3021,
    IDC_USUN = 3036,
    IDC_EKSPORTUJ = 3028,
    IDC_IMPORTUJ = 3035,
  };
  static constexpr UINT WM_SHOW_NOTICE = WM_APP + 19;

  CSprawozdaniePodpisDlg(CCoSprawozdanieWysylka* object, CWnd* parent);
  CListCnt& GetGrid() { return m_grid; }

  void AddFlexConstraints() override;
  void SubclassControls() override;
  void OnLoadData(CVktDataExchange& dx) override;
  void OnModified(BOOL modified) override;

 protected:
  afx_msg void OnLink(NMHDR* nm, LRESULT* result);
  afx_msg LRESULT OnShowNotice(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  void UpdateStatus();
  void Reload();
  // A list of signatures that cannot be read says why.
  void ReportSignatureFailure(HRESULT hr);

  CCoSprawozdanieWysylka* m_pSending;
  CListCnt m_grid;
};

class CSprawozdanieHelpDlg : public CVktDialog {
  DECLARE_DYNAMIC(CSprawozdanieHelpDlg)
 public:
  enum { IDD = 26258 };
  enum : int { IDC_TEXT = 7042, IDC_WIECEJ = 7049 };
  static const char kNotice[];
  explicit CSprawozdanieHelpDlg(CWnd* parent);

  void SubclassControls() override;
  void OnLoadData(CVktDataExchange& dx) override;

 protected:
  afx_msg void OnMore(NMHDR* nm, LRESULT* result);
  DECLARE_MESSAGE_MAP()
};

class CSprawozdaniePodpisImportDlg : public CVktDialog {
  DECLARE_DYNAMIC(CSprawozdaniePodpisImportDlg)
 public:
  enum { IDD = 26259 };
  enum : int { IDC_HEADING = 3004, IDC_GRID = 26001 };
  CSprawozdaniePodpisImportDlg();

  _RecordsetPtr m_rsSignatures;
  std::string m_strFileName;

  void AddFlexConstraints() override;
  void SubclassControls() override;
  void OnLoadData(CVktDataExchange& dx) override;

 private:
  CListCnt m_grid;
};

class CSprawozdanieWyslijDlg : public CVktDialog {
  DECLARE_DYNAMIC(CSprawozdanieWyslijDlg)
 public:
  enum { IDD = 26254 };
  enum : int { IDC_INFO = 7042, IDC_GRID = 26001, IDC_TYP = 3007, IDC_DODAJ = 7041, IDC_USUN = 3036 };
  explicit CSprawozdanieWyslijDlg(CWnd* parent);

  _RecordsetPtr m_rsDocuments;
  int GetNextId() const { return m_nNextId; }
  CListCnt& GetGrid() { return m_grid; }
  // Whether a file name (without its folder) may go to the gateway.
  static bool IsValidDocumentName(const std::string& name);
  // What to do about a chosen file that cannot be read whole (ReadWholeFile's answer rc), in one sentence.
  static std::string UnreadableDocumentAdvice(int rc);

  void AddFlexConstraints() override;
  void SubclassControls() override;
  void OnLoadData(CVktDataExchange& dx) override;

 protected:
  afx_msg void OnAdd(NMHDR* nm, LRESULT* result);
  afx_msg void OnRemove(NMHDR* nm, LRESULT* result);
  DECLARE_MESSAGE_MAP()

 private:
  CListCnt m_grid;
  int m_nNextId = 1;
};

class CSprawozdanieNrRefDlg : public CVktDialog {
  DECLARE_DYNAMIC(CSprawozdanieNrRefDlg)
 public:
  enum { IDD = 7029 };
  enum : int { IDC_NUMER = 7044 };
  explicit CSprawozdanieNrRefDlg(CWnd* parent);

  CString m_strNumer;
  // The number the gateway filed the statement under, when known: the window takes no other.
  CString m_strNumerBramki;

  void OnLoadData(CVktDataExchange& dx) override;
  void OnSaveData(CVktDataExchange& dx) override;
};
