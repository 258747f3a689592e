// The service command: a list service opened in the host frame and worked by its actions, as a person would.
#include "host/esf_service.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <map>
#include <ostream>

#include "host/data/record_lookups.h"
#include "host/data/sql_util.h"
#include "host/esf_cli.h"
#include "host/esf_service_internal.h"
#include "host/frame/host_frame.h"
#include "host/host_instance.h"
#include "host/ui/cli_ui_driver.h"
#include "interfaces/module.h"
#include "platform/base/parse_number.h"
#include "platform/base/whole_file.h"
#include "platform/com/registry.h"
#include "platform/com/runtime.h"
#include "platform/mfc/ui_actions.h"

using namespace esf_service;

namespace esf_service {

std::string Failure(HRESULT hr) {
  std::string d = ErrorDescription();
  return d.empty() ? EsfCodeText(hr) : d;
}

[[nodiscard]] bool ParseNumber(const std::string& text, long* value) {
  return ParseWholeNumber<long>(text, 0, std::numeric_limits<LONG>::max(), value);
}

[[nodiscard]] bool ReadCommandLine(const std::vector<std::string>& args, CommandLine* line) {
  size_t& i = line->at;
  for (; i < args.size() && args[i].rfind("--", 0) == 0; ++i)
    if (!EsfGlobalOption(args, &i, &line->registry, &line->registryGiven, &line->database, &line->databaseGiven))
      return false;
  return i < args.size();
}

}  // namespace esf_service

