// CFileDialog: the file choice goes to the installed UI driver (platform/mfc/ui_driver.h).
#pragma once

#include <string>

#include "platform/mfc/dialog.h"
#include "platform/mfc/ui_driver.h"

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

// True when a save dialog that asks before replacing a file (OFN_OVERWRITEPROMPT) is answered with
// path and something is there already: a driver that cannot ask a person refuses such an answer.
bool UiFileWouldReplace(const UiFileRequest& request, const std::string& path);

class CFileDialog : public CDialog {
  DECLARE_DYNAMIC(CFileDialog)
 public:
  CFileDialog(BOOL openFileDialog, LPCTSTR defaultExt = nullptr, LPCTSTR fileName = nullptr,
              DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCTSTR filter = nullptr, CWnd* parent = nullptr);
  // IDOK with the chosen path, IDCANCEL when the person cancelled. The path is the driver's answer as
  // it stands: a dialog adds the default extension to a typed name before it asks about replacing a
  // file, so a name changed after the answer could replace a file nobody was asked about.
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
