/*
 * Keeps 8-bit text as UTF-8 bytes in a std::string and wide text in a std::wstring, and converts
 * between them through _com_util. Positions, counts and character sets in CString refer to bytes,
 * so a Polish letter such as ł takes two places. Work that needs whole letters, such as case
 * mapping and reversal, decodes to wide text, changes it there and encodes it again. The trimming
 * overloads all end in the two that take a character set, and the 8-bit formatting methods share
 * one helper.
 */
#include "platform/mfc/cstring.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <vector>

#include "platform/com/comdef.h"

wchar_t MfcToUpper(wchar_t ch) {
  if (ch >= L'a' && ch <= L'z') return wchar_t(ch - 32);
  // 0xF7 is the division sign and has no upper case; subtracting 32 would turn it into 0xD7, the
  // multiplication sign.
  if ((ch >= 0xE0 && ch <= 0xFE && ch != 0xF7)) return wchar_t(ch - 32);
  if (ch == 0xFF) return 0x178;
  // Latin Extended-A pairs: even upper, odd lower (0x100..0x137, 0x14A..0x177), shifted ranges elsewhere.
  if ((ch >= 0x100 && ch <= 0x137) || (ch >= 0x14A && ch <= 0x177)) return (ch & 1) ? wchar_t(ch - 1) : ch;
  // Parity is reversed in these ranges: ł is 0x142, even, and becomes 0x141. In the ranges above,
  // ę is 0x119, odd, and becomes 0x118.
  if ((ch >= 0x139 && ch <= 0x148) || (ch >= 0x179 && ch <= 0x17E)) return (ch & 1) ? ch : wchar_t(ch - 1);
  return ch;
}

wchar_t MfcToLower(wchar_t ch) {
  if (ch >= L'A' && ch <= L'Z') return wchar_t(ch + 32);
  if (ch >= 0xC0 && ch <= 0xDE && ch != 0xD7) return wchar_t(ch + 32);
  if (ch == 0x178) return 0xFF;
  if ((ch >= 0x100 && ch <= 0x137) || (ch >= 0x14A && ch <= 0x177)) return (ch & 1) ? ch : wchar_t(ch + 1);
  if ((ch >= 0x139 && ch <= 0x148) || (ch >= 0x179 && ch <= 0x17E)) return (ch & 1) ? wchar_t(ch + 1) : ch;
  return ch;
}

namespace {
// Decodes first because f works on code points; applied to single UTF-8 bytes it would miss or
// damage every letter outside ASCII.
std::string MapCase(const std::string& s, wchar_t (*f)(wchar_t)) {
  std::wstring w = _com_util::FromUtf8(s);
  for (auto& c : w) c = f(c);
  return _com_util::ToUtf8(w);
}

// Formats on the stack first and goes to the heap when the result needs more. The first pass runs
// on a copy of args, since vsnprintf uses up the list it is given and the second pass needs it
// intact. A null format or a formatting error gives an empty string.
std::string VFormat(const char* format, va_list args) {
  if (!format) return std::string();
  va_list copy;
  va_copy(copy, args);
  char small[256];
  int n = std::vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  if (n < 0) return std::string();
  // n leaves out the terminating zero, so 255 characters still fit in small, while 256 need a big
  // buffer of 257.
  if (size_t(n) < sizeof small) return std::string(small, size_t(n));
  std::vector<char> big(size_t(n) + 1);
  std::vsnprintf(big.data(), big.size(), format, args);
  return std::string(big.data(), size_t(n));
}
}  // namespace

CString::CString(const wchar_t* text) : s_(_com_util::ToUtf8(text)) {}
CString::CString(const CStringW& text) : s_(_com_util::ToUtf8(text.str())) {}
CString::CString(const std::wstring& text) : s_(_com_util::ToUtf8(text)) {}
CString& CString::operator=(const wchar_t* text) {
  s_ = _com_util::ToUtf8(text);
  return *this;
}

int CString::CompareNoCase(const char* other) const {
  std::string a = MapCase(s_, MfcToLower);
  std::string b = MapCase(other ? other : "", MfcToLower);
  // The order is that of UTF-8 bytes, not of an alphabet: ą sorts after z. Callers can rely on the
  // sign and on zero, not on the size of the result.
  return a.compare(b);
}

void CString::Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  // The result is complete before s_ changes, so an argument may point into this same string.
  s_ = VFormat(format, args);
  va_end(args);
}