namespace {

const char kListUsage[] =
    "  [--db FILE] define | compute ID PART | edit ID | withdraw ID | delete ID [--answer ..] [--dialog ..]\n"
    "                                      run the statement list's command of that name on statement ID\n"
    "                                      (compute: its part PART, 0 Wprowadzenie ... 5 Dodatkowe informacje)\n"
    "  [--db FILE] edit-part ID PART | withdraw-part ID PART [--answer ..] [--dialog ..]\n"
    "                                      change part PART of statement ID in its window (26246), computed\n"
    "                                      already, or withdraw that part's approval (\"Popraw element\",\n"
    "                                      \"Wycofaj zatwierdzenie elementu\" of the list's parts)\n"
    "  [--db FILE] import FILE | export ID FILE | export-signed ID FILE [--answer ..] [--dialog ..]\n"
    "                                      import an e-statement FILE as a new statement (--answer yes: also\n"
    "                                      one that fails the schemas), or write the approved statement ID,\n"
    "                                      or its signed document, to a new FILE, as the list's commands do\n"
    "  [--db FILE] approve ID --date YYYY-MM-DD [--answer ..] [--dialog ..]\n"
    "                                      approve statement ID, drawn up on that date (--answer yes: with\n"
    "                                      the parts not approved yet)\n"
    "  [--db FILE] sign ID | send ID | upo ID | import-signed ID FILE [--answer ..] [--dialog ..]\n"
    "                                      sign statement ID in its signatures window, send it, fetch its\n"
    "                                      receipt in its sending window, or take a signed FILE in; the\n"
    "                                      certificate is chosen in the connector's windows (--dialog 30001:..,\n"
    "                                      30002:..), the send's documents in its window (--dialog 26254:..)\n";

const char kUsage[] =
    "  [--db FILE] service CLASS [ACTION...] [--answer ..] [--dialog ..] [--file ..] [--menu ..]\n"
    "                                      open the list service of that ProgID or {CLSID} in the host frame\n"
    "                                      and act on it: show (its windows and grid rows), menu (the\n"
    "                                      module's menu items), command=ID, state=ID, operation=N (menu\n"
    "                                      item N), steps=STEP[,STEP...] (on its window, as --dialog),\n"
    "                                      filter=NAME (its predefined filter NAME; filter= none)\n";

struct Action {
  std::string verb;
  long number = 0;
  std::string text;
  CScriptedUiDriver::DialogScript steps;
};

// One action; false with the reason for a malformed one.
[[nodiscard]] bool ParseAction(const std::string& arg, Action* action, std::string* error) {
  const size_t eq = arg.find('=');
  action->verb = arg.substr(0, eq);
  const std::string value = eq == std::string::npos ? std::string() : arg.substr(eq + 1);
  if (action->verb == "show" || action->verb == "menu") {
    if (eq == std::string::npos) return true;
  } else if (action->verb == "command" || action->verb == "state" || action->verb == "operation") {
    if (ParseNumber(value, &action->number)) return true;
    *error = action->verb + " needs a number";
    return false;
  } else if (action->verb == "filter") {
    if (eq != std::string::npos) {
      action->text = value;
      return true;
    }
  } else if (action->verb == "steps") {
    return CCommandLineUiDriver::ParseSteps(value, &action->steps, error);
  }
  *error = "unknown action '" + arg + "'";
  return false;
}

// Whether the module announced a stored change (a new, edited or deleted object) since notice from.
bool AnnouncedAChange(const esf::host::HostInstance& host, size_t from) {
  const auto& notices = host.Notices();
  for (size_t k = from; k < notices.size(); ++k)
    if (notices[k].kind == rhtPostAdd || notices[k].kind == rhtPostEdit || notices[k].kind == rhtPostDelete)
      return true;
  return false;
}

// Why a list command that returned success did not do what it was run for, from what it stored, showed
// and did; empty when it stored what it was run for. A step of its window that failed (no grid there, a
// window left open because its save was refused) says so whatever was stored; otherwise a command that
// stored nothing is refused by the first error it showed, else by the notice it showed, the question esf
// answered with No, or the person's scripts it left unused.
std::string WhyNotDone(const CCommandLineUiDriver& driver, size_t errorsFrom, size_t boxesFrom, size_t tipsFrom,
                       size_t scriptsBefore, size_t defaultedFrom, bool stored) {
  std::string shown = driver.Refusal(errorsFrom, boxesFrom, tipsFrom);
  if (driver.errors.size() > errorsFrom || stored) return driver.errors.size() > errorsFrom ? shown : "";
  if (!shown.empty()) return shown;
  for (size_t k = boxesFrom; k < driver.messageBoxes.size(); ++k)
    if (driver.messageBoxes[k].Buttons() == MB_OK) shown = driver.messageBoxes[k].text;
  if (shown.empty() && tipsFrom < driver.tips.size()) shown = driver.tips[tipsFrom].text;
  std::replace(shown.begin(), shown.end(), '\n', ' ');
  if (!shown.empty()) return shown;
  if (driver.defaulted.size() > defaultedFrom)
    return "\"" + driver.defaulted[defaultedFrom] +
           "\" was answered with the answer that changes nothing (--answer yes "
           "answers Yes)";
  // The scripts left are named once the actions are over.
  if (const size_t unused = driver.UnusedScripts().size(); unused && unused == scriptsBefore)
    return "the window it was scripted for did not open";
  return "";
}

// The list's commands whose result is what they store: a statement or part made, changed, approved,
// withdrawn or deleted (the host's own add, edit, delete and duplicate entries among them). A window of
// theirs closed without a save is no result, nor a file written on the way.
bool StoresItsResult(UINT command) {
  return (command >= 13312 && command < 13360) || (command >= 13392 && command < 13408) ||
         (command >= 16574 && command <= 16576) || command == 16578 || command == 16579 ||
         (command >= 16582 && command <= 16584);
}
// The statement list's approval of the statement and its withdrawal.
constexpr UINT kApprove = 16583, kWithdraw = 16584;
// The list's filter bar, in its view.
constexpr int kFilterPane = 59394;
// What the filter bar shows: its lists and what they hold, where the focus is left out.
std::string FilterShown(HWND bar) {
  if (!bar) return "";
  std::string shown = UiDump(bar);
  for (size_t at; (at = shown.find(" focused\n")) != std::string::npos;) shown.erase(at, 8);
  return shown;
}
// The windows that change a statement or its part (the part list's "Popraw element", and the host's own entry
// for a part): their save is announced also when it wrote what was stored as it was.
bool ChangesInItsWindow(UINT command) { return command == 13328 || command == 16575 || command == 13329; }

// Why an approval (or its withdrawal) that stored rows of statements did not do what it was run for, read
// from what those statements hold now; empty when one of them is stored so.
std::string UnmetApproval(esf::host::HostDatabase& db, UINT command, const Stored& rows) {
  std::string unmet;
  for (const auto& [id, parts] : rows.statements) {
    try {
      _RecordsetPtr rs = esf::host::QueryRecords(
          db.Plain(), L"SELECT sfn_Zatwierdzony FROM es_SprawozdanieFinNaglowek WHERE sfn_Id = ?",
          {_variant_t(LONG(id))});
      if (rs->GetadoEOF()) continue;
      const bool approved = esf::host::VariantToLong(rs->GetCollect(_variant_t(L"sfn_Zatwierdzony"))) != 0;
      if (approved == (command == kApprove)) return "";
      if (unmet.empty())
        unmet = "statement " + std::to_string(id) + (approved ? " is approved still" : " is not approved");
    } catch (const _com_error&) {
      return "";  // unread, the command is judged by what it stored
    }
  }
  return unmet;
}

// How many things the command showed or asked of the person so far: windows (with a script or without),
// questions, tips, file dialogs, documents and addresses.
size_t Shown(const CCommandLineUiDriver& driver) {
  return driver.dialogs.size() + driver.unscriptedWindows + driver.messageBoxes.size() + driver.tips.size() +
         driver.fileDialogs.size() + driver.documents.size() + driver.addresses.size();
}

// The list's commands that reach the service's view or the host's main window as a person sends them (a key, a
// context menu's item, a title pane's link, a menu operation: a WM_COMMAND of no control), the outermost
// ones in order, each with whether the list offered it then: one the list disables is swallowed there.
class CommandWatch {
 public:
  struct Sent {
    UINT id;
    bool offered;
  };
  CommandWatch(esf::host::HostFrame& frame, HWND view) : frame_(frame) {
    HWND main = nullptr;
    if (SUCCEEDED(frame.GetWindow(&main)) && main) Watch(main);
    if (view) Watch(view);
    current_ = this;
  }
  ~CommandWatch() {
    current_ = nullptr;
    for (const auto& [window, proc] : procs_)
      if (IsWindow(window)) SetWindowLongPtr(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc));
  }
  CommandWatch(const CommandWatch&) = delete;
  CommandWatch& operator=(const CommandWatch&) = delete;

