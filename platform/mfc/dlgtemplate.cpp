/*
 * Turns the text of a DIALOG resource into a DlgTemplate, and a DlgTemplate into live windows. The
 * text goes line by line through a cursor that hands out words, numbers, quoted texts and style
 * lists; the first line that does not fit stops the parse with its number. Creation works from the
 * parsed structure alone: the dialog window first, then its controls in template order, then
 * WM_INITDIALOG, and showing it last. The template's id is kept in the window's record, which is
 * how a dialog is found again later.
 */
#include "platform/mfc/dlgtemplate.h"

#include <cctype>
#include <cstdlib>
#include <map>

#include "platform/base/resource.h"
#include "platform/mfc/window_impl.h"

namespace {

// One flat table serves window, extended and control styles, so a name gives the same bits on
// whichever line it stands. It is built on the first call; the keys are views of string literals,
// which live as long as the program.
const std::map<std::string_view, DWORD>& StyleNames() {
  static const std::map<std::string_view, DWORD> names = {
      {"WS_OVERLAPPED", WS_OVERLAPPED},
      {"WS_POPUP", WS_POPUP},
      {"WS_CHILD", WS_CHILD},
      {"WS_MINIMIZE", WS_MINIMIZE},
      {"WS_VISIBLE", WS_VISIBLE},
      {"WS_DISABLED", WS_DISABLED},
      {"WS_CLIPSIBLINGS", WS_CLIPSIBLINGS},
      {"WS_CLIPCHILDREN", WS_CLIPCHILDREN},
      {"WS_MAXIMIZE", WS_MAXIMIZE},
      {"WS_CAPTION", WS_CAPTION},
      {"WS_BORDER", WS_BORDER},
      {"WS_DLGFRAME", WS_DLGFRAME},
      {"WS_VSCROLL", WS_VSCROLL},
      {"WS_HSCROLL", WS_HSCROLL},
      {"WS_SYSMENU", WS_SYSMENU},
      {"WS_THICKFRAME", WS_THICKFRAME},
      {"WS_GROUP", WS_GROUP},
      {"WS_TABSTOP", WS_TABSTOP},
      {"WS_MINIMIZEBOX", WS_MINIMIZEBOX},
      {"WS_MAXIMIZEBOX", WS_MAXIMIZEBOX},
      {"WS_OVERLAPPEDWINDOW", WS_OVERLAPPEDWINDOW},
      {"WS_EX_DLGMODALFRAME", WS_EX_DLGMODALFRAME},
      {"WS_EX_NOPARENTNOTIFY", WS_EX_NOPARENTNOTIFY},
      {"WS_EX_TOPMOST", WS_EX_TOPMOST},
      {"WS_EX_TRANSPARENT", WS_EX_TRANSPARENT},
      {"WS_EX_TOOLWINDOW", WS_EX_TOOLWINDOW},
      {"WS_EX_WINDOWEDGE", WS_EX_WINDOWEDGE},
      {"WS_EX_CLIENTEDGE", WS_EX_CLIENTEDGE},
      {"WS_EX_CONTEXTHELP", WS_EX_CONTEXTHELP},
      {"WS_EX_CONTROLPARENT", WS_EX_CONTROLPARENT},
      {"WS_EX_STATICEDGE", WS_EX_STATICEDGE},
      {"DS_SETFONT", DS_SETFONT},
      {"DS_MODALFRAME", DS_MODALFRAME},
      {"DS_3DLOOK", DS_3DLOOK},
      {"DS_FIXEDSYS", DS_FIXEDSYS},
      {"DS_NOFAILCREATE", DS_NOFAILCREATE},
      {"DS_CONTROL", DS_CONTROL},
      {"DS_CENTER", DS_CENTER},
      {"DS_SHELLFONT", DS_SHELLFONT},
      {"SS_LEFT", SS_LEFT},
      {"SS_CENTER", SS_CENTER},
      {"SS_RIGHT", SS_RIGHT},
      {"SS_ICON", SS_ICON},
      {"SS_BLACKRECT", SS_BLACKRECT},
      {"SS_GRAYRECT", SS_GRAYRECT},
      {"SS_WHITERECT", SS_WHITERECT},
      {"SS_BLACKFRAME", SS_BLACKFRAME},
      {"SS_GRAYFRAME", SS_GRAYFRAME},
      {"SS_WHITEFRAME", SS_WHITEFRAME},
      {"SS_SIMPLE", SS_SIMPLE},
      {"SS_LEFTNOWORDWRAP", SS_LEFTNOWORDWRAP},
      {"SS_OWNERDRAW", SS_OWNERDRAW},
      {"SS_BITMAP", SS_BITMAP},
      {"SS_ETCHEDHORZ", SS_ETCHEDHORZ},
      {"SS_ETCHEDVERT", SS_ETCHEDVERT},
      {"SS_ETCHEDFRAME", SS_ETCHEDFRAME},
      {"SS_NOPREFIX", SS_NOPREFIX},
      {"SS_NOTIFY", SS_NOTIFY},
      {"SS_CENTERIMAGE", SS_CENTERIMAGE},
      {"SS_SUNKEN", SS_SUNKEN},
      {"ES_LEFT", ES_LEFT},
      {"ES_CENTER", ES_CENTER},
      {"ES_RIGHT", ES_RIGHT},
      {"ES_MULTILINE", ES_MULTILINE},
      {"ES_UPPERCASE", ES_UPPERCASE},
      {"ES_LOWERCASE", ES_LOWERCASE},
      {"ES_PASSWORD", ES_PASSWORD},
      {"ES_AUTOVSCROLL", ES_AUTOVSCROLL},
      {"ES_AUTOHSCROLL", ES_AUTOHSCROLL},
      {"ES_NOHIDESEL", ES_NOHIDESEL},
      {"ES_READONLY", ES_READONLY},
      {"ES_WANTRETURN", ES_WANTRETURN},
      {"ES_NUMBER", ES_NUMBER},
      {"BS_PUSHBUTTON", BS_PUSHBUTTON},
      {"BS_DEFPUSHBUTTON", BS_DEFPUSHBUTTON},
      {"BS_CHECKBOX", BS_CHECKBOX},
      {"BS_AUTOCHECKBOX", BS_AUTOCHECKBOX},
      {"BS_RADIOBUTTON", BS_RADIOBUTTON},
      {"BS_3STATE", BS_3STATE},
      {"BS_AUTO3STATE", BS_AUTO3STATE},
      {"BS_GROUPBOX", BS_GROUPBOX},
      {"BS_AUTORADIOBUTTON", BS_AUTORADIOBUTTON},
      {"BS_OWNERDRAW", BS_OWNERDRAW},
      {"BS_LEFTTEXT", BS_LEFTTEXT},
      {"BS_ICON", BS_ICON},
      {"BS_BITMAP", BS_BITMAP},
      {"BS_MULTILINE", BS_MULTILINE},
      {"BS_NOTIFY", BS_NOTIFY},
      {"CBS_SIMPLE", CBS_SIMPLE},
      {"CBS_DROPDOWN", CBS_DROPDOWN},
      {"CBS_DROPDOWNLIST", CBS_DROPDOWNLIST},
      {"CBS_OWNERDRAWFIXED", CBS_OWNERDRAWFIXED},
      {"CBS_OWNERDRAWVARIABLE", CBS_OWNERDRAWVARIABLE},
      {"CBS_AUTOHSCROLL", CBS_AUTOHSCROLL},
      {"CBS_SORT", CBS_SORT},
      {"CBS_HASSTRINGS", CBS_HASSTRINGS},
      {"CBS_NOINTEGRALHEIGHT", CBS_NOINTEGRALHEIGHT},
      {"LBS_NOTIFY", LBS_NOTIFY},
      {"LBS_SORT", LBS_SORT},
      {"LBS_NOREDRAW", LBS_NOREDRAW},
      {"LBS_MULTIPLESEL", LBS_MULTIPLESEL},
      {"LBS_OWNERDRAWFIXED", LBS_OWNERDRAWFIXED},
      {"LBS_OWNERDRAWVARIABLE", LBS_OWNERDRAWVARIABLE},
      {"LBS_HASSTRINGS", LBS_HASSTRINGS},
      {"LBS_USETABSTOPS", LBS_USETABSTOPS},
      {"LBS_NOINTEGRALHEIGHT", LBS_NOINTEGRALHEIGHT},
      {"LBS_EXTENDEDSEL", LBS_EXTENDEDSEL},
      {"LBS_STANDARD", LBS_STANDARD},
      {"TCS_BUTTONS", TCS_BUTTONS},
      {"TCS_MULTILINE", TCS_MULTILINE},
      {"TCS_FIXEDWIDTH", TCS_FIXEDWIDTH},
      {"TCS_FOCUSNEVER", TCS_FOCUSNEVER},
      {"TCS_OWNERDRAWFIXED", TCS_OWNERDRAWFIXED},
      {"TCS_TABS", TCS_TABS},
  };
  return names;
}

// A cursor over one line of a template.
class Line {
 public:
  // Keeps a view, not a copy: the template text must outlive the cursor and the words taken from
  // it.
  explicit Line(std::string_view s) : s_(s) {}
  void SkipBlanks() {
    while (p_ < s_.size() && (s_[p_] == ' ' || s_[p_] == '\t' || s_[p_] == '\r')) ++p_;
  }
  // A '#' starts a comment only where a new token could begin. Inside quotes Quoted consumes it,
  // and in the middle of a word Word does.
  bool AtEnd() {
    SkipBlanks();
    return p_ >= s_.size() || s_[p_] == '#';
  }
  // Leaves the cursor on c when it matches, which is why Styles can step over the bar with a plain
  // increment.
  bool Peek(char c) {
    SkipBlanks();
    return p_ < s_.size() && s_[p_] == c;
  }
  // Stops before a blank, a bar or a quote without consuming it, so "A|B" gives "A" and leaves the
  // bar for Styles. The result is empty at the end of the line or when one of those marks comes
  // first.
  std::string_view Word() {
    SkipBlanks();
    size_t b = p_;
    while (p_ < s_.size() && !std::isspace(static_cast<unsigned char>(s_[p_])) && s_[p_] != '|' && s_[p_] != '"') ++p_;
    return s_.substr(b, p_ - b);
  }
  // Base 0 lets strtol take decimal, 0x hex and leading-zero octal: "0x10" is 16 and "010" is 8.
  // The word is copied because strtol needs a terminated string, and the end check turns down
  // "12abc". On failure *v may already have been written.
  bool Int(long* v) {
    std::string w(Word());
    if (w.empty()) return false;
    char* end = nullptr;
    *v = std::strtol(w.c_str(), &end, 0);
    return end && *end == 0;
  }
  // Reads from the opening quote to the closing one and leaves the cursor behind it. Without a
  // closing quote it returns false, with the text read so far left in out.
  bool Quoted(std::string* out) {
    SkipBlanks();
    if (p_ >= s_.size() || s_[p_] != '"') return false;
    ++p_;
    out->clear();
    while (p_ < s_.size() && s_[p_] != '"') {
      // After a backslash, n and t become newline and tab and any other character stands for
      // itself, so an escaped quote does not end the text. A backslash that is the line's last
      // character is taken literally.
      if (s_[p_] == '\\' && p_ + 1 < s_.size()) {
        char n = s_[++p_];
        out->push_back(n == 'n' ? '\n' : n == 't' ? '\t' : n);
      } else {
        out->push_back(s_[p_]);
      }
      ++p_;
    }
    if (p_ >= s_.size()) return false;
    ++p_;
    return true;
  }
  // style [ | style ]*, each a name, NOT name or a number; stops at RECT/EXSTYLE or the end.
  bool Styles(DWORD* add, DWORD* remove, std::string* bad) {
    // Each pass takes one style and ORs it into add or remove. Keeping the two apart lets a caller
    // put defaults in add beforehand and makes NOT win wherever it stands in the list, since the
    // callers combine them as add & ~remove.
    for (;;) {
      if (AtEnd()) return true;
      size_t save = p_;
      std::string_view w = Word();
      if (w == "RECT" || w == "EXSTYLE") {
        // The word is put back so that the CONTROL loop can read it again and see which part
        // follows.
        p_ = save;
        return true;
      }
      bool negate = false;
      if (w == "NOT") {
        negate = true;
        w = Word();
      }
      DWORD v = 0;
      // The word is empty when a stray bar or quote stands here; the test guards w[0], and the
      // failed name lookup below then ends the loop.
      if (!w.empty() && (std::isdigit(static_cast<unsigned char>(w[0])))) {
        std::string t(w);
        char* end = nullptr;
        v = DWORD(std::strtoul(t.c_str(), &end, 0));
        if (!end || *end) {
          *bad = t;
          return false;
        }
      } else if (!StyleByName(w, &v)) {
        *bad = std::string(w);
        return false;
      }
      (negate ? *remove : *add) |= v;
      if (Peek('|')) ++p_;
    }
  }

