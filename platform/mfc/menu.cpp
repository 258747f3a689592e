// Menus and accelerator tables: handles, items, the resource formats and CMenu.
//
// A menu resource (type "MENU"):
//   MENU 7003
//   POPUP "Sprawozdanie"
//     ITEM 13312 "Dodaj\tIns"
//     SEPARATOR
//     POPUP "Eksportuj"
//       ITEM 16574 "Niepodpisane e-Sprawozdanie" GRAYED
//     END
//   END
// An accelerator resource (type "ACCELERATOR"), one entry a line: key, command, flags:
//   ACCELERATORS 7018
//   VK_INSERT 13312 VIRTKEY
//   "N" 13312 VIRTKEY CONTROL
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/resource.h"
#include "platform/mfc/app.h"
#include "platform/mfc/ui_driver.h"
#include "platform/mfc/wnd.h"

// A handle is the address of one of these objects. Each item either carries a command id or opens
// a pop-up; popup stays null for commands and separators. A menu owns the pop-ups hanging in its
// items and DestroyMenu takes them down with it.
struct HMENU__ {
  struct Item {
    UINT flags = 0;
    UINT id = 0;
    std::string text;
    HMENU popup = nullptr;
  };
  // Set by CreatePopupMenu; it does not affect how items are stored or searched.
  bool popupKind = false;
  std::vector<Item> items;
};

struct HACCEL__ {
  std::vector<ACCEL> entries;
};

namespace {

// The registry of live menus: CreateMenu adds a handle, DestroyMenu takes it out before freeing
// the memory. The set is allocated once and not deleted, so destructors that run at program exit
// can still consult it.
std::set<HMENU>& Menus() {
  static auto* menus = new std::set<HMENU>;
  return *menus;
}
std::set<HACCEL>& Accels() {
  static auto* accels = new std::set<HACCEL>;
  return *accels;
}
// Checks membership before the handle is dereferenced, so a null or unregistered handle gives
// nullptr without its memory being touched. The functions below turn that into their failure
// value.
HMENU__* M(HMENU h) { return Menus().count(h) ? h : nullptr; }

// The item at a position or with a command id (searching pop-ups too); menu gets the owning menu.
HMENU__::Item* FindItem(HMENU h, UINT item, UINT flags, HMENU* owner = nullptr, int* index = nullptr) {
  // The result points into the items vector of the owning menu, so inserting or erasing there
  // invalidates it. Callers that change the list work with owner and index instead.
  HMENU__* m = M(h);
  if (!m) return nullptr;
  // By position only the items of this very menu count, pop-up entries and separators included;
  // nothing nested is searched.
  if (flags & MF_BYPOSITION) {
    if (item >= m->items.size()) return nullptr;
    if (owner) *owner = h;
    if (index) *index = int(item);
    return &m->items[item];
  }
  for (size_t i = 0; i < m->items.size(); ++i) {
    auto& it = m->items[i];
    // An entry that opens a pop-up does not match by command, so it can be reached only by
    // position. Separators are skipped as well, since their id of 0 would otherwise answer a
    // search for 0.
    if (!it.popup && !(it.flags & MF_SEPARATOR) && it.id == item) {
      if (owner) *owner = h;
      if (index) *index = int(i);
      return &it;
    }
    // The search goes depth first in item order and the first match wins. The call that finds the
    // item fills owner and index, so they name the nested menu and the place within it.
    if (it.popup)
      if (auto* sub = FindItem(it.popup, item, flags, owner, index)) return sub;
  }
  return nullptr;
}

HMENU__::Item MakeItem(UINT flags, UINT_PTR idOrPopup, LPCTSTR text) {
  HMENU__::Item it;
  // Bits that tell how a call addresses or changes an item are dropped; what describes the item
  // itself, such as MF_GRAYED, MF_SEPARATOR or MF_POPUP, is kept.
  it.flags = flags & ~UINT(MF_BYPOSITION | MF_APPEND | MF_CHANGE | MF_DELETE | MF_REMOVE);
  if (flags & MF_POPUP)
    it.popup = reinterpret_cast<HMENU>(idOrPopup);
  else
    it.id = UINT(idOrPopup);
  if (!(flags & MF_SEPARATOR) && text) it.text = text;
  return it;
}

// ---- resource text ---------------------------------------------------------------------------------
struct Tokens {
  // The two vectors run in parallel: quoted[i] belongs to words[i], so each push on one needs a
  // push on the other.
  std::vector<std::string> words;  // quoted words keep their quotes off; quoted flag per word
  std::vector<bool> quoted;
};

// Cuts one resource line into words. For ITEM 13312 "Dodaj\tIns" it gives three words, the last
// marked quoted and holding a real tab between Dodaj and Ins.
Tokens Split(std::string_view line) {
  Tokens t;
  size_t p = 0;
  while (p < line.size()) {
    char c = line[p];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++p;
      continue;
    }
    // A # starts a comment only where a word could begin; inside quotes or in the middle of a bare
    // word it is an ordinary character.
    if (c == '#') break;
    if (c == '"') {
      std::string w;
      ++p;
      while (p < line.size() && line[p] != '"') {
        // A backslash takes the next character with it: \t and \n become tab and newline, anything
        // else stands for itself, which is how a quote or a backslash gets into a text.
        if (line[p] == '\\' && p + 1 < line.size()) {
          char n = line[++p];
          w.push_back(n == 't' ? '\t' : n == 'n' ? '\n' : n);
        } else {
          w.push_back(line[p]);
        }
        ++p;
      }
      // Steps over the closing quote. If the line ended without one, p passes the end, the outer
      // loop stops and the text read so far is kept as the word.
      ++p;
      t.words.push_back(w);
      t.quoted.push_back(true);
      continue;
    }
    size_t b = p;
    while (p < line.size() && line[p] != ' ' && line[p] != '\t' && line[p] != '\r') ++p;
    t.words.emplace_back(line.substr(b, p - b));
    t.quoted.push_back(false);
  }
  return t;
}

