// The document written to a file: to a path given, or through the file dialogs of the UI driver (export,
// and the choice of the file to import).
#include "platform/ado/ado.h"
#include "platform/mfc/app.h"
#include "platform/mfc/filedlg.h"
#include "statement/row_fields.h"
#include "statement/statement_xml.h"
#include "statement/xml_document.h"

namespace StatementXml {
namespace {

// Parses statement text into an MSXML tree and has that tree write the file, so text that does not
// parse never reaches the disk. The overloads taking recordsets build the text first; the others
// start from finished text. Export parses before it shows the dialog and marks the header row only
// after the save. Import just picks a path and hands it to ImportujPlik.
const char kXmlFilter[] = "Pliki typu XML (*.xml)|*.xml||";

[[nodiscard]] HRESULT DomOf(const std::string& xml, CComPtr<IXMLDOMDocument2>& doc, std::string* errorText) {
  HRESULT hr = NewDocument(doc, false);
  if (FAILED(hr)) return hr;
  std::string why;
  if (!LoadBytes(doc, xml, why)) return Fail(ESF_E_XML_INVALID, why, errorText);
  return S_OK;
}

// The text lives only in this function, so it is freed before the caller saves the tree.
[[nodiscard]] HRESULT BuildDom(_Recordset* header, _Recordset* elements, CComPtr<IXMLDOMDocument2>& doc,
                               std::string* errorText) {
  std::string xml;
  HRESULT hr = BuildXml(nullptr, header, elements, xml, errorText);
  if (FAILED(hr)) return hr;
  return DomOf(xml, doc, errorText);
}

// The variant owns the BSTR and frees it on return; given a string, save takes it as the file's
// name.
[[nodiscard]] HRESULT SaveDom(IXMLDOMDocument2* doc, const std::wstring& path) {
  _variant_t destination;
  destination.vt = VT_BSTR;
  destination.bstrVal = SysAllocStringLen(path.data(), UINT(path.size()));
  return doc->save(destination);
}

// A statement name made usable as a file name: characters that no file name may hold become '_'.
std::string CleanFileName(const std::wstring& name) {
  // For example, "Bilans 2020/21." becomes "Bilans 2020_21"; a name of only dots and spaces comes
  // out empty.
  std::wstring out;
  for (wchar_t c : name) out += (c < 32 || std::wstring(L"\\/:*?\"<>|").find(c) != std::wstring::npos) ? L'_' : c;
  while (!out.empty() && (out.back() == L'.' || out.back() == L' ')) out.pop_back();
  return _com_util::ToUtf8(out);
}

}  // namespace

[[nodiscard]] HRESULT GenerujPlik(_Recordset* header, _Recordset* elements, const std::wstring& path,
                                  std::string* errorText) {
  CComPtr<IXMLDOMDocument2> doc;
  HRESULT hr = BuildDom(header, elements, doc, errorText);
  if (FAILED(hr)) return hr;
  return SaveDom(doc, path);
}

[[nodiscard]] HRESULT GenerujPlik(std::string xml, const std::wstring& path, std::string* errorText) {
  CComPtr<IXMLDOMDocument2> doc;
  HRESULT hr = DomOf(xml, doc, errorText);
  if (FAILED(hr)) return hr;
  // Swapping with an empty string gives the buffer back, which clear() need not do.
  std::string().swap(xml);  // the tree holds it now
  return SaveDom(doc, path);
}

[[nodiscard]] HRESULT Eksportuj(_Recordset* header, _Recordset* elements, std::string* errorText) {
  std::string xml;
  const HRESULT hr = BuildXml(nullptr, header, elements, xml, errorText);
  if (FAILED(hr)) return hr;
  // Moving avoids a second copy of the text.
  return Eksportuj(header, std::move(xml), errorText);
}

[[nodiscard]] HRESULT Eksportuj(_Recordset* header, std::string xml, std::string* errorText, std::wstring* written) {
  CComPtr<IXMLDOMDocument2> doc;
  HRESULT hr = DomOf(xml, doc, errorText);
  if (FAILED(hr)) return hr;
  std::string().swap(xml);  // the tree holds it now
  std::wstring name;
  hr = RowFields::GetText(header, L"sfn_Nazwa", name);
  if (FAILED(hr)) return hr;
  const std::string fileName = CleanFileName(name);
  CFileDialog dialog(FALSE, "xml", fileName.c_str(), OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_ENABLESIZING,
                     kXmlFilter);
  // S_FALSE passes a FAILED test, so callers must compare with S_OK to notice a cancel; the row
  // and written are untouched.
  if (dialog.DoModal() != IDOK) return S_FALSE;
  const std::wstring path = _com_util::FromUtf8(dialog.GetPathName().str());
  hr = SaveDom(doc, path);
  if (FAILED(hr)) return hr;
  // Set before the flag, so the caller learns the path even if the field write below fails.
  if (written) *written = path;
  return RowFields::PutBool(header, L"sfn_Wyeksportowany", true);
}

[[nodiscard]] HRESULT Importuj(_Recordset* header, _Recordset* elements, const ImportHooks& hooks,
                               std::string* errorText) {
  CFileDialog dialog(TRUE, "xml", nullptr, OFN_ENABLESIZING, kXmlFilter);
  // ImportujPlik also answers S_FALSE, when the user declines an invalid file, so the two cases
  // look alike to the caller.
  if (dialog.DoModal() != IDOK) return S_FALSE;
  return ImportujPlik(dialog.GetPathName().str(), header, elements, hooks, errorText);
}

}  // namespace StatementXml
