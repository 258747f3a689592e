// The registry's file: the text that keeps both trees, read and parsed, and written whole through a
// temporary file renamed over the old one.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "platform/base/parse_number.h"
#include "platform/base/text_lines.h"
#include "platform/base/whole_file.h"
#include "platform/com/comdef.h"
#include "platform/com/registry_tree.h"

namespace registry_impl {

namespace {

// ---- file format ---------------------------------------------------------------------------------
// esf-registry 1
// key HKCR "CLSID" "{...}"
// value "" sz "text"          (sz, expand_sz: text; dword: number; other types: hex bytes)
void AppendQuoted(std::string& out, const std::wstring& text) {
  out += '"';
  // Works on the UTF-8 bytes; those from 0x80 up pass unchanged. Control characters must be
  // escaped because the file is parsed line by line: a line feed inside a value is written as
  // \x0a.
  for (char c : _com_util::ToUtf8(text)) {
    unsigned char u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20 || u == 0x7F) {
      // Backslash, x, two digits and the terminating zero.
      char buf[5];
      std::snprintf(buf, sizeof buf, "\\x%02x", u);
      out += buf;
    } else {
      out += c;
    }
  }
  out += '"';
}

}  // namespace

// Accepts values stored with or without a terminating zero. Bytes at the end that do not fill a
// whole wchar_t are ignored by the division.
std::wstring TextOf(const Value& v) {
  size_t n = v.data.size() / sizeof(wchar_t);
  std::wstring s(reinterpret_cast<const wchar_t*>(v.data.data()), n);
  while (!s.empty() && s.back() == L'\0') s.pop_back();
  return s;
}

namespace {

// path holds pointers to the key names from the root down to n; each level pushes its name before
// descending and pops it afterwards.
void SerializeNode(std::string& out, const Node& n, int root, std::vector<const std::wstring*>& path) {
  // A key without values still gets its line, or it would vanish on the next load. A root exists
  // anyway and needs one just for its own values.
  if (!path.empty() || !n.values.empty()) {
    out += "key ";
    out += kRootShort[root];
    for (auto* p : path) {
      out += ' ';
      AppendQuoted(out, *p);
    }
    out += '\n';
    for (auto& [name, v] : n.values) {
      out += "value ";
      AppendQuoted(out, name);
      switch (v.type) {
        case REG_SZ:
        case REG_EXPAND_SZ:
          out += v.type == REG_SZ ? " sz " : " expand_sz ";
          AppendQuoted(out, TextOf(v));
          break;
        case REG_DWORD:
          // A REG_DWORD of another length falls through to the hex form, which keeps its type and
          // bytes: two bytes 01 02 become "type4 0102."
          if (v.data.size() == sizeof(DWORD)) {
            DWORD d;
            std::memcpy(&d, v.data.data(), sizeof d);
            out += " dword " + std::to_string(d);
            break;
          }
          [[fallthrough]];
        default: {
          out += " type" + std::to_string(v.type) + " ";
          char buf[3];
          for (BYTE b : v.data) {
            std::snprintf(buf, sizeof buf, "%02x", b);
            out += buf;
          }
          out += '.';  // marks the end, also of an empty value
        }
      }
      out += '\n';
    }
  }
  // Subkeys come after the key's own values because a value line belongs to the last key line
  // before it.
  for (auto& [k, child] : n.subkeys) {
    path.push_back(&child->name);
    SerializeNode(out, *child, root, path);
    path.pop_back();
  }
}

}  // namespace

std::string Serialize(const Trees& t) {
  std::string out = "esf-registry 1\n";
  for (int i = 0; i < kRoots; ++i) {
    std::vector<const std::wstring*> path;
    SerializeNode(out, *t.roots[i], i, path);
  }
  return out;
}

