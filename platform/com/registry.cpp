#include "platform/com/registry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>

#include "platform/com/comdef.h"

namespace {

struct NoCaseLess {
  bool operator()(const std::wstring& a, const std::wstring& b) const {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
      wint_t x = std::towlower(wint_t(a[i])), y = std::towlower(wint_t(b[i]));
      if (x != y) return x < y;
    }
    return a.size() < b.size();
  }
};

struct Value {
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
};

struct Node {
  std::wstring name;
  std::map<std::wstring, std::shared_ptr<Node>, NoCaseLess> subkeys;
  std::map<std::wstring, Value, NoCaseLess> values;
  bool deleted = false;
};
using NodePtr = std::shared_ptr<Node>;

NodePtr Clone(const Node& n) {
  auto c = std::make_shared<Node>();
  c->name = n.name;
  c->values = n.values;
  for (auto& [k, v] : n.subkeys) c->subkeys.emplace(k, Clone(*v));
  return c;
}

void MarkDeleted(Node& n) {
  n.deleted = true;
  for (auto& [k, v] : n.subkeys) MarkDeleted(*v);
}

constexpr int kRoots = 2;
const wchar_t* const kRootNames[kRoots] = {L"HKEY_CLASSES_ROOT", L"HKEY_CURRENT_USER"};
const char* const kRootShort[kRoots] = {"HKCR", "HKCU"};

struct Trees {
  NodePtr roots[kRoots];
  Trees() {
    for (auto& r : roots) r = std::make_shared<Node>();
  }
  Trees CloneAll() const {
    Trees t;
    for (int i = 0; i < kRoots; ++i) t.roots[i] = Clone(*roots[i]);
    return t;
  }
  void MarkAllDeleted() {
    for (auto& r : roots) MarkDeleted(*r);
  }
};

struct State {
  std::recursive_mutex mutex;
  bool configured = false;
  Trees trees;
  std::string path;  // empty: memory only
  bool broken = false;
  std::string lastError;
  int batchDepth = 0;
  std::unique_ptr<Trees> batchSnapshot;
  std::map<uintptr_t, NodePtr> handles;
  uintptr_t nextHandle = 0x1000;
};

State& S() {
  static State* s = new State;  // never destroyed: handles may be closed by late destructors
  return *s;
}

// ---- file format ---------------------------------------------------------------------------------
// esf-registry 1
// key HKCR "CLSID" "{...}"
// value "" sz "text"          (sz, expand_sz: text; dword: number; other types: hex bytes)
void AppendQuoted(std::string& out, const std::wstring& text) {
  out += '"';
  for (char c : _com_util::ToUtf8(text)) {
    unsigned char u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20 || u == 0x7F) {
      char buf[5];
      std::snprintf(buf, sizeof buf, "\\x%02x", u);
      out += buf;
    } else {
      out += c;
    }
  }
  out += '"';
}

std::wstring TextOf(const Value& v) {
  size_t n = v.data.size() / sizeof(wchar_t);
  std::wstring s(reinterpret_cast<const wchar_t*>(v.data.data()), n);
  while (!s.empty() && s.back() == L'\0') s.pop_back();
  return s;
}

void SerializeNode(std::string& out, const Node& n, int root, std::vector<const std::wstring*>& path) {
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
  for (auto& [k, child] : n.subkeys) {
    path.push_back(&child->name);
    SerializeNode(out, *child, root, path);
    path.pop_back();
  }
}

std::string Serialize(const Trees& t) {
  std::string out = "esf-registry 1\n";
  for (int i = 0; i < kRoots; ++i) {
    std::vector<const std::wstring*> path;
    SerializeNode(out, *t.roots[i], i, path);
  }
  return out;
}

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
  std::string Word() {
    SkipSpace();
    size_t b = i_;
    while (i_ < s_.size() && s_[i_] != ' ' && s_[i_] != '\t' && s_[i_] != '\r') ++i_;
    return s_.substr(b, i_ - b);
  }
  bool Quoted(std::wstring* out, std::string* err) {
    SkipSpace();
    if (i_ >= s_.size() || s_[i_] != '"') return Fail(err, "expected a quoted text");
    ++i_;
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
  static bool Fail(std::string* err, const char* what) {
    *err = what;
    return false;
  }
  const std::string& s_;
  size_t i_ = 0;
};

