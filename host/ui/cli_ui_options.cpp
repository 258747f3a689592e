// The driver's options and the steps of its dialog scripts, read from the command line and from files of
// steps, each checked before anything runs.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <sstream>
#include <utility>

#include "host/esf_cli.h"
#include "host/ui/cli_ui_driver.h"
#include "platform/base/parse_number.h"
#include "platform/base/text_lines.h"
#include "platform/base/whole_file.h"
#include "platform/com/comdef.h"
#include "platform/grid/gxbrowse.h"
#include "platform/grid/gxui.h"
#include "platform/mfc/dlgtemplate.h"
#include "platform/mfc/ui_actions.h"

namespace {

// A window's or control's id, an item's index: from 0 to what an id holds.
[[nodiscard]] bool ParseId(const std::string& s, int* v) {
  return ParseWholeNumber<int>(s, 0, std::numeric_limits<int>::max(), v);
}

// A command of a menu: its id travels in the low word of WM_COMMAND's wParam, so it is at most 0xFFFF.
constexpr UINT kMaxCommandId = 0xFFFF;

std::string Lower(std::string s) {
  for (auto& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool AnswerByName(const std::string& name, int* answer) {
  static const std::map<std::string, int> answers = {{"ok", IDOK},        {"cancel", IDCANCEL}, {"yes", IDYES},
                                                     {"no", IDNO},        {"abort", IDABORT},   {"retry", IDRETRY},
                                                     {"ignore", IDIGNORE}};
  auto it = answers.find(Lower(name));
  if (it == answers.end()) return false;
  *answer = it->second;
  return true;
}

bool KeyByName(const std::string& arg, UINT* vk, bool* ctrl, bool* shift, bool* alt) {
  std::string s = Lower(arg);
  *ctrl = *shift = *alt = false;
  for (;;) {
    if (s.rfind("ctrl+", 0) == 0) {
      *ctrl = true;
      s.erase(0, 5);
    } else if (s.rfind("shift+", 0) == 0) {
      *shift = true;
      s.erase(0, 6);
    } else if (s.rfind("alt+", 0) == 0) {
      *alt = true;
      s.erase(0, 4);
    } else {
      break;
    }
  }
  static const std::map<std::string, UINT> keys = {{"tab", VK_TAB},       {"enter", VK_RETURN},  {"esc", VK_ESCAPE},
                                                   {"pageup", VK_PRIOR},  {"pagedown", VK_NEXT}, {"insert", VK_INSERT},
                                                   {"delete", VK_DELETE}, {"space", VK_SPACE},   {"up", VK_UP},
                                                   {"down", VK_DOWN},     {"left", VK_LEFT},     {"right", VK_RIGHT}};
  if (auto it = keys.find(s); it != keys.end()) {
    *vk = it->second;
    return true;
  }
  if (s.size() >= 2 && s[0] == 'f') {
    UINT n = 0;
    if (ParseWholeNumber<UINT>(s.substr(1), 1, 12, &n)) {
      *vk = VK_F1 + (n - 1);
      return true;
    }
  }
  if (s.size() == 1 && std::isalnum(static_cast<unsigned char>(s[0]))) {
    *vk = UINT(std::toupper(static_cast<unsigned char>(s[0])));
    return true;
  }
  return false;
}

// "1+3+5" or "2:4": positive numbers joined by sep.
[[nodiscard]] bool ParseRowList(const std::string& text, char sep, std::vector<ROWCOL>* out) {
  out->clear();
  size_t p = 0;
  while (p <= text.size()) {
    size_t end = text.find(sep, p);
    ROWCOL n = 0;
    if (!ParseWholeNumber<ROWCOL>(text.substr(p, end == std::string::npos ? std::string::npos : end - p), 1,
                                  std::numeric_limits<ROWCOL>::max(), &n))
      return false;
    out->push_back(n);
    p = end == std::string::npos ? text.size() + 1 : end + 1;
  }
  return !out->empty();
}

// "ID[/ID...]": a control, or the path of windows down to it (a field window, then its control).
[[nodiscard]] bool ParseControlPath(const std::string& text, std::vector<int>* path) {
  path->clear();
  size_t p = 0;
  for (;;) {
    const size_t end = text.find('/', p);
    int n = 0;
    if (!ParseId(text.substr(p, end == std::string::npos ? std::string::npos : end - p), &n)) return false;
    path->push_back(n);
    if (end == std::string::npos) return true;
    p = end + 1;
  }
}

std::string PathText(const std::vector<int>& path) {
  std::string text;
  for (int id : path) text += (text.empty() ? "" : "/") + std::to_string(id);
  return text;
}

// The first window below root (breadth first) with that id that a person can see; with none, the first
// one hidden.
HWND FindShownDescendant(HWND root, int id) {
  std::vector<HWND> level{root};
  HWND hidden = nullptr;
  while (!level.empty()) {
    std::vector<HWND> next;
    for (HWND parent : level)
      for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (GetDlgCtrlID(child) == id) {
          if (IsWindowVisible(child)) return child;
          if (!hidden) hidden = child;
        }
        next.push_back(child);
      }
    level.swap(next);
  }
  return hidden;
}

// The control at the path: one id is found as every step finds it; each id of a longer path below the
// window before it, among the windows a person sees first (the pages of a tab control all hold theirs).
HWND FindControlPath(HWND dialog, const std::vector<int>& path) {
  if (path.size() == 1) return UiFindControl(dialog, path[0]);
  HWND at = dialog;
  for (int id : path)
    if (!(at = FindShownDescendant(at, id))) return nullptr;
  return at;
}

// A step on a control named by its path: set, pick, select, check, uncheck or click.
CScriptedUiDriver::DialogScript::Step PathStep(const std::string& verb, const std::vector<int>& path,
                                               const std::string& arg) {
  return [verb, path, arg](HWND dialog, std::string& error) {
    HWND control = FindControlPath(dialog, path);
    int index = 0;
    bool done = false;
    if (!control)
      done = false;
    else if (verb == "set")
      done = UiSetText(control, arg);
    else if (verb == "pick")
      done = UiSelectText(control, arg);
    else if (verb == "select")
      done = ParseId(arg, &index) && UiSelectIndex(control, index);
    else if (verb == "check" || verb == "uncheck")
      done = UiSetCheck(control, verb == "check");
    else if (verb == "click")
      done = UiClick(control);
    if (!done) {
      // An item the list does not hold: the items there are.
      const std::string missing = !control                             ? std::string()
                                  : verb == "pick"                     ? UiMissingItem(control, arg)
                                  : verb == "select"                   ? UiMissingIndex(control, index)
                                  : verb == "set" && UiCanAct(control) ? UiWhatItTakes(control)
                                                                       : std::string();
      error = verb + " " + PathText(path) +
              (!missing.empty() ? ": " + missing
               : control        ? ": the control refused"
                                : ": no control there");
      // A control its window keeps from being changed: the window's reason.
      if (const std::string why = control && (!IsWindowEnabled(control) || UiDescribe(control).readOnly)
                                      ? UiReadOnlyReason(control)
                                      : std::string();
          !why.empty())
        error += " (" + why + ")";
    }
    return done;
  };
}

// A step on the grid at path: cell (make a cell current), rows (select rows), type (type into the
// current cell).
CScriptedUiDriver::DialogScript::Step GridStep(const std::string& verb, const std::vector<int>& path,
                                               const std::string& arg) {
  return [verb, path, arg](HWND dialog, std::string& error) {
    HWND control = FindControlPath(dialog, path);
    bool done = false;
    std::vector<ROWCOL> numbers;
    if (verb == "type") {
      done = UiGridType(control, arg);
    } else {
      // Checked when the script was read ("cell needs CTRL=ROW:COL"): it parses.
      (void)ParseRowList(arg, verb == "cell" ? ':' : '+', &numbers);
      done =
          verb == "cell" ? UiGridSetCurrentCell(control, numbers[0], numbers[1]) : UiGridSelectRows(control, numbers);
    }
    if (!done) {
      CGXGridCore* grid = control ? UiGridOf(control) : nullptr;
      // A row or column past the grid's end is named as such, whether or not the grid may be changed.
      std::string beyond;
      for (size_t k = 0; grid && beyond.empty() && k < numbers.size(); ++k) {
        const bool column = verb == "cell" && k == 1;
        const ROWCOL count = column ? grid->GetColCount() : grid->GetRowCount();
        if (numbers[k] > count)
          beyond = ": the grid has " + std::to_string(count) + (column ? " columns, no column " : " rows, no row ") +
                   std::to_string(numbers[k]);
      }
      const std::string why = grid && grid->IsReadOnly() ? UiReadOnlyReason(UiGridWindow(control)) : std::string();
      // A row left with values its record refused keeps the current cell there: the module said why.
      const auto* browser = dynamic_cast<const CGXBrowserGrid*>(grid);
      const bool held = verb == "cell" && browser && browser->IsRecordDirty();
      // A cell the grid keeps from typing (a row that only groups others): the grid's reason.
      ROWCOL row = 0, col = 0;
      const std::string cellWhy = verb == "type" && grid && !grid->IsReadOnly() && grid->GetCurrentCell(&row, &col) &&
                                          !grid->IsCellEditable(row, col)
                                      ? grid->ReadOnlyCellReason(row, col)
                                      : std::string();
      error = verb + " " + PathText(path) + "=" + arg +
              (!beyond.empty()              ? beyond
               : grid && grid->IsReadOnly() ? ": the grid cannot be changed" + (why.empty() ? "" : " (" + why + ")")
               : !cellWhy.empty()           ? ": the cell cannot be changed (" + cellWhy + ")"
               : held ? ": the grid kept the current cell on row " + std::to_string(browser->GetEditRow()) +
                            ", whose values it refused"
               : !grid ? std::string(": no grid there")
                       : std::string(": the grid refused"));
    }
    return done;
  };
}

// The menu step: the context menu of control id opens, as a right click on it would open it, and the
// command is chosen in it. A command the menu does not offer, or offers disabled, is not run, and the step
// fails: what it was written for was not done. A control that shows no menu there leaves the choice to the next
// menu its window shows (a label's, opened by its click); one that none takes fails the window's script.
CScriptedUiDriver::DialogScript::Step MenuStep(const std::vector<int>& path, UINT command) {
  return [path, command](HWND dialog, std::string& error) {
    HWND control = FindControlPath(dialog, path);
    auto* driver = dynamic_cast<CScriptedUiDriver*>(UiGetDriver());
    const std::string step = "menu " + PathText(path) + "=" + std::to_string(command);
    if (!control || !driver || !::IsWindowVisible(control)) {
      error = step + ": no control there";
      return false;
    }
    // The menu this step opens is the next one shown; those the command it chose opens in turn are its windows'.
    const size_t refused = driver->menuRefusals.size(), popup = driver->popupMenus;
    // Its own choice, before any --menu queued for the menus after it.
    driver->AnswerNextPopupMenu(command, dialog);
    ::SendMessage(control, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(control), 0);
    const auto own = std::find_if(driver->menuRefusals.begin() + long(refused), driver->menuRefusals.end(),
                                  [popup](const CScriptedUiDriver::MenuRefusal& r) { return r.popup == popup; });
    if (own == driver->menuRefusals.end()) return true;
    error =
        step + (own->disabled ? ": its menu offers the command disabled here (on this row or cell), so it was not run"
                              : ": its menu has no such command, so nothing was run");
    return false;
  };
}

// The steps of "STEP[,STEP...]": a comma inside a step's text is written "\," (a backslash before it
// "\\"); any other backslash is itself.
std::vector<std::string> SplitSteps(const std::string& text) {
  std::vector<std::string> steps(1);
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\' && i + 1 < text.size() && (text[i + 1] == ',' || text[i + 1] == '\\')) {
      steps.back() += text[++i];
    } else if (c == ',') {
      steps.emplace_back();
    } else {
      steps.back() += c;
    }
  }
  return steps;
}

