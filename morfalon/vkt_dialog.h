// CVktDialog: the framework library's dialog base. It moves values between the controls and the
// dialog's owner through the data exchange (OnLoadData / OnSaveData with CVktDataExchange), collects
// the errors of that exchange in an error list, shows them at their controls, keeps the dialog
// read-only when asked, and runs the apply step of OK (HandleApply).
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "morfalon/vkt_controls.h"
#include "morfalon/vkt_flex.h"
#include "morfalon/vkt_host.h"
#include "morfalon/vkt_messages.h"
#include "platform/com/comdef.h"
#include "platform/mfc/dialog.h"

// ---- errors --------------------------------------------------------------------------------------
// One error shown at a control (the fields of the framework's error entry that a dialog reads).
struct CVktErrorEntry {
  int nCtrlId = -1;
  UINT nTemplateId = 0;  // template of the dialog or page holding the control; 0 = the dialog itself
  std::string strText;
  HWND hWnd = nullptr;  // window holding the control; none = found from the template id
  std::string strTitle = "Błąd";
  LONG nIcon = 32513;          // 32513 error, 32515 warning, anything else information
  LONG bMark = 0;              // 1 = mark the control as erroneous
  bool bHasPageIndex = false;  // the entry's value is a 32-bit integer: the page to bring forward
  LONG nPageIndex = 0;
};

// The error list a dialog shows: its own, or its business object's (the module adapts the object's
// list to this face).
class CVktErrorList {
 public:
  virtual ~CVktErrorList() = default;
  virtual int GetCount() const = 0;
  virtual CVktErrorEntry GetError(int index) const = 0;
  // Adds the entry; an entry of the same page and control takes its text instead (after "\n\n",
  // unless it holds the text already).
  virtual void AddError(const CVktErrorEntry& entry) = 0;
  virtual void RemoveAll() = 0;
};

class CVktOwnErrorList : public CVktErrorList {
 public:
  int GetCount() const override { return int(entries_.size()); }
  CVktErrorEntry GetError(int index) const override { return entries_.at(size_t(index)); }
  void AddError(const CVktErrorEntry& entry) override;
  void RemoveAll() override { entries_.clear(); }

 private:
  std::vector<CVktErrorEntry> entries_;
};

// ---- data exchange -------------------------------------------------------------------------------
class CVktDataExchange {
 public:
  CVktDataExchange(CVktErrorList* errors, CWnd* window, UINT templateId, BOOL saving)
      : m_pErrors(errors), m_pWnd(window), m_nTemplateId(templateId), m_bSaveAndValidate(saving) {}
  bool IsSaving() const { return m_bSaveAndValidate != FALSE; }
  bool IsLoading() const { return m_bSaveAndValidate == FALSE; }
  // The control of the exchange's window (null when there is none).
  HWND GetControl(int controlId) const;
  // Reports an error at a control of the window: shown there, marked, titled "Błąd".
  void AddError(int controlId, const char* text);

  CVktErrorList* m_pErrors;
  CWnd* m_pWnd;
  UINT m_nTemplateId;
  BOOL m_bSaveAndValidate;
};

// Loading (DLX_) puts a value into a control; saving (DSX_) reads it back.
void DLX_Text(CVktDataExchange& dx, int id, const CString& value);
void DSX_Text(CVktDataExchange& dx, int id, CString& value);
void DLX_Text(CVktDataExchange& dx, int id, const std::wstring& value);
void DSX_Text(CVktDataExchange& dx, int id, std::wstring& value);
// Combo box by item data: the item whose data is value is selected (none when no item has it);
// saving gives the selected item's data, or -1 without a selection.
void DLX_CBIdent(CVktDataExchange& dx, int id, LONG value);
void DSX_CBIdent(CVktDataExchange& dx, int id, LONG& value);
void DLX_CBIndex(CVktDataExchange& dx, int id, int index);
void DSX_CBString(CVktDataExchange& dx, int id, CString& value);
// Radio group starting at id: the index of the checked button (-1 for none).
void DLX_Radio(CVktDataExchange& dx, int id, int value);
void DSX_Radio(CVktDataExchange& dx, int id, int& value);
void DLX_Check(CVktDataExchange& dx, int id, BOOL value);
void DSX_Check(CVktDataExchange& dx, int id, BOOL& value);
// Limits what a person can type into an edit or combo box (characters).
void DLV_MaxChars(CVktDataExchange& dx, int id, int maxChars);
// The stored value a control was just loaded with (after the DLX_ that shows it). While the control shows what
// it showed then, DSX_Untouched gives that value back as it was stored, whatever the control could show of it
// or its rule would take: what nobody changed is never rewritten from its shown form. Every DLX_Text,
// DLX_CBIdent, DLX_CBIndex and DLX_Check notes what the control shows, without a value until this call.
void DLX_Value(CVktDataExchange& dx, int id, const _variant_t& value);
// True, with the value loaded, while the control shows what it showed after its load with a value; false when
// it was changed since (typed, picked, ticked) or was loaded without one.
[[nodiscard]] bool DSX_Untouched(CVktDataExchange& dx, int id, _variant_t& value);