// Blank and comment-only lines are left out, so every entry has at least one word and the readers
// may look at words[0] unchecked. A carriage return before the newline counts as a blank in Split.
std::vector<Tokens> Lines(const unsigned char* data, size_t size) {
  std::vector<Tokens> out;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  size_t pos = 0;
  while (pos < text.size()) {
    size_t eol = text.find('\n', pos);
    if (eol == std::string_view::npos) eol = text.size();
    Tokens t = Split(text.substr(pos, eol - pos));
    if (!t.words.empty()) out.push_back(std::move(t));
    pos = eol + 1;
  }
  return out;
}

// The whole word must be a number. Base 0 lets the prefix choose: 16 and 0x10 both give 16, while
// 010 is octal and gives 8.
[[nodiscard]] bool ParseNumber(const std::string& w, long* v) {
  if (w.empty()) return false;
  char* end = nullptr;
  *v = std::strtol(w.c_str(), &end, 0);
  return end && *end == 0;
}

// Collects the state words from index from onwards. Words it does not know are ignored, unlike the
// flags in LoadAccelerators, where one unknown word rejects the table.
UINT ItemFlags(const Tokens& t, size_t from) {
  UINT f = 0;
  for (size_t i = from; i < t.words.size(); ++i) {
    if (t.words[i] == "GRAYED") f |= MF_GRAYED;
    if (t.words[i] == "DISABLED") f |= MF_DISABLED;
    if (t.words[i] == "CHECKED") f |= MF_CHECKED;
  }
  return f;
}