// A file of steps is a few lines; one far larger (or a device or pipe that never ends) is no script.
constexpr size_t kMaxStepFileBytes = 1024 * 1024;

// The steps of a file: one a line (LF, CR LF or CR alone ends it), taken as it stands (commas and
// backslashes are text); blank lines and lines starting with # are skipped, and a file of nothing else is
// refused.
[[nodiscard]] bool ReadStepFile(const std::string& path, std::vector<std::string>* steps, std::vector<size_t>* numbers,
                                std::string* error) {
  std::string text;
  if (const int rc = ReadWholeFile(path, kMaxStepFileBytes, &text); rc != 0) {
    *error = EsfReadFailure(path, rc, kMaxStepFileBytes, "a file of dialog steps");
    return false;
  }
  // Editors of another system begin a UTF-8 file with a byte-order mark: it is no part of the first step.
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
  TextLines lines(text);
  size_t number = 0;
  for (std::string_view line; lines.Next(&line);)
    if (++number, !line.empty() && line[0] != '#') {
      // A step's text ends at a NUL on its way into the window: what follows would be lost without a word.
      if (const size_t nul = line.find('\0'); nul != std::string_view::npos) {
        *error = "line " + std::to_string(number) + ": a NUL byte at column " + std::to_string(nul + 1) +
                 ", which no step can hold";
        return false;
      }
      steps->emplace_back(line);
      numbers->push_back(number);
    }
  // A file of comments and blank lines (or one whose line ends were misread) answers nothing it was meant to.
  if (steps->empty()) {
    *error = "'" + path + "' holds no step, only blank lines and comments";
    return false;
  }
  return true;
}

}  // namespace

