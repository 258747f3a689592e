#include "morfalon/stream_tools.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include "platform/base/whole_file.h"
#include "platform/com/comdef.h"

namespace {

constexpr HRESULT kFileNotFound = HR(0x80030002);  // STG_E_FILENOTFOUND
constexpr HRESULT kAccessDenied = HR(0x80030005);  // STG_E_ACCESSDENIED
constexpr HRESULT kWriteFault = HR(0x8003001D);    // STG_E_WRITEFAULT
constexpr HRESULT kReadFault = HR(0x8003001E);     // STG_E_READFAULT

}  // namespace

[[nodiscard]] HRESULT StreamFromFile(const std::string& path, IStream** stream) {
  if (!stream) return E_POINTER;
  *stream = nullptr;
  std::error_code ec;
  const std::filesystem::path file(path);
  if (!std::filesystem::is_regular_file(file, ec) || ec) return kFileNotFound;
  const auto expected = std::filesystem::file_size(file, ec);
  if (ec) return kAccessDenied;
  std::ifstream in(file, std::ios::binary);
  if (!in) return kAccessDenied;
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad() || bytes.size() != expected) return kReadFault;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  if (!block) return E_OUTOFMEMORY;
  if (!bytes.empty()) {
    std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
  }
  const HRESULT hr = CreateStreamOnHGlobal(block, TRUE, stream);
  if (FAILED(hr)) GlobalFree(block);
  return hr;
}

[[nodiscard]] HRESULT StreamToFile(IStream* stream, const std::string& path) {
  if (!stream) return E_POINTER;
  LARGE_INTEGER start{};
  HRESULT hr = stream->Seek(start, STREAM_SEEK_SET, nullptr);
  if (FAILED(hr)) return hr;
  WholeFile file;
  if (file.Open(path, 0666) != 0) return kWriteFault;
  char buffer[65536];
  ULONG read = 0;
  bool written = true;
  while (written && SUCCEEDED(hr = stream->Read(buffer, sizeof buffer, &read)) && read > 0)
    for (ULONG done = 0; written && done < read;) {
      const ssize_t n = ::write(file.Descriptor(), buffer + done, read - done);
      if (n < 0 && errno != EINTR) written = false;
      if (n > 0) done += ULONG(n);
    }
  if (FAILED(hr)) return hr;
  return written && file.Commit(true) == 0 ? S_OK : kWriteFault;
}

std::string SqlOkDate(const COleDateTime& date) { return "'" + std::string(date.Format("%Y-%m-%d %H:%M:%S")) + "'"; }