// Reads items into menu until END; false when malformed.
[[nodiscard]] bool ReadItems(const std::vector<Tokens>& lines, size_t& i, HMENU menu, bool top) {
  // The index i is shared with the recursive calls: a nested call consumes its lines up to and
  // including its END, and the caller goes on with the line after it.
  while (i < lines.size()) {
    const Tokens& t = lines[i++];
    const std::string& k = t.words[0];
    // END closes a pop-up but is an error at the top level. Running out of lines is the reverse:
    // right for the top level, an unclosed pop-up otherwise.
    if (k == "END") return !top;
    if (k == "SEPARATOR") {
      AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    } else if (k == "ITEM") {
      long id;
      // The word count is tested first, because words[1] and quoted[2] exist only with three words
      // or more.
      if (t.words.size() < 3 || !ParseNumber(t.words[1], &id) || !t.quoted[2]) return false;
      AppendMenu(menu, MF_STRING | ItemFlags(t, 3), UINT_PTR(id), t.words[2].c_str());
    } else if (k == "POPUP") {
      if (t.words.size() < 2 || !t.quoted[1]) return false;
      HMENU sub = CreatePopupMenu();
      // The pop-up is filled before it is hung into menu, so when its lines are malformed nobody
      // else owns it yet and it must be destroyed here. Pop-ups already appended go down with the
      // root menu in LoadMenu.
      if (!ReadItems(lines, i, sub, false)) {
        DestroyMenu(sub);
        return false;
      }
      AppendMenu(menu, MF_POPUP | ItemFlags(t, 2), reinterpret_cast<UINT_PTR>(sub), t.words[1].c_str());
    } else {
      return false;
    }
  }
  return top;
}

// Names are matched exactly, case included. On an unknown name vk is left alone, and
// LoadAccelerators then tries the word as a number.
bool VirtualKeyByName(const std::string& name, long* vk) {
  static const std::map<std::string, UINT> keys = {
      {"VK_BACK", VK_BACK},   {"VK_TAB", VK_TAB},       {"VK_RETURN", VK_RETURN}, {"VK_ESCAPE", VK_ESCAPE},
      {"VK_SPACE", VK_SPACE}, {"VK_PRIOR", VK_PRIOR},   {"VK_NEXT", VK_NEXT},     {"VK_END", VK_END},
      {"VK_HOME", VK_HOME},   {"VK_LEFT", VK_LEFT},     {"VK_UP", VK_UP},         {"VK_RIGHT", VK_RIGHT},
      {"VK_DOWN", VK_DOWN},   {"VK_INSERT", VK_INSERT}, {"VK_DELETE", VK_DELETE}, {"VK_F1", VK_F1},
      {"VK_F2", VK_F2},       {"VK_F3", VK_F3},         {"VK_F4", VK_F4},         {"VK_F5", VK_F5},
      {"VK_F6", VK_F6},       {"VK_F7", VK_F7},         {"VK_F8", VK_F8},         {"VK_F9", VK_F9},
      {"VK_F10", VK_F10},     {"VK_F11", VK_F11},       {"VK_F12", VK_F12},       {"VK_APPS", VK_APPS}};
  auto it = keys.find(name);
  if (it == keys.end()) return false;
  *vk = long(it->second);
  return true;
}

}  // namespace

// ---- menu handles ----------------------------------------------------------------------------------
HMENU CreateMenu() {
  auto* m = new HMENU__;
  Menus().insert(m);
  return m;
}
HMENU CreatePopupMenu() {
  HMENU m = CreateMenu();
  m->popupKind = true;
  return m;
}
BOOL DestroyMenu(HMENU menu) {
  HMENU__* m = M(menu);
  if (!m) return FALSE;
  // Unregistering comes before the walk through the pop-ups: should one of them lead back to this
  // menu, the inner call no longer finds the handle and returns instead of recursing for ever.
  Menus().erase(menu);
  for (auto& it : m->items)
    if (it.popup) DestroyMenu(it.popup);
  delete m;
  return TRUE;
}
BOOL IsMenu(HMENU menu) { return M(menu) ? TRUE : FALSE; }

BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR idOrPopup, LPCTSTR text) {
  HMENU__* m = M(menu);
  if (!m) return FALSE;
  m->items.push_back(MakeItem(flags, idOrPopup, text));
  return TRUE;
}

BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup, LPCTSTR text) {
  HMENU__* m = M(menu);
  if (!m) return FALSE;
  if (flags & MF_BYPOSITION) {
    // A position of -1 or past the end appends: position 5 in a menu of three items inserts at 3.
    size_t at = position == UINT(-1) || position > m->items.size() ? m->items.size() : position;
    m->items.insert(m->items.begin() + long(at), MakeItem(flags, idOrPopup, text));
    return TRUE;
  }
  HMENU owner = nullptr;
  int index = -1;
  // By command the new item goes in front of the one found, in the menu that holds it, which may
  // be a nested pop-up rather than the menu passed in.
  if (!FindItem(menu, position, flags, &owner, &index)) return FALSE;
  owner->items.insert(owner->items.begin() + index, MakeItem(flags, idOrPopup, text));
  return TRUE;
}

