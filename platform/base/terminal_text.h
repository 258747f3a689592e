// What a program writes to a terminal from elsewhere (a file's bytes, a library's message, a module's text)
// is shown, never acted on: a control byte, an escape sequence, a byte order mark or a stray carriage return
// would move the cursor, recolour the screen or hide what the line says.
#pragma once

#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The line with every byte a terminal would act on or not show written as an escape: control bytes (but
// tab) and DEL as \xNN (\r for a carriage return, \n for a line feed, \e for ESC), the C1 controls, a byte order mark,
// the line and paragraph separators and the marks that turn the direction of text as \u{XXXX}, and a byte of no UTF-8
// character as \xNN. Other text, Polish letters included, is as it was; a backslash stays one.
std::string TerminalSafe(std::string_view line);

// A stream that writes to another what it is given, a line at a time, each through TerminalSafe. What
// is left of a last line without its end goes out when the stream goes.
class TerminalSafeStream : public std::ostream {
 public:
  explicit TerminalSafeStream(std::ostream& to) : std::ostream(&buffer_), buffer_(to) {}
  ~TerminalSafeStream() override { buffer_.Finish(); }
  // Names (files a person typed) whose line feeds are their own: where one of them stands in a line, its
  // line feeds are shown escaped as the rest of it is, and the line is not cut there.
  void KeepWhole(std::vector<std::string> names) { buffer_.KeepWhole(std::move(names)); }
  TerminalSafeStream(const TerminalSafeStream&) = delete;
  TerminalSafeStream& operator=(const TerminalSafeStream&) = delete;

 private:
  class Buffer : public std::streambuf {
   public:
    explicit Buffer(std::ostream& to) : to_(to) {}
    void KeepWhole(std::vector<std::string> names) { names_ = std::move(names); }
    // Writes what is left of a last line without its end.
    void Finish();

   protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    int sync() override;

   private:
    void Put(char c);
    // Whether the line feed that ends line_ may be inside one of the names, whose rest is still to come.
    bool InsideName() const;
    // Writes the lines of line_ that have ended (a line feed of a name ends none), keeping the rest.
    void WriteEnded();
    std::ostream& to_;
    std::string line_;
    std::vector<std::string> names_;
  };
  Buffer buffer_;
};
