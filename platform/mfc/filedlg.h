// CFileDialog: the file choice goes to the installed UI driver (platform/mfc/ui_driver.h).
#pragma once

#include "platform/mfc/dialog.h"

enum : DWORD {
  OFN_READONLY = 0x1,
  OFN_OVERWRITEPROMPT = 0x2,
  OFN_HIDEREADONLY = 0x4,
  OFN_NOCHANGEDIR = 0x8,
  OFN_PATHMUSTEXIST = 0x800,
  OFN_FILEMUSTEXIST = 0x1000,
  OFN_CREATEPROMPT = 0x2000,
  OFN_EXPLORER = 0x80000,
  OFN_ENABLESIZING = 0x800000,
};

class CFileDialog : public CDialog {
  DECLARE_DYNAMIC(CFileDialog)
 public:
  CFileDialog(BOOL openFileDialog, LPCTSTR defaultExt = nullptr, LPCTSTR fileName = nullptr,
              DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCTSTR filter = nullptr,
              CWnd* parent = nullptr);
  // IDOK with the chosen path, IDCANCEL when the person cancelled. A chosen path without an extension
  // gets the default one.
  INT_PTR DoModal() override;
  CString GetPathName() const { return m_path; }
  CString GetFileName() const;   // name with extension
  CString GetFileExt() const;    // extension without the dot
  CString GetFileTitle() const;  // name without extension
  CString GetFolderPath() const;

  CString m_title;  // the dialog's title (empty: the default)

 private:
  BOOL m_open;
  CString m_defaultExt, m_fileName, m_filter, m_path;
  DWORD m_flags;
};