// The entry is replaced as a whole, not merged: a check mark or grayed state that is not in flags
// is gone afterwards.
BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup, LPCTSTR text) {
  HMENU__::Item* it = FindItem(menu, position, flags);
  if (!it) return FALSE;
  *it = MakeItem(flags, idOrPopup, text);
  return TRUE;
}

// Takes the entry out but leaves its pop-up alive and registered, so the caller must destroy it or
// hang it in elsewhere. DeleteMenu destroys it.
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) {
  HMENU owner = nullptr;
  int index = -1;
  if (!FindItem(menu, position, flags, &owner, &index)) return FALSE;
  owner->items.erase(owner->items.begin() + index);
  return TRUE;
}

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) {
  HMENU owner = nullptr;
  int index = -1;
  HMENU__::Item* it = FindItem(menu, position, flags, &owner, &index);
  if (!it) return FALSE;
  // The pop-up handle is copied first, because the erase invalidates the item pointer.
  HMENU popup = it->popup;
  owner->items.erase(owner->items.begin() + index);
  if (popup) DestroyMenu(popup);
  return TRUE;
}

int GetMenuItemCount(HMENU menu) {
  HMENU__* m = M(menu);
  return m ? int(m->items.size()) : -1;
}

// A pop-up entry gives UINT(-1), the same as a bad position, whereas a separator gives 0.
UINT GetMenuItemID(HMENU menu, int position) {
  HMENU__* m = M(menu);
  if (!m || position < 0 || size_t(position) >= m->items.size()) return UINT(-1);
  const auto& it = m->items[size_t(position)];
  if (it.popup) return UINT(-1);
  return (it.flags & MF_SEPARATOR) ? 0 : it.id;
}

HMENU GetSubMenu(HMENU menu, int position) {
  HMENU__* m = M(menu);
  if (!m || position < 0 || size_t(position) >= m->items.size()) return nullptr;
  return m->items[size_t(position)].popup;
}

int GetMenuString(HMENU menu, UINT item, LPTSTR buffer, int max, UINT flags) {
  HMENU__::Item* it = FindItem(menu, item, flags);
  if (!it) {
    if (buffer && max > 0) buffer[0] = 0;
    return 0;
  }
  // Item texts are kept up to the Windows limit of a menu item.
  std::string text = it->text.substr(0, MENU_ITEM_TEXT_MAX - 1);
  // Without a buffer the call only reports the length. Otherwise at most max - 1 bytes and a
  // terminator are written: "Dodaj" with max 4 becomes "Dod" and the result is 3.
  if (!buffer || max <= 0) return int(text.size());
  size_t n = std::min(text.size(), size_t(max - 1));
  std::memcpy(buffer, text.data(), n);
  buffer[n] = 0;
  return int(n);
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
  HMENU__::Item* it = FindItem(menu, item, flags);
  if (!it) return UINT(-1);
  UINT state = it->flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_SEPARATOR | MF_POPUP | MF_DEFAULT);
  // For a pop-up the number of its entries is added from bit 8 upwards, so three entries
  // contribute 0x300.
  if (it->popup) state |= UINT(GetMenuItemCount(it->popup)) << 8;
  return state;
}