  std::vector<Sent> sent;

 private:
  void Watch(HWND window) {
    procs_[window] = reinterpret_cast<WNDPROC>(GetWindowLongPtr(window, GWLP_WNDPROC));
    SetWindowLongPtr(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Proc));
  }
  static LRESULT Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    CommandWatch* watch = current_;
    const auto proc = watch ? watch->procs_.find(window) : decltype(watch->procs_.end())();
    if (!watch || proc == watch->procs_.end()) return DefWindowProc(window, message, wParam, lParam);
    const bool command = message == WM_COMMAND && lParam == 0 && LOWORD(wParam) != 0;
    // A shortcut or context menu item of the host's definitions has an id of the service's own, and hands the
    // list the command it stands for: that one is judged.
    const bool standsFor = watch->depth_ == 1 && !watch->sent.empty() &&
                           watch->sent.back().id >= kServiceCommands.first &&
                           watch->sent.back().id <= kServiceCommands.second;
    if (command && (watch->depth_ == 0 || standsFor)) {
      bool enabled = true, handled = false;
      const bool offered =
          FAILED(watch->frame_.CommandState(LOWORD(wParam), &enabled, &handled)) || !handled || enabled;
      if (standsFor) watch->sent.pop_back();
      watch->sent.push_back({LOWORD(wParam), offered});
    }
    if (command) ++watch->depth_;
    const LRESULT result = CallWindowProc(proc->second, window, message, wParam, lParam);
    if (command) --watch->depth_;
    return result;
  }

  // The ids a service gives the shortcuts and context menu items of the host's definitions.
  static constexpr std::pair<UINT, UINT> kServiceCommands = {18432, 18943};
  esf::host::HostFrame& frame_;
  std::map<HWND, WNDPROC> procs_;
  int depth_ = 0;
  static inline CommandWatch* current_ = nullptr;
};