// Combo and list fillers: the index of the new item.
int CB_Add(CComboBox* combo, const char* text, DWORD_PTR data);
void CB_ResetContent(CComboBox* combo);
struct VKT_CB_ENTRY {
  LONG number;
  const char* text;
};
void CB_Fill(CComboBox* combo, const VKT_CB_ENTRY* entries, int count);
// The kinds of e-statement entity, item data the kind number 1 to 4.
void CB_FillTypSprawozdaniaFin(CComboBox* combo);
int LB_Add(CListBox* list, const char* text, DWORD_PTR data);
struct _Connection;
// The dictionary lists of an address, read on connection when the exchange loads and the combo box is
// still empty: the voivodeships by name (sl_Wojewodztwo) and the countries by code (sl_KrajPochodzenia).
// With withIds the item data is the row's id, else -1; withEmpty puts an empty item first. A failed read
// leaves the list as far as it got and is answered as the failure.
[[nodiscard]] HRESULT CB_FillWojewodztwo(_Connection* connection, CVktDataExchange& dx, int controlId, int withIds,
                                         int withEmpty);
[[nodiscard]] HRESULT CB_FillKrajPochodzenia(_Connection* connection, CVktDataExchange& dx, int controlId, int withIds);

// The control of a dialog's info pane.
constexpr int VKT_IDC_INFOPANE = 0x7FFD;

// ---- the dialog base -----------------------------------------------------------------------------
class CVktDialog : public CDialog {
  DECLARE_DYNAMIC(CVktDialog)
 public:
  explicit CVktDialog(UINT templateId, CWnd* parent = nullptr);
  explicit CVktDialog(LPCTSTR templateName, CWnd* parent = nullptr);
  ~CVktDialog() override;

  // Setup (before or after the window is made).
  void SetSkin(IVktSkin* skin);
  IVktSkin* GetSkin() const { return m_pSkin; }
  void SetColorWindowBkgnd(int controlId) { m_nColorCtrl = controlId; }
  void SetFlxProfileSection(const char* section) { m_strFlxSection = section ? section : ""; }
  const CString& GetFlxProfileSection() const { return m_strFlxSection; }
  void SetHelpKey(const char* key) { m_strHelpKey = key ? key : ""; }
  const CString& GetHelpKey() const { return m_strHelpKey; }
  void SetCtrlIdsForModified(const int* ids, int count);
  void AddCtrlIdForModified(int id);
  void SetModified(BOOL modified = TRUE);
  BOOL IsModified() const { return m_bModified; }
  void SetBold(int controlId);
  void SetNormalFont(int controlId);
  // Controls that stay enabled when the dialog is read-only.
  void AddCtrlNoDisable(int id);
  bool IsCtrlNoDisable(int id) const { return m_noDisable.count(id) != 0; }
  UINT GetTemplateID() const { return m_nIDTemplate; }
  // Takes the automation menu (the dialog destroys it with its window).
  void SetPlexaMenu(HMENU menu);
  HMENU GetPlexaMenu() const { return m_hPlexaMenu; }
  void SetCaption(const char* caption) { m_strCaption = caption ? caption : ""; }
  // The information icon beside a control, whose tip tells the title and text (icon: MB_ICON*; the
  // placement values belong to the library's drawing).
  struct InfoIcon {
    std::string title;
    std::string text;
    UINT icon = 0;
  };
  void ShowInfoIcon(int controlId, const char* title, const char* text, UINT icon, int a, int b, int c, int d) {
    (void)a, (void)b, (void)c, (void)d;
    m_infoIcons[controlId] = InfoIcon{title ? title : "", text ? text : "", icon};
  }
  // The icon beside the control; null when it has none.
  const InfoIcon* GetInfoIcon(int controlId) const {
    auto it = m_infoIcons.find(controlId);
    return it == m_infoIcons.end() ? nullptr : &it->second;
  }
  CPelFlexPlugin& GetFlex() { return m_flex; }