Value MakeText(DWORD type, const std::wstring& text) {
  Value v;
  v.type = type;
  v.data.resize((text.size() + 1) * sizeof(wchar_t));
  std::memcpy(v.data.data(), text.c_str(), v.data.size());
  return v;
}

bool ParseValue(LineParser& p, Value* v, std::string* err) {
  std::string type = p.Word();
  if (type == "sz" || type == "expand_sz") {
    std::wstring text;
    if (!p.Quoted(&text, err)) return false;
    *v = MakeText(type == "sz" ? REG_SZ : REG_EXPAND_SZ, text);
    return true;
  }
  if (type == "dword") {
    std::string num = p.Word();
    char* end = nullptr;
    errno = 0;
    unsigned long long d = std::strtoull(num.c_str(), &end, 10);
    if (num.empty() || *end || errno || d > 0xFFFFFFFFull) {
      *err = "bad number";
      return false;
    }
    v->type = REG_DWORD;
    v->data.resize(sizeof(DWORD));
    DWORD dd = DWORD(d);
    std::memcpy(v->data.data(), &dd, sizeof dd);
    return true;
  }
  if (type.rfind("type", 0) == 0 && type.size() > 4) {
    char* end = nullptr;
    unsigned long t = std::strtoul(type.c_str() + 4, &end, 10);
    std::string hex = p.Word();
    if (*end || hex.empty() || hex.back() != '.' || (hex.size() - 1) % 2) {
      *err = "bad binary value";
      return false;
    }
    v->type = DWORD(t);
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

bool Parse(const std::string& text, Trees* out, std::string* err) {
  std::istringstream in(text);
  std::string line;
  int lineNo = 0;
  bool header = false;
  Node* current = nullptr;
  while (std::getline(in, line)) {
    ++lineNo;
    LineParser p(line);
    if (p.AtEnd()) continue;
    std::string word = p.Word();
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
        current = out->roots[r].get();
        while (what.empty() && !p.AtEnd()) {
          std::wstring name;
          if (!p.Quoted(&name, &what)) break;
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
  if (!header) {
    *err = text.empty() ? "empty file" : "not a registry file (expected \"esf-registry 1\")";
    return false;
  }
  return true;
}

std::string Describe(const std::string& path, const std::string& what) {
  return "registry file '" + path + "': " + what;
}

bool MakeParents(const std::string& path, std::string* err) {
  for (size_t pos = path.find('/', 1); pos != std::string::npos; pos = path.find('/', pos + 1)) {
    std::string dir = path.substr(0, pos);
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
      *err = "cannot create folder '" + dir + "': " + std::strerror(errno);
      return false;
    }
  }
  return true;
}

// Writes the trees to the file: a temporary file beside it, flushed, then renamed over it.
bool Save(State& s, std::string* err) {
  if (s.path.empty()) return true;
  std::string why;
  if (!MakeParents(s.path, &why)) {
    *err = Describe(s.path, why);
    return false;
  }
  std::string text = Serialize(s.trees);
  std::string tmp = s.path + ".tmp" + std::to_string(getpid());
  int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    *err = Describe(s.path, std::string("cannot write: ") + std::strerror(errno));
    return false;
  }
  const char* p = text.data();
  size_t left = text.size();
  bool ok = true;
  while (left && ok) {
    ssize_t n = write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
      ok = false;
    else
      p += n, left -= size_t(n);
  }
  int saved = errno;
  if (ok && fsync(fd) != 0) ok = false, saved = errno;
  if (close(fd) != 0 && ok) ok = false, saved = errno;
  if (ok && rename(tmp.c_str(), s.path.c_str()) != 0) ok = false, saved = errno;
  if (!ok) {
    unlink(tmp.c_str());
    *err = Describe(s.path, std::string("cannot write: ") + std::strerror(saved));
    return false;
  }
  return true;
}

bool Load(const std::string& path, Trees* out, std::string* err) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (errno == ENOENT) return true;  // no file yet: empty registry
    *err = Describe(path, std::string("cannot read: ") + std::strerror(errno));
    return false;
  }
  std::ostringstream buf;
  buf << in.rdbuf();
  if (in.bad()) {
    *err = Describe(path, "cannot read");
    return false;
  }
  std::string why;
  if (!Parse(buf.str(), out, &why)) {
    *err = Describe(path, "damaged: " + why);
    return false;
  }
  return true;
}