// The first error box shown from box from on, in one line; empty when none.
std::string FirstErrorBox(const CCommandLineUiDriver& driver, size_t from) {
  for (size_t k = from; k < driver.messageBoxes.size(); ++k)
    if ((driver.messageBoxes[k].type & MB_ICONMASK) == MB_ICONHAND)
      return CCommandLineUiDriver::OneLine(driver.messageBoxes[k].text);
  return "";
}

// opening: the error the list showed as it opened (a kept filter whose query fails), in one line.
int RunActions(esf::host::HostDatabase& db, esf::host::HostFrame& frame, const esf::host::HostInstance& host,
               CCommandLineUiDriver& driver, HWND view, const std::vector<Action>& actions, const std::string& opening,
               std::ostream& out, std::ostream& err) {
  int status = 0;
  // A command the list disables is not run: a person cannot choose its menu item, link or key.
  const auto notOffered = [&](const std::string& said, UINT command) {
    const std::string why = WhyListDisables(view, command);
    out << said << ": not done\n";
    err << "esf: " << said << ": the list does not offer it now" << (why.empty() ? "" : ": " + why) << "\n";
    status = 1;
  };
  // Runs a command by run, which answers the command it ran (0: none known) and whether the list offered it,
  // and judges it by what it stored, wrote, showed and did, the same on every road to it: its line says
  // whether it is done, and the error output why not. lastCommand: no command follows it. verb: the action's
  // words ("" for a step: the command it ran). False when run ran no command of the list (a step that only moved
  // or chose), nothing said.
  const auto judged = [&](const std::string& verb, bool lastCommand, const std::function<HRESULT(UINT*, bool*)>& run) {
    SetErrorInfo(0, nullptr);
    const size_t errors = driver.errors.size(), boxes = driver.messageBoxes.size(), tips = driver.tips.size(),
                 scripts = driver.UnusedScripts().size(), notices = host.Notices().size(),
                 defaulted = driver.defaulted.size(), saved = driver.saved.size(), unsaved = driver.unsaved.size();
    const size_t shown = Shown(driver), fileDialogs = driver.fileDialogs.size();
    std::string why;
    HRESULT hr = S_OK;
    UINT command = 0;
    {
      const StoredRecorder recorder(db, 0);
      bool offered = true;
      hr = run(&command, &offered);
      if (verb.empty() && !command) return false;
      // A menu it opened whose choice it did not offer enabled ran nothing there: not done, as a step refused.
      driver.StopAtMenuRefusal();
      if (!offered) {
        notOffered(verb.empty() ? "command " + std::to_string(command) : verb, command);
        return true;
      }
      // Done when the module stored something (or wrote the file it was given), whatever it announced: the
      // file under the name is this process's own write, not another's put there meanwhile. A command that
      // stores its result is done by what it stored alone.
      const bool storing = StoresItsResult(command);
      const bool wrote = std::any_of(driver.saved.begin() + long(saved), driver.saved.end(),
                                     [](const std::string& f) { return WholeFileWasWritten(f); });
      const Stored rows = recorder.Read();
      // A window that changes what is stored announces its save also when it wrote it as it was: its rows say.
      const bool stored =
          (wrote && !storing) || (!ChangesInItsWindow(command) && AnnouncedAChange(host, notices)) || rows.Any();
      // A file answered for a new file that another process took first: refused as a file that is there.
      for (auto f = driver.saved.begin() + long(saved); hr == S_OK && !stored && f != driver.saved.end(); ++f)
        if (why.empty() && !WholeFileWasWritten(*f) && EsfFileIsThere(*f)) why = CCommandLineUiDriver::NotReplaced(*f);
      // A command that asked for a file and got none (refused over a file that is there, or not given)
      // wrote nothing it was run for.
      if (hr == S_OK && !stored && why.empty()) why = driver.TakeUnsaved(unsaved);
      if (hr == S_OK && why.empty()) why = WhyNotDone(driver, errors, boxes, tips, scripts, defaulted, stored);
      // Nothing stored, written, shown or asked: the entry runs nothing, whatever it returned.
      if (hr == S_OK && why.empty() && !stored && Shown(driver) == shown)
        why = "it did nothing: it stored nothing, wrote no file and opened no window";
      // A --file given for it that it never asked for: the file the person wanted is not written.
      if (hr == S_OK && why.empty() && !stored && driver.fileDialogs.size() == fileDialogs && driver.FileLeft())
        why = "it wrote no file: it asked for none, and --file was not used";
      // A window of a command that stores its result, closed without a save, changed nothing.
      if (hr == S_OK && why.empty() && !stored && storing) {
        std::string reason = driver.Reason();
        if (reason.empty() && ChangesInItsWindow(command) && AnnouncedAChange(host, notices))
          reason = "its window was confirmed with every value as it was stored";
        why = "nothing changed: it stored nothing" + (reason.empty() ? std::string() : " (" + reason + ")");
      }
      // An approval, or its withdrawal, is what the statement holds now, whatever else its save wrote.
      if (hr == S_OK && why.empty() && stored && (command == kApprove || command == kWithdraw) && !rows.unsure)
        why = UnmetApproval(db, command, rows);
      // A script given before the command that it did not use: the window it was for never opened.
      if (hr == S_OK && why.empty() && scripts && driver.UnusedScripts().size() == scripts && lastCommand)
        why = "the window it was scripted for did not open (" + driver.UnusedScripts().front() + ")";
      // A file written on the way (the document that failed the approval, saved for analysis) is no result.
      if (!why.empty() && storing)
        for (auto f = driver.saved.begin() + long(saved); f != driver.saved.end(); ++f)
          if (WholeFileWasWritten(*f) && EsfFileIsThere(*f))
            why += "; " + *f + " was written for analysis, which " +
                   (command == kApprove ? "is no approval" : "is not what the command is for");
    }
    // The list handles no such command: nothing ran.
    if (hr == S_FALSE) why = "the list has no command " + std::to_string(command);
    const std::string said = verb.empty() ? "command " + std::to_string(command) : verb;
    out << said << ": "
        << (hr == S_OK      ? (why.empty() ? "done" : "not done")
            : hr == S_FALSE ? "not handled"
                            : Failure(hr))
        << "\n";
    if (FAILED(hr) && why.empty()) why = Failure(hr);
    if (!why.empty()) err << "esf: " << said << ": " << why << "\n";
    if (FAILED(hr) || !why.empty()) status = 1;
    return true;
  };
  for (const Action& a : actions) {
    // No command after it: the scripts left then are none of a later command's.
    const bool lastCommand = std::none_of(&a + 1, actions.data() + actions.size(), [](const Action& b) {
      return b.verb == "command" || b.verb == "operation" || b.verb == "steps";
    });
    if (a.verb == "show") {
      out << UiDump(view);
    } else if (a.verb == "menu") {
      const auto& items = frame.MenuOperations();
      for (size_t i = 0; i < items.size(); ++i)
        out << i << "\t" << _com_util::ToUtf8(items[i].strId) << "\t" << _com_util::ToUtf8(items[i].caption) << "\n";
    } else if (a.verb == "command") {
      const std::string said = "command " + std::to_string(a.number);
      if (bool enabled = true, handled = false;
          SUCCEEDED(frame.CommandState(UINT(a.number), &enabled, &handled)) && handled && !enabled) {
        notOffered(said, UINT(a.number));
        continue;
      }
      (void)judged(said, lastCommand, [&](UINT* command, bool*) {
        *command = UINT(a.number);
        return frame.RunCommand(UINT(a.number));
      });
    } else if (a.verb == "operation") {
      const auto& items = frame.MenuOperations();
      if (size_t(a.number) >= items.size()) {
        err << "esf: the module has no menu item " << a.number << "\n";
        status = 1;
        continue;
      }
      // A heading or a separator of the menu runs nothing.
      if (items[size_t(a.number)].strId.empty()) {
        const std::string caption = _com_util::ToUtf8(items[size_t(a.number)].caption);
        err << "esf: menu item " << a.number
            << (caption.empty() ? std::string(" is a separator") : " \"" + caption + "\" is a heading")
            << " of the menu, no command (`menu` lists the items)\n";
        status = 1;
        continue;
      }
      // The item hands its command to the list's view: judged as that command is.
      (void)judged("operation " + std::to_string(a.number), lastCommand, [&](UINT* command, bool* offered) {
        const CommandWatch watch(frame, view);
        const HRESULT hr = frame.RunOperation(items[size_t(a.number)]);
        if (!watch.sent.empty()) *command = watch.sent.front().id, *offered = watch.sent.front().offered;
        return hr;
      });
    } else if (a.verb == "state") {
      bool enabled = false, handled = false;
      const HRESULT hr = frame.CommandState(UINT(a.number), &enabled, &handled);
      out << "state " << a.number << ": "
          << (FAILED(hr) ? Failure(hr)
              : !handled ? "not handled"
              : enabled  ? "enabled"
                         : "disabled")
          << "\n";
      if (FAILED(hr)) status = 1;
    } else if (a.verb == "filter") {
      // The predefined filter of that name, as the host's list of them shows it; none clears the choice.
      const auto& filters = frame.Filters();
      const auto it = std::find_if(filters.begin(), filters.end(), [&](const esf::host::FrameFilter& f) {
        return _com_util::ToUtf8(f.name) == a.text;
      });
      if (!a.text.empty() && it == filters.end()) {
        std::string names;
        for (const auto& f : filters) names += (names.empty() ? "\"" : ", \"") + _com_util::ToUtf8(f.name) + "\"";
        err << "esf: the list has no predefined filter \"" << a.text << "\"; "
            << (names.empty() ? std::string("it has none") : "its filters: " + names) << "\n";
        return 1;
      }
      SetErrorInfo(0, nullptr);
      const size_t boxes = driver.messageBoxes.size();
      LONG kept = 0;
      const bool wasKept = !a.text.empty() && SUCCEEDED(frame.SelectedFilter(&kept)) && kept == it->id;
      const HRESULT hr = frame.SelectFilter(a.text.empty() ? 0 : it->id);
      if (FAILED(hr)) {
        err << "esf: the predefined filter cannot be chosen: " << Failure(hr) << "\n";
        return 1;
      }
      // A filter the database refuses lists nothing: the list's error is the answer, not an empty list. Kept
      // from before, it refused the list as it opened.
      std::string failed = FirstErrorBox(driver, boxes);
      if (failed.empty() && wasKept) failed = opening;
      if (!failed.empty()) {
        err << "esf: the predefined filter \"" << a.text << "\" lists nothing: " << failed << "\n";
        return 1;
      }
      out << "filter: " << (a.text.empty() ? std::string("none") : "\"" + a.text + "\"") << "\n";
    } else if (a.verb == "steps") {
      // Keys go where a person's would: to the main list, unless a step chose another window.
      if (HWND list = GetDlgItem(view, 0xE900); list && !IsChild(view, GetFocus())) SetFocus(list);
      // A step that hands a command to the list (a key, a menu item, a link) is judged as that command is.
      for (size_t k = 0; k < a.steps.steps.size(); ++k) {
        std::string error;
        bool done = true;
        const size_t errors = driver.errors.size(), boxes = driver.messageBoxes.size(), tips = driver.tips.size(),
                     confirmed = driver.confirmed.size();
        const HWND bar = GetDlgItem(view, kFilterPane);
        const std::string filter = FilterShown(bar);
        const bool ranCommand =
            judged("", lastCommand && k + 1 == a.steps.steps.size(), [&](UINT* command, bool* offered) {
              const CommandWatch watch(frame, view);
              done = a.steps.steps[k](view, error);
              if (done && !watch.sent.empty()) *command = watch.sent.front().id, *offered = watch.sent.front().offered;
              return S_OK;
            });
        // A menu the step opened (a link's) whose choice it did not offer enabled: the step ran nothing.
        if (const std::string refused = driver.TakeMenuRefusal(); done && !ranCommand && !refused.empty()) {
          error = "step " + std::to_string(k + 1) + " of steps= was not done: " + refused;
          done = false;
        }
        // A window the step opened (the list's own, such as its date range) whose script failed, its OK refused:
        // what the step was for was not done, as a command's window that refused its OK is not.
        if (done && !ranCommand && driver.errors.size() > errors) {
          const std::string why = driver.Refusal(errors, boxes, tips);
          error = "step " + std::to_string(k + 1) + " of steps= was not done: " +
                  (why.empty() ? CCommandLineUiDriver::OneLine(driver.errors[errors]) : why);
          done = false;
        }
        if (!done) {
          // The actions after it would act on whatever the failed step left current.
          err << "esf: " << error << "\n";
          return 1;
        }
        // A window the step opened (the date range) confirmed with the list's filter as it was changed nothing, as a
        // command's window confirmed so does not; the list is as before, so what follows still runs.
        if (!ranCommand && driver.confirmed.size() > confirmed && bar && FilterShown(bar) == filter) {
          const std::string said = "step " + std::to_string(k + 1) + " of steps=";
          out << said << ": nothing changed\n";
          err << "esf: " << said << ": nothing changed: window " << driver.confirmed[confirmed]
              << " was confirmed with every value as the list held it\n";
          status = 1;
        }
      }
    }
  }
  return status;
}

}  // namespace

