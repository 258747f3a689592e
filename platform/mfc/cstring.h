// CString: MFC's 8-bit string (UTF-8 on this platform), and CStringW, its wide sibling. Each converts
// from the other's characters as MFC does between the ANSI code page and UTF-16.
#pragma once

#include <cstdarg>
#include <string>
#include <string_view>

#include "platform/com/com.h"

class CStringW;

class CString {
 public:
  CString() = default;
  CString(const char* text) : s_(text ? text : "") {}  // NOLINT: implicit as in MFC
  CString(const char* text, int length)
      : s_(text ? std::string(text, size_t(length < 0 ? 0 : length)) : std::string()) {}
  CString(char ch, int repeat = 1) : s_(size_t(repeat < 0 ? 0 : repeat), ch) {}
  CString(const std::string& text) : s_(text) {}        // NOLINT
  CString(std::string&& text) : s_(std::move(text)) {}  // NOLINT
  CString(std::string_view text) : s_(text) {}          // NOLINT
  CString(const wchar_t* text);                         // NOLINT: converts wide text to UTF-8
  CString(const CStringW& text);                        // NOLINT
  CString(const std::wstring& text);                    // NOLINT

  int GetLength() const { return int(s_.size()); }
  bool IsEmpty() const { return s_.empty(); }
  void Empty() { s_.clear(); }
  const char* GetString() const { return s_.c_str(); }
  operator const char*() const { return s_.c_str(); }  // NOLINT
  const std::string& str() const { return s_; }
  std::string& str() { return s_; }
  char GetAt(int i) const { return s_.at(size_t(i)); }
  char operator[](int i) const { return s_.at(size_t(i)); }
  void SetAt(int i, char ch) { s_.at(size_t(i)) = ch; }

  CString& operator=(const char* text) {
    s_ = text ? text : "";
    return *this;
  }
  CString& operator=(const std::string& text) {
    s_ = text;
    return *this;
  }
  CString& operator=(const wchar_t* text);
  CString& operator=(char ch) {
    s_.assign(1, ch);
    return *this;
  }
  CString& operator+=(const CString& other) {
    s_ += other.s_;
    return *this;
  }
  CString& operator+=(const char* text) {
    if (text) s_ += text;
    return *this;
  }
  CString& operator+=(char ch) {
    s_ += ch;
    return *this;
  }
  void Append(const char* text) {
    if (text) s_ += text;
  }
  void Append(const char* text, int length) {
    if (text && length > 0) s_.append(text, size_t(length));
  }
  void AppendChar(char ch) { s_ += ch; }

  friend CString operator+(const CString& a, const CString& b) { return CString(a.s_ + b.s_); }
  friend CString operator+(const CString& a, const char* b) { return CString(a.s_ + (b ? b : "")); }
  friend CString operator+(const char* a, const CString& b) { return CString((a ? a : "") + b.s_); }
  friend CString operator+(const CString& a, char b) { return CString(a.s_ + b); }
  friend bool operator==(const CString& a, const CString& b) { return a.s_ == b.s_; }
  friend bool operator==(const CString& a, const char* b) { return a.s_ == (b ? b : ""); }
  friend bool operator==(const char* a, const CString& b) { return b == a; }
  friend bool operator!=(const CString& a, const CString& b) { return !(a == b); }
  friend bool operator!=(const CString& a, const char* b) { return !(a == b); }
  friend bool operator<(const CString& a, const CString& b) { return a.s_ < b.s_; }

  int Compare(const char* other) const { return s_.compare(other ? other : ""); }
  // Case-insensitive comparison (letters of the Latin alphabets, Polish ones included).
  int CompareNoCase(const char* other) const;

  // printf-style formatting; %s takes 8-bit text, %ls / %S wide text.
  void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void FormatV(const char* format, va_list args);
  void AppendFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));

  int Find(char ch, int start = 0) const;
  int Find(const char* sub, int start = 0) const;
  int ReverseFind(char ch) const;
  int FindOneOf(const char* chars) const;
  CString Left(int count) const;
  CString Right(int count) const;
  CString Mid(int first) const;
  CString Mid(int first, int count) const;
  CString SpanIncluding(const char* chars) const;
  CString SpanExcluding(const char* chars) const;
  CString& MakeUpper();
  CString& MakeLower();
  CString& MakeReverse();
  CString& Trim();
  CString& Trim(char ch);
  CString& Trim(const char* chars);
  CString& TrimLeft();
  CString& TrimLeft(char ch);
  CString& TrimLeft(const char* chars);
  CString& TrimRight();
  CString& TrimRight(char ch);
  CString& TrimRight(const char* chars);
  int Replace(const char* from, const char* to);
  int Replace(char from, char to);
  int Remove(char ch);
  int Insert(int index, const char* text);
  int Insert(int index, char ch);
  int Delete(int index, int count = 1);
  CString Tokenize(const char* delimiters, int& start) const;

  // Direct buffer access as in MFC: GetBuffer(n) gives room for n characters; ReleaseBuffer(-1) cuts at
  // the first zero.
  char* GetBuffer(int minLength = 0);
  char* GetBufferSetLength(int length);
  void ReleaseBuffer(int newLength = -1);

  // Wide copy of the text (BSTR-ready).
  std::wstring Wide() const;
  // A new BSTR of the text; free with SysFreeString.
  BSTR AllocSysString() const;

 private:
  std::string s_;
};

typedef CString CStringA;

class CStringW {
 public:
  CStringW() = default;
  CStringW(const wchar_t* text) : s_(text ? text : L"") {}  // NOLINT
  CStringW(const wchar_t* text, int length)
      : s_(text ? std::wstring(text, size_t(length < 0 ? 0 : length)) : std::wstring()) {}
  CStringW(const std::wstring& text) : s_(text) {}  // NOLINT
  CStringW(const char* text);                       // NOLINT: converts UTF-8 to wide text
  CStringW(const CString& text);                    // NOLINT

  int GetLength() const { return int(s_.size()); }
  bool IsEmpty() const { return s_.empty(); }
  void Empty() { s_.clear(); }
  const wchar_t* GetString() const { return s_.c_str(); }
  operator const wchar_t*() const { return s_.c_str(); }  // NOLINT
  const std::wstring& str() const { return s_; }
  std::wstring& str() { return s_; }
  CStringW& operator=(const wchar_t* text) {
    s_ = text ? text : L"";
    return *this;
  }
  CStringW& operator+=(const wchar_t* text) {
    if (text) s_ += text;
    return *this;
  }
  CStringW& operator+=(const CStringW& other) {
    s_ += other.s_;
    return *this;
  }
  friend bool operator==(const CStringW& a, const CStringW& b) { return a.s_ == b.s_; }
  friend bool operator==(const CStringW& a, const wchar_t* b) { return a.s_ == (b ? b : L""); }
  void Format(const wchar_t* format, ...);
  BSTR AllocSysString() const;

 private:
  std::wstring s_;
};

// Upper and lower case of one code point (Latin-1 and Latin Extended-A, Polish letters included).
wchar_t MfcToUpper(wchar_t ch);
wchar_t MfcToLower(wchar_t ch);
