// The registrar: reads a registry script completely, then registers or unregisters what it describes.
#include <cstdlib>
#include <cwchar>
#include <cwctype>
#include <memory>

#include "platform/atl/atlcom.h"
#include "platform/base/resource.h"
#include "platform/com/typelib_text.h"

namespace {

// SetValue reads just one of text, dword and bytes, chosen by type; the other two keep their
// initial values.
struct ScriptValue {
  std::wstring name;  // "" for the key's default value
  DWORD type = REG_SZ;
  std::wstring text;
  DWORD dword = 0;
  std::vector<BYTE> bytes;
};

// The flag steers both directions. Delete clears the tree on registration and does nothing on
// unregistration. ForceRemove clears it both times, and registration then rebuilds it. NoRemove
// keeps the key and its values on unregistration, though its subkeys are still visited. Normal
// goes once it is empty.
enum class KeyFlag { Normal, ForceRemove, NoRemove, Delete };

struct ScriptKey {
  std::wstring name;
  KeyFlag flag = KeyFlag::Normal;
  // Tells a key whose default is an empty text from one given no default, for which nothing is
  // written.
  bool hasDefault = false;
  ScriptValue defaultValue;
  std::vector<ScriptValue> values;
  std::vector<ScriptKey> subkeys;
};

struct ScriptRoot {
  HKEY root;
  std::vector<ScriptKey> keys;
};

struct ScriptError {
  std::wstring message;
};

bool EqualsNoCase(const std::wstring& a, const wchar_t* b) {
  size_t n = std::wcslen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::towlower(wint_t(a[i])) != std::towlower(wint_t(b[i]))) return false;
  return true;
}

// Replaces %NAME% before parsing. Inside a quoted text the value's apostrophes are doubled; outside one
// a value must be a plain name (no blanks, quotes or braces), else the script is refused.
std::wstring Preprocess(const std::wstring& in, const std::vector<std::pair<std::wstring, std::wstring>>& map) {
  std::wstring out;
  out.reserve(in.size() + 256);
  bool quoted = false;
  for (size_t i = 0; i < in.size(); ++i) {
    wchar_t c = in[i];
    if (c == L'\'') {
      quoted = !quoted;  // a doubled quote toggles twice
      out += c;
      continue;
    }
    if (c != L'%') {
      out += c;
      continue;
    }
    size_t end = in.find(L'%', i + 1);
    if (end == std::wstring::npos) throw ScriptError{L"unmatched '%'"};
    std::wstring name = in.substr(i + 1, end - i - 1);
    // Jumps to the closing sign, which the loop's ++i then passes. The replacement itself is not
    // scanned again, so a percent sign inside a value stays as it is.
    i = end;
    // Two percent signs in a row have an empty name between them and stand for one literal sign.
    if (name.empty()) {
      out += L'%';
      continue;
    }
    // Names match without regard to case and the first match wins, so a later duplicate has no
    // effect.
    const std::wstring* value = nullptr;
    for (auto& [k, v] : map)
      if (EqualsNoCase(k, name.c_str())) {
        value = &v;
        break;
      }
    if (!value) throw ScriptError{L"no replacement for %" + name + L"%"};
    if (quoted) {
      for (wchar_t v : *value) {
        out += v;
        // O'Hara goes out as O''Hara, which the Lexer reads back as O'Hara; undoubled, the
        // apostrophe would end the text early.
        if (v == L'\'') out += L'\'';
      }
    } else {
      for (wchar_t v : *value)
        if (std::iswspace(wint_t(v)) || v == L'\'' || v == L'{' || v == L'}' || v == L'=')
          throw ScriptError{L"replacement for %" + name + L"% cannot stand outside quotes"};
      out += *value;
    }
  }
  return out;
}

struct Token {
  // Keeps quoted text apart from syntax: IsWord accepts only Word, so a quoted '}' can be a name
  // and does not close a block.
  enum Kind { Word, Quoted, End } kind;
  std::wstring text;
  int line;
};