 private:
  std::string_view s_;
  size_t p_ = 0;
};

// Returns false in every case, so a parse step can report and leave in one statement. A null error
// just drops the message.
[[nodiscard]] bool Fail(std::string* error, int line, const std::string& why) {
  if (error) *error = "line " + std::to_string(line) + ": " + why;
  return false;
}

// The text gives width and height but RECT holds edges: "180 100 50 14" becomes {180, 100, 230,
// 114}. r is written only once all four numbers are read.
[[nodiscard]] bool ReadRect(Line& l, RECT* r) {
  long v[4];
  for (long& x : v)
    if (!l.Int(&x)) return false;
  *r = RECT{LONG(v[0]), LONG(v[1]), LONG(v[0] + v[2]), LONG(v[1] + v[3])};
  return true;
}

}  // namespace

// Names match exactly, case included. value may be null to ask only whether the name is known, and
// it stays untouched when it is not.
bool StyleByName(std::string_view name, DWORD* value) {
  auto it = StyleNames().find(name);
  if (it == StyleNames().end()) return false;
  if (value) *value = it->second;
  return true;
}

// out is reset first, so after a failure it holds only what was read before the bad line. The
// keywords may come in any order; a repeated one replaces the earlier value, while each CONTROL
// adds an item.
[[nodiscard]] bool ParseDialogTemplate(std::string_view text, DlgTemplate& out, std::string* error) {
  out = DlgTemplate{};
  bool haveId = false;
  int lineNo = 0;
  size_t pos = 0;
  // pos may equal the size, which gives one last empty line after a final newline and a single
  // pass for empty text. Past the size substr would throw, and there the loop has ended.
  while (pos <= text.size()) {
    size_t eol = text.find('\n', pos);
    if (eol == std::string_view::npos) eol = text.size();
    Line l(text.substr(pos, eol - pos));
    pos = eol + 1;
    ++lineNo;
    // Blank and comment lines are counted before they are skipped, so reported numbers match the
    // text.
    if (l.AtEnd()) continue;
    std::string_view key = l.Word();
    std::string bad;
    if (key == "DIALOG") {
      long id;
      // The range tests run only after Int has succeeded; id has no value before that.
      if (!l.Int(&id) || id <= 0 || id > 0xFFFF) return Fail(error, lineNo, "DIALOG needs an id from 1 to 65535");
      out.id = unsigned(id);
      haveId = true;
    } else if (key == "STYLE" || key == "EXSTYLE") {
      DWORD add = 0, remove = 0;
      if (!l.Styles(&add, &remove, &bad)) return Fail(error, lineNo, "unknown style " + bad);
      (key == "STYLE" ? out.style : out.exStyle) = add & ~remove;
    } else if (key == "CAPTION") {
      if (!l.Quoted(&out.caption)) return Fail(error, lineNo, "CAPTION needs a quoted text");
    } else if (key == "CLASS") {
      if (!l.Quoted(&out.className)) return Fail(error, lineNo, "CLASS needs a quoted name");
    } else if (key == "FONT") {
      long size;
      if (!l.Int(&size) || !l.Quoted(&out.fontName)) return Fail(error, lineNo, "FONT needs a size and a quoted name");
      out.pointSize = int(size);
    } else if (key == "RECT") {
      if (!ReadRect(l, &out.rect)) return Fail(error, lineNo, "RECT needs x y width height");
    } else if (key == "CONTROL") {
      // Id, class, text and styles have fixed places; RECT and EXSTYLE follow in either order.
      DlgItemTemplate item;
      long id;
      if (!l.Int(&id)) return Fail(error, lineNo, "CONTROL needs an id");
      item.id = int(id);
      item.className = std::string(l.Word());
      if (item.className.empty()) return Fail(error, lineNo, "CONTROL needs a class");
      if (!l.Quoted(&item.text)) return Fail(error, lineNo, "CONTROL needs a quoted text");
      DWORD add = WS_CHILD | WS_VISIBLE, remove = 0;
      if (!l.Styles(&add, &remove, &bad)) return Fail(error, lineNo, "unknown style " + bad);
      // With CBS_DROPDOWNLIST | NOT WS_VISIBLE, add is 0x50000003 and remove 0x10000000, which
      // leaves 0x40000003: a hidden child.
      item.style = add & ~remove;
      while (!l.AtEnd()) {
        std::string_view w = l.Word();
        if (w == "RECT") {
          if (!ReadRect(l, &item.rect)) return Fail(error, lineNo, "RECT needs x y width height");
        } else if (w == "EXSTYLE") {
          DWORD xa = 0, xr = 0;
          if (!l.Styles(&xa, &xr, &bad)) return Fail(error, lineNo, "unknown style " + bad);
          item.exStyle = xa & ~xr;
        } else {
          return Fail(error, lineNo, "unexpected " + std::string(w));
        }
      }
      out.items.push_back(item);
      // The loop above has already read to the end of the line, so the check for trailing text is
      // skipped.
      continue;
    } else {
      return Fail(error, lineNo, "unknown keyword " + std::string(key));
    }
    if (!l.AtEnd()) return Fail(error, lineNo, "unexpected text after " + std::string(key));
  }
  if (!haveId) return Fail(error, lineNo, "no DIALOG line");
  return true;
}

