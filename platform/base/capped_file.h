// A file from outside read as a stream within a cap: a regular file only, opened without waiting (a pipe
// or a device named as the file cannot hold the reader up), and no byte read past the cap however long
// the file is or grows, so that an endless file cannot grow the process or keep it reading.
#pragma once

#include <istream>
#include <streambuf>
#include <string>

class CappedFileBuf : public std::streambuf {
 public:
  CappedFileBuf() = default;
  ~CappedFileBuf() override;
  CappedFileBuf(const CappedFileBuf&) = delete;
  CappedFileBuf& operator=(const CappedFileBuf&) = delete;
  // 0, an errno, or kFileNotRegular or kFileTooLarge (whole_file.h) for a file larger than maxBytes.
  [[nodiscard]] int Open(const std::string& path, size_t maxBytes);
  // Why the last read failed: 0, an errno, or kFileTooLarge for a file that grew past the cap.
  int Failure() const { return failure_; }

 protected:
  int_type underflow() override;
  pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override;
  pos_type seekpos(pos_type pos, std::ios_base::openmode which) override;

 private:
  int fd_ = -1;
  size_t max_ = 0, read_ = 0;
  int failure_ = 0;
  char buffer_[1 << 16];
};

// The stream over it: a failed read (past the cap too) sets bad(); it may be read again from its start
// (seekg(0)).
class CappedFileStream : public std::istream {
 public:
  CappedFileStream() : std::istream(&buffer_) {}
  [[nodiscard]] int Open(const std::string& path, size_t maxBytes) { return buffer_.Open(path, maxBytes); }
  int Failure() const { return buffer_.Failure(); }

 private:
  CappedFileBuf buffer_;
};