namespace {

// A cursor over one line; the reading methods skip blanks before they look. Quoted reverses the
// escapes of AppendQuoted.
class LineParser {
 public:
  explicit LineParser(const std::string& line) : s_(line) {}
  void SkipSpace() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\r')) ++i_;
  }
  bool AtEnd() {
    SkipSpace();
    return i_ >= s_.size();
  }
  // Returns an empty word at the end of the line.
  std::string Word() {
    SkipSpace();
    size_t b = i_;
    while (i_ < s_.size() && s_[i_] != ' ' && s_[i_] != '\t' && s_[i_] != '\r') ++i_;
    return s_.substr(b, i_ - b);
  }
  [[nodiscard]] bool Quoted(std::wstring* out, std::string* err) {
    SkipSpace();
    if (i_ >= s_.size() || s_[i_] != '"') return Fail(err, "expected a quoted text");
    ++i_;
    // The bytes are collected first and converted as a whole, since an escape may supply just one
    // byte of a longer UTF-8 sequence.
    std::string raw;
    while (true) {
      if (i_ >= s_.size()) return Fail(err, "unterminated text");
      char c = s_[i_++];
      if (c == '"') break;
      if (c == '\\') {
        if (i_ >= s_.size()) return Fail(err, "unterminated text");
        char e = s_[i_++];
        if (e == '\\' || e == '"') {
          raw += e;
        } else if (e == 'x' && i_ + 2 <= s_.size() && std::isxdigit(static_cast<unsigned char>(s_[i_])) &&
                   std::isxdigit(static_cast<unsigned char>(s_[i_ + 1]))) {
          // Exactly two hex digits are taken, so in "\x0a1" the 1 is ordinary text.
          raw += char(std::strtoul(s_.substr(i_, 2).c_str(), nullptr, 16));
          i_ += 2;
        } else {
          return Fail(err, "bad escape in text");
        }
      } else {
        raw += c;
      }
    }
    *out = _com_util::FromUtf8(raw);
    return true;
  }

 private:
  [[nodiscard]] static bool Fail(std::string* err, const char* what) {
    *err = what;
    return false;
  }
  const std::string& s_;
  size_t i_ = 0;
};

// The counterpart of TextOf: adds the one terminating zero that the file does not show.
Value MakeText(DWORD type, const std::wstring& text) {
  Value v;
  v.type = type;
  v.data.resize((text.size() + 1) * sizeof(wchar_t));
  std::memcpy(v.data.data(), text.c_str(), v.data.size());
  return v;
}

// Expects *v to be empty, as the bytes of the hex form are appended to it. On failure *err is set,
// without the line number, which Parse adds.
[[nodiscard]] bool ParseValue(LineParser& p, Value* v, std::string* err) {
  std::string type = p.Word();
  if (type == "sz" || type == "expand_sz") {
    std::wstring text;
    if (!p.Quoted(&text, err)) return false;
    *v = MakeText(type == "sz" ? REG_SZ : REG_EXPAND_SZ, text);
    return true;
  }
  if (type == "dword") {
    DWORD dd = 0;
    if (!ParseWholeNumber<DWORD>(p.Word(), &dd)) {
      *err = "bad number";
      return false;
    }
    v->type = REG_DWORD;
    v->data.resize(sizeof(DWORD));
    std::memcpy(v->data.data(), &dd, sizeof dd);
    return true;
  }
  if (type.rfind("type", 0) == 0 && type.size() > 4) {
    DWORD t = 0;
    // The type number is the rest of the word: "type3" gives 3.
    const bool typed = ParseWholeNumber<DWORD>(std::string_view(type).substr(4), &t);
    std::string hex = p.Word();
    // The closing dot tells a complete value from a line cut short. "0aff." has 4 digits and
    // passes, "0af." has 3 and fails, and "." alone is a value without bytes.
    if (!typed || hex.empty() || hex.back() != '.' || (hex.size() - 1) % 2) {
      *err = "bad binary value";
      return false;
    }
    v->type = t;
    // The bound stops before the dot: for "0aff." i takes the values 0 and 2.
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
      if (!std::isxdigit(static_cast<unsigned char>(hex[i])) ||
          !std::isxdigit(static_cast<unsigned char>(hex[i + 1]))) {
        *err = "bad binary value";
        return false;
      }
      v->data.push_back(BYTE(std::strtoul(hex.substr(i, 2).c_str(), nullptr, 16)));
    }
    return true;
  }
  *err = "unknown value type '" + type + "'";
  return false;
}

}  // namespace

