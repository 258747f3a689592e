#include "editing/attach_file_dlg.h"

#include <filesystem>
#include <system_error>

#include "editing/element_dlg.h"
#include "morfalon/file_tools.h"
#include "morfalon/rt_instance.h"
#include "morfalon/stream_tools.h"
#include "platform/base/text_util.h"
#include "platform/com/comdef.h"
#include "platform/mfc/filedlg.h"

namespace {

const char kAttachmentsTitle[] = "Dodatkowe informacje";

_variant_t Null() {
  _variant_t v;
  v.vt = VT_NULL;
  return v;
}

// The bytes through a memory stream into the file, which replaces the old one only once written whole.
[[nodiscard]] HRESULT WriteBytesToFile(const BYTE* data, size_t size, const std::string& path) {
  CComPtr<IStream> stream;
  HRESULT hr = CreateStreamOnHGlobal(nullptr, TRUE, &stream);
  if (FAILED(hr)) return hr;
  if (size && FAILED(hr = stream->Write(data, ULONG(size), nullptr))) return hr;
  return StreamToFile(stream, path);
}

}  // namespace

// ---- CAttachFileDlg ------------------------------------------------------------------------------
IMPLEMENT_DYNAMIC(CAttachFileDlg, CVktDialog)

BEGIN_MESSAGE_MAP(CAttachFileDlg, CVktDialog)
ON_EN_CHANGE(CAttachFileDlg::IDC_PLIK, &CAttachFileDlg::OnFileChanged)
END_MESSAGE_MAP()

CAttachFileDlg::CAttachFileDlg() : CVktDialog(UINT(IDD)) {
  if (CComPtr<IVktInstance> instance = CRtInstance::GetInstanceNoAssert()) {
    CComPtr<IVktSkin> skin;
    if (SUCCEEDED(instance->QueryInterface(IID_IVktSkin, reinterpret_cast<void**>(&skin))) && skin) SetSkin(skin);
  }
  SetColorWindowBkgnd(IDC_COLOR_STRIP);
}

void CAttachFileDlg::OnFileChanged() {
  if (m_bLoaded) m_bFileChanged = true;
}

void CAttachFileDlg::OnLoadData(CVktDataExchange& dx) {
  SetBold(IDC_LABEL_OPIS);
  DLX_Text(dx, IDC_PLIK, m_strPath);
  DLX_Text(dx, IDC_OPIS, m_strOpis);
  ShowInfoIcon(IDC_PLIK, "Załącznik", "Dodanie pliku do załącznika nie jest obowiązkowe.", MB_ICONINFORMATION, 2, 1, 0,
               0);
  m_bLoaded = true;
}

void CAttachFileDlg::OnSaveData(CVktDataExchange& dx) {
  DSX_Text(dx, IDC_PLIK, m_strPath);
  DSX_Text(dx, IDC_OPIS, m_strOpis);
  const std::string path = m_strPath.str();
  bool fileOk = true;
  if (!path.empty()) {
    std::error_code ec;
    const std::filesystem::path file(path);
    if (std::filesystem::is_directory(file, ec)) {
      // A folder has no content to attach: its name's length or its reading would be no reason.
      dx.AddError(IDC_PLIK, ("\"" + path + "\" jest folderem, nie plikiem (załącznikiem jest zwykły plik).").c_str());
      fileOk = false;
    } else {
      if (!std::filesystem::exists(file, ec)) {
        dx.AddError(IDC_PLIK, "Wybrany plik nie istnieje.");
        fileOk = false;
      }
      if (FileTools::IsFileEmpty(path)) {
        dx.AddError(IDC_PLIK, "Wybrany plik nie może być pusty.");
        fileOk = false;
      }
      // The name is stored as the schemas take it (cleaned and cut): what it keeps must still name a file.
      if (FileTools::CharCount(AttachmentFileName(path)) < ESF_ATTACH_NAME_MIN) {
        dx.AddError(IDC_PLIK, "Długość nazwy pliku powinna mieć co najmniej 5 znaków.");
        fileOk = false;
      }
    }
  }
  // The description as the text fields take one: spaces alone are none, and one element holds it.
  const std::wstring description = _com_util::FromUtf8(m_strOpis.str());
  std::string why = NonXmlCharProblem(description);
  if (IsBlankText(description))
    why = "Opis nie może być pusty.";
  else if (why.empty() && description.size() > ESF_ATTACH_DESCRIPTION_MAX)
    why = "Opis może mieć co najwyżej " + std::to_string(ESF_ATTACH_DESCRIPTION_MAX) + " znaków, a ma " +
          std::to_string(description.size()) + ".";
  if (!why.empty()) dx.AddError(IDC_OPIS, why.c_str());

  m_content = Null();
  m_fileName.clear();
  if (!m_bFileChanged || path.empty() || !fileOk) return;
  // The file is read while the person can still choose another: a row never refers to a file that
  // could not be read.
  if (!ReadAttachmentFile(path, m_content)) {
    m_content = Null();
    dx.AddError(IDC_PLIK, "Nie można odczytać pliku.");
    return;
  }
  m_fileName = AttachmentFileName(path);
}