void SetStorage(State& s, const std::string& path) {
  for (auto& [h, node] : s.handles) node->deleted = true;
  s.handles.clear();
  s.trees.MarkAllDeleted();
  s.trees = Trees();
  s.path = path;
  s.broken = false;
  s.lastError.clear();
  s.batchDepth = 0;
  s.batchSnapshot.reset();
  s.configured = true;
  if (!path.empty()) {
    std::string err;
    Trees t;
    if (Load(path, &t, &err)) {
      s.trees = std::move(t);
    } else {
      s.broken = true;
      s.lastError = err;
    }
  }
}

State& Locked(std::unique_lock<std::recursive_mutex>& lock) {
  State& s = S();
  lock = std::unique_lock<std::recursive_mutex>(s.mutex);
  if (!s.configured) {
    const char* env = std::getenv("ESF_REGISTRY");
    SetStorage(s, env && *env ? env : "");
  }
  return s;
}

// ---- changes -------------------------------------------------------------------------------------
// Runs one change: outside a batch it is written at once and undone when the write fails.
template <class F>
LONG Change(State& s, F&& change) {
  if (s.batchDepth > 0 || s.path.empty()) return change();
  Trees before = s.trees.CloneAll();
  LONG rc = change();
  if (rc != ERROR_SUCCESS) return rc;
  std::string err;
  if (!Save(s, &err)) {
    s.lastError = err;
    s.trees.MarkAllDeleted();
    s.trees = std::move(before);
    return ERROR_CANTWRITE;
  }
  return rc;
}

NodePtr Resolve(State& s, HKEY key) {
  auto v = reinterpret_cast<uintptr_t>(key);
  if (v == 0x80000000u) return s.trees.roots[0];
  if (v == 0x80000001u) return s.trees.roots[1];
  auto it = s.handles.find(v);
  return it == s.handles.end() ? nullptr : it->second;
}

std::vector<std::wstring> SplitPath(LPCWSTR path) {
  std::vector<std::wstring> parts;
  if (!path) return parts;
  std::wstring cur;
  for (const wchar_t* p = path; *p; ++p) {
    if (*p == L'\\') {
      if (!cur.empty()) parts.push_back(cur);
      cur.clear();
    } else {
      cur += *p;
    }
  }
  if (!cur.empty()) parts.push_back(cur);
  return parts;
}

// The key's node, or an error code for a bad, unknown or deleted handle.
LONG Base(State& s, HKEY key, NodePtr* out) {
  if (s.broken) return ERROR_REGISTRY_CORRUPT;
  *out = Resolve(s, key);
  if (!*out) return ERROR_INVALID_HANDLE;
  if ((*out)->deleted) return ERROR_KEY_DELETED;
  return ERROR_SUCCESS;
}

NodePtr Find(NodePtr n, const std::vector<std::wstring>& parts) {
  for (auto& p : parts) {
    auto it = n->subkeys.find(p);
    if (it == n->subkeys.end()) return nullptr;
    n = it->second;
  }
  return n;
}

HKEY NewHandle(State& s, NodePtr n) {
  uintptr_t h = s.nextHandle;
  s.nextHandle += 4;
  s.handles[h] = std::move(n);
  return reinterpret_cast<HKEY>(h);
}

}  // namespace