UINT EnableMenuItem(HMENU menu, UINT item, UINT flags) {
  HMENU__::Item* it = FindItem(menu, item, flags);
  if (!it) return UINT(-1);
  UINT old = it->flags & (MF_GRAYED | MF_DISABLED);
  // Only the two enabling bits are replaced, the rest of the state survives. Passing neither bit
  // enables the item; the result is the earlier setting, or UINT(-1) when no item was found.
  it->flags = (it->flags & ~UINT(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
  return old;
}

DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags) {
  HMENU__::Item* it = FindItem(menu, item, flags);
  if (!it) return DWORD(-1);
  DWORD old = it->flags & MF_CHECKED;
  // As in EnableMenuItem, just one bit changes: flags without MF_CHECKED clear the mark.
  it->flags = (it->flags & ~UINT(MF_CHECKED)) | (flags & MF_CHECKED);
  return old;
}

// The choice comes from UiPopupMenu, with 0 meaning that nothing was chosen. The remaining steps
// decide whether that choice counts and how the caller learns of it.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
  if (!M(menu)) return FALSE;
  UINT id = UiPopupMenu(menu, owner, x, y);
  // Only an enabled command of the menu can be chosen.
  if (id) {
    UINT state = GetMenuState(menu, id, MF_BYCOMMAND);
    // GetMenuState gives UINT(-1) for an id that is nowhere in the menu, so this test must stand
    // beside the bit test. A rejected choice is handled like no choice at all.
    if (state == UINT(-1) || (state & (MF_GRAYED | MF_DISABLED))) id = 0;
  }
  // With TPM_RETURNCMD the id is the result and no message is sent. Otherwise the owner handles
  // WM_COMMAND before this returns, and TRUE comes back even when nothing was chosen.
  if (flags & TPM_RETURNCMD) return BOOL(id);
  if (id && owner) SendMessage(owner, WM_COMMAND, MAKEWPARAM(WORD(id), 0), 0);
  return TRUE;
}

HMENU LoadMenu(HINSTANCE module, UINT id) {
  const unsigned char* data = nullptr;
  size_t size = 0;
  if (!FindModuleResource(module, L"MENU", id, &data, &size)) return nullptr;
  std::vector<Tokens> lines = Lines(data, size);
  long rid;
  // The heading must be exactly the keyword and a number, and the number must equal the id asked
  // for; a resource filed under another id is refused.
  if (lines.empty() || lines[0].words.size() != 2 || lines[0].words[0] != "MENU" ||
      !ParseNumber(lines[0].words[1], &rid) || UINT(rid) != id)
    return nullptr;
  HMENU menu = CreateMenu();
  size_t i = 1;
  if (!ReadItems(lines, i, menu, true)) {
    // Also frees the items and pop-ups that were read before the malformed line.
    DestroyMenu(menu);
    return nullptr;
  }
  return menu;
}

// ---- accelerators --------------------------------------------------------------------------------
HACCEL CreateAcceleratorTable(const ACCEL* entries, int count) {
  // An empty table is not created, so an accelerator resource with a heading and no entries makes
  // LoadAccelerators return null.
  if (!entries || count <= 0) return nullptr;
  auto* a = new HACCEL__;
  a->entries.assign(entries, entries + count);
  Accels().insert(a);
  return a;
}
BOOL DestroyAcceleratorTable(HACCEL table) {
  // The erase doubles as the validity check: a handle that is not registered removes nothing and
  // is not deleted.
  if (!Accels().erase(table)) return FALSE;
  delete table;
  return TRUE;
}
int CopyAcceleratorTable(HACCEL table, ACCEL* out, int count) {
  if (!Accels().count(table)) return 0;
  // Without an output array the result is the number of entries, which lets a caller size the
  // array before a second call.
  if (!out) return int(table->entries.size());
  int n = std::min(count, int(table->entries.size()));
  for (int i = 0; i < n; ++i) out[i] = table->entries[size_t(i)];
  return n;
}