bool CCommandLineUiDriver::AddDialogScript(const std::string& option, const std::string& arg, std::string* error,
                                           bool queue, bool given) {
  const bool inFile = option == "--dialog-file";
  size_t colon = arg.find(':');
  int id = 0;
  if (colon == std::string::npos || !ParseId(arg.substr(0, colon), &id) || id <= 0) {
    if (error) *error = option + " " + arg + (inFile ? ": expected ID:FILE" : ": expected ID:STEPS");
    return false;
  }
  // An empty name names no file: a mistake of the line, not a file that cannot be read.
  if (inFile && colon + 1 == arg.size()) {
    if (error) *error = option + " " + arg + ": expected ID:FILE (an empty name names none)";
    return false;
  }
  std::vector<std::string> texts;
  std::vector<size_t> lines;  // of a file, each step's line
  std::string why;
  if (inFile ? !ReadStepFile(arg.substr(colon + 1), &texts, &lines, &why)
             : (texts = SplitSteps(arg.substr(colon + 1)), false)) {
    if (error) *error = option + " " + arg + ": " + why;
    return false;
  }
  if (given && !windows_.empty() && !windows_.count(unsigned(id))) {
    if (error) *error = option + " " + arg + ": no window " + std::to_string(id) + " opens in this command";
    return false;
  }
  // Steps are checked before the script is queued, so a bad step leaves nothing behind.
  DialogScript script;
  std::vector<std::string> verbs;
  size_t failed = 0;
  // A file's line is named by its number, never echoed: a file of steps may hold a password.
  if (!ParseStepList(texts, &script, &verbs, &why, inFile ? &failed : nullptr)) {
    if (error)
      *error = option + " " + arg + ": " + (inFile ? "line " + std::to_string(lines[failed]) + ": " : "") + why;
    return false;
  }
  // Each step as it is named in a reason: by its number, or by its line in a file; and the verb of a step that
  // closes the window (OK, Cancel, its close box, the buttons 1 and 2 that are OK and Cancel).
  std::vector<std::string> labels, closes;
  std::vector<int> typedInto;  // the control a set step types into (0: none)
  for (size_t t = 0; t < texts.size(); ++t) {
    if (texts[t].empty()) continue;
    labels.push_back(inFile ? "line " + std::to_string(lines[t]) : "step " + std::to_string(labels.size() + 1));
    std::vector<int> path;
    const size_t eq = texts[t].find('='), eq2 = texts[t].find('=', eq == std::string::npos ? eq : eq + 1);
    typedInto.push_back(Lower(texts[t].substr(0, eq)) == "set" && eq2 != std::string::npos &&
                                ParseControlPath(texts[t].substr(eq + 1, eq2 - eq - 1), &path)
                            ? path.back()
                            : 0);
    const std::string step = Lower(texts[t]);
    closes.push_back(step == "ok" || step == "cancel" || step == "close" || step == "click=1" || step == "click=2"
                         ? step
                         : std::string());
  }
  // A step after one that closes the window would never run: the script is refused before anything runs, not
  // cut short once the window stored what it holds.
  for (size_t k = 0; k + 1 < closes.size(); ++k)
    if (!closes[k].empty()) {
      if (error)
        *error = option + " " + arg + ": " + labels[k] + " (" + closes[k] +
                 ") closes the window, so what follows it would never run: end the script there";
      return false;
    }
  if (!queue) return true;
  // What the window shows after steps that made it act (a number it was given, a row it added) is
  // written out before the step that closes it.
  DialogScript& queued = OnDialog(unsigned(id));
  bool acted = false;
  for (size_t i = 0; i < verbs.size(); ++i) {
    const std::string& verb = verbs[i];
    if ((verb == "ok" || verb == "cancel" || verb == "close") && acted) {
      queued.Do([this, id](HWND dialog) {
        auto now = std::make_shared<const std::string>(UiDump(dialog));
        std::shared_ptr<const std::string>& last = shown_[dialog];
        if (last ? *now == *last : now->empty()) return;
        last = now;
        out_ << "dialog " << id << " \"" << UiText(dialog) << "\" after the steps\n" << *now;
      });
      acted = false;
    }
    if (verb == "click" || verb == "key" || verb == "type" || verb == "menu") acted = true;
    // A step that could not be done stops every script of the command: a window that opened another
    // whose steps failed is not taken on to its OK as if they had been done.
    // A step that closed the window (a key that is its OK) is named, with the one after it that then never ran.
    std::string closed = i + 1 < verbs.size() ? "dialog " + std::to_string(id) + " closed at its " + labels[i] + " (" +
                                                    verb + "), so its " + labels[i + 1] + " (" + verbs[i + 1] +
                                                    ") and those after it were not done"
                                              : std::string();
    queued.steps.push_back([this, id, closed, given, control = typedInto[i], label = labels[i],
                            last = i + 1 == verbs.size(), closing = !closes[i].empty(), menu = verb == "menu",
                            step = std::move(script.steps[i])](HWND dialog, std::string& why) {
      if (stopped_) {
        why = "dialog " + std::to_string(id) + ": stopped, as a step before failed";
        return false;
      }
      // A menu step's choice that no menu took did not do what the script said: the window is not confirmed with
      // it undone.
      if (closing && !(why = UnusedMenuChoice(dialog, id, label)).empty()) return false;
      if (last) lastStepFrom_[dialog] = {tips.size(), messageBoxes.size()};
      const bool waiting = PopupMenuChoiceWaiting(dialog);
      bool done = step(dialog, why);
      if (done && menu && !waiting && PopupMenuChoiceWaiting(dialog)) menuWaiting_[dialog] = label;
      if (done && last && !closing && UiIsModalOpen(dialog) && !(why = UnusedMenuChoice(dialog, id, "")).empty())
        done = false;
      // A menu the step opened whose choice it did not offer enabled ran nothing: the step was not done, as a menu
      // step's own refusal says of its menu.
      if (const std::string refused = TakeMenuRefusal(); done && !refused.empty()) {
        why = "dialog " + std::to_string(id) + ": " + refused + " (at its " + label + ")";
        return false;
      }
      if (done && !closed.empty() && !UiIsModalOpen(dialog)) closedEarly_ = closed;
      if (done && control && given) typed_.push_back({unsigned(id), control, tips.size(), label});
      return done;
    });
  }
  scripted_.push_back({unsigned(id), given, option + " " + arg,
                       !closes.empty() && (closes.back() == "ok" || closes.back() == "click=1")});
  return true;
}