// ---- Windows functions ---------------------------------------------------------------------------
LONG RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD, LPWSTR, DWORD, REGSAM, void*, PHKEY result, DWORD* disposition) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  std::unique_lock<std::recursive_mutex> lock;
  State& s = Locked(lock);
  NodePtr n;
  if (LONG rc = Base(s, key, &n)) return rc;
  auto parts = SplitPath(subKey);
  NodePtr existing = Find(n, parts);
  if (existing) {
    if (disposition) *disposition = REG_OPENED_EXISTING_KEY;
    *result = NewHandle(s, existing);
    return ERROR_SUCCESS;
  }
  LONG rc = Change(s, [&] {
    NodePtr cur = n;
    for (auto& p : parts) {
      auto& child = cur->subkeys[p];
      if (!child) {
        child = std::make_shared<Node>();
        child->name = p;
      }
      cur = child;
    }
    return ERROR_SUCCESS;
  });
  if (rc != ERROR_SUCCESS) return rc;
  // Resolve again: a failed write may have replaced the trees.
  NodePtr created = Find(Resolve(s, key), parts);
  if (!created) return ERROR_CANTWRITE;
  if (disposition) *disposition = REG_CREATED_NEW_KEY;
  *result = NewHandle(s, created);
  return ERROR_SUCCESS;
}

LONG RegCreateKeyW(HKEY key, LPCWSTR subKey, PHKEY result) {
  return RegCreateKeyExW(key, subKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, result, nullptr);
}

LONG RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD, REGSAM, PHKEY result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  std::unique_lock<std::recursive_mutex> lock;
  State& s = Locked(lock);
  NodePtr n;
  if (LONG rc = Base(s, key, &n)) return rc;
  NodePtr found = Find(n, SplitPath(subKey));
  if (!found) return ERROR_FILE_NOT_FOUND;
  *result = NewHandle(s, found);
  return ERROR_SUCCESS;
}

LONG RegOpenKeyW(HKEY key, LPCWSTR subKey, PHKEY result) {
  return RegOpenKeyExW(key, subKey, 0, KEY_ALL_ACCESS, result);
}