std::string EsfServiceUsage() { return std::string(kListUsage) + kUsage; }

int EsfServiceMain(std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  CommandLine line;
  if (!ReadCommandLine(args, &line) || args[line.at] != "service") return -1;
  std::vector<std::string> rest(args.begin() + long(line.at) + 1, args.end());
  CCommandLineUiDriver driver(out);
  // A file's name refused is no line written wrong: it is refused as a name the system cannot look up is.
  const auto usage = [&](const std::string& what) {
    if (!driver.nameRefused) return EsfUsageError(err, what);
    err << "esf: " << what << "\n";
    return 1;
  };
  if (EsfHelpAsked("service", rest, out)) return 0;
  // The module's windows and the host's own that its commands open (the commune lookup's list).
  driver.SetWindows({ESF_DIALOG_IDS, esf::host::HOST_LOOKUP_DIALOG});
  std::string error;
  if (!driver.ParseOptions(rest, &error)) return usage(error);
  if (rest.empty()) return usage("service needs the CLASS of a service (a ProgID or a {CLSID})");
  const std::string name = rest[0];
  std::vector<Action> actions;
  for (size_t k = 1; k < rest.size(); ++k) {
    Action action;
    if (!ParseAction(rest[k], &action, &error)) return usage(error);
    actions.push_back(std::move(action));
  }

  const std::string registry = EsfChooseRegistry(line.registryGiven, line.registry, err);
  if (registry.empty()) return 1;
  if (!RegistryUseFile(registry, &error)) {
    err << "esf: " << error << "\n";
    return 1;
  }
  CLSID clsid;
  const std::wstring wide = _com_util::FromUtf8(name);
  if (FAILED(name.rfind('{', 0) == 0 ? CLSIDFromString(wide.c_str(), &clsid) : CLSIDFromProgID(wide.c_str(), &clsid))) {
    err << "esf: no registered class '" << name << "'\n";
    return 1;
  }
  CUiDriverScope scope(&driver);
  EsfServiceSession session;
  const size_t boxes = driver.messageBoxes.size();
  if (EsfOpenService(line.databaseGiven, line.database, clsid, _variant_t(), name, &session, err)) return 1;
  esf::host::HostFrame* frame = session.frame.get();
  HWND view = session.view;
  out << "service " << name << " \"" << _com_util::ToUtf8(frame->Title()) << "\"\n";
  const int status =
      RunActions(*session.db, *frame, *session.host, driver, view, actions, FirstErrorBox(driver, boxes), out, err);
  driver.Report(err, "service", true);
  return driver.UnusedScripts().empty() ? status : 1;
}
