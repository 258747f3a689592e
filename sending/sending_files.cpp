/*
 * Moves whole files between disk and byte-array variants, and words a failed save. Reading fills
 * an array that the variant then owns. Writing passes a variant's bytes to WriteBytesToFile, whose
 * failure reason SaveFailureText can append to a step's own message.
 */
#include "sending/sending_files.h"

#include <sys/stat.h>

#include "platform/base/whole_file.h"

[[nodiscard]] HRESULT ReadFileToSafeArray(const std::string& path, size_t maxBytes, _variant_t& bytes, int* cause) {
  bytes.Clear();
  // A signed statement is megabytes: it goes straight into the array at the size the file has.
  SAFEARRAY* array = nullptr;
  const int rc = ReadWholeFile(path, maxBytes, [&array](size_t size) -> char* {
    // The cast to 32 bits would turn a size of 0x100000001 into 1, so larger sizes get null.
    array = size <= 0xFFFFFFFFu ? SafeArrayCreateVector(VT_UI1, 0, ULONG(size)) : nullptr;
    return array ? static_cast<char*>(array->pvData) : nullptr;
  });
  if (rc != 0) {
    if (array) (void)SafeArrayDestroy(array);  // a fresh array of bytes, not locked: nothing can fail
    if (cause) *cause = rc;
    return E_FAIL;
  }
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_ARRAY | VT_UI1;
  v.parray = array;
  // The variant owns the array from here, so it must not be destroyed separately.
  bytes.Attach(v);
  return S_OK;
}

[[nodiscard]] HRESULT WriteBytesToFile(const std::string& path, const BYTE* data, size_t size, std::string* why) {
  if (path.empty()) return E_INVALIDARG;
  WholeFile file;
  struct stat target {};
  // Mode 0100640 yields 0640; a failed stat yields 0644.
  const mode_t mode = ::stat(path.c_str(), &target) == 0 ? (target.st_mode & 07777) : 0644;
  // Owner-only until the bytes are written; the first failing step skips Commit.
  int rc = file.Open(path, 0600);
  if (rc == 0) rc = file.Write(data, size);
  if (rc == 0) rc = file.SetMode(mode);
  if (rc == 0) rc = file.Commit(true);
  if (rc == 0) return S_OK;
  if (why) *why = WholeFileWriteFailure(path, rc);
  return E_FAIL;
}

[[nodiscard]] HRESULT WriteVariantToFile(const _variant_t& bytes, const std::string& path, std::string* why) {
  const BYTE* data = nullptr;
  size_t size = 0;
  if (bytes.vt != (VT_ARRAY | VT_UI1) || FAILED(ReadByteArrayVariant(&bytes, &data, &size))) return E_FAIL;
  return WriteBytesToFile(path, data, size, why);
}

std::string SaveFailureText(const std::string& text, const std::string& chosen, const std::string& why) {
  if (!why.empty()) return text + "\n" + why;
  // Without a reason or a chosen file, the text stands alone.
  const int cause = chosen.empty() ? 0 : SaveFolderCause(chosen);
  return cause ? text + "\n" + CannotSaveText(chosen, cause) : text;
}
