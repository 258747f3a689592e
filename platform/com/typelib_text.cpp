/*
 * Parses the text form of a type library into a TypeLibText, one line at a time. ParseTypeLibText
 * picks out each line's first word and passes interface and member lines, through a Cursor, to
 * Interface and Member, while it stores the header values itself. Order matters: a member joins
 * the interface declared last, and a base or an interface type must already have been declared.
 * Any helper that meets bad text throws a TextError, which ParseTypeLibText turns into a message
 * with the line number. The checks made here are ones the loader's Invoke relies on, such as a
 * put's value coming last.
 */
#include "platform/com/typelib_text.h"

#include <cerrno>
#include <cwchar>
#include <cwctype>

#include "platform/base/text_util.h"

namespace {

// Carries only the reason; it never leaves ParseTypeLibText, which catches it and adds the line
// number.
struct TextError {
  std::wstring message;
};

bool SameName(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::towlower(wint_t(a[i])) != std::towlower(wint_t(b[i]))) return false;
  return true;
}

bool IsNameChar(wchar_t c) {
  return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9') || c == L'_';
}

// Reads one line's words and punctuation left to right.
class Cursor {
 public:
  // Keeps a view, not a copy, so the line must outlive the cursor.
  explicit Cursor(std::wstring_view text) : text_(text) {}
  void SkipBlanks() {
    while (pos_ < text_.size() && IsBlank(text_[pos_])) ++pos_;
  }
  bool AtEnd() {
    SkipBlanks();
    return pos_ == text_.size();
  }
  // Blanks are passed over even when the character does not match, but the character itself is
  // consumed only on a match, so a caller can try one mark and then another.
  bool Take(wchar_t c) {
    SkipBlanks();
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  void Expect(wchar_t c) {
    if (!Take(c)) throw TextError{std::wstring(L"'") + c + L"' expected"};
  }
  // Refuses an empty name and one that starts with a digit; what names the expected item in the
  // error.
  std::wstring Name(const wchar_t* what) {
    SkipBlanks();
    size_t start = pos_;
    while (pos_ < text_.size() && IsNameChar(text_[pos_])) ++pos_;
    if (start == pos_ || (text_[start] >= L'0' && text_[start] <= L'9'))
      throw TextError{std::wstring(what) + L" expected"};
    return std::wstring(text_.substr(start, pos_ - start));
  }
  // A word up to the next blank.
  std::wstring Word() {
    SkipBlanks();
    size_t start = pos_;
    while (pos_ < text_.size() && !IsBlank(text_[pos_])) ++pos_;
    return std::wstring(text_.substr(start, pos_ - start));
  }

 private:
  std::wstring_view text_;
  size_t pos_ = 0;
};

// Accepts only a text that is a number from its first character to its last, up to max. The check
// of the first character keeps out the blanks and signs wcstoul would accept; end then stays null,
// which counts as an error. "12x" fails because end stops at the x.
unsigned long Number(const std::wstring& text, int base, unsigned long max, const wchar_t* what) {
  wchar_t* end = nullptr;
  errno = 0;
  unsigned long n = text.empty() || !std::iswxdigit(wint_t(text[0])) ? 0 : std::wcstoul(text.c_str(), &end, base);
  if (!end || *end || errno || n > max) throw TextError{std::wstring(L"bad ") + what + L" '" + text + L"'"};
  return n;
}

// 38 characters are the braces, 32 digits and four hyphens; the length check rules out anything
// after the closing brace.
GUID Guid(const std::wstring& text) {
  GUID g;
  if (text.size() != 38 || !GuidFromText(text.c_str(), &g)) throw TextError{L"bad GUID '" + text + L"'"};
  return g;
}

// Built-in names come first and are matched with exact case, as are interface names. An interface
// can be used in its own members, since it is added to the library before they are read. The index
// kept in iface stays right because interfaces are only ever appended.
void Type(const TypeLibText& lib, const std::wstring& name, TypeLibParam* p) {
  static const struct {
    const wchar_t* name;
    VARTYPE vt;
  } kTypes[] = {{L"short", VT_I2},          {L"long", VT_I4},         {L"double", VT_R8},
                {L"DATE", VT_DATE},         {L"CURRENCY", VT_CY},     {L"BSTR", VT_BSTR},
                {L"VARIANT_BOOL", VT_BOOL}, {L"VARIANT", VT_VARIANT}, {L"IUnknown", VT_UNKNOWN},
                {L"IDispatch", VT_DISPATCH}};
  for (const auto& t : kTypes)
    if (name == t.name) {
      p->vt = t.vt;
      return;
    }
  for (size_t i = 0; i < lib.interfaces.size(); ++i)
    if (lib.interfaces[i].name == name) {
      p->vt = lib.interfaces[i].dispatch ? VT_DISPATCH : VT_UNKNOWN;
      p->iface = int(i);
      return;
    }
  throw TextError{L"unknown type '" + name + L"'"};
}

void Interface(TypeLibText* lib, Cursor& line) {
  TypeLibInterface item;
  item.name = line.Name(L"interface name");
  item.iid = Guid(line.Word());
  line.Expect(L':');
  std::wstring base = line.Name(L"base interface");
  if (!line.AtEnd()) throw TextError{L"text after the base interface"};
  // Names differing only in case count as the same here, although a base is looked up by its exact
  // name.
  for (const TypeLibInterface& other : lib->interfaces)
    if (SameName(other.name, item.name) || other.iid == item.iid) throw TextError{L"interface declared twice"};
  if (base == L"IDispatch") {
    item.dispatch = true;
  } else if (base != L"IUnknown") {
    const TypeLibInterface* found = nullptr;
    for (const TypeLibInterface& other : lib->interfaces)
      if (other.name == base) found = &other;
    if (!found) throw TextError{L"base interface '" + base + L"' is not declared above"};
    item.dispatch = found->dispatch;
    // Copying the base's members with their slots makes the derived interface's own members
    // continue the base's vtable, and lets a lookup find inherited members without following a
    // chain.
    item.members = found->members;
  }
  lib->interfaces.push_back(std::move(item));
}

// Slots count from 0, so a first member gets 3 after IUnknown or 7 after IDispatch; after a member
// in slot 12 comes 13.
UINT NextSlot(const TypeLibInterface& item) {
  if (!item.members.empty()) return item.members.back().slot + 1;
  return item.dispatch ? 7 : 3;  // after IUnknown, and IDispatch's four
}

void Member(TypeLibText* lib, Cursor& line, const std::wstring& idText) {
  if (lib->interfaces.empty()) throw TextError{L"a member before any interface"};
  TypeLibInterface& item = lib->interfaces.back();
  TypeLibMember m;
  // Number refuses a sign, so the minus is taken off first and the result negated; a lone "-"
  // leaves an empty text and is refused.
  m.id = idText[0] == L'-' ? -DISPID(Number(idText.substr(1), 10, 0x7fffffff, L"dispatch id"))
                           : DISPID(Number(idText, 10, 0x7fffffff, L"dispatch id"));
  const std::wstring kind = line.Name(L"member kind");
  if (kind == L"method")
    m.kind = DISPATCH_METHOD;
  else if (kind == L"propget")
    m.kind = DISPATCH_PROPERTYGET;
  else if (kind == L"propput")
    m.kind = DISPATCH_PROPERTYPUT;
  else if (kind == L"propputref")
    m.kind = DISPATCH_PROPERTYPUTREF;
  else
    throw TextError{L"unknown member kind '" + kind + L"'"};
  m.name = line.Name(L"member name");
  line.Expect(L'(');
  if (!line.Take(L')')) {
    do {
      TypeLibParam p;
      std::wstring type = line.Name(L"parameter type");
      if (type == L"optional") {
        p.optional = true;
        type = line.Name(L"parameter type");
      }
      Type(*lib, type, &p);
      p.name = line.Name(L"parameter name");
      // Only a VARIANT can carry the marker that tells the member an argument was left out.
      if (p.optional && p.vt != VT_VARIANT) throw TextError{L"an optional parameter must be a VARIANT"};
      // Methods only: a put's required value may follow an optional index, as in Caption(optional
      // VARIANT Index, BSTR Value).
      if (!p.optional && !m.params.empty() && m.params.back().optional && m.kind == DISPATCH_METHOD)
        throw TextError{L"a required parameter after an optional one"};
      for (const TypeLibParam& other : m.params)
        if (SameName(other.name, p.name)) throw TextError{L"parameter '" + p.name + L"' named twice"};
      m.params.push_back(std::move(p));
    } while (line.Take(L','));
    line.Expect(L')');
  }
  if (line.Take(L':')) {
    m.hasResult = true;
    Type(*lib, line.Name(L"result type"), &m.result);
  }
  if (!line.AtEnd()) throw TextError{L"text after the member"};
  const bool put = m.kind == DISPATCH_PROPERTYPUT || m.kind == DISPATCH_PROPERTYPUTREF;
  if (m.kind == DISPATCH_PROPERTYGET && !m.hasResult) throw TextError{L"a propget without a result"};
  // Invoke gives the new value to the last parameter without checking that there is one, so this
  // rule must hold for every put.
  if (put && (m.hasResult || m.params.empty() || m.params.back().optional))
    throw TextError{L"a propput takes its value last and gives no result"};
  for (const TypeLibMember& other : item.members) {
    const bool sameName = SameName(other.name, m.name);
    // Name and id must match together or not at all, inherited members included. Accessors of
    // different kinds may share them, so a propget 13 and a propput 13 of one name pass, but a
    // method shares its name with nothing.
    if (sameName != (other.id == m.id)) throw TextError{L"a name with two dispatch ids or an id with two names"};
    if (sameName && (other.kind == m.kind || other.kind == DISPATCH_METHOD || m.kind == DISPATCH_METHOD))
      throw TextError{L"member '" + m.name + L"' declared twice"};
  }
  m.slot = NextSlot(item);
  item.members.push_back(std::move(m));
}

}  // namespace

