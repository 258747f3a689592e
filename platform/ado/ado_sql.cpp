// The one place where the T-SQL forms of the module's statements become SQLite text. A small
// tokenizer keeps string literals, quoted names and comments intact; the rules work on tokens.
#include <cwctype>
#include <iterator>
#include <string>
#include <vector>

#include "platform/ado/ado_internal.h"
#include "platform/base/text_util.h"

namespace {

enum class Tok { Space, Comment, String, Quoted, Word, Number, Punct };

struct Token {
  Tok kind;
  std::wstring text;
};

bool IsWordStart(wchar_t c) { return std::iswalpha(c) || c == L'_' || c == L'@' || c == L'#' || c > 127; }
bool IsWordChar(wchar_t c) { return IsWordStart(c) || std::iswdigit(c) || c == L'$'; }

std::vector<Token> Tokenize(const std::wstring& s) {
  std::vector<Token> out;
  size_t i = 0;
  const size_t n = s.size();
  while (i < n) {
    const size_t start = i;
    const wchar_t c = s[i];
    Tok kind;
    if (std::iswspace(c)) {
      while (i < n && std::iswspace(s[i])) ++i;
      kind = Tok::Space;
    } else if (c == L'-' && i + 1 < n && s[i + 1] == L'-') {
      while (i < n && s[i] != L'\n') ++i;
      kind = Tok::Comment;
    } else if (c == L'/' && i + 1 < n && s[i + 1] == L'*') {
      i += 2;
      while (i < n && !(s[i] == L'*' && i + 1 < n && s[i + 1] == L'/')) ++i;
      i = i < n ? i + 2 : n;
      kind = Tok::Comment;
    } else if (c == L'\'') {
      ++i;
      while (i < n) {
        if (s[i] == L'\'') {
          if (i + 1 < n && s[i + 1] == L'\'') {
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        ++i;
      }
      kind = Tok::String;
    } else if (c == L'"' || c == L'[' || c == L'`') {
      const wchar_t close = c == L'[' ? L']' : c;
      ++i;
      while (i < n && s[i] != close) ++i;
      i = i < n ? i + 1 : n;
      kind = Tok::Quoted;
    } else if (std::iswdigit(c) || (c == L'.' && i + 1 < n && std::iswdigit(s[i + 1]))) {
      while (i < n && (std::iswalnum(s[i]) || s[i] == L'.')) ++i;
      kind = Tok::Number;
    } else if (IsWordStart(c)) {
      while (i < n && IsWordChar(s[i])) ++i;
      kind = Tok::Word;
    } else {
      static const wchar_t* const kTwo[] = {L"<=", L">=", L"<>", L"!=", L"||", L"=="};
      i += 1;
      for (const wchar_t* two : kTwo)
        if (c == two[0] && start + 1 < n && s[start + 1] == two[1]) i = start + 2;
      kind = Tok::Punct;
    }
    out.push_back({kind, s.substr(start, i - start)});
  }
  return out;
}

bool Is(const Token& t, const wchar_t* word) {
  if (t.kind != Tok::Word && t.kind != Tok::Punct) return false;
  return ado::EqualNoCase(t.text, word);
}
bool Significant(const Token& t) { return t.kind != Tok::Space && t.kind != Tok::Comment; }

class Rewriter {
 public:
  Rewriter(std::vector<Token> tokens, LONG spid) : t_(std::move(tokens)), spid_(spid) {}

  ado::RewriteResult Run() {
    ado::RewriteResult r;
    Spid();
    Functions();
    r.outputSelect = OutputSelect();
    Top();
    Concatenation();
    std::wstring text;
    for (const Token& tok : t_) text += tok.text;
    r.sql = ado::ToUtf8(text);
    return r;
  }

 private:
  // Index of the next significant token after i (t_.size() when none).
  size_t Next(size_t i) const {
    for (++i; i < t_.size(); ++i)
      if (Significant(t_[i])) return i;
    return t_.size();
  }
  size_t Prev(size_t i) const {
    while (i-- > 0)
      if (Significant(t_[i])) return i;
    return t_.size();
  }
  bool IsAt(size_t i, const wchar_t* word) const { return i < t_.size() && Is(t_[i], word); }
  // Index of the ')' matching the '(' at open, or t_.size().
  size_t Matching(size_t open) const {
    int depth = 0;
    for (size_t i = open; i < t_.size(); ++i) {
      if (IsAt(i, L"(")) ++depth;
      if (IsAt(i, L")") && --depth == 0) return i;
    }
    return t_.size();
  }
  size_t MatchingOpen(size_t close) const {
    int depth = 0;
    for (size_t i = close + 1; i-- > 0;) {
      if (IsAt(i, L")")) ++depth;
      if (IsAt(i, L"(") && --depth == 0) return i;
    }
    return t_.size();
  }
  void Erase(size_t i) { t_[i] = {Tok::Space, L""}; }

  // @@SPID: this connection's number.
  void Spid() {
    for (Token& tok : t_)
      if (tok.kind == Tok::Word && ado::EqualNoCase(tok.text, L"@@SPID")) tok = {Tok::Number, std::to_wstring(spid_)};
  }

  // GETDATE(), ISNULL(, SUBSTRING(, LEN(x).
  void Functions() {
    for (size_t i = 0; i < t_.size(); ++i) {
      if (t_[i].kind != Tok::Word) continue;
      const size_t open = Next(i);
      if (!IsAt(open, L"(")) continue;
      if (Is(t_[i], L"GETDATE")) {
        t_[i].text = L"esf_getdate";
      } else if (Is(t_[i], L"ISNULL")) {
        t_[i].text = L"IFNULL";
      } else if (Is(t_[i], L"SUBSTRING")) {
        t_[i].text = L"substr";
      } else if (Is(t_[i], L"LEN")) {
        // LEN ignores trailing blanks.
        const size_t close = Matching(open);
        if (close == t_.size()) continue;
        t_[i].text = L"length";
        t_[open].text = L"(rtrim(";
        t_[close].text = L"))";
      }
    }
  }

  // "SELECT ?=expr" at the start of the statement: the marker becomes the output of the statement.
  bool OutputSelect() {
    const size_t sel = Next(size_t(-1));
    if (!IsAt(sel, L"SELECT")) return false;
    const size_t q = Next(sel);
    if (!IsAt(q, L"?")) return false;
    const size_t eq = Next(q);
    if (!IsAt(eq, L"=")) return false;
    size_t end = eq + 1;
    while (end < t_.size() && !Significant(t_[end])) ++end;
    for (size_t i = q; i < end; ++i) Erase(i);
    if (sel + 1 < t_.size() && t_[sel + 1].kind != Tok::Space) t_[sel].text += L" ";
    return true;
  }

  // SELECT [DISTINCT] TOP n ... -> SELECT [DISTINCT] ... LIMIT n, at the end of that SELECT.
  void Top() {
    for (size_t i = 0; i < t_.size(); ++i) {
      if (!IsAt(i, L"SELECT")) continue;
      size_t top = Next(i);
      if (IsAt(top, L"DISTINCT") || IsAt(top, L"ALL")) top = Next(top);
      if (!IsAt(top, L"TOP")) continue;
      size_t num = Next(top);
      size_t last = num;
      if (IsAt(num, L"(")) {
        num = Next(num);
        last = Next(num);
        if (!IsAt(last, L")")) continue;
      }
      if (num >= t_.size() || t_[num].kind != Tok::Number) continue;
      const std::wstring count = t_[num].text;
      size_t after = last + 1;
      while (after < t_.size() && t_[after].kind == Tok::Space) ++after;
      for (size_t k = top; k < after; ++k) Erase(k);
      // The end: a ')' closing an enclosing group, a ';', or the end of the text.
      int depth = 0;
      size_t end = t_.size();
      for (size_t k = last + 1; k < t_.size(); ++k) {
        if (IsAt(k, L"(")) ++depth;
        if (IsAt(k, L")") && depth-- == 0) {
          end = k;
          break;
        }
        if (IsAt(k, L";") && depth == 0) {
          end = k;
          break;
        }
      }
      // Keep trailing blanks after the clause.
      size_t at = end;
      while (at > last + 1 && !Significant(t_[at - 1])) --at;
      t_.insert(t_.begin() + long(at), Token{Tok::Word, L" LIMIT " + count});
    }
  }

  // A group "( ... CASE ... THEN|ELSE 'text' ... )" gives text.
  bool TextCaseGroup(size_t close) const {
    const size_t open = MatchingOpen(close);
    if (open >= t_.size()) return false;
    int depth = 0;
    bool sawCase = false;
    for (size_t k = open + 1; k < close; ++k) {
      if (IsAt(k, L"(")) ++depth;
      if (IsAt(k, L")")) --depth;
      if (depth != 0) continue;
      if (IsAt(k, L"CASE")) sawCase = true;
      if (sawCase && (IsAt(k, L"THEN") || IsAt(k, L"ELSE"))) {
        const size_t v = Next(k);
        if (v < close && t_[v].kind == Tok::String) return true;
      }
    }
    return false;
  }

  // '+' next to text is concatenation.
  void Concatenation() {
    for (size_t i = 0; i < t_.size(); ++i) {
      if (!IsAt(i, L"+")) continue;
      const size_t p = Prev(i), n = Next(i);
      if (p >= t_.size() || n >= t_.size()) continue;
      const bool text = t_[p].kind == Tok::String || t_[n].kind == Tok::String || (IsAt(p, L")") && TextCaseGroup(p)) ||
                        (IsAt(n, L"(") && TextCaseGroup(Matching(n)));
      if (text) t_[i].text = L"||";
    }
  }

  std::vector<Token> t_;
  LONG spid_;
};

// Whether the text holds none of what the rules above change, so that it is its own SQLite text: no '@'
// (@@SPID), no '+', no '?' before a '=' (or a comment), and none of the rewritten names anywhere, compared
// as the rules compare them. Most texts are so; one that only seems to hold a form takes the long way.
bool NothingToRewrite(const std::wstring& s) {
  static const wchar_t* const kNames[] = {L"TOP", L"LEN", L"ISNULL", L"GETDATE", L"SUBSTRING"};
  wint_t first[std::size(kNames)];
  for (size_t k = 0; k < std::size(kNames); ++k) first[k] = FoldCase(kNames[k][0]);
  const size_t n = s.size();
  for (size_t i = 0; i < n; ++i) {
    const wchar_t c = s[i];
    if (c == L'@' || c == L'+') return false;
    if (c == L'?') {
      size_t k = i + 1;
      while (k < n && std::iswspace(s[k])) ++k;
      if (k < n && (s[k] == L'=' || s[k] == L'-' || s[k] == L'/')) return false;
    }
    const wint_t lower = FoldCase(c);
    for (size_t m = 0; m < std::size(kNames); ++m) {
      if (lower != first[m]) continue;
      const wchar_t* name = kNames[m];
      size_t k = 1;
      while (name[k] && i + k < n && FoldCase(s[i + k]) == FoldCase(name[k])) ++k;
      if (!name[k]) return false;
    }
  }
  return true;
}

}  // namespace

namespace ado {
RewriteResult Rewrite(const std::wstring& sql, LONG spid) {
  if (NothingToRewrite(sql)) return {ado::ToUtf8(sql), false};
  return Rewriter(Tokenize(sql), spid).Run();
}
}  // namespace ado

AdoRewrittenSql AdoRewriteSql(const std::wstring& sql, LONG spid) {
  ado::RewriteResult r = ado::Rewrite(sql, spid);
  return {r.sql, r.outputSelect};
}