LONG RegCloseKey(HKEY key) {
  std::unique_lock<std::recursive_mutex> lock;
  State& s = Locked(lock);
  auto v = reinterpret_cast<uintptr_t>(key);
  if (v == 0x80000000u || v == 0x80000001u) return ERROR_SUCCESS;
  return s.handles.erase(v) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LONG RegSetValueExW(HKEY key, LPCWSTR name, DWORD, DWORD type, const BYTE* data, DWORD size) {
  if (!data && size) return ERROR_INVALID_PARAMETER;
  std::unique_lock<std::recursive_mutex> lock;
  State& s = Locked(lock);
  NodePtr n;
  if (LONG rc = Base(s, key, &n)) return rc;
  Value v;
  v.type = type;
  if (size) v.data.assign(data, data + size);
  std::wstring valueName = name ? name : L"";
  return Change(s, [&] {
    n->values[valueName] = std::move(v);
    return ERROR_SUCCESS;
  });
}

LONG RegQueryValueExW(HKEY key, LPCWSTR name, DWORD*, DWORD* type, BYTE* data, DWORD* size) {
  if (data && !size) return ERROR_INVALID_PARAMETER;
  std::unique_lock<std::recursive_mutex> lock;
  State& s = Locked(lock);
  NodePtr n;
  if (LONG rc = Base(s, key, &n)) return rc;
  auto it = n->values.find(name ? name : L"");
  if (it == n->values.end()) return ERROR_FILE_NOT_FOUND;
  const Value& v = it->second;
  if (type) *type = v.type;
  if (!size) return ERROR_SUCCESS;
  DWORD need = DWORD(v.data.size());
  if (data) {
    if (*size < need) {
      *size = need;
      return ERROR_MORE_DATA;
    }
    if (need) std::memcpy(data, v.data.data(), need);
  }
  *size = need;
  return ERROR_SUCCESS;
}

LONG RegDeleteValueW(HKEY key, LPCWSTR name) {
  std::unique_lock<std::recursive_mutex> lock;
  State& s = Locked(lock);
  NodePtr n;
  if (LONG rc = Base(s, key, &n)) return rc;
  std::wstring valueName = name ? name : L"";
  if (!n->values.count(valueName)) return ERROR_FILE_NOT_FOUND;
  return Change(s, [&] {
    n->values.erase(valueName);
    return ERROR_SUCCESS;
  });
}

namespace {
LONG DeleteKey(HKEY key, LPCWSTR subKey, bool tree) {
  std::unique_lock<std::recursive_mutex> lock;
  State& s = Locked(lock);
  NodePtr n;
  if (LONG rc = Base(s, key, &n)) return rc;
  auto parts = SplitPath(subKey);
  if (parts.empty()) {
    if (!tree) return ERROR_INVALID_PARAMETER;
    return Change(s, [&] {
      for (auto& [k, child] : n->subkeys) MarkDeleted(*child);
      n->subkeys.clear();
      n->values.clear();
      return ERROR_SUCCESS;
    });
  }
  std::wstring last = parts.back();
  parts.pop_back();
  NodePtr parent = Find(n, parts);
  if (!parent) return ERROR_FILE_NOT_FOUND;
  auto it = parent->subkeys.find(last);
  if (it == parent->subkeys.end()) return ERROR_FILE_NOT_FOUND;
  if (!tree && !it->second->subkeys.empty()) return ERROR_ACCESS_DENIED;
  return Change(s, [&] {
    MarkDeleted(*it->second);
    parent->subkeys.erase(it);
    return ERROR_SUCCESS;
  });
}
}  // namespace

LONG RegDeleteKeyW(HKEY key, LPCWSTR subKey) { return DeleteKey(key, subKey, false); }
LONG RegDeleteTreeW(HKEY key, LPCWSTR subKey) { return DeleteKey(key, subKey, true); }

LONG RegEnumKeyW(HKEY key, DWORD index, LPWSTR name, DWORD nameChars) {
  if (!name) return ERROR_INVALID_PARAMETER;
  std::unique_lock<std::recursive_mutex> lock;
  State& s = Locked(lock);
  NodePtr n;
  if (LONG rc = Base(s, key, &n)) return rc;
  if (index >= n->subkeys.size()) return ERROR_NO_MORE_ITEMS;
  auto it = n->subkeys.begin();
  std::advance(it, index);
  const std::wstring& k = it->second->name;
  if (k.size() + 1 > nameChars) return ERROR_MORE_DATA;
  std::wmemcpy(name, k.c_str(), k.size() + 1);
  return ERROR_SUCCESS;
}

LONG RegEnumValueW(HKEY key, DWORD index, LPWSTR name, DWORD* nameChars, DWORD*, DWORD* type, BYTE* data, DWORD* size) {
  if (!name || !nameChars || (data && !size)) return ERROR_INVALID_PARAMETER;
  std::unique_lock<std::recursive_mutex> lock;
  State& s = Locked(lock);
  NodePtr n;
  if (LONG rc = Base(s, key, &n)) return rc;
  if (index >= n->values.size()) return ERROR_NO_MORE_ITEMS;
  auto it = n->values.begin();
  std::advance(it, index);
  const std::wstring& k = it->first;
  if (k.size() + 1 > *nameChars) return ERROR_MORE_DATA;
  std::wmemcpy(name, k.c_str(), k.size() + 1);
  *nameChars = DWORD(k.size());
  if (type) *type = it->second.type;
  if (size) {
    DWORD need = DWORD(it->second.data.size());
    if (data && *size < need) {
      *size = need;
      return ERROR_MORE_DATA;
    }
    if (data && need) std::memcpy(data, it->second.data.data(), need);
    *size = need;
  }
  return ERROR_SUCCESS;
}

LONG RegFlushKey(HKEY key) {
  std::unique_lock<std::recursive_mutex> lock;
  State& s = Locked(lock);
  NodePtr n;
  return Base(s, key, &n);  // changes are written as they are made
}

// ---- conveniences --------------------------------------------------------------------------------
LONG RegQueryString(HKEY key, LPCWSTR name, std::wstring* value) {
  DWORD type = 0, size = 0;
  LONG rc = RegQueryValueExW(key, name, nullptr, &type, nullptr, &size);
  if (rc != ERROR_SUCCESS) return rc;
  if (type != REG_SZ && type != REG_EXPAND_SZ) return ERROR_DATATYPE_MISMATCH;
  std::vector<BYTE> buf(size);
  rc = RegQueryValueExW(key, name, nullptr, &type, buf.data(), &size);
  if (rc != ERROR_SUCCESS) return rc;
  Value v;
  v.data = std::move(buf);
  if (value) *value = TextOf(v);
  return ERROR_SUCCESS;
}

LONG RegQueryDword(HKEY key, LPCWSTR name, DWORD* value) {
  DWORD type = 0, d = 0, size = sizeof d;
  LONG rc = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&d), &size);
  if (rc == ERROR_MORE_DATA || (rc == ERROR_SUCCESS && (type != REG_DWORD || size != sizeof d)))
    return ERROR_DATATYPE_MISMATCH;
  if (rc == ERROR_SUCCESS && value) *value = d;
  return rc;
}

