/*
 * Packs the dialog's settings into a UiFileRequest, lets the UI driver choose, and keeps the
 * chosen path, from which the getters cut name, extension, title and folder.
 */
#include "platform/mfc/filedlg.h"

#include <sys/stat.h>

#include <algorithm>

#include "platform/mfc/ui_driver.h"

IMPLEMENT_DYNAMIC(CFileDialog, CDialog)

bool UiFileWouldReplace(const UiFileRequest& request, const std::string& path) {
  struct stat st {};
  // lstat: a dangling link is something there too; writing through it would create its target.
  return !request.open && (request.flags & OFN_OVERWRITEPROMPT) && lstat(path.c_str(), &st) == 0;
}

CFileDialog::CFileDialog(BOOL openFileDialog, LPCTSTR defaultExt, LPCTSTR fileName, DWORD flags, LPCTSTR filter,
                         CWnd* parent)
    : CDialog(0u, parent),
      m_open(openFileDialog),
      m_defaultExt(defaultExt),
      m_fileName(fileName),
      m_filter(filter),
      m_flags(flags) {}

INT_PTR CFileDialog::DoModal() {
  UiFileRequest request;
  request.open = m_open != FALSE;
  // Without a parent the active window becomes the owner.
  request.owner = m_pParentWnd ? m_pParentWnd->m_hWnd : ::GetActiveWindow();
  request.title = m_title.str();
  request.defaultExt = m_defaultExt.str();
  request.fileName = m_fileName.str();
  request.filter = m_filter.str();
  request.flags = m_flags;
  // An empty path counts as a cancel, so IDOK comes with a path. On a cancel m_path keeps its
  // earlier value.
  if (!UiFileDialog(request) || request.path.empty()) return IDCANCEL;
  m_path = request.path;
  return IDOK;
}

CString CFileDialog::GetFileName() const {
  // Either slash separates folders. With none, ReverseFind gives -1 and Mid(0) returns the whole
  // path.
  int slash = std::max(m_path.ReverseFind('/'), m_path.ReverseFind('\\'));
  return m_path.Mid(slash + 1);
}

CString CFileDialog::GetFileExt() const {
  CString name = GetFileName();
  // Only the last dot counts: "a.tar.gz" has the extension "gz" and the title "a.tar".
  int dot = name.ReverseFind('.');
  return dot < 0 ? CString() : name.Mid(dot + 1);
}

CString CFileDialog::GetFileTitle() const {
  CString name = GetFileName();
  int dot = name.ReverseFind('.');
  return dot < 0 ? name : name.Left(dot);
}

CString CFileDialog::GetFolderPath() const {
  // The folder comes without its trailing slash.
  int slash = std::max(m_path.ReverseFind('/'), m_path.ReverseFind('\\'));
  return slash < 0 ? CString() : m_path.Left(slash);
}
