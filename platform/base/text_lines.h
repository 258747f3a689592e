// The lines of a text the program reads (a ledger, a file of dialog steps), whatever ends them: LF, CR LF
// or CR alone, so that a file saved on any system reads alike. The last line needs no end.
#pragma once

#include <istream>
#include <string>
#include <string_view>

class TextLines {
 public:
  explicit TextLines(std::string_view text) : rest_(text) {}
  // The next line without its end; false past the last one.
  [[nodiscard]] bool Next(std::string_view* line);

 private:
  std::string_view rest_;
};

// The same, read from a stream a piece at a time: a read that fails part of the way leaves the lines
// before it taken, and the stream's state says so (bad()).
class StreamTextLines {
 public:
  explicit StreamTextLines(std::istream& in) : in_(in), lines_({}) {}
  // The next line without its end, valid until the next call; false at the end or when a read failed.
  [[nodiscard]] bool Next(std::string_view* line);

 private:
  std::istream& in_;
  std::string piece_;  // what the stream gave up to its next LF, with that LF
  TextLines lines_;
};