bool CCommandLineUiDriver::ParseSteps(const std::string& steps, DialogScript* script, std::string* error) {
  return ParseStepList(SplitSteps(steps), script, nullptr, error, nullptr);
}

bool CCommandLineUiDriver::ParseStepList(const std::vector<std::string>& texts, DialogScript* script,
                                         std::vector<std::string>* verbs, std::string* error, size_t* failed) {
  size_t at = 0;
  // quiet: the reason names the form a step takes, never the step's own text.
  const bool quiet = failed != nullptr;
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    if (failed) *failed = at;
    return false;
  };
  struct Step {
    std::string verb, a, b;
  };
  std::vector<Step> steps;
  for (; at < texts.size(); ++at) {
    const std::string& step = texts[at];
    if (step.empty()) continue;
    Step s;
    size_t eq = step.find('=');
    s.verb = Lower(step.substr(0, eq));
    if (eq != std::string::npos) {
      std::string args = step.substr(eq + 1);
      size_t eq2 = args.find('=');
      s.a = args.substr(0, eq2);
      if (eq2 != std::string::npos) s.b = args.substr(eq2 + 1);
    }
    int n = 0;
    UINT vk = 0;
    bool c, sh, al;
    std::vector<int> path;
    const bool control = ParseControlPath(s.a, &path);
    if (s.verb == "ok" || s.verb == "cancel" || s.verb == "close") {
    } else if (s.verb == "set" || s.verb == "pick") {
      if (!control || step.find('=', step.find('=') + 1) == std::string::npos) return fail(s.verb + " needs CTRL=TEXT");
    } else if (s.verb == "select") {
      if (!control || !ParseId(s.b, &n)) return fail("select needs CTRL=INDEX");
    } else if (s.verb == "check" || s.verb == "uncheck" || s.verb == "click") {
      if (!control) return fail(s.verb + " needs a control id");
    } else if (s.verb == "key") {
      if (!KeyByName(s.a, &vk, &c, &sh, &al)) return fail(quiet ? "no key esf knows" : "unknown key " + s.a);
    } else if (s.verb == "cell") {
      std::vector<ROWCOL> rc;
      if (!control || !ParseRowList(s.b, ':', &rc) || rc.size() != 2) return fail("cell needs CTRL=ROW:COL");
    } else if (s.verb == "rows") {
      std::vector<ROWCOL> rows;
      if (!control || !ParseRowList(s.b, '+', &rows)) return fail("rows needs CTRL=ROW[+ROW...]");
    } else if (s.verb == "menu") {
      UINT command = 0;
      if (!control || !ParseWholeNumber<UINT>(s.b, 1, kMaxCommandId, &command)) return fail("menu needs CTRL=COMMAND");
    } else if (s.verb == "type") {
      if (!control || step.find('=', step.find('=') + 1) == std::string::npos) return fail("type needs CTRL=TEXT");
    } else {
      return fail(quiet ? "no step esf knows (`esf help` lists them)" : "unknown step " + s.verb);
    }
    steps.push_back(s);
  }
  if (verbs)
    for (const Step& s : steps) verbs->push_back(s.verb);
  for (const Step& s : steps) {
    int a = 0, b = 0;
    // Each verb's numbers were checked above where the verb needs them; any other stays 0 or empty.
    (void)ParseId(s.a, &a);
    (void)ParseWholeNumber<int>(s.b, 0, std::numeric_limits<int>::max(), &b);
    std::vector<int> path;
    (void)ParseControlPath(s.a, &path);
    const bool onPath = path.size() > 1 && s.verb != "key" && s.verb != "menu" && s.verb != "cell" &&
                        s.verb != "rows" && s.verb != "type";
    if (onPath)
      script->steps.push_back(PathStep(s.verb, path, s.b));
    else if (s.verb == "ok")
      script->Ok();
    else if (s.verb == "cancel")
      script->Cancel();
    else if (s.verb == "close")
      script->Close();
    else if (s.verb == "set")
      script->SetText(a, s.b);
    else if (s.verb == "pick")
      script->SelectText(a, s.b);
    else if (s.verb == "select")
      script->Select(a, b);
    else if (s.verb == "check")
      script->Check(a, true);
    else if (s.verb == "uncheck")
      script->Check(a, false);
    else if (s.verb == "click")
      script->Click(a);
    else if (s.verb == "key") {
      UINT vk = 0;
      bool c = false, sh = false, al = false;
      KeyByName(s.a, &vk, &c, &sh, &al);
      script->Key(vk, c, sh, al);
    } else if (s.verb == "menu") {
      script->steps.push_back(MenuStep(path, UINT(b)));
    } else if (s.verb == "cell" || s.verb == "rows" || s.verb == "type") {
      script->steps.push_back(GridStep(s.verb, path, s.b));
    }
  }
  return true;
}

