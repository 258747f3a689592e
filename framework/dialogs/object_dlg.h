// The object dialog: the edit window of one business object. It loads the object's row into its
// controls, validates and saves the object on OK, shows the object's errors at their controls, lends
// its menu, commands and messages to the object and tells the object's dialog-events sink when it is
// initialised, shown, closed and hidden.
#pragma once

#include <functional>

#include "framework/objects/vkt_object.h"
#include "morfalon/vkt_dialog.h"

// The object's error list as the framework dialogs see it.
class CVktObjectErrorList : public CVktErrorList {
 public:
  explicit CVktObjectErrorList(CObjErrorInfoArray* list = nullptr) : list_(list) {}
  void Attach(CObjErrorInfoArray* list) { list_ = list; }
  int GetCount() const override { return list_ ? list_->GetSize() : 0; }
  CVktErrorEntry GetError(int index) const override;
  void AddError(const CVktErrorEntry& entry) override;
  void RemoveAll() override {
    if (list_) list_->RemoveAll();
  }

 private:
  CObjErrorInfoArray* list_;
};

// A business object that names itself for its dialog's caption (found by run-time type).
class IVktParameterItem {
 public:
  [[nodiscard]] virtual HRESULT GetCaption(BSTR* caption) = 0;

 protected:
  ~IVktParameterItem() = default;
};

class CVktObjectDlg : public CVktDialog {
  DECLARE_DYNAMIC(CVktObjectDlg)
 public:
  CVktObjectDlg(CComVktObject* object, LPCTSTR templateName, CWnd* parent);
  CVktObjectDlg(CComVktObject* object, UINT templateId, CWnd* parent);
  ~CVktObjectDlg() override;

  // New virtual operations, in slot order.
  virtual void SetObject(CComVktObject* object);
  [[nodiscard]] virtual HRESULT ValidateObject();
  virtual void ShowObjectError(HRESULT code);
  virtual void ShowObjectDetails();
  virtual BOOL GetObjectCaption(CString& caption);
  virtual void OnSize(UINT type, int cx, int cy);

  CComVktObject* GetObject() const { return m_pObject; }
  // Combo boxes whose edit selection is cleared after showing and sizing.
  void SetComboIds(const int* ids, int count) {
    m_pComboIds = ids;
    m_nComboCount = count;
  }
  void ClearComboEditSel();
  BOOL IsTopLevel() const { return m_bTopLevel; }
  BYTE m_bSaveOnApply = TRUE;  // FALSE: OnUpdate succeeds without saving

  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  void PostNcDestroy() override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  BOOL OnSetCtrlsReadOnly(HWND control, const char* className) override;
  BOOL HandleApply() override;
  [[nodiscard]] HRESULT OnUpdate() override;
  CString GetInfoTitle() override;
  CString GetInfoText() override;
  LONG GetInfoType() override;
  void OnPlexaMenu(UINT command) override;

 protected:
  // Tells the dialog-events sink; a failure is shown as a host tip. state receives the sink's answer.
  [[nodiscard]] HRESULT NotifySink(int event, LONG reason, LONG* state);
  // Shows a failure of a call that left COM error information, as the host's tip at this window.
  void ReportFailure(HRESULT code);
  // The apply step; the tabbed dialogs add their pages' data after SaveData (afterSave) and clear the
  // error display after the validation.
  [[nodiscard]] BOOL ApplyObject(const std::function<void()>& afterSave, bool removeErrorsAfterValidation);

  afx_msg BOOL OnNcCreate(LPCREATESTRUCT cs);
  afx_msg void OnContextMenu(CWnd* wnd, CPoint pos);
  afx_msg void OnShowWindow(BOOL show, UINT status);
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()

  CComVktObject* m_pObject = nullptr;
  HWND m_hCreated = nullptr;  // this dialog's window, remembered for after it is gone
  CVktObjectErrorList m_objectErrors;
  const int* m_pComboIds = nullptr;
  int m_nComboCount = 0;
  BYTE m_bTopLevel = TRUE;
};

// Holds one advice of a sink on a source's connection point for the life of the object.
class CVktSinkAdvise {
 public:
  CVktSinkAdvise(IUnknown* source, IUnknown* sink, REFIID iid);
  ~CVktSinkAdvise();
  CVktSinkAdvise(const CVktSinkAdvise&) = delete;
  CVktSinkAdvise& operator=(const CVktSinkAdvise&) = delete;
  bool IsAdvised() const { return m_bAdvised; }
  DWORD GetCookie() const { return m_dwCookie; }

 private:
  IUnknown* m_pSource;
  IID m_iid;
  DWORD m_dwCookie = 0;
  bool m_bAdvised = false;
};
