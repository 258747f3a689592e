// CDialog on the headless platform: dialogs are made from the module's template resources
// (platform/mfc/dlgtemplate.h); a modal run is handed to the installed UI driver. Also MFC's dialog
// data exchange (CDataExchange, DDX_*).
#pragma once

#include "platform/mfc/app.h"
#include "platform/mfc/controls.h"
#include "platform/mfc/dlgtemplate.h"
#include "platform/mfc/wnd.h"

class CDialog : public CWnd {
  DECLARE_DYNAMIC(CDialog)
 public:
  CDialog();
  explicit CDialog(UINT templateId, CWnd* parent = nullptr);
  explicit CDialog(LPCTSTR templateName, CWnd* parent = nullptr);
  ~CDialog() override;

  // Runs the dialog modally: creates it from its template, shows it, lets the UI driver act on it
  // and destroys it. Answers the value given to EndDialog, or -1 when the dialog could not be made.
  virtual INT_PTR DoModal();
  // Creates the dialog modeless (a child when the template says WS_CHILD).
  [[nodiscard]] virtual BOOL Create(UINT templateId, CWnd* parent = nullptr);
  [[nodiscard]] BOOL Create(LPCTSTR templateName, CWnd* parent = nullptr);
  [[nodiscard]] BOOL CreateIndirect(const DlgTemplate& dlg, CWnd* parent = nullptr, HINSTANCE instance = nullptr);

  virtual BOOL OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel();
  virtual void OnSetFont(CFont*) {}
  void EndDialog(int result);
  void NextDlgCtrl() const;
  void PrevDlgCtrl() const;
  void GotoDlgCtrl(CWnd* control);
  void SetDefID(UINT id);
  DWORD GetDefID() const;
  void MapDialogRect(LPRECT rect) const;

  BOOL PreTranslateMessage(MSG* pMsg) override;
  BOOL ContinueModal() override;

  UINT GetTemplateId() const { return m_nIDTemplate; }
  LPCTSTR m_lpszTemplateName = nullptr;
  UINT m_nIDTemplate = 0;
  UINT m_nIDHelp = 0;
  CWnd* m_pParentWnd = nullptr;
  // The module of the template; null: AfxGetResourceHandle().
  HINSTANCE m_hResource = nullptr;

 protected:
  LRESULT HandleInitDialog(WPARAM, LPARAM);
  afx_msg void OnOkCommand() { OnOK(); }
  afx_msg void OnCancelCommand() { OnCancel(); }
  // The dialog's template; a dialog that carries its own overrides it.
  [[nodiscard]] virtual bool LoadTemplate(DlgTemplate& out) const;
  [[nodiscard]] BOOL CreateDialogWindow(const DlgTemplate& dlg, HWND parent, HINSTANCE instance);
  DECLARE_MESSAGE_MAP()
};

// ---- dialog data exchange ------------------------------------------------------------------------
class CDataExchange {
 public:
  CDataExchange(CWnd* dlgWnd, BOOL saveAndValidate) : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dlgWnd) {}
  BOOL m_bSaveAndValidate;
  CWnd* m_pDlgWnd;
  HWND m_idLastControl = nullptr;
  BOOL m_bEditLastControl = FALSE;
  HWND PrepareCtrl(int id);
  HWND PrepareEditCtrl(int id);
  // Reports the last prepared control as invalid (a message box) and stops the exchange.
  [[noreturn]] void Fail();
};

void DDX_Control(CDataExchange* pDX, int id, CWnd& control);
void DDX_Text(CDataExchange* pDX, int id, CString& value);
void DDX_Text(CDataExchange* pDX, int id, int& value);
void DDX_Check(CDataExchange* pDX, int id, int& value);
void DDX_Radio(CDataExchange* pDX, int id, int& value);
void DDX_CBIndex(CDataExchange* pDX, int id, int& index);
void DDX_CBString(CDataExchange* pDX, int id, CString& value);
void DDX_LBIndex(CDataExchange* pDX, int id, int& index);
void DDV_MaxChars(CDataExchange* pDX, const CString& value, int maxChars);