const char* CCommandLineUiDriver::Usage() {
  return "what the windows of the list's commands and of service ask is answered by these options (each\n"
         "may repeat; answers are used in order):\n"
         "  --answer ok|cancel|yes|no|abort|retry|ignore\n"
         "                                      the next question (without: the answer that changes nothing)\n"
         "  --dialog ID:STEP[,STEP...]          the next opening of window ID (\"\\,\" is a comma inside a step)\n"
         "  --dialog-file ID:FILE               the same, one step a line of FILE, taken as it stands\n"
         "  --file PATH                         the next file dialog (an empty PATH cancels it)\n"
         "  --menu ID                           the choice of the next pop-up menu (0: none)\n"
         "a window without a script is written out and cancelled; the steps of a script (CTRL: a control's id,\n"
         "or the path of ids down to it, each below the one before, e.g. 1003/1387):\n"
         "  set=CTRL=TEXT                       type TEXT into an edit or combo box\n"
         "  pick=CTRL=TEXT                      choose the item TEXT of a list or combo box\n"
         "  select=CTRL=INDEX                   choose item INDEX (from 0) of a list, combo box or tab control\n"
         "  check=CTRL | uncheck=CTRL           tick or clear a check box\n"
         "  click=CTRL                          click a button or link\n"
         "  cell=GRID=ROW:COL                   make a cell of a grid current (rows and columns from 1)\n"
         "  rows=GRID=ROW[+ROW...]              select rows of a grid\n"
         "  type=GRID=TEXT                      type into the grid's current cell (key=enter stores it)\n"
         "  menu=CTRL=COMMAND                   open the control's context menu and choose COMMAND in it\n"
         "  key=[ctrl+][shift+][alt+]KEY        press a key: a letter or digit, tab, enter, esc, space, up, down,\n"
         "                                      left, right, pageup, pagedown, insert, delete, f1 .. f12\n"
         "  ok | cancel | close                 press OK or Cancel, or close the window\n";
}