HACCEL LoadAccelerators(HINSTANCE module, UINT id) {
  const unsigned char* data = nullptr;
  size_t size = 0;
  if (!FindModuleResource(module, L"ACCELERATOR", id, &data, &size)) return nullptr;
  std::vector<Tokens> lines = Lines(data, size);
  long rid;
  if (lines.empty() || lines[0].words.size() != 2 || lines[0].words[0] != "ACCELERATORS" ||
      !ParseNumber(lines[0].words[1], &rid) || UINT(rid) != id)
    return nullptr;
  std::vector<ACCEL> entries;
  for (size_t i = 1; i < lines.size(); ++i) {
    const Tokens& t = lines[i];
    if (t.words.size() < 2) return nullptr;
    long key = 0, cmd = 0;
    // A quoted key must be a single character and stands for its code: "N" gives 78, which is also
    // the virtual key code of the N key. Bare words are tried as a VK_ name, then as a number.
    if (t.quoted[0]) {
      if (t.words[0].size() != 1) return nullptr;
      key = static_cast<unsigned char>(t.words[0][0]);
    } else if (!VirtualKeyByName(t.words[0], &key) && !ParseNumber(t.words[0], &key)) {
      return nullptr;
    }
    if (!ParseNumber(t.words[1], &cmd)) return nullptr;
    BYTE flags = 0;
    for (size_t k = 2; k < t.words.size(); ++k) {
      const std::string& f = t.words[k];
      if (f == "VIRTKEY")
        flags |= FVIRTKEY;
      else if (f == "CONTROL")
        flags |= FCONTROL;
      else if (f == "SHIFT")
        flags |= FSHIFT;
      else if (f == "ALT")
        flags |= FALT;
      else if (f == "NOINVERT")
        flags |= FNOINVERT;
      else
        return nullptr;
    }
    entries.push_back(ACCEL{flags, WORD(key), WORD(cmd)});
  }
  return CreateAcceleratorTable(entries.data(), int(entries.size()));
}

// Returns 1 when the message was turned into a command and 0 when the caller should go on
// processing it.
int TranslateAccelerator(HWND hwnd, HACCEL table, const MSG* msg) {
  if (!msg || !Accels().count(table) || !IsWindow(hwnd)) return 0;
  if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) return 0;
  bool ctrl = GetKeyState(VK_CONTROL) < 0, shift = GetKeyState(VK_SHIFT) < 0;
  // Alt counts as held if either the key state or the flag carried in the message says so.
  bool alt = GetKeyState(VK_MENU) < 0 || (msg->lParam & KF_ALTDOWN_LPARAM);
  for (const ACCEL& a : table->entries) {
    // Entries without FVIRTKEY are never matched here, since only key-down messages get this far
    // and their wParam is a virtual key code.
    if (!(a.fVirt & FVIRTKEY) || a.key != WORD(msg->wParam)) continue;
    // Modifiers must agree both ways: an entry for N with CONTROL alone does not fire on
    // Ctrl+Shift+N.
    if (bool(a.fVirt & FCONTROL) != ctrl || bool(a.fVirt & FSHIFT) != shift || bool(a.fVirt & FALT) != alt) continue;
    // The 1 in the high word marks a command from an accelerator; TrackPopupMenu sends 0 there.
    // The loop ends right after the send, so the table is not read again once the handler has run.
    SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(a.cmd, 1), 0);
    return 1;
  }
  return 0;
}

// ---- message boxes -------------------------------------------------------------------------------
int MessageBox(HWND, LPCTSTR text, LPCTSTR caption, UINT type) {
  return UiMessageBox(text ? text : "", caption ? caption : "", type);
}

// ---- CMenu ---------------------------------------------------------------------------------------
IMPLEMENT_DYNCREATE(CMenu, CObject)

namespace {
struct MenuTempDeleter {
  // The handle is cleared before the delete because ~CMenu destroys whatever menu it still holds,
  // and a temporary wrapper does not own its menu.
  void operator()(CMenu* m) const {
    m->m_hMenu = nullptr;
    delete m;
  }
};
// Keeps one wrapper per handle, so repeated FromHandle calls give the same pointer as long as the
// entry lasts. The map owns the wrappers; callers must not delete them.
std::map<HMENU, std::unique_ptr<CMenu, MenuTempDeleter>>& MenuTemps() {
  static auto* temps = new std::map<HMENU, std::unique_ptr<CMenu, MenuTempDeleter>>;
  return *temps;
}
}  // namespace