class Lexer {
 public:
  explicit Lexer(const std::wstring& s) : s_(s) {}
  Token Next() {
    while (i_ < s_.size() && std::iswspace(wint_t(s_[i_]))) {
      if (s_[i_] == L'\n') ++line_;
      ++i_;
    }
    if (i_ >= s_.size()) return {Token::End, L"", line_};
    if (s_[i_] == L'\'') {
      std::wstring text;
      ++i_;
      while (true) {
        if (i_ >= s_.size()) throw ScriptError{L"line " + std::to_wstring(line_) + L": unterminated text"};
        wchar_t c = s_[i_++];
        if (c == L'\'') {
          if (i_ < s_.size() && s_[i_] == L'\'') {
            text += L'\'';
            ++i_;
            continue;
          }
          break;
        }
        // Quoted text may span lines, so the token carries the number of the line it ends on.
        if (c == L'\n') ++line_;
        text += c;
      }
      return {Token::Quoted, text, line_};
    }
    // A bare word runs to the next blank. Braces and '=' therefore need a blank after them, and a{
    // is a single word.
    size_t b = i_;
    while (i_ < s_.size() && !std::iswspace(wint_t(s_[i_]))) ++i_;
    return {Token::Word, s_.substr(b, i_ - b), line_};
  }

 private:
  // A reference, not a copy: the text must outlive the Lexer and the Parser that holds it.
  const std::wstring& s_;
  size_t i_ = 0;
  int line_ = 1;
};

// Recursive descent with one token of lookahead. tok_ holds the next token not yet consumed, and
// Script, Key, Name and Value each leave it on the first token after what they read.
class Parser {
 public:
  explicit Parser(const std::wstring& text) : lex_(text) { Advance(); }

  std::vector<ScriptRoot> Script() {
    std::vector<ScriptRoot> roots;
    while (tok_.kind != Token::End) {
      if (tok_.kind != Token::Word) Fail(L"expected a root key");
      ScriptRoot r{RootKey(tok_.text), {}};
      Advance();
      // A script that ends inside the block cannot keep the loop below running: Key calls Name,
      // which fails on End.
      Expect(L"{");
      while (!IsWord(L"}")) r.keys.push_back(Key());
      Advance();
      roots.push_back(std::move(r));
    }
    return roots;
  }

 private:
  void Advance() { tok_ = lex_.Next(); }
  bool IsWord(const wchar_t* w) const { return tok_.kind == Token::Word && tok_.text == w; }
  // Being noreturn, it lets RootKey end on a call to Fail without a key to return.
  [[noreturn]] void Fail(const std::wstring& what) const {
    throw ScriptError{L"line " + std::to_wstring(tok_.line) + L": " + what +
                      (tok_.kind == Token::End ? L" (end of script)" : L" near '" + tok_.text + L"'")};
  }
  void Expect(const wchar_t* w) {
    if (!IsWord(w)) Fail(std::wstring(L"expected '") + w + L"'");
    Advance();
  }

  HKEY RootKey(const std::wstring& name) const {
    if (EqualsNoCase(name, L"HKCR") || EqualsNoCase(name, L"HKEY_CLASSES_ROOT")) return HKEY_CLASSES_ROOT;
    if (EqualsNoCase(name, L"HKCU") || EqualsNoCase(name, L"HKEY_CURRENT_USER")) return HKEY_CURRENT_USER;
    Fail(L"unsupported root key");
  }

  std::wstring Name() {
    if (tok_.kind == Token::End || IsWord(L"{") || IsWord(L"}") || IsWord(L"=")) Fail(L"expected a name");
    std::wstring n = tok_.text;
    // One name is one level, because the registry functions take a backslash as a path separator;
    // nesting is written with braces. Value names pass through here too and are held to the same
    // rule.
    if (n.find(L'\\') != std::wstring::npos) Fail(L"a key name cannot hold '\\'");
    Advance();
    return n;
  }