LONG RegSetString(HKEY key, LPCWSTR name, const std::wstring& value) {
  return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                        DWORD((value.size() + 1) * sizeof(wchar_t)));
}

LONG RegSetDword(HKEY key, LPCWSTR name, DWORD value) {
  return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

LONG RegListSubkeys(HKEY key, std::vector<std::wstring>* names) {
  std::unique_lock<std::recursive_mutex> lock;
  State& s = Locked(lock);
  NodePtr n;
  if (LONG rc = Base(s, key, &n)) return rc;
  names->clear();
  for (auto& [k, child] : n->subkeys) names->push_back(child->name);
  return ERROR_SUCCESS;
}

LONG RegListValues(HKEY key, std::vector<std::wstring>* names) {
  std::unique_lock<std::recursive_mutex> lock;
  State& s = Locked(lock);
  NodePtr n;
  if (LONG rc = Base(s, key, &n)) return rc;
  names->clear();
  for (auto& [k, v] : n->values) names->push_back(k);
  return ERROR_SUCCESS;
}

bool RegKeyExists(HKEY root, LPCWSTR path) {
  HKEY h = nullptr;
  if (RegOpenKeyW(root, path, &h) != ERROR_SUCCESS) return false;
  RegCloseKey(h);
  return true;
}

// ---- storage -------------------------------------------------------------------------------------
bool RegistryUseFile(const std::string& path, std::string* error) {
  std::unique_lock<std::recursive_mutex> lock(S().mutex);
  if (path.empty()) {
    if (error) *error = "no registry file named";
    return false;
  }
  SetStorage(S(), path);
  if (S().broken) {
    if (error) *error = S().lastError;
    return false;
  }
  return true;
}

void RegistryUseMemory() {
  std::unique_lock<std::recursive_mutex> lock(S().mutex);
  SetStorage(S(), "");
}

std::string RegistryFilePath() {
  std::unique_lock<std::recursive_mutex> lock;
  return Locked(lock).path;
}

std::string RegistryLastError() {
  std::unique_lock<std::recursive_mutex> lock;
  return Locked(lock).lastError;
}

RegistryBatch::RegistryBatch() : open_(true) {
  std::unique_lock<std::recursive_mutex> lock;
  State& s = Locked(lock);
  if (s.batchDepth++ == 0) s.batchSnapshot = std::make_unique<Trees>(s.trees.CloneAll());
}

RegistryBatch::~RegistryBatch() {
  if (!open_) return;
  std::unique_lock<std::recursive_mutex> lock;
  State& s = Locked(lock);
  if (s.batchDepth <= 0) return;  // storage changed under the batch
  if (--s.batchDepth == 0 && s.batchSnapshot) {
    s.trees.MarkAllDeleted();
    s.trees = std::move(*s.batchSnapshot);
    s.batchSnapshot.reset();
  }
}

bool RegistryBatch::Commit(std::string* error) {
  if (!open_) return true;
  open_ = false;
  std::unique_lock<std::recursive_mutex> lock;
  State& s = Locked(lock);
  if (s.batchDepth <= 0) return true;
  if (--s.batchDepth > 0) return true;
  std::string err;
  bool ok = s.broken || Save(s, &err);
  if (s.broken) err = s.lastError;
  if (!ok || s.broken) {
    s.lastError = err;
    if (s.batchSnapshot) {
      s.trees.MarkAllDeleted();
      s.trees = std::move(*s.batchSnapshot);
    }
    s.batchSnapshot.reset();
    if (error) *error = err;
    return false;
  }
  s.batchSnapshot.reset();
  return true;
}
