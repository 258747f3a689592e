#include "sending/sending_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "platform/base/whole_file.h"

namespace {

// Reads into buffer until it is full or the file ends; the count read, or -1 on an error.
ssize_t ReadInto(int fd, char* buffer, size_t size) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::read(fd, buffer + done, size - done);
    if (n == 0) break;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    done += size_t(n);
  }
  return ssize_t(done);
}

}  // namespace

[[nodiscard]] HRESULT ReadFileToSafeArray(const std::string& path, _variant_t& bytes) {
  bytes.Clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return E_FAIL;
  struct stat info {};
  const size_t expected = ::fstat(fd, &info) == 0 && info.st_size > 0 ? size_t(info.st_size) : 0;
  // A signed statement is megabytes: it goes straight into the array at the size the file has now. One that
  // turns out longer is read to its end through a buffer.
  SAFEARRAY* array = expected <= 0xFFFFFFFFu ? SafeArrayCreateVector(VT_UI1, 0, ULONG(expected)) : nullptr;
  const ssize_t direct = array ? ReadInto(fd, static_cast<char*>(array->pvData), expected) : -1;
  char next = 0;
  const ssize_t more = direct == ssize_t(expected) ? ReadInto(fd, &next, 1) : -1;
  if (more == 0) {
    ::close(fd);
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_ARRAY | VT_UI1;
    v.parray = array;
    bytes.Attach(v);
    return S_OK;
  }
  std::vector<char> content;
  if (more == 1) {
    content.assign(static_cast<const char*>(array->pvData), static_cast<const char*>(array->pvData) + expected);
    content.push_back(next);
  }
  if (array) SafeArrayDestroy(array);
  if (direct >= 0 && direct < ssize_t(expected)) {
    // The file shrank meanwhile: what it holds now is read from its start.
    if (::lseek(fd, 0, SEEK_SET) != 0) {
      ::close(fd);
      return E_FAIL;
    }
  } else if (more != 1) {
    ::close(fd);
    return E_FAIL;
  }
  size_t done = content.size();
  for (;;) {
    if (done == content.size()) content.resize(content.size() + 64 * 1024);
    const ssize_t n = ReadInto(fd, content.data() + done, content.size() - done);
    if (n < 0) {
      ::close(fd);
      return E_FAIL;
    }
    done += size_t(n);
    if (done < content.size()) break;
  }
  ::close(fd);
  content.resize(done);
  VARIANT v;
  VariantInit(&v);
  const HRESULT hr = MakeByteArrayVariant(content.data(), content.size(), &v);
  if (FAILED(hr)) return hr;
  bytes.Attach(v);
  return S_OK;
}

[[nodiscard]] HRESULT WriteBytesToFile(const std::string& path, const BYTE* data, size_t size) {
  if (path.empty()) return E_INVALIDARG;
  WholeFile file;
  struct stat target {};
  const mode_t mode = ::stat(path.c_str(), &target) == 0 ? (target.st_mode & 07777) : 0644;
  if (file.Open(path, 0600) != 0) return E_FAIL;
  bool written = true;
  for (size_t done = 0; done < size && written;) {
    const ssize_t n = ::write(file.Descriptor(), data + done, size - done);
    if (n < 0 && errno != EINTR) written = false;
    if (n > 0) done += size_t(n);
  }
  if (written && ::fchmod(file.Descriptor(), mode) != 0) written = false;
  return written && file.Commit(true) == 0 ? S_OK : E_FAIL;
}

[[nodiscard]] HRESULT WriteVariantToFile(const _variant_t& bytes, const std::string& path) {
  const BYTE* data = nullptr;
  size_t size = 0;
  if (bytes.vt != (VT_ARRAY | VT_UI1) || FAILED(ReadByteArrayVariant(&bytes, &data, &size))) return E_FAIL;
  return WriteBytesToFile(path, data, size);
}

std::string SaveFailureText(const std::string& text, const std::string& chosen) {
  const int cause = chosen.empty() ? 0 : SaveFolderCause(chosen);
  return cause ? text + "\n" + CannotSaveText(chosen, cause) : text;
}
