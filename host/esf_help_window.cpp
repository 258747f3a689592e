// `esf help WINDOW`: the controls of a window as its template in the module defines them, each with the
// steps of a script that reach it, so that a script is written from what the window holds, not from a list
// kept by hand beside it.
#include <limits.h>
#include <stdlib.h>

#include <ostream>
#include <string>

#include "host/esf_cli.h"
#include "host/ui/cli_ui_driver.h"
#include "platform/base/parse_number.h"
#include "platform/base/resource.h"
#include "platform/com/runtime.h"
#include "platform/mfc/dlgtemplate.h"
#include "platform/mfc/winuser.h"

namespace {

// The libraries whose templates a command's windows come from: the module's and the connector's.
const char* const kModules[] = {"libvestrano.so", "libconnector.so"};

// What a control is, as a script sees it, and the steps that act on it.
struct Kind {
  std::string what;
  std::string steps;
};

// A window class's name, in any case of its letters, as the window manager reads it.
std::string ClassName(const std::string& name) {
  std::string lower = name;
  for (char& ch : lower)
    if (ch >= 'A' && ch <= 'Z') ch = char(ch - 'A' + 'a');
  return lower;
}

Kind KindOf(const DlgItemTemplate& item) {
  const std::string id = std::to_string(item.id);
  const std::string c = ClassName(item.className);
  const DWORD type = item.style & BS_TYPEMASK;
  if (c == "button") {
    if (item.id == 1) return {"button", "ok (or click=1)"};
    if (item.id == 2) return {"button", "cancel (or click=2)"};
    if (type == BS_GROUPBOX) return {"group box", ""};
    if (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE)
      return {"check box", "check=" + id + ", uncheck=" + id};
    if (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON) return {"radio button", "click=" + id};
    return {"button", "click=" + id};
  }
  if (c == "edit")
    return (item.style & ES_READONLY) ? Kind{"text, read-only", ""} : Kind{"text", "set=" + id + "=TEXT"};
  if (c == "combobox")
    return (item.style & 0x3) == CBS_DROPDOWNLIST
               ? Kind{"drop-down list", "pick=" + id + "=ITEM, select=" + id + "=INDEX"}
               : Kind{"combo box", "set=" + id + "=TEXT, pick=" + id + "=ITEM, select=" + id + "=INDEX"};
  if (c == "listbox") return {"list", "select=" + id + "=INDEX, pick=" + id + "=ITEM"};
  if (c == "systabcontrol32") return {"tabs", "select=" + id + "=INDEX"};
  if (c == "pel_gridcnt")
    return {"grid", "cell=" + id + "=ROW:COL, type=" + id + "=TEXT, rows=" + id + "=ROW[+ROW...], menu=" + id +
                        "=COMMAND, key=KEY"};
  // A grid takes the place of its frame when the window opens.
  if (c == "static" && (item.id == 26001 || item.text.rfind("GRID", 0) == 0))
    return {"grid", "cell=" + id + "=ROW:COL, type=" + id + "=TEXT, rows=" + id + "=ROW[+ROW...], menu=" + id +
                        "=COMMAND, key=KEY"};
  if (c == "pel_hyperlink") return {"link", "click=" + id};
  if (c == "pel_dateedit") return {"date", "set=" + id + "=YYYY-MM-DD"};
  if (c == "pel_fileedit") return {"file name", "set=" + id + "=PATH"};
  if (c == "pel_adresedit") return {"postal code", "set=" + id + "=TEXT"};
  if (c == "sysdatetimepick32") return {"date", "set=" + id + "=YYYY-MM-DD"};
  return {item.className, ""};
}

// The module's library of that name beside esf's own, loaded; null when it is not there or does not load.
HMODULE LoadBeside(const std::string& name) {
  const std::string beside = EsfDefaultModulePath();
  const std::string path = beside.substr(0, beside.rfind('/') + 1) + name;
  char* resolved = realpath(path.c_str(), nullptr);
  if (!resolved) return nullptr;
  const std::string file = resolved;
  free(resolved);
  void* handle = nullptr;
  std::string error;
  if (FAILED(CoLoadServerModule(file.c_str(), &handle, &error))) return nullptr;
  return FindModuleWithResources(file.c_str());
}

}  // namespace

bool EsfIsWindowId(const std::string& word) {
  unsigned id = 0;
  return ParseWholeNumber<unsigned>(word, 1, 65535, &id);
}

int EsfHelpWindow(const std::string& word, std::ostream& out, std::ostream& err) {
  unsigned id = 0;
  if (!ParseWholeNumber<unsigned>(word, 1, 65535, &id)) return EsfUsageError(err, "'" + word + "' is no window id");
  DlgTemplate dlg;
  bool found = false, loaded = false;
  for (const char* name : kModules) {
    const HMODULE module = LoadBeside(name);
    loaded = loaded || module;
    if (module && LoadDialogTemplate(module, id, dlg)) {
      found = true;
      break;
    }
  }
  if (!found) {
    err << "esf: help " << word << ": "
        << (loaded ? "no window " + word +
                         " in the module or the connector (a window's id is the number after "
                         "\"dialog\" in what a command writes out)"
                   : std::string("the module's library is not beside esf (lib/libvestrano.so)"))
        << "\n";
    return 1;
  }
  out << "window " << id << " \"" << dlg.caption << "\": its controls by the id a step names (`esf help` has the "
      << "steps)\n";
  std::string label;
  for (const DlgItemTemplate& item : dlg.items) {
    // A label (or a group box) names the control that follows it; it is nothing a script acts on.
    const Kind kind = KindOf(item);
    if ((ClassName(item.className) == "static" && kind.what != "grid") || kind.what == "group box") {
      label = item.text;
      continue;
    }
    // A label of several lines is listed on the control's one line.
    const std::string text = CCommandLineUiDriver::OneLine(kind.what == "grid"  ? label
                                                           : !item.text.empty() ? item.text
                                                                                : label);
    out << "  " << item.id << "\t" << kind.what << (text.empty() ? "" : " \"" + text + "\"")
        << ((item.style & WS_VISIBLE) ? "" : " (hidden until shown)") << (kind.steps.empty() ? "" : ": " + kind.steps)
        << "\n";
    label.clear();
  }
  // Windows whose pages are windows of their own.
  if (id == 7000) out << "  its page: window 26234 (esf help 26234), with the name, type, period, version and parts\n";
  if (id == 26246)
    out << "  its pages are the items of list 1000, each a window of its own, written out by its id when shown "
           "(select=1000=N, then esf help PAGE)\n";
  return 0;
}