// On failure lib may be partly filled and must not be used.
[[nodiscard]] bool ParseTypeLibText(std::wstring_view text, TypeLibText* lib, std::wstring* error) {
  *lib = TypeLibText{};
  bool haveLibid = false, haveVersion = false;
  size_t pos = 0;
  unsigned lineNo = 0;
  try {
    while (pos < text.size()) {
      size_t eol = text.find(L'\n', pos);
      // The last line may lack its newline; pos then moves past the end and the loop stops.
      if (eol == std::wstring_view::npos) eol = text.size();
      std::wstring_view raw = text.substr(pos, eol - pos);
      pos = eol + 1;
      ++lineNo;
      std::wstring line = Trim(raw);
      if (line.empty() || line[0] == L'#') continue;
      Cursor c(line);
      std::wstring key = c.Word();
      if (key == L"interface") {
        Interface(lib, c);
        continue;
      }
      // A line that starts with a digit or a minus is a member, its first word being the dispatch
      // id.
      if ((key[0] >= L'0' && key[0] <= L'9') || key[0] == L'-') {
        Member(lib, c, key);
        continue;
      }
      c.SkipBlanks();
      // Takes the whole rest of the line, so a helpstring keeps the blanks between its words.
      std::wstring value = Trim(std::wstring_view(line).substr(key.size()));
      if (key == L"name") {
        lib->name = value;
      } else if (key == L"libid") {
        lib->libid = Guid(value);
        haveLibid = true;
      } else if (key == L"version") {
        size_t dot = value.find(L'.');
        if (dot == std::wstring::npos) throw TextError{L"bad version '" + value + L"'"};
        // Both halves are hexadecimal, as in the registry's version keys: "1.10" is major 1, minor
        // 16.
        lib->major = WORD(Number(value.substr(0, dot), 16, 0xffff, L"version"));
        lib->minor = WORD(Number(value.substr(dot + 1), 16, 0xffff, L"version"));
        haveVersion = true;
      } else if (key == L"lcid") {
        lib->lcid = LCID(Number(value, 16, 0xffffffff, L"lcid"));
      } else if (key == L"helpstring") {
        lib->helpString = value;
      } else {
        throw TextError{L"unknown line '" + key + L"'"};
      }
    }
  } catch (const TextError& e) {
    *error = L"line " + std::to_wstring(lineNo) + L": " + e.message;
    return false;
  }
  // Checked only at the end, because the header lines may come in any order; lcid and helpstring
  // may be left out.
  if (lib->name.empty() || !haveLibid || !haveVersion) {
    *error = L"no name, libid or version";
    return false;
  }
  return true;
}
