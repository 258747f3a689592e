/*
 * Moves whole files into memory streams and back, and formats dates for SQL. Reading fills a
 * global memory block that the new stream then owns; writing rewinds the stream and copies it in
 * chunks to a WholeFile, which is committed only after the last chunk. File errors come back as
 * storage HRESULTs.
 */
#include "morfalon/stream_tools.h"

#include <cerrno>

#include "platform/base/whole_file.h"
#include "platform/com/comdef.h"

namespace {

constexpr HRESULT kFileNotFound = HR(0x80030002);  // STG_E_FILENOTFOUND
constexpr HRESULT kAccessDenied = HR(0x80030005);  // STG_E_ACCESSDENIED
constexpr HRESULT kWriteFault = HR(0x8003001D);    // STG_E_WRITEFAULT
constexpr HRESULT kReadFault = HR(0x8003001E);     // STG_E_READFAULT

}  // namespace

[[nodiscard]] HRESULT StreamFromFile(const std::string& path, size_t maxBytes, IStream** stream) {
  if (!stream) return E_POINTER;
  *stream = nullptr;
  HGLOBAL block = nullptr;
  const int rc = ReadWholeFile(path, maxBytes, [&block](size_t size) -> char* {
    block = GlobalAlloc(GMEM_MOVEABLE, size);
    return block ? static_cast<char*>(GlobalLock(block)) : nullptr;
  });
  if (block) GlobalUnlock(block);
  HRESULT hr = S_OK;
  switch (rc) {
    case 0:
      break;
    case ENOENT:
    case ENOTDIR:
    case kFileNotRegular:
      hr = kFileNotFound;
      break;
    case EACCES:
    case EPERM:
      hr = kAccessDenied;
      break;
    case ENOMEM:
      hr = E_OUTOFMEMORY;
      break;
    default:
      hr = kReadFault;
  }
  // TRUE hands the block to the stream, which frees it on its last release. Only after a failure
  // is it still ours to free below.
  if (SUCCEEDED(hr)) hr = CreateStreamOnHGlobal(block, TRUE, stream);
  if (FAILED(hr) && block) GlobalFree(block);
  return hr;
}

[[nodiscard]] HRESULT StreamToFile(IStream* stream, const std::string& path) {
  if (!stream) return E_POINTER;
  LARGE_INTEGER start{};
  // The caller may have left the stream anywhere, for instance at its end after writing it.
  HRESULT hr = stream->Seek(start, STREAM_SEEK_SET, nullptr);
  if (FAILED(hr)) return hr;
  WholeFile file;
  if (file.Open(path, 0666) != 0) return kWriteFault;
  char buffer[65536];
  ULONG read = 0;
  int rc = 0;
  while (rc == 0 && SUCCEEDED(hr = stream->Read(buffer, sizeof buffer, &read)) && read > 0)
    rc = file.Write(buffer, read);
  // A failed read returns its own code, before Commit is reached.
  if (FAILED(hr)) return hr;
  return rc == 0 && file.Commit(true) == 0 ? S_OK : kWriteFault;
}

std::string SqlOkDate(const COleDateTime& date) { return "'" + std::string(date.Format("%Y-%m-%d %H:%M:%S")) + "'"; }