// Fills *out while reading, so after a failure it holds the lines before the bad one and must be
// discarded, as SetStorage does.
[[nodiscard]] bool Parse(const std::string& text, Trees* out, std::string* err) {
  // A file edited by hand on any system reads alike: LF, CR LF or CR alone ends its lines.
  TextLines lines(text);
  std::string_view line;
  int lineNo = 0;
  bool header = false;
  Node* current = nullptr;
  while (lines.Next(&line)) {
    ++lineNo;
    const std::string lineText(line);  // the parser holds on to its text
    LineParser p(lineText);
    if (p.AtEnd()) continue;
    std::string word = p.Word();
    // Comment lines may also stand before the header. They are not kept in the trees, so the next
    // write of the file drops them.
    if (word[0] == '#') continue;
    std::string what;
    if (!header) {
      if (word != "esf-registry" || p.Word() != "1" || !p.AtEnd()) {
        *err = "line " + std::to_string(lineNo) + ": not a registry file (expected \"esf-registry 1\")";
        return false;
      }
      header = true;
      continue;
    }
    if (word == "key") {
      std::string root = p.Word();
      int r = root == kRootShort[0] ? 0 : root == kRootShort[1] ? 1 : -1;
      if (r < 0) {
        what = "unknown root '" + root + "'";
      } else {
        // A key line gives the full path from its root, and missing levels are created on the way.
        // The same key on two lines is merged, and a line with just the root makes the root
        // current.
        current = out->roots[r].get();
        while (what.empty() && !p.AtEnd()) {
          std::wstring name;
          if (!p.Quoted(&name, &what)) break;
          // Such a name could not be reached through the registry functions, because SplitPath
          // splits at backslashes and drops empty parts.
          if (name.empty() || name.find(L'\\') != std::wstring::npos) {
            what = "bad key name";
            break;
          }
          auto& child = current->subkeys[name];
          if (!child) {
            child = std::make_shared<Node>();
            child->name = name;
          }
          current = child.get();
        }
      }
    } else if (word == "value") {
      std::wstring name;
      Value v;
      if (!current) {
        what = "value before any key";
      } else if (p.Quoted(&name, &what) && ParseValue(p, &v, &what)) {
        if (!p.AtEnd())
          what = "unexpected text after the value";
        else
          current->values[name] = std::move(v);
      }
    } else {
      what = "unknown line '" + word + "'";
    }
    if (!what.empty()) {
      *err = "line " + std::to_string(lineNo) + ": " + what;
      return false;
    }
  }
  // Reached when the text has nothing but blank or comment lines. A file of length zero is thus an
  // error, while a missing file is an empty registry.
  if (!header) {
    *err = text.empty() ? "empty file" : "not a registry file (expected \"esf-registry 1\")";
    return false;
  }
  return true;
}

namespace {

// A registry of every class of several modules is some kilobytes; a file far larger is no registry.
constexpr size_t kMaxRegistryBytes = 64u * 1024 * 1024;

std::string Describe(const std::string& path, const std::string& what) {
  return "registry file '" + path + "': " + what;
}

[[nodiscard]] bool MakeParents(const std::string& path, std::string* err) {
  // Starts at 1 to pass over a leading slash and leaves out the last component: "/a/b/reg" creates
  // "/a" and "/a/b".
  for (size_t pos = path.find('/', 1); pos != std::string::npos; pos = path.find('/', pos + 1)) {
    std::string dir = path.substr(0, pos);
    // Folders that exist already are the normal case; new ones are accessible to the owner alone.
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
      *err = "cannot create folder '" + dir + "': " + std::strerror(errno);
      return false;
    }
  }
  return true;
}

}  // namespace

// Writes the trees to the file: a temporary file beside it, flushed, then renamed over it.
bool Save(State& s, std::string* err) {
  // A registry in memory has nothing to write and counts as saved.
  if (s.path.empty()) return true;
  std::string why;
  if (!MakeParents(s.path, &why)) {
    *err = Describe(s.path, why);
    return false;
  }
  // The whole text is built before the write begins; the result is an errno code, 0 for success.
  if (const int rc = WriteWholeFile(s.path, Serialize(s.trees), 0600, true); rc != 0) {
    *err = Describe(s.path, std::string("cannot write: ") + std::strerror(rc));
    return false;
  }
  return true;
}

[[nodiscard]] bool Load(const std::string& path, Trees* out, std::string* err) {
  std::string text;
  // A file beyond the size limit is reported as a read failure, which marks the registry broken in
  // SetStorage.
  if (const int rc = ReadWholeFile(path, kMaxRegistryBytes, &text); rc != 0) {
    if (rc == ENOENT) return true;  // no file yet: empty registry
    *err = Describe(path, "cannot read: " + WholeFileReadFailure(path, rc, kMaxRegistryBytes));
    return false;
  }
  std::string why;
  if (!Parse(text, out, &why)) {
    *err = Describe(path, "damaged: " + why);
    return false;
  }
  return true;
}

}  // namespace registry_impl