// The resource bytes are parsed in place and the texts copied into out. The parser's message is
// dropped here; callers learn only that loading failed.
[[nodiscard]] bool LoadDialogTemplate(HINSTANCE module, unsigned id, DlgTemplate& out) {
  const unsigned char* data = nullptr;
  size_t size = 0;
  if (!FindModuleResource(module, L"DIALOG", id, &data, &size)) return false;
  std::string error;
  if (!ParseDialogTemplate(std::string_view(reinterpret_cast<const char*>(data), size), out, &error)) return false;
  // The id inside the text must agree with the resource's id, because the window is later looked
  // up by the one in the text.
  if (out.id != id) return false;
  return true;
}

// A horizontal unit is a quarter of a 6-pixel character and a vertical one an eighth of 13 pixels.
// Edges are converted rather than sizes, so controls that share an edge still share it after
// truncation: top 100 and bottom 114 become 162 and 185.
RECT DialogUnitsToPixels(const RECT& r) {
  return RECT{r.left * 3 / 2, r.top * 13 / 8, r.right * 3 / 2, r.bottom * 13 / 8};
}

HWND CreateDialogFromTemplate(const DlgTemplate& dlg, HWND parent, HINSTANCE instance, LPARAM initParam) {
  RECT px = DialogUnitsToPixels(dlg.rect);
  const char* cls = dlg.className.empty() ? WC_DIALOG : dlg.className.c_str();
  // WS_VISIBLE is held back so the dialog does not appear before its controls exist and
  // WM_INITDIALOG has been handled.
  HWND h = CreateWindowEx(dlg.exStyle, cls, dlg.caption.c_str(), dlg.style & ~DWORD(WS_VISIBLE), px.left, px.top,
                          px.right - px.left, px.bottom - px.top, parent, nullptr, instance, nullptr);
  if (!h) return nullptr;
  // Set before the controls are made, so code running during their creation or in WM_INITDIALOG
  // can already ask for the template id.
  if (HWND__* r = mfc_impl::Rec(h)) r->templateId = dlg.id;
  for (const DlgItemTemplate& item : dlg.items) {
    RECT ip = DialogUnitsToPixels(item.rect);
    // For a child window the menu argument carries the control id. Going through intptr_t keeps
    // the sign of ids such as -1.
    HWND c = CreateWindowEx(item.exStyle, item.className.c_str(), item.text.c_str(), item.style | WS_CHILD, ip.left,
                            ip.top, ip.right - ip.left, ip.bottom - ip.top, h,
                            reinterpret_cast<HMENU>(static_cast<intptr_t>(item.id)), instance, nullptr);
    // Handlers run during creation may destroy the dialog, so it is tested before the control; h
    // must not be destroyed a second time.
    if (!IsWindow(h)) return nullptr;
    // DS_NOFAILCREATE keeps the dialog going without a control that could not be made; otherwise
    // one failure takes down the whole dialog.
    if (!c && !(dlg.style & DS_NOFAILCREATE)) {
      DestroyWindow(h);
      return nullptr;
    }
  }
  HWND first = GetNextDlgTabItem(h, nullptr, FALSE);
  LRESULT focus = SendMessage(h, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), initParam);
  if (!IsWindow(h)) return nullptr;
  // A nonzero answer asks for the default focus; zero means the handler has set the focus itself.
  // The tab stop is looked up again because the handler may have disabled, hidden or destroyed the
  // earlier one.
  if (focus) {
    first = GetNextDlgTabItem(h, nullptr, FALSE);
    if (first) SetFocus(first);
  }
  // Setting the focus or showing the window can run handlers that close the dialog, hence the
  // repeated tests up to the return.
  if (IsWindow(h) && (dlg.style & WS_VISIBLE)) ShowWindow(h, SW_SHOW);
  return IsWindow(h) ? h : nullptr;
}

// 0 can stand for "no template" because the parser accepts no id below 1.
unsigned GetDialogTemplateId(HWND dialog) {
  HWND__* r = mfc_impl::Rec(dialog);
  return r ? r->templateId : 0;
}

// All children of a window are tested before any of them is entered, and the last one pushed is
// entered first. With several matches, that order decides which is returned.
HWND FindDialogByTemplate(HWND root, unsigned templateId) {
  std::vector<HWND> stack{root};
  while (!stack.empty()) {
    HWND h = stack.back();
    stack.pop_back();
    for (HWND c = ::GetWindow(h, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
      if (GetDialogTemplateId(c) == templateId) return c;
      stack.push_back(c);
    }
  }
  return nullptr;
}