  // Read-only: the dialog's controls cannot be changed (buttons OK, Cancel, Help and the controls of
  // AddCtrlNoDisable stay usable).
  virtual void SetReadOnly(BOOL readOnly);
  BOOL IsReadOnly() const { return m_bReadOnly; }

  // Errors.
  CVktErrorList* GetErrorList() const { return m_pErrors; }
  // Null gives back the dialog's own list.
  void SetErrorList(CVktErrorList* errors) { m_pErrors = errors ? errors : &m_ownErrors; }
  BOOL HasErrors() const { return m_pErrors->GetCount() > 0; }
  virtual void ShowErrors();
  void RemoveErrors();
  // The framework's error tool window: the texts of the errors shown last, in order.
  void AddErrorsToToolWnd();
  const std::vector<std::string>& GetToolWndErrors() const { return m_toolWndErrors; }
  virtual void SendErrorMsgToCtrl(const CVktErrorEntry& entry);
  virtual void IndicateErrorControl(UINT templateId, HWND window, int controlId);

  // Data.
  virtual BOOL SaveData();
  [[nodiscard]] virtual BOOL LoadData();
  BOOL IsLoading() const { return m_bLoading; }
  BOOL m_bDataOnly = FALSE;  // the apply step stops after the data exchange
  // What the data exchange last loaded into a control (DLX_Value, DSX_Untouched): what the control showed then
  // (its text, its chosen item's data, its check) and the stored value it stands for.
  struct LoadedControl {
    CString text;
    LRESULT item = -1;
    LRESULT check = 0;
    bool hasValue = false;
    _variant_t value;
  };
  std::map<int, LoadedControl>& GetLoadedControls() { return m_loaded; }

  // Hooks.
  virtual void SubclassControls() {}
  virtual void AddFlexConstraints() {}
  virtual void OnLoadData(CVktDataExchange& dx) { (void)dx; }
  virtual void OnSaveData(CVktDataExchange& dx) { (void)dx; }
  virtual void OnRefreshDlg() {}
  virtual void LoadCustomFiltersCfg() {}
  virtual void SaveCustomFiltersCfg() {}
  virtual void OnModified(BOOL modified) { (void)modified; }
  // Makes one control read-only; TRUE when it is a control the dialog handles so.
  virtual BOOL OnSetCtrlsReadOnly(HWND control, const char* className);
  // The apply step of OK: TRUE lets the dialog close.
  virtual BOOL HandleApply();
  virtual BOOL BeforeUpdate() { return TRUE; }
  [[nodiscard]] virtual HRESULT OnUpdate() { return S_OK; }
  virtual BOOL CanCreatePage(CWnd* parent) {
    (void)parent;
    return TRUE;
  }
  virtual CString GetCaption() { return m_strCaption; }
  // The information the dialog shows in its info pane (a top-level dialog, when the text is not empty).
  virtual CString GetInfoTitle() { return CString(); }
  virtual CString GetInfoText() { return CString(); }
  virtual LONG GetInfoType() { return 64; }
  virtual void OnPlexaMenu(UINT command) { (void)command; }

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 protected:
  // Every child control gets the framework's error display; read-only is applied.
  void PrepareControls();
  void ApplyReadOnly();
  void ShowInfoPane();

  afx_msg void OnShowWindow(BOOL show, UINT status);
  afx_msg LRESULT OnReadOnlyReason(WPARAM wParam, LPARAM lParam);

  afx_msg int OnCreate(LPCREATESTRUCT cs);
  afx_msg void OnDestroy();
  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor);
  DECLARE_MESSAGE_MAP()

  CVktOwnErrorList m_ownErrors;
  CVktErrorList* m_pErrors = &m_ownErrors;
  BOOL m_bReadOnly = FALSE;
  BOOL m_bLoading = FALSE;
  BOOL m_bModified = FALSE;
  IVktSkin* m_pSkin = nullptr;
  int m_nColorCtrl = 0;
  CString m_strFlxSection;
  CString m_strHelpKey;
  CString m_strCaption;
  std::set<int> m_modifiedIds;
  std::set<int> m_noDisable;
  std::vector<std::string> m_toolWndErrors;
  std::map<int, InfoIcon> m_infoIcons;
  std::map<int, LoadedControl> m_loaded;
  HMENU m_hPlexaMenu = nullptr;
  CFont m_boldFont;
  CPelFlexPlugin m_flex;
  CStatic m_infoPane;
};