// Destroys the menu still attached, so code that hands the menu on must call Detach first.
CMenu::~CMenu() { DestroyMenu(); }
CMenu* CMenu::FromHandle(HMENU menu) {
  if (!M(menu)) return nullptr;
  // The lookup creates an empty slot for a new handle, which is filled just below.
  auto& p = MenuTemps()[menu];
  if (!p) {
    p.reset(new CMenu);
    p->m_hMenu = menu;
  }
  return p.get();
}
BOOL CMenu::Attach(HMENU menu) {
  // Refuses a second menu while one is held, and any unregistered handle. A failed load arrives as
  // null and so ends in FALSE here too.
  if (m_hMenu || !M(menu)) return FALSE;
  m_hMenu = menu;
  return TRUE;
}
HMENU CMenu::Detach() {
  HMENU h = m_hMenu;
  m_hMenu = nullptr;
  return h;
}
BOOL CMenu::CreateMenu() { return Attach(::CreateMenu()); }
BOOL CMenu::CreatePopupMenu() { return Attach(::CreatePopupMenu()); }
BOOL CMenu::LoadMenu(UINT id) { return LoadMenu(AfxGetResourceHandle(), id); }
BOOL CMenu::LoadMenu(HINSTANCE module, UINT id) { return Attach(::LoadMenu(module, id)); }
BOOL CMenu::DestroyMenu() {
  if (!m_hMenu) return FALSE;
  // The handle is moved to a local because this object may itself be a temporary wrapper: the
  // sweep below then deletes it, and from there on no member may be touched.
  HMENU h = Detach();
  // Temporary wrappers of the menu and its pop-ups lose their handles.
  for (auto it = MenuTemps().begin(); it != MenuTemps().end();)
    it = !M(it->first) || it->first == h ? MenuTemps().erase(it) : std::next(it);
  BOOL ok = ::DestroyMenu(h);
  // The second sweep is needed because the pop-ups were still registered during the first; only
  // now do their wrappers show up as dead.
  for (auto it = MenuTemps().begin(); it != MenuTemps().end();)
    it = !M(it->first) ? MenuTemps().erase(it) : std::next(it);
  return ok;
}
BOOL CMenu::AppendMenu(UINT flags, UINT_PTR idOrPopup, LPCTSTR text) {
  return ::AppendMenu(m_hMenu, flags, idOrPopup, text);
}
BOOL CMenu::InsertMenu(UINT position, UINT flags, UINT_PTR idOrPopup, LPCTSTR text) {
  return ::InsertMenu(m_hMenu, position, flags, idOrPopup, text);
}
BOOL CMenu::ModifyMenu(UINT position, UINT flags, UINT_PTR idOrPopup, LPCTSTR text) {
  return ::ModifyMenu(m_hMenu, position, flags, idOrPopup, text);
}
BOOL CMenu::DeleteMenu(UINT position, UINT flags) { return ::DeleteMenu(m_hMenu, position, flags); }
BOOL CMenu::RemoveMenu(UINT position, UINT flags) { return ::RemoveMenu(m_hMenu, position, flags); }
UINT CMenu::GetMenuItemCount() const { return UINT(::GetMenuItemCount(m_hMenu)); }
UINT CMenu::GetMenuItemID(int position) const { return ::GetMenuItemID(m_hMenu, position); }
UINT CMenu::GetMenuState(UINT id, UINT flags) const { return ::GetMenuState(m_hMenu, id, flags); }
int CMenu::GetMenuString(UINT id, CString& text, UINT flags) const {
  char buf[MENU_ITEM_TEXT_MAX];
  // The buffer always suffices, as the text is cut to MENU_ITEM_TEXT_MAX - 1 bytes plus a
  // terminator. When no item is found, n is 0 and text becomes empty.
  int n = ::GetMenuString(m_hMenu, id, buf, sizeof buf, flags);
  text = CString(buf, n);
  return n;
}
int CMenu::GetMenuString(UINT id, LPTSTR buffer, int max, UINT flags) const {
  return ::GetMenuString(m_hMenu, id, buffer, max, flags);
}
// The result is a temporary wrapper, or null if the entry has no pop-up. It lasts until the pop-up
// is destroyed through a CMenu.
CMenu* CMenu::GetSubMenu(int position) const { return FromHandle(::GetSubMenu(m_hMenu, position)); }
UINT CMenu::EnableMenuItem(UINT id, UINT flags) { return ::EnableMenuItem(m_hMenu, id, flags); }
UINT CMenu::CheckMenuItem(UINT id, UINT flags) { return UINT(::CheckMenuItem(m_hMenu, id, flags)); }
BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, LPCRECT rect) {
  return ::TrackPopupMenu(m_hMenu, flags, x, y, 0, owner ? owner->m_hWnd : nullptr, rect);
}
