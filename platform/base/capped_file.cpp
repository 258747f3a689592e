/*
 * Feeds a stream from a file descriptor in blocks, counting the bytes against a limit. Open must
 * succeed first; it checks type and size and resets the count, and underflow then refills the
 * buffer on demand. A failed read leaves its reason in failure_ and throws, while a seek to the
 * start clears both count and reason.
 */
#include "platform/base/capped_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ios>

#include "platform/base/whole_file.h"

CappedFileBuf::~CappedFileBuf() {
  if (fd_ >= 0) ::close(fd_);
}

int CappedFileBuf::Open(const std::string& path, size_t maxBytes) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd_ < 0) return errno;
  struct stat st {};
  // Saved before the close below, which may overwrite errno.
  const int rc = ::fstat(fd_, &st) != 0            ? errno
                 : !S_ISREG(st.st_mode)            ? kFileNotRegular
                 : uint64_t(st.st_size) > maxBytes ? kFileTooLarge
                                                   : 0;
  if (rc != 0) {
    ::close(fd_);
    fd_ = -1;
    return rc;
  }
  max_ = maxBytes;
  read_ = 0;
  failure_ = 0;
  setg(buffer_, buffer_, buffer_);
  return 0;
}

CappedFileBuf::int_type CappedFileBuf::underflow() {
  if (fd_ < 0) return traits_type::eof();
  ssize_t n = 0;
  while ((n = ::read(fd_, buffer_, sizeof buffer_)) < 0 && errno == EINTR) {
  }
  // Thrown, the stream that reads takes it as a failed read: bad() is set, and what came before stays read.
  if (n < 0) {
    failure_ = errno;
    throw std::ios_base::failure("read");
  }
  if (n == 0) return traits_type::eof();
  read_ += size_t(n);
  // The size test in Open cannot see later growth. Exactly max_ bytes pass; a block that crosses
  // the limit is withheld whole.
  if (read_ > max_) {
    failure_ = kFileTooLarge;
    throw std::ios_base::failure("past the cap");
  }
  setg(buffer_, buffer_, buffer_ + n);
  return traits_type::to_int_type(buffer_[0]);
}

CappedFileBuf::pos_type CappedFileBuf::seekoff(off_type off, std::ios_base::seekdir dir,
                                               std::ios_base::openmode which) {
  // Even a position query (offset 0 from the current place) is refused.
  if (off != 0 || dir != std::ios_base::beg) return pos_type(off_type(-1));
  return seekpos(0, which);
}

CappedFileBuf::pos_type CappedFileBuf::seekpos(pos_type pos, std::ios_base::openmode) {
  // Only back to the start: the file is read again as it was read the first time.
  if (fd_ < 0 || pos != pos_type(0) || ::lseek(fd_, 0, SEEK_SET) != 0) return pos_type(off_type(-1));
  read_ = 0;
  failure_ = 0;
  setg(buffer_, buffer_, buffer_);
  return pos_type(0);
}
