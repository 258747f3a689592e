#include "connector/core/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace esf::connector {

bool ReadWholeFile(const std::string& path, size_t maxBytes, std::string* data, std::string* error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *error = "Nie można otworzyć pliku " + path + ": " + std::strerror(errno) + ".";
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    *error = "Plik " + path + " nie jest zwykłym plikiem.";
    return false;
  }
  if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
    ::close(fd);
    *error = "Plik " + path + " jest większy niż " + std::to_string(maxBytes / (1024 * 1024)) + " MB.";
    return false;
  }
  data->clear();
  data->reserve(size_t(st.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      *error = "Błąd odczytu pliku " + path + ": " + std::strerror(errno) + ".";
      ::close(fd);
      return false;
    }
    if (data->size() + size_t(n) > maxBytes) {
      *error = "Plik " + path + " jest większy niż " + std::to_string(maxBytes / (1024 * 1024)) + " MB.";
      ::close(fd);
      return false;
    }
    data->append(buffer, size_t(n));
  }
  ::close(fd);
  return true;
}

bool ReplaceFile(const std::string& path, const std::string& data, std::string* error) {
  const size_t slash = path.rfind('/');
  std::string pattern = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + ".esf_XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = ::mkstemp(name.data());  // O_EXCL, mode 0600
  if (fd < 0) {
    *error = "Nie można utworzyć pliku tymczasowego obok " + path + ": " + std::strerror(errno) + ".";
    return false;
  }
  const std::string temp = name.data();
  bool ok = true;
  for (size_t done = 0; ok && done < data.size();) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
      ok = false;
    else
      done += size_t(n);
  }
  const int savedErrno = errno;
  ok = ok && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
    *error = "Nie można zapisać pliku " + path + ": " + std::strerror(ok ? errno : savedErrno) + ".";
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

std::string BaseName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace esf::connector
