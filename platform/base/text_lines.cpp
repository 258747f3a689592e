#include "platform/base/text_lines.h"

bool TextLines::Next(std::string_view* line) {
  if (rest_.empty()) return false;
  const size_t end = rest_.find_first_of("\r\n");
  if (end == std::string_view::npos) {
    *line = rest_;
    rest_ = {};
    return true;
  }
  *line = rest_.substr(0, end);
  const bool pair = rest_[end] == '\r' && end + 1 < rest_.size() && rest_[end + 1] == '\n';
  rest_.remove_prefix(end + (pair ? 2 : 1));
  return true;
}

bool StreamTextLines::Next(std::string_view* line) {
  while (!lines_.Next(line)) {
    // A piece ends at LF: a CR alone inside it ends lines of its own.
    if (!std::getline(in_, piece_)) return false;
    if (!in_.eof()) piece_ += '\n';
    lines_ = TextLines(piece_);
  }
  return true;
}
