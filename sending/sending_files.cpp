#include "sending/sending_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

HRESULT ReadFileToSafeArray(const std::string& path, _variant_t& bytes) {
  bytes.Clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return E_FAIL;
  // Read in blocks of the size the file has now (a signed statement is megabytes), to its end.
  struct stat info {};
  std::vector<char> content(::fstat(fd, &info) == 0 && info.st_size > 0 ? size_t(info.st_size) : 0);
  size_t done = 0;
  for (;;) {
    if (done == content.size()) content.resize(content.size() + 64 * 1024);
    const ssize_t n = ::read(fd, content.data() + done, content.size() - done);
    if (n == 0) break;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return E_FAIL;
    }
    done += size_t(n);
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

HRESULT WriteBytesToFile(const std::string& path, const BYTE* data, size_t size) {
  if (path.empty()) return E_INVALIDARG;
  const std::string part = path + ".part" + std::to_string(getpid());
  const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return E_FAIL;
  bool written = true;
  for (size_t done = 0; done < size && written;) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n < 0 && errno != EINTR) written = false;
    if (n > 0) done += size_t(n);
  }
  struct stat target {};
  const mode_t mode = ::stat(path.c_str(), &target) == 0 ? (target.st_mode & 07777) : 0644;
  if (written && ::fchmod(fd, mode) != 0) written = false;
  if (::close(fd) != 0) written = false;
  if (written && ::rename(part.c_str(), path.c_str()) == 0) return S_OK;
  ::unlink(part.c_str());
  return E_FAIL;
}
