/*
 * Makes text harmless to print by turning control bytes, broken UTF-8 and invisible characters
 * into visible escapes. The stream buffer collects characters until a line has ended, escapes it
 * whole and passes it on with a real newline. When names are given, a newline inside one of them
 * is escaped as part of the name, so a line may be held back until it is clear whether a name
 * continues. Finish writes what is left.
 */
#include "platform/base/terminal_text.h"

#include <cstdint>
#include <cstdio>

#include "platform/com/comdef.h"

namespace {

// Characters of valid UTF-8 that a terminal acts on or does not show.
bool Hidden(uint32_t c) {
  // Besides the C1 controls and separators, these are direction marks, which can reorder the text
  // around them.
  return (c >= 0x80 && c <= 0x9F) || c == 0xFEFF || c == 0x2028 || c == 0x2029 || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069) || c == 0x200E || c == 0x200F || c == 0x061C;
}

}  // namespace

std::string TerminalSafe(std::string_view line) {
  std::string out;
  out.reserve(line.size());
  char escape[16];
  for (size_t i = 0; i < line.size();) {
    const unsigned char b = static_cast<unsigned char>(line[i]);
    if (b < 0x80) {
      if (b == '\r')
        out += "\\r";
      else if (b == '\n')
        out += "\\n";
      else if (b == 0x1B)
        out += "\\e";
      else if ((b < 0x20 && b != '\t') || b == 0x7F)
        out.append(escape, size_t(std::snprintf(escape, sizeof escape, "\\x%02X", b)));
      else
        out += char(b);
      ++i;
      continue;
    }
    const size_t extra = (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : 0;
    // A stray or cut sequence loses one byte at a time, so reading resumes at the very next byte:
    // E2 82 at the end gives \xE2\x82.
    if (extra == 0 || i + extra >= line.size() || !_com_util::IsUtf8(line.data() + i, extra + 1)) {
      out.append(escape, size_t(std::snprintf(escape, sizeof escape, "\\x%02X", b)));
      ++i;
      continue;
    }
    uint32_t c = extra == 1 ? (b & 0x1Fu) : extra == 2 ? (b & 0x0Fu) : (b & 0x07u);
    for (size_t k = 1; k <= extra; ++k) c = (c << 6) | (static_cast<unsigned char>(line[i + k]) & 0x3Fu);
    if (Hidden(c))
      out.append(escape, size_t(std::snprintf(escape, sizeof escape, "\\u{%04X}", unsigned(c))));
    else
      out.append(line.substr(i, extra + 1));
    i += extra + 1;
  }
  return out;
}

void TerminalSafeStream::Buffer::Put(char c) {
  line_ += c;
  if (c != '\n') return;
  if (names_.empty()) {
    line_.pop_back();
    to_ << TerminalSafe(line_) << '\n';
    line_.clear();
    return;
  }
  if (!InsideName()) WriteEnded();
}

// True when the buffer ends with a name's beginning up to one of its newlines: with the name
// "a\nb", "xa\n" waits for more.
bool TerminalSafeStream::Buffer::InsideName() const {
  for (const std::string& name : names_)
    for (size_t k = name.find('\n'); k != std::string::npos && k + 1 < name.size(); k = name.find('\n', k + 1))
      if (line_.size() >= k + 1 && line_.compare(line_.size() - (k + 1), k + 1, name, 0, k + 1) == 0) return true;
  return false;
}

// Given "a\nb", "xa\nb\n" leaves as one line with \n spelled out, while "xa\nc\n" leaves as two.
void TerminalSafeStream::Buffer::WriteEnded() {
  std::vector<bool> named(line_.size(), false);
  for (const std::string& name : names_)
    for (size_t at = line_.find(name); !name.empty() && at != std::string::npos; at = line_.find(name, at + 1))
      for (size_t k = at; k < at + name.size(); ++k) named[k] = true;
  size_t start = 0;
  for (size_t k = 0; k < line_.size(); ++k)
    if (line_[k] == '\n' && !named[k]) {
      to_ << TerminalSafe(std::string_view(line_).substr(start, k - start)) << '\n';
      start = k + 1;
    }
  // Text after the last real newline stays for the next call.
  line_.erase(0, start);
}

TerminalSafeStream::Buffer::int_type TerminalSafeStream::Buffer::overflow(int_type c) {
  if (!traits_type::eq_int_type(c, traits_type::eof())) Put(traits_type::to_char_type(c));
  return traits_type::not_eof(c);
}

std::streamsize TerminalSafeStream::Buffer::xsputn(const char* s, std::streamsize n) {
  for (std::streamsize k = 0; k < n; ++k) Put(s[k]);
  return n;
}

// A line is written whole: a flush in its middle would cut a character's bytes apart.
int TerminalSafeStream::Buffer::sync() {
  to_.flush();
  return to_ ? 0 : -1;
}

void TerminalSafeStream::Buffer::Finish() {
  WriteEnded();
  if (!line_.empty()) to_ << TerminalSafe(line_);
  line_.clear();
  to_.flush();
}
