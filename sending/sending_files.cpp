#include "sending/sending_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

HRESULT ReadFileToSafeArray(const std::string& path, _variant_t& bytes) {
  bytes.Clear();
  std::ifstream in(path, std::ios::binary);
  if (!in) return E_FAIL;
  std::vector<char> content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return E_FAIL;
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
