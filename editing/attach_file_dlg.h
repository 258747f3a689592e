// One attachment of the additional information: the dialog in which it is described and its file
// chosen (template 26244), the reading of the chosen file, the writing of the dialog's result into the
// attachment list's row, and the saving of an attachment's file to a place the person chooses.
#pragma once

#include <string>

#include "morfalon/vkt_dialog.h"
#include "platform/ado/ado.h"

// Fields of the attachment list (the binding engine's item list of attachments).
inline constexpr wchar_t kAttachOpis[] = L"dtsf:Opis";
inline constexpr wchar_t kAttachNazwa[] = L"dtsf:Plik.dtsf:Nazwa";
inline constexpr wchar_t kAttachZawartosc[] = L"dtsf:Plik.dtsf:Zawartosc";
inline constexpr wchar_t kAttachPath[] = L"Path";  // kept in memory only, never in the XML

// The shortest and the longest file name the schemas take for an attachment (characters).
constexpr size_t ESF_ATTACH_NAME_MIN = 5;
constexpr size_t ESF_ATTACH_NAME_MAX = 55;
// The largest file attached, as the connector takes them into a package.
constexpr size_t ESF_ATTACH_FILE_MAX = 100u * 1024 * 1024;
// The longest description of an attachment (characters): one element of the schemas' text type.
constexpr size_t ESF_ATTACH_DESCRIPTION_MAX = 3500;

class CAttachFileDlg : public CVktDialog {
  DECLARE_DYNAMIC(CAttachFileDlg)
 public:
  enum { IDD = 26244 };
  static constexpr int IDC_COLOR_STRIP = 138;
  static constexpr int IDC_LABEL_OPIS = 7028;
  static constexpr int IDC_OPIS = 146;
  static constexpr int IDC_PLIK = 7025;

  CAttachFileDlg();

  // In: the attachment being changed (empty for a new one). Out, on OK: what the person entered.
  CString m_strPath;
  CString m_strOpis;
  // Whether the path was changed after loading; only then the file is taken (m_content, m_fileName).
  bool m_bFileChanged = false;
  // On OK with a changed, non-empty path: the file's bytes and the name stored for it.
  _variant_t m_content;
  std::string m_fileName;

  void OnLoadData(CVktDataExchange& dx) override;
  void OnSaveData(CVktDataExchange& dx) override;

 protected:
  afx_msg void OnFileChanged();
  DECLARE_MESSAGE_MAP()

 private:
  bool m_bLoaded = false;
};

// The name stored for the attachment of a file: its name without the folders, made one the schemas take
// (FileTools::ClearFileName) and cut to ESF_ATTACH_NAME_MAX characters, its extension kept.
std::string AttachmentFileName(const std::string& path);

// The bytes of a file (VT_ARRAY|VT_UI1); false when it cannot be read whole.
[[nodiscard]] bool ReadAttachmentFile(const std::string& path, _variant_t& content);

// Writes the dialog's result into the attachment row the recordset stands on and updates it: the
// description always; with a new attachment or a changed path also the file's name, path and content
// together (all three empty for an empty path).
void StoreAttachment(_Recordset* row, const CAttachFileDlg& dialog, bool adding);

// "Zapisz jako" of the attachment row the recordset stands on: asks where to save its file (the
// proposed name is the stored name's last part, made usable as a file name) and writes the content
// there. Tells the person when the attachment has no file or the file could not be written; true when
// the file was written.
[[nodiscard]] bool SaveAttachmentAs(HWND anchor, _Recordset* row);