  void Value(ScriptValue* v) {
    if (tok_.kind != Token::Word || tok_.text.size() != 1) Fail(L"expected a value type (s, d or b)");
    wchar_t type = wchar_t(std::towlower(wint_t(tok_.text[0])));
    Advance();
    if (tok_.kind == Token::End) Fail(L"expected a value");
    std::wstring text = tok_.text;
    Advance();
    switch (type) {
      case L's':
        v->type = REG_SZ;
        v->text = text;
        return;
      case L'd': {
        wchar_t* end = nullptr;
        // Base 0 goes by the prefix: 0x10 is 16, 010 is 8 and 10 is 10. A minus sign wraps round,
        // so -1 becomes a huge number and fails the range test.
        unsigned long long d = std::wcstoull(text.c_str(), &end, 0);
        if (text.empty() || *end || d > 0xFFFFFFFFull) Fail(L"bad number");
        v->type = REG_DWORD;
        v->dword = DWORD(d);
        return;
      }
      case L'b': {
        // Two hex digits make a byte, so 0aFF gives 0x0A and 0xFF. An empty text passes and gives
        // a value of no bytes.
        if (text.size() % 2) Fail(L"bad binary value");
        v->type = REG_BINARY;
        for (size_t i = 0; i < text.size(); i += 2) {
          // Both digits are tested first because wcstoul alone would accept a sign: +5 would pass
          // as 5.
          if (!std::iswxdigit(wint_t(text[i])) || !std::iswxdigit(wint_t(text[i + 1]))) Fail(L"bad binary value");
          v->bytes.push_back(BYTE(std::wcstoul(text.substr(i, 2).c_str(), nullptr, 16)));
        }
        return;
      }
      default:
        Fail(L"unknown value type");
    }
  }

  ScriptKey Key() {
    ScriptKey k;
    // A flag counts only as a bare word before the name; a key that is itself named Delete has to
    // be quoted.
    if (IsWord(L"ForceRemove")) {
      k.flag = KeyFlag::ForceRemove;
      Advance();
    } else if (IsWord(L"NoRemove")) {
      k.flag = KeyFlag::NoRemove;
      Advance();
    } else if (IsWord(L"Delete")) {
      k.flag = KeyFlag::Delete;
      Advance();
    }
    k.name = Name();
    if (IsWord(L"=")) {
      Advance();
      k.hasDefault = true;
      Value(&k.defaultValue);
    }
    if (IsWord(L"{")) {
      Advance();
      while (!IsWord(L"}")) {
        if (tok_.kind == Token::End) Fail(L"expected '}'");
        // Only the bare word starts a named value; a subkey named val has to be quoted.
        if (IsWord(L"val")) {
          Advance();
          ScriptValue v;
          v.name = Name();
          Expect(L"=");
          Value(&v);
          k.values.push_back(std::move(v));
        } else {
          k.subkeys.push_back(Key());
        }
      }
      Advance();
    }
    return k;
  }

  Lexer lex_;
  Token tok_{Token::End, L"", 0};
};

LONG SetValue(HKEY key, const ScriptValue& v) {
  // A null name addresses the key's default value.
  LPCWSTR name = v.name.empty() ? nullptr : v.name.c_str();
  switch (v.type) {
    case REG_DWORD:
      return RegSetDword(key, name, v.dword);
    case REG_BINARY:
      return RegSetValueExW(key, name, 0, REG_BINARY, v.bytes.empty() ? nullptr : v.bytes.data(),
                            DWORD(v.bytes.size()));
    default:
      return RegSetString(key, name, v.text);
  }
}

[[nodiscard]] HRESULT Win32(LONG rc) { return rc == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(DWORD(rc)); }

