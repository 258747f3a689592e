#include "editing/attach_file_dlg.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "morfalon/file_tools.h"
#include "morfalon/rt_instance.h"
#include "platform/com/comdef.h"
#include "platform/mfc/filedlg.h"

namespace {

const char kAttachmentsTitle[] = "Dodatkowe informacje";

_variant_t Null() {
  _variant_t v;
  v.vt = VT_NULL;
  return v;
}

// Writes the bytes beside the target first and then puts them in its place, so that a failed write
// leaves whatever was there (the person agreed to replace it, not to lose it).
bool WriteWholeFile(const std::string& path, const BYTE* data, size_t size) {
  const std::filesystem::path target(path);
  std::filesystem::path part = target;
  part += ".part" + std::to_string(getpid());
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    if (out && size) out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    out.close();
    if (!out) {
      std::error_code ec;
      std::filesystem::remove(part, ec);
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(part, target, ec);
  if (ec) std::filesystem::remove(part, ec);
  return !ec;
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
    if (!std::filesystem::exists(std::filesystem::path(path), ec)) {
      dx.AddError(IDC_PLIK, "Wybrany plik nie istnieje.");
      fileOk = false;
    }
    if (FileTools::IsFileEmpty(path)) {
      dx.AddError(IDC_PLIK, "Wybrany plik nie może być pusty.");
      fileOk = false;
    }
    if (FileTools::CharCount(FileTools::FileNameFromPath(path)) < 5) {
      dx.AddError(IDC_PLIK, "Długość nazwy pliku powinna mieć co najmniej 5 znaków.");
      fileOk = false;
    }
  }
  if (m_strOpis.IsEmpty()) dx.AddError(IDC_OPIS, "Opis nie może być pusty.");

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

bool ReadAttachmentFile(const std::string& path, _variant_t& content) {
  std::error_code ec;
  const std::filesystem::path file(path);
  if (!std::filesystem::is_regular_file(file, ec) || ec) return false;
  const auto expected = std::filesystem::file_size(file, ec);
  if (ec) return false;
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A file that changed size while it was read is not taken half.
  if (in.bad() || bytes.size() != expected) return false;
  _variant_t value;
  if (FAILED(MakeByteArrayVariant(bytes.data(), bytes.size(), &value))) return false;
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
  if (!readable || !WriteWholeFile(save.GetPathName().str(), data, size)) {
    TipMsgBox(anchor, kAttachmentsTitle, ("Nie można zapisać pliku " + save.GetPathName().str() + ".").c_str(),
              MB_ICONHAND);
    return false;
  }
  return true;
}
