#include "statement/long_text.h"

#include <cassert>

namespace {

bool EndsWithLineBreak(const std::wstring& text) { return !text.empty() && text.back() == L'\n'; }

bool IsPairAt(const std::wstring& text, size_t at, size_t to) {
  return at + 1 < to && text[at] >= 0xD800 && text[at] <= 0xDBFF && text[at + 1] >= 0xDC00 && text[at + 1] <= 0xDFFF;
}

// The place count characters after at, at most to: a surrogate pair is one character, never cut.
size_t Advance(const std::wstring& text, size_t at, size_t to, size_t count) {
  for (; at < to && count > 0; --count) at += IsPairAt(text, at, to) ? 2 : 1;
  return at;
}

size_t Characters(const std::wstring& text, size_t from, size_t to) {
  size_t n = 0;
  for (size_t at = from; at < to; at = Advance(text, at, to, 1)) ++n;
  return n;
}

// The text with every line break of an edit (CR LF) as the document's line feed.
std::wstring DocumentLineBreaks(const std::wstring& text) {
  std::wstring out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n')) out += text[i];
  return out;
}

// Whether text holds part at the place at.
bool Holds(const std::wstring& text, size_t at, const std::wstring& part) {
  return at <= text.size() && text.compare(at, part.size(), part) == 0;
}

}  // namespace

const wchar_t* LongTextJoin(const std::wstring& piece, size_t limit) {
  const bool full = piece.size() >= limit && Characters(piece, 0, piece.size()) >= limit;
  return full || EndsWithLineBreak(piece) ? L"" : L"\n";
}

std::wstring JoinLongText(const std::vector<std::wstring>& pieces, size_t limit) {
  std::wstring text;
  for (size_t k = 0; k < pieces.size(); ++k) {
    text += pieces[k];
    if (k + 1 < pieces.size()) text += LongTextJoin(pieces[k], limit);
  }
  return text;
}

std::vector<std::wstring> CutLongText(const std::wstring& typed, size_t limit,
                                      const std::vector<std::wstring>& stored) {
  assert(limit > 0);
  const size_t n = stored.size();
  // Shown as stored: kept as stored, a carriage return a filer wrote by reference included.
  if (n > 0 && JoinLongText(stored, limit) == typed) return stored;
  const std::wstring text = DocumentLineBreaks(typed);
  const auto joinAfter = [&](size_t k) { return std::wstring(k + 1 < n ? LongTextJoin(stored[k], limit) : L""); };
  // The stored pieces the text starts with, each with what stands after it...
  size_t head = 0, from = 0;
  for (; head < n && !stored[head].empty(); ++head) {
    const std::wstring part = stored[head] + joinAfter(head);
    if (!Holds(text, from, part) || (head + 1 == n && from + part.size() != text.size())) break;
    from += part.size();
  }
  if (n > 0 && head == n) return stored;
  // ... and those it ends with, from stored[tail] on.
  size_t tail = n, to = text.size();
  while (tail > head && !stored[tail - 1].empty()) {
    const std::wstring part = stored[tail - 1] + joinAfter(tail - 1);
    if (to < from + part.size() || !Holds(text, to - part.size(), part)) break;
    to -= part.size();
    --tail;
  }
  // What lies between is cut anew, every piece of the full length but the last. Before a kept piece that one
  // must end where the kept one begins: at the full length or with a line break; else the kept piece is cut
  // with it.
  while (tail < n && to > from && text[to - 1] != L'\n' && Characters(text, from, to) % limit != 0) {
    to += stored[tail].size() + joinAfter(tail).size();
    ++tail;
  }
  // A kept piece's line break with nothing after it is the text's own.
  if (to == from && tail == n && head > 0 && !joinAfter(head - 1).empty()) {
    --head;
    from -= stored[head].size() + 1;
  }
  std::vector<std::wstring> pieces(stored.begin(), stored.begin() + std::ptrdiff_t(head));
  const size_t first = pieces.size();
  for (size_t at = from; at < to;) {
    const size_t end = Advance(text, at, to, limit);
    pieces.push_back(text.substr(at, end - at));
    at = end;
  }
  // A shorter last piece before a kept one ends its paragraph by the join, as the kept pieces do.
  if (tail < n && pieces.size() > first && Characters(text, from, to) % limit != 0) {
    const std::wstring trimmed = pieces.back().substr(0, pieces.back().size() - 1);
    if (!trimmed.empty() && !EndsWithLineBreak(trimmed)) pieces.back() = trimmed;
  }
  pieces.insert(pieces.end(), stored.begin() + std::ptrdiff_t(tail), stored.end());
  return pieces;
}