// Writes values, then subkeys by recursion. The first failure stops the walk and is returned, with
// what was written before it left in place.
[[nodiscard]] HRESULT RegisterKey(HKEY parent, const ScriptKey& k) {
  if (k.flag == KeyFlag::Delete) {
    LONG rc = RegDeleteTreeW(parent, k.name.c_str());
    // A tree that is already absent is the wanted result, not an error.
    return rc == ERROR_FILE_NOT_FOUND ? S_OK : Win32(rc);
  }
  if (k.flag == KeyFlag::ForceRemove) {
    LONG rc = RegDeleteTreeW(parent, k.name.c_str());
    if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND) return Win32(rc);
  }
  HKEY key = nullptr;
  // Opens the key if it exists, so without ForceRemove the script is merged into it: values and
  // subkeys it does not name remain.
  LONG rc = RegCreateKeyW(parent, k.name.c_str(), &key);
  if (rc != ERROR_SUCCESS) return Win32(rc);
  HRESULT hr = S_OK;
  if (k.hasDefault) hr = Win32(SetValue(key, k.defaultValue));
  for (size_t i = 0; SUCCEEDED(hr) && i < k.values.size(); ++i) hr = Win32(SetValue(key, k.values[i]));
  for (size_t i = 0; SUCCEEDED(hr) && i < k.subkeys.size(); ++i) hr = RegisterKey(key, k.subkeys[i]);
  RegCloseKey(key);
  return hr;
}

// Mirrors RegisterKey but tolerates keys that are already gone, so it can be run again after a
// partial removal.
[[nodiscard]] HRESULT UnregisterKey(HKEY parent, const ScriptKey& k) {
  if (k.flag == KeyFlag::Delete) return S_OK;
  if (k.flag == KeyFlag::ForceRemove) {
    LONG rc = RegDeleteTreeW(parent, k.name.c_str());
    return rc == ERROR_FILE_NOT_FOUND ? S_OK : Win32(rc);
  }
  HKEY key = nullptr;
  LONG rc = RegOpenKeyW(parent, k.name.c_str(), &key);
  if (rc == ERROR_FILE_NOT_FOUND) return S_OK;
  if (rc != ERROR_SUCCESS) return Win32(rc);
  HRESULT hr = S_OK;
  // Children go first, since the test below removes this key only if no subkey is left.
  for (size_t i = 0; SUCCEEDED(hr) && i < k.subkeys.size(); ++i) hr = UnregisterKey(key, k.subkeys[i]);
  if (SUCCEEDED(hr) && k.flag == KeyFlag::Normal) {
    // The script's own values go; a key left with nothing of another's goes too.
    for (auto& v : k.values) RegDeleteValueW(key, v.name.c_str());
    if (k.hasDefault) RegDeleteValueW(key, nullptr);
    // Listed after the script's own entries are deleted, so whatever shows up here belongs to
    // someone else and keeps the key alive.
    std::vector<std::wstring> subkeys, values;
    RegListSubkeys(key, &subkeys);
    RegListValues(key, &values);
    RegCloseKey(key);
    // Null marks the handle as closed, so the close at the end is skipped.
    key = nullptr;
    if (subkeys.empty() && values.empty()) {
      rc = RegDeleteKeyW(parent, k.name.c_str());
      if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND) hr = Win32(rc);
    }
  }
  if (key) RegCloseKey(key);
  return hr;
}

}  // namespace

HRESULT AtlRunRegistryScript(const std::wstring& script,
                             const std::vector<std::pair<std::wstring, std::wstring>>& replacements, bool doRegister) {
  std::vector<ScriptRoot> roots;
  try {
    // Replacement and parsing finish before the registry is touched, so a syntax error anywhere
    // changes nothing. The text from Preprocess is a temporary that lives to the end of this
    // statement, as long as the Parser referring to it.
    roots = Parser(Preprocess(script, replacements)).Script();
  } catch (const ScriptError& e) {
    return ComSetErrorInfo(DISP_E_EXCEPTION, (L"registry script: " + e.message).c_str());
  }
  for (const ScriptRoot& r : roots) {
    for (const ScriptKey& k : r.keys) {
      HRESULT hr = doRegister ? RegisterKey(r.root, k) : UnregisterKey(r.root, k);
      // Keys handled before the failure are not rolled back.
      if (FAILED(hr)) return hr;
    }
  }
  return S_OK;
}