void CString::FormatV(const char* format, va_list args) { s_ = VFormat(format, args); }

void CString::AppendFormat(const char* format, ...) {
  va_list args;
  va_start(args, format);
  s_ += VFormat(format, args);
  va_end(args);
}

int CString::Find(char ch, int start) const {
  if (start < 0) start = 0;
  auto p = s_.find(ch, size_t(start));
  return p == std::string::npos ? -1 : int(p);
}
int CString::Find(const char* sub, int start) const {
  // Unlike the search for a single character, a negative start finds nothing here. A start equal
  // to the length is allowed, and an empty sub is found there.
  if (!sub || start < 0 || size_t(start) > s_.size()) return -1;
  auto p = s_.find(sub, size_t(start));
  return p == std::string::npos ? -1 : int(p);
}
int CString::ReverseFind(char ch) const {
  auto p = s_.rfind(ch);
  return p == std::string::npos ? -1 : int(p);
}
int CString::FindOneOf(const char* chars) const {
  if (!chars) return -1;
  auto p = s_.find_first_of(chars);
  return p == std::string::npos ? -1 : int(p);
}
CString CString::Left(int count) const {
  if (count <= 0) return CString();
  return CString(s_.substr(0, size_t(count)));
}
CString CString::Right(int count) const {
  if (count <= 0) return CString();
  // Without this check the subtraction below would wrap around for a count larger than the length.
  if (size_t(count) >= s_.size()) return *this;
  return CString(s_.substr(s_.size() - size_t(count)));
}
CString CString::Mid(int first) const {
  if (first < 0) first = 0;
  // substr throws when its position lies past the end, hence the test first. A count that is too
  // large needs none, as substr shortens it: Mid(4, 10) of "abcdef" is "ef".
  if (size_t(first) >= s_.size()) return CString();
  return CString(s_.substr(size_t(first)));
}
CString CString::Mid(int first, int count) const {
  if (first < 0) first = 0;
  if (count <= 0 || size_t(first) >= s_.size()) return CString();
  return CString(s_.substr(size_t(first), size_t(count)));
}
CString CString::SpanIncluding(const char* chars) const {
  auto p = s_.find_first_not_of(chars ? chars : "");
  return CString(p == std::string::npos ? s_ : s_.substr(0, p));
}
CString CString::SpanExcluding(const char* chars) const {
  auto p = s_.find_first_of(chars ? chars : "");
  return CString(p == std::string::npos ? s_ : s_.substr(0, p));
}
CString& CString::MakeUpper() {
  s_ = MapCase(s_, MfcToUpper);
  return *this;
}
CString& CString::MakeLower() {
  s_ = MapCase(s_, MfcToLower);
  return *this;
}
CString& CString::MakeReverse() {
  std::wstring w = _com_util::FromUtf8(s_);
  // Reversing the UTF-8 bytes themselves would put the bytes of a multibyte letter in the wrong
  // order.
  std::reverse(w.begin(), w.end());
  s_ = _com_util::ToUtf8(w);
  return *this;
}
static const char kBlanks[] = " \t\r\n\v\f";
CString& CString::Trim() { return TrimRight().TrimLeft(); }
CString& CString::Trim(char ch) { return TrimRight(ch).TrimLeft(ch); }
CString& CString::Trim(const char* chars) { return TrimRight(chars).TrimLeft(chars); }
CString& CString::TrimLeft() { return TrimLeft(kBlanks); }
CString& CString::TrimLeft(char ch) {
  // A zero ch makes an empty set, which trims nothing.
  char chars[2] = {ch, 0};
  return TrimLeft(chars);
}
CString& CString::TrimLeft(const char* chars) {
  auto p = s_.find_first_not_of(chars ? chars : "");
  // No character outside the set means that the whole string is to be trimmed away.
  s_.erase(0, p == std::string::npos ? s_.size() : p);
  return *this;
}
CString& CString::TrimRight() { return TrimRight(kBlanks); }
CString& CString::TrimRight(char ch) {
  char chars[2] = {ch, 0};
  return TrimRight(chars);
}
CString& CString::TrimRight(const char* chars) {
  auto p = s_.find_last_not_of(chars ? chars : "");
  s_.erase(p == std::string::npos ? 0 : p + 1);
  return *this;
}
int CString::Replace(const char* from, const char* to) {
  // An empty from would match at every position and the loop would never end.
  if (!from || !*from) return 0;
  std::string repl = to ? to : "";
  size_t len = std::strlen(from);
  int n = 0;
  // The search goes on after the inserted text, so replacements are not replaced again: "a" to
  // "aa" turns "aba" into "aabaa" and answers 2.
  for (size_t p = s_.find(from); p != std::string::npos; p = s_.find(from, p + repl.size())) {
    s_.replace(p, len, repl);
    ++n;
  }
  return n;
}
int CString::Replace(char from, char to) {
  int n = 0;
  for (auto& c : s_)
    if (c == from) {
      c = to;
      ++n;
    }
  return n;
}
int CString::Remove(char ch) {
  auto before = s_.size();
  s_.erase(std::remove(s_.begin(), s_.end(), ch), s_.end());
  return int(before - s_.size());
}
int CString::Insert(int index, const char* text) {
  if (index < 0) index = 0;
  if (size_t(index) > s_.size()) index = int(s_.size());
  s_.insert(size_t(index), text ? text : "");
  return int(s_.size());
}
int CString::Insert(int index, char ch) {
  char t[2] = {ch, 0};
  return Insert(index, t);
}
int CString::Delete(int index, int count) {
  if (index < 0) index = 0;
  if (count > 0 && size_t(index) < s_.size()) s_.erase(size_t(index), size_t(count));
  return int(s_.size());
}
// Runs of delimiters count as one, so no empty token comes from between them. With "a,,b" and ",",
// start goes 0, 2, 5 while "a" and "b" are returned; the next call sets start to -1. That value,
// not an empty result, is the sign that the tokens are used up.
CString CString::Tokenize(const char* delimiters, int& start) const {
  if (start < 0 || size_t(start) >= s_.size()) {
    start = -1;
    return CString();
  }
  std::string d = delimiters ? delimiters : "";
  size_t b = s_.find_first_not_of(d, size_t(start));
  if (b == std::string::npos) {
    start = -1;
    return CString();
  }
  size_t e = s_.find_first_of(d, b);
  if (e == std::string::npos) e = s_.size();
  start = int(e + 1);
  return CString(s_.substr(b, e - b));
}
char* CString::GetBuffer(int minLength) {
  // This changes the length itself, filling with zeros: GetBuffer(10) on "abc" makes GetLength()
  // 10 until ReleaseBuffer() cuts it back to 3. The pointer holds until the string is next
  // resized.
  if (minLength > 0 && size_t(minLength) > s_.size()) s_.resize(size_t(minLength));
  return s_.data();
}
char* CString::GetBufferSetLength(int length) {
  s_.resize(size_t(length < 0 ? 0 : length));
  return s_.data();
}
void CString::ReleaseBuffer(int newLength) {
  if (newLength < 0) {
    s_.resize(std::strlen(s_.c_str()));
  } else if (size_t(newLength) <= s_.size()) {
    s_.resize(size_t(newLength));
  }
}
std::wstring CString::Wide() const { return _com_util::FromUtf8(s_); }
BSTR CString::AllocSysString() const {
  std::wstring w = Wide();
  return SysAllocStringLen(w.data(), UINT(w.size()));
}

CStringW::CStringW(const char* text) : s_(_com_util::FromUtf8(text)) {}
CStringW::CStringW(const CString& text) : s_(_com_util::FromUtf8(text.str())) {}
void CStringW::Format(const wchar_t* format, ...) {
  if (!format) {
    s_.clear();
    return;
  }
  // vswprintf does not tell the needed size when the buffer is too small, it just fails. So the
  // buffer grows fourfold from 256 and the arguments are started afresh for each try. A genuine
  // formatting error looks the same and ends with an empty string once the size limit is passed.
  std::vector<wchar_t> buf(256);
  for (;;) {
    va_list args;
    va_start(args, format);
    int n = std::vswprintf(buf.data(), buf.size(), format, args);
    va_end(args);
    if (n >= 0 && size_t(n) < buf.size()) {
      s_.assign(buf.data(), size_t(n));
      return;
    }
    if (buf.size() > (1u << 24)) {
      s_.clear();
      return;
    }
    buf.resize(buf.size() * 4);
  }
}
BSTR CStringW::AllocSysString() const { return SysAllocStringLen(s_.data(), UINT(s_.size())); }
