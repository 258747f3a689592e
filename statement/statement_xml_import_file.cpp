// Reading an e-statement file's bytes for the import: its size, its encoding, why it cannot be read.
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "framework/objects/error_info.h"
#include "platform/base/text_util.h"
#include "platform/base/whole_file.h"
#include "statement/statement_xml_import_internal.h"

namespace StatementXml {
namespace {

constexpr char kOnlyUtf8[] = "Importowane są tylko pliki w kodowaniu UTF-8.";

[[nodiscard]] HRESULT TooLarge(const std::string& path, uint64_t size, std::string* errorText) {
  return Fail(ESF_E_IMPORT_FILE,
              "Plik \"" + path + "\" jest za duży (" + std::to_string((size + 1024 * 1024 - 1) / (1024 * 1024)) +
                  " MB); największy plik e-sprawozdania, jaki można zaimportować, ma " +
                  std::to_string(kMaxImportFileBytes / (1024 * 1024)) + " MB.",
              errorText);
}

[[nodiscard]] HRESULT NotUtf8(const std::string& path, size_t bad, std::string* errorText) {
  return Fail(
      ESF_E_IMPORT_FILE,
      "Plik \"" + path + "\" nie jest tekstem w kodowaniu UTF-8 (bajt " + std::to_string(bad) + "). " + kOnlyUtf8,
      errorText);
}

// The text is stored as it is read here: every reader of the stored parts and files must read it so.
[[nodiscard]] HRESULT DeclaredOtherThanUtf8(const std::string& path, std::string_view bytes, std::string* errorText) {
  if (XmlReadsAsUtf8(bytes)) return S_OK;
  return Fail(ESF_E_IMPORT_FILE,
              "Plik \"" + path + "\" deklaruje kodowanie " + XmlDeclaredEncoding(bytes) +
                  ", a jego treść jest zapisana w UTF-8. " + kOnlyUtf8,
              errorText);
}

}  // namespace

[[nodiscard]] HRESULT ReadImportFile(const std::string& path, std::string& bytes, std::string* errorText) {
  // Checked a piece at a time while the piece is still in the cache: strictly, so that the stored parts
  // hold exactly the file's characters or nothing. A character the piece's end cuts is checked whole with
  // the next piece.
  size_t checked = 0, bad = 0;
  const int rc = ReadWholeFile(path, kMaxImportFileBytes, &bytes, [&](const char* data, size_t read) {
    if (_com_util::IsUtf8(data + checked, read - checked, &bad)) {
      checked = read;
      return true;
    }
    checked += bad;
    return checked + 4 > read;
  });
  if (rc == kFileRefused) return NotUtf8(path, checked, errorText);
  if (rc != 0) return ImportFileFailure(path, rc, errorText);
  if (!_com_util::IsUtf8(bytes.data() + checked, bytes.size() - checked, &bad))
    return NotUtf8(path, checked + bad, errorText);
  return DeclaredOtherThanUtf8(path, bytes, errorText);
}

[[nodiscard]] HRESULT CheckImportEncoding(const std::string& path, std::string_view bytes, std::string* errorText) {
  size_t bad = 0;
  if (!_com_util::IsUtf8(bytes.data(), bytes.size(), &bad)) return NotUtf8(path, bad, errorText);
  return DeclaredOtherThanUtf8(path, bytes, errorText);
}

[[nodiscard]] HRESULT ImportFileFailure(const std::string& path, int rc, std::string* errorText) {
  struct stat st {};
  switch (rc) {
    case kFileTooLarge:
      return TooLarge(path, ::stat(path.c_str(), &st) == 0 ? uint64_t(st.st_size) : kMaxImportFileBytes + 1, errorText);
    case kFileNotRegular:
      return Fail(ESF_E_IMPORT_FILE,
                  "\"" + path + "\" nie jest plikiem (importowany jest zwykły plik do " +
                      std::to_string(kMaxImportFileBytes / (1024 * 1024)) + " MB).",
                  errorText);
    case kFileChanged:
      return Fail(ESF_E_IMPORT_FILE, "Plik \"" + path + "\" zmienił się w trakcie odczytu.", errorText);
    case ENOENT:
    case ENOTDIR:
    case EACCES:
    case EPERM:
    case ELOOP:
    case ENAMETOOLONG:
      return Fail(ESF_E_IMPORT_FILE, "Nie można otworzyć pliku \"" + path + "\".", errorText);
    default:
      return Fail(ESF_E_IMPORT_FILE, "Nie można odczytać pliku \"" + path + "\".", errorText);
  }
}

}  // namespace StatementXml