// ---- type libraries ------------------------------------------------------------------------------
namespace {

struct TypeLibInfo {
  std::wstring name, libid, version, helpString, lcid;
};

// The "TYPELIB" resource: the library's text form (platform/com/typelib_text.h).
[[nodiscard]] HRESULT ReadTypeLib(HINSTANCE module, LPCOLESTR index, TypeLibInfo* info) {
  // A null or empty index means resource 1; otherwise the whole string must be a decimal number
  // other than 0.
  unsigned id = 1;
  if (index && *index) {
    wchar_t* end = nullptr;
    unsigned long n = std::wcstoul(index, &end, 10);
    if (*end || n == 0) return E_INVALIDARG;
    id = unsigned(n);
  }
  const unsigned char* data = nullptr;
  size_t size = 0;
  if (!FindModuleResource(module, L"TYPELIB", id, &data, &size)) return SELFREG_E_TYPELIB;
  TypeLibText lib;
  std::wstring error;
  if (!ParseTypeLibText(_com_util::FromUtf8(reinterpret_cast<const char*>(data), size), &lib, &error))
    return ComSetErrorInfo(SELFREG_E_TYPELIB, (L"the module's type library resource is damaged: " + error).c_str());
  // A GUID's text takes 38 characters with its braces, plus the terminator.
  wchar_t buf[40];
  StringFromGUID2(lib.libid, buf, 40);
  info->libid = buf;
  info->name = lib.name;
  info->helpString = lib.helpString;
  // Both parts are hexadecimal: version 1.10 becomes 1.a, and below an lcid of 1033 becomes 409.
  std::swprintf(buf, 40, L"%x.%x", unsigned(lib.major), unsigned(lib.minor));
  info->version = buf;
  std::swprintf(buf, 40, L"%x", unsigned(lib.lcid));
  info->lcid = buf;
  return S_OK;
}

std::wstring ModulePath(HINSTANCE module) {
  const char* name = ModuleFileName(module);
  // realpath allocates the result, hence the free below. If it fails, the name is used as given,
  // and a null name gives an empty path.
  char* resolved = name && *name ? realpath(name, nullptr) : nullptr;
  std::wstring path = _com_util::FromUtf8(resolved ? resolved : (name ? name : ""));
  std::free(resolved);
  return path;
}

}  // namespace

HRESULT AtlRegisterTypeLib(HINSTANCE module, LPCOLESTR index) {
  TypeLibInfo info;
  HRESULT hr = ReadTypeLib(module, index, &info);
  if (FAILED(hr)) return hr;
  std::wstring path = ModulePath(module);
  // /opt/lib/m.so gives /opt/lib; a path without a slash gives an empty directory.
  std::wstring dir = path.substr(0, path.rfind(L'/') == std::wstring::npos ? 0 : path.rfind(L'/'));
  // The help text is pasted straight into the script, so its apostrophes are doubled here; the
  // paths go in as replacements and Preprocess doubles theirs.
  std::wstring esc = [](std::wstring s) {
    std::wstring o;
    for (wchar_t c : s) {
      o += c;
      if (c == L'\'') o += L'\'';
    }
    return o;
  }(info.helpString.empty() ? info.name : info.helpString);
  // ForceRemove on the version clears whatever was registered under it, other languages included,
  // while other versions of the library stay.
  std::wstring script = L"HKCR { NoRemove TypeLib { '" + info.libid + L"' { ForceRemove '" + info.version + L"' = s '" +
                        esc + L"' { '" + info.lcid + L"' { win32 = s '%MODULE%' } FLAGS = s '0' " +
                        L"HELPDIR = s '%HELPDIR%' } } } }";
  return AtlRunRegistryScript(script, {{L"MODULE", path}, {L"HELPDIR", dir}}, true);
}

HRESULT AtlUnRegisterTypeLib(HINSTANCE module, LPCOLESTR index) {
  TypeLibInfo info;
  HRESULT hr = ReadTypeLib(module, index, &info);
  if (FAILED(hr)) return hr;
  // Only this version's tree is forced out. The libid key has no flag, so it goes once no other
  // version or value is left in it, and NoRemove keeps TypeLib itself.
  std::wstring script = L"HKCR { NoRemove TypeLib { '" + info.libid + L"' { ForceRemove '" + info.version + L"' } } }";
  return AtlRunRegistryScript(script, {}, false);
}