// ---- the attachment's file -----------------------------------------------------------------------
std::string AttachmentFileName(const std::string& path) {
  return FileTools::FileNameLeft(FileTools::ClearFileName(FileTools::FileNameFromPath(path)), ESF_ATTACH_NAME_MAX);
}

[[nodiscard]] bool ReadAttachmentFile(const std::string& path, _variant_t& content) {
  CComPtr<IStream> stream;
  HGLOBAL block = nullptr;
  if (FAILED(StreamFromFile(path, ESF_ATTACH_FILE_MAX, &stream)) || FAILED(GetHGlobalFromStream(stream, &block)))
    return false;
  _variant_t value;
  const HRESULT hr = MakeByteArrayVariant(GlobalLock(block), GlobalSize(block), &value);
  GlobalUnlock(block);
  if (FAILED(hr)) return false;
  content = value;
  return true;
}

void StoreAttachment(_Recordset* row, const CAttachFileDlg& dialog, bool adding) {
  row->PutCollect(kAttachOpis, _variant_t(_com_util::FromUtf8(dialog.m_strOpis.str()).c_str()));
  if (adding || dialog.m_bFileChanged) {
    // Name, path and content describe one file: they change together.
    const bool hasFile = !dialog.m_strPath.IsEmpty();
    row->PutCollect(kAttachNazwa, _variant_t(_com_util::FromUtf8(hasFile ? dialog.m_fileName : "").c_str()));
    row->PutCollect(kAttachPath, _variant_t(_com_util::FromUtf8(dialog.m_strPath.str()).c_str()));
    row->PutCollect(kAttachZawartosc, hasFile ? dialog.m_content : Null());
  }
  row->Update();
}

bool SaveAttachmentAs(HWND anchor, _Recordset* row) {
  const _variant_t stored = row->GetCollect(kAttachNazwa);
  if (stored.vt != VT_BSTR || SysStringLen(stored.bstrVal) == 0) {
    TipMsgBox(anchor, kAttachmentsTitle, "Załącznik nie zawiera pliku.", MB_ICONINFORMATION);
    return false;
  }
  // The stored name may come from an imported file: only its last part, cleaned, is proposed.
  const std::string proposed = FileTools::ClearFileName(FileTools::FileNameFromPath(_com_util::ToUtf8(stored.bstrVal)));
  CFileDialog save(FALSE, "*", proposed.c_str(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_ENABLESIZING,
                   "Wszystkie pliki (*.*)|*.*||", CWnd::FromHandle(anchor));
  if (save.DoModal() != IDOK) return false;
  const _variant_t content = row->GetCollect(kAttachZawartosc);
  const BYTE* data = nullptr;
  size_t size = 0;
  const bool readable =
      content.vt == VT_NULL || content.vt == VT_EMPTY || SUCCEEDED(ReadByteArrayVariant(&content, &data, &size));
  if (!readable || FAILED(WriteBytesToFile(data, size, save.GetPathName().str()))) {
    TipMsgBox(anchor, kAttachmentsTitle, ("Nie można zapisać pliku " + save.GetPathName().str() + ".").c_str(),
              MB_ICONHAND);
    return false;
  }
  return true;
}