bool CCommandLineUiDriver::ParseOptions(std::vector<std::string>& args, std::string* error, bool given) {
  std::vector<std::string> kept;
  struct Pending {
    std::string option, value;
  };
  std::vector<Pending> mine;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--answer" || a == "--dialog" || a == "--dialog-file" || a == "--file" || a == "--menu") {
      if (i + 1 >= args.size()) {
        if (error) *error = a + " needs a value";
        return false;
      }
      mine.push_back({a, args[++i]});
    } else {
      kept.push_back(a);
    }
  }
  // Everything is checked first: a malformed option changes nothing.
  for (const Pending& p : mine) {
    int answer = 0;
    UINT n = 0;
    if (p.option == "--answer" && !AnswerByName(p.value, &answer)) {
      if (error) *error = "--answer " + p.value + ": expected ok, cancel, yes, no, abort, retry or ignore";
      return false;
    }
    if (p.option == "--menu" && !ParseWholeNumber<UINT>(p.value, 0, kMaxCommandId, &n)) {
      if (error) *error = "--menu " + p.value + ": expected a command id";
      return false;
    }
    // The module takes a file's name as text: bytes that are no UTF-8 would become other characters, and the
    // file written or read would be another than the one named.
    if (size_t bad = 0; p.option == "--file" && !_com_util::IsUtf8(p.value.data(), p.value.size(), &bad)) {
      nameRefused = true;
      if (error)
        *error = "the file name given is not UTF-8 text (from its byte " + std::to_string(bad + 1) +
                 "), and a file is named to the module by its text; give the file a name of UTF-8 text";
      return false;
    }
  }
  for (const Pending& p : mine)
    if ((p.option == "--dialog" || p.option == "--dialog-file") &&
        !AddDialogScript(p.option, p.value, error, false, given))
      return false;
  // A step file is read again here: one changed since the pass above fails the command as it would have there.
  for (const Pending& p : mine)
    if ((p.option == "--dialog" || p.option == "--dialog-file") &&
        !AddDialogScript(p.option, p.value, error, true, given))
      return false;
  for (const Pending& p : mine) {
    int answer = 0;
    UINT n = 0;
    if (p.option == "--answer" && AnswerByName(p.value, &answer)) {
      AnswerMessageBox(answer);
      ++answers_;
    }
    if (p.option == "--file") {
      AnswerFileDialog(p.value);
      ++fileAnswers;
    }
    if (p.option == "--menu" && ParseWholeNumber<UINT>(p.value, 0, kMaxCommandId, &n)) AnswerPopupMenu(n);
  }
  args = kept;
  return true;
}
