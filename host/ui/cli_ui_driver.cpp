// The answers of the command line to what the module shows: message boxes, windows, tips, file dialogs,
// menus and documents, written out as they happen, and the reasons a command that changed nothing gives.
#include "host/ui/cli_ui_driver.h"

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
#include <ostream>
#include <sstream>
#include <utility>

#include "host/esf_cli.h"
#include "platform/base/parse_number.h"
#include "platform/base/text_lines.h"
#include "platform/base/whole_file.h"
#include "platform/grid/gxui.h"
#include "platform/mfc/dlgtemplate.h"
#include "platform/mfc/filedlg.h"
#include "platform/mfc/ui_actions.h"

namespace {

// The info pane of a window, where it says why it cannot be edited.
constexpr int kInfoPane = 32765;

const char* ButtonName(int id) {
  switch (id) {
    case IDOK:
      return "ok";
    case IDCANCEL:
      return "cancel";
    case IDYES:
      return "yes";
    case IDNO:
      return "no";
    case IDABORT:
      return "abort";
    case IDRETRY:
      return "retry";
    case IDIGNORE:
      return "ignore";
    default:
      return "?";
  }
}

const char* IconName(UINT icon) {
  switch (icon & MB_ICONMASK) {
    case MB_ICONHAND:
      return "error";
    case MB_ICONQUESTION:
      return "question";
    case MB_ICONEXCLAMATION:
      return "warning";
    case MB_ICONINFORMATION:
      return "information";
    default:
      return "";
  }
}

// A text of several lines as one line: its lines joined by spaces, blank ones left out.
std::string OneLine(const std::string& text) {
  TextLines lines(text);
  std::string line;
  for (std::string_view part; lines.Next(&part);) {
    const size_t first = part.find_first_not_of(" \t");
    if (first != std::string_view::npos) (line += line.empty() ? "" : " ") += part.substr(first);
  }
  return line;
}

}  // namespace

int CCommandLineUiDriver::MessageBox(const std::string& text, const std::string& caption, UINT type) {
  // A question no --answer was left for gets the answer that changes nothing; the command says so
  // when nothing then changed.
  if (answers_ > 0) {
    --answers_;
  } else if ((type & MB_TYPEMASK) != MB_OK) {
    defaulted.push_back(text);
    noticeAfterAnswer_ = false;
  }
  int answer = CScriptedUiDriver::MessageBox(text, caption, type);
  if ((type & MB_TYPEMASK) == MB_OK) {
    notice_ = OneLine(text);
    noticeAfterAnswer_ = true;
    if ((type & MB_ICONMASK) != MB_ICONHAND)
      notices_.push_back({notice_, errors.size(), messageBoxes.size(), tips.size()});
  }
  out_ << "message box [" << caption << "]";
  if (*IconName(type)) out_ << " (" << IconName(type) << ")";
  out_ << ": " << text << " -> " << ButtonName(answer) << "\n";
  return answer;
}

void CCommandLineUiDriver::RunModal(HWND dialog) {
  unsigned id = GetDialogTemplateId(dialog);
  const auto written = std::make_shared<const std::string>(UiDump(dialog));
  const std::string& shown = *written;
  out_ << "dialog " << id << " \"" << UiText(dialog) << "\"\n" << shown;
  // A window that cannot be edited says why in its info pane: the reason when nothing else says one.
  if (HWND pane = infoPane_.empty() ? UiFindControl(dialog, kInfoPane) : nullptr; pane && IsWindowVisible(pane))
    infoPane_ = OneLine(UiText(pane));
  auto it = std::find_if(scripted_.begin(), scripted_.end(), [id](const Script& s) { return s.id == id; });
  const std::shared_ptr<const std::string> opened = std::exchange(opened_[id], written);
  static const std::string kNever;
  const std::string& previous = opened ? *opened : kNever;
  if (it == scripted_.end()) {
    out_ << "dialog " << id << ": no --dialog script, cancelled\n";
    ++unscriptedWindows;
    // A window that opens again after its script answered it (a password that was wrong) asks again because
    // of that answer: what it says now, that it did not say before, is the reason.
    std::string now;
    if (!previous.empty()) {
      TextLines lines(shown);
      for (std::string_view line; now.empty() && lines.Next(&line);) {
        const size_t at = line.find("Static id=");
        const size_t quote = at == std::string_view::npos ? at : line.find('"', at);
        if (quote != std::string_view::npos && line.size() > quote + 2 &&
            previous.find(std::string(line)) == std::string::npos)
          now = std::string(line.substr(quote + 1, line.size() - quote - 2));
      }
    }
    if (waited_.empty() && !now.empty()) {
      waited_ = "window " + std::to_string(id) + " \"" + OneLine(UiText(dialog)) +
                "\" opened again after its script, saying \"" + OneLine(now) +
                "\": the answer its script gave was not taken";
      waitedAfterWords_ = false;
    } else if (waited_.empty()) {
      waited_ = "window " + std::to_string(id) + " \"" + OneLine(UiText(dialog)) +
                "\" waited for an answer and was cancelled: no --dialog " + std::to_string(id) +
                ":STEPS was given for it";
      waitedAfterWords_ = !notices_.empty() || !defaulted.empty() || !messageBoxes.empty();
    }
    UiClose(dialog);
    return;
  }
  const bool given = it->given, endsWithOk = it->endsWithOk;
  scripted_.erase(it);
  shown_[dialog] = written;
  size_t before = errors.size();
  const size_t tipsBefore = tips.size(), boxesBefore = messageBoxes.size();
  lastStepFrom_[dialog] = {tips.size(), messageBoxes.size()};
  CScriptedUiDriver::RunModal(dialog);
  const std::pair<size_t, size_t> lastStepFrom = lastStepFrom_[dialog];
  lastStepFrom_.erase(dialog);
  shown_.erase(dialog);
  // A window that closed (or was left) with a menu step's choice unused did not do what its script said.
  if (const std::string why = UnusedMenuChoice(dialog, int(id), ""); !why.empty() && errors.size() == before)
    errors.push_back(why);
  if (errors.size() > before) stopped_ = true;
  if (errors.size() == before && endsWithOk) confirmed.push_back(id);
  // A window its script took on to its OK went on past what it refused before that OK (a file it would not
  // add): that is not what ends the command. What its OK met is.
  if (errors.size() == before && endsWithOk) {
    for (size_t k = tipsBefore; k < std::min(lastStepFrom.first, tips.size()); ++k) passedTips_.insert(k);
    for (size_t k = boxesBefore; k < std::min(lastStepFrom.second, messageBoxes.size()); ++k) passedBoxes_.insert(k);
  }
  // The base driver says only that the window closed before the end: which step closed it is said instead.
  for (size_t i = before; i < errors.size(); ++i)
    if (!closedEarly_.empty() && errors[i] == "dialog " + std::to_string(id) + " closed before the end of its script")
      errors[i] = closedEarly_;
  closedEarly_.clear();
  // Most errors name their dialog already.
  const std::string prefix = "dialog " + std::to_string(id) + ": ", named = "dialog " + std::to_string(id) + " ";
  // Those of a window it opened were said as that window closed.
  for (size_t i = std::max(before, errorsSaid_); i < errors.size(); ++i) {
    // Nobody gave esf's own answer: what the window refused is said above it, and the window is closed.
    if (!given && errors[i] == named + "left open by its script") errors[i] = named + "refused esf's own answer";
    out_ << (errors[i].rfind(prefix, 0) == 0 || errors[i].rfind(named, 0) == 0 ? "" : prefix) << errors[i] << "\n";
  }
  errorsSaid_ = errors.size();
}

std::string CCommandLineUiDriver::Refusal(size_t errorsFrom, size_t boxesFrom, size_t tipsFrom) const {
  // What the module showed as an error says it best, the first of it: what followed (a notice that
  // nothing was done) is its consequence.
  std::string shown;
  for (size_t k = boxesFrom; shown.empty() && k < messageBoxes.size(); ++k)
    if (messageBoxes[k].Icon() == MB_ICONHAND && !passedBoxes_.count(k)) shown = messageBoxes[k].text;
  // An error at a field before a warning at another: the warning's value was stored, or would have been.
  for (size_t k = tipsFrom; shown.empty() && k < tips.size(); ++k)
    if (tips[k].icon == MB_ICONHAND && !passedTips_.count(k)) shown = tips[k].text;
  for (size_t k = tipsFrom; shown.empty() && k < tips.size(); ++k)
    if (tips[k].kind == UiTipKind::ControlError && !passedTips_.count(k)) shown = tips[k].text;
  if (!shown.empty()) return OneLine(shown);
  if (errors.size() <= errorsFrom) return "";
  // A window its script left open was kept open by what it showed last (its save refused).
  // So was one that refused esf's own answer (a database held by another program refused its save).
  if (tipsFrom < tips.size() && (errors[errorsFrom].find("left open by its script") != std::string::npos ||
                                 errors[errorsFrom].find("refused esf's own answer") != std::string::npos))
    return OneLine(tips.back().text);
  // What the module said before the step that failed is why it failed (a part shown only to be looked at).
  for (const Notice& n : notices_)
    if (n.errors <= errorsFrom && (n.boxes > boxesFrom || n.tips > tipsFrom))
      return n.text + " (" + errors[errorsFrom] + ")";
  return errors[errorsFrom];
}

std::string CCommandLineUiDriver::OneLine(const std::string& text) { return ::OneLine(text); }

std::string CCommandLineUiDriver::RefusedTyped() const {
  for (const Typed& t : typed_)
    for (size_t k = t.tips; k < tips.size(); ++k)
      // A warning at the field says what was stored; an error, what was not.
      if (tips[k].anchorId == t.control && tips[k].icon == MB_ICONHAND)
        return OneLine(tips[k].text) + " (control " + std::to_string(t.control) + " of window " +
               std::to_string(t.window) + ", typed into by its " + t.label + ": what was typed was not stored)";
  return "";
}

std::string CCommandLineUiDriver::Reason() const {
  if (std::string refusal = Refusal(); !refusal.empty()) return refusal;
  if (!waited_.empty() && !waitedAfterWords_) return waited_;
  // A notice that followed esf's own answer to a question is the module's word on what then happened;
  // without one, the answer is the reason, and the command says so.
  if (!defaulted.empty() && !noticeAfterAnswer_) return "";
  return notice_.empty() ? infoPane_ : notice_;
}

void CCommandLineUiDriver::Report(std::ostream& err, const std::string& command, bool changed) const {
  for (const std::string& why : refusals_) err << "esf: " << why << "\n";
  if (const std::string why = changed ? std::string() : Reason(); !why.empty())
    err << "esf: " << command << ": " << why << "\n";
  for (const Script& s : scripted_)
    if (s.given) err << "esf: " << s.option << " was not used: window " << s.id << " did not open\n";
  // An answer left over was meant for a question the command never asked: whoever wrote it should know.
  if (answers_ > 0)
    err << "esf: "
        << (answers_ == 1 ? std::string("the last --answer was")
                          : "the last " + std::to_string(answers_) + " --answer values were")
        << " not used: the command asked fewer questions than answers were given\n";
  // So was a menu's choice left over: no menu opened for it.
  if (const size_t menus = PopupMenuAnswersLeft(); menus > 0)
    err << "esf: "
        << (menus == 1 ? std::string("the last --menu was")
                       : "the last " + std::to_string(menus) + " --menu values were")
        << " not used: the command opened fewer menus than choices were given\n";
}

void CCommandLineUiDriver::ShowTip(const UiTip& tip) {
  CScriptedUiDriver::ShowTip(tip);
  notice_ = OneLine(tip.text);
  noticeAfterAnswer_ = true;
  if (tip.icon != MB_ICONHAND && tip.kind != UiTipKind::ControlError)
    notices_.push_back({notice_, errors.size(), messageBoxes.size(), tips.size()});
  out_ << (tip.kind == UiTipKind::ControlError ? "error tip" : "tip");
  if (tip.anchorId) out_ << " at " << tip.anchorId;
  out_ << " [" << tip.title << "]: " << tip.text;
  if (!tip.extra.empty()) out_ << " (" << tip.extra << ")";
  out_ << "\n";
}

std::string CCommandLineUiDriver::NotReplaced(const std::string& path) { return path + " exists; it is not replaced"; }

void CCommandLineUiDriver::RefuseTaken(const std::string& path) {
  const std::string why = NotReplaced(path);
  if (std::find(refusals_.begin(), refusals_.end(), why) == refusals_.end()) refusals_.push_back(why);
}

std::string CCommandLineUiDriver::WhyNotWritten(const UiFileRequest& request, const std::string& path,
                                                bool checkFolder) {
  // A name the system cannot look up (too long, through a link that loops, in a folder this user may not
  // enter) is refused with the system's cause before the module tries it; a folder that is none the module
  // names itself.
  if (struct stat st{}; lstat(path.c_str(), &st) != 0 && errno != ENOENT && errno != ENOTDIR)
    return (request.open ? "cannot read " : "cannot write ") + path + ": " + std::strerror(errno);
  // Nobody is there to confirm replacing a file: such an answer is a refusal.
  if (UiFileWouldReplace(request, path)) return NotReplaced(path);
  if (request.open || !checkFolder) return "";
  // Told before anything is written, with the cause the system gives.
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  int cause = 0;
  struct stat st {};
  if (stat(folder.c_str(), &st) != 0)
    cause = errno;
  else if (!S_ISDIR(st.st_mode))
    cause = ENOTDIR;
  else if (access(folder.c_str(), W_OK) != 0)
    cause = errno;
  return cause ? "cannot write " + path + ": the folder " + folder + ": " + std::strerror(cause) : "";
}

bool CCommandLineUiDriver::FileDialog(UiFileRequest& request) {
  bool chosen = CScriptedUiDriver::FileDialog(request);
  out_ << (request.open ? "open file" : "save file") << " (" << request.fileName << "): ";
  // After a step that could not be done the command stops before it writes or reads a file, as its scripts stop:
  // a file is not written as if the steps before it had been done.
  if (chosen && stopped_) {
    const std::string why = "not answered, as a step before it failed" +
                            (errors.empty() ? std::string() : " (" + OneLine(errors.front()) + ")");
    out_ << why << "; cancelled\n";
    if (!request.open) unsaved.push_back({why, true});
    request.path.clear();
    return false;
  }
  // The module says itself, in its words, why a folder does not take the file.
  if (const std::string why = chosen ? WhyNotWritten(request, request.path, false) : std::string(); !why.empty()) {
    out_ << why << "; cancelled\n";
    refusals_.push_back(why);
    if (!request.open) unsaved.push_back({why, true});
    request.path.clear();
    return false;
  }
  out_ << (chosen ? request.path : std::string("cancelled")) << "\n";
  if (chosen && !request.open) {
    saved.push_back(request.path);
    // Nobody confirms replacing a file: the answer is for a new file, whatever appears there meanwhile.
    request.newFile = true;
  }
  if (!chosen && !request.open)
    unsaved.push_back({"no file was given for its save dialog" +
                           (request.title.empty() ? std::string() : " \"" + request.title + "\"") +
                           " (--file FILE answers it)",
                       false});
  return chosen;
}

std::string CCommandLineUiDriver::TakeUnsaved(size_t from) {
  if (from >= unsaved.size()) return "";
  const std::string why = unsaved[from].why;
  if (const auto it = std::find(refusals_.begin(), refusals_.end(), why); it != refusals_.end()) refusals_.erase(it);
  return why;
}

UINT CCommandLineUiDriver::PopupMenu(HMENU menu, HWND owner, int x, int y) {
  UINT id = CScriptedUiDriver::PopupMenu(menu, owner, x, y);
  out_ << "menu: " << (id ? std::to_string(id) : std::string("none")) << "\n";
  return id;
}

std::string CCommandLineUiDriver::TakeMenuRefusal() {
  std::string why;
  for (size_t k = menuRefusalsSaid_; why.empty() && k < menuRefusals.size(); ++k) {
    const MenuRefusal& r = menuRefusals[k];
    why = (r.own ? "the choice " + std::to_string(r.id) + " of a menu step" : "--menu " + std::to_string(r.id)) +
          (r.disabled ? ": the menu it answered offers the command disabled here, so it was not run"
                      : ": the menu it answered has no such command, so nothing was run");
  }
  menuRefusalsSaid_ = menuRefusals.size();
  return why;
}

std::string CCommandLineUiDriver::UnusedMenuChoice(HWND dialog, int id, const std::string& at) {
  const auto waiting = menuWaiting_.find(dialog);
  const std::string step = waiting == menuWaiting_.end() ? std::string("a menu step") : waiting->second;
  if (waiting != menuWaiting_.end()) menuWaiting_.erase(waiting);
  if (!WithdrawPopupMenuChoices(dialog)) return "";
  return "dialog " + std::to_string(id) + ": the choice of its " + step +
         " (menu) was taken by no menu: its control shows no context menu there, and no step after it opened one, "
         "so nothing was run" +
         (at.empty() ? std::string() : " (found at its " + at + ")");
}

void CCommandLineUiDriver::StopAtMenuRefusal() {
  const std::string why = TakeMenuRefusal();
  if (why.empty()) return;
  errors.push_back(why);
  out_ << why << "\n";
  errorsSaid_ = errors.size();
  stopped_ = true;
}

void CCommandLineUiDriver::ShowDocument(const std::string& title, const std::string& content) {
  CScriptedUiDriver::ShowDocument(title, content);
  out_ << "document \"" << title << "\"\n";
  // Line by line under its title, as a window's controls stand under its caption.
  TextLines lines(content);
  for (std::string_view line; lines.Next(&line);) out_ << "  " << line << "\n";
}

void CCommandLineUiDriver::OpenAddress(const std::string& address) {
  CScriptedUiDriver::OpenAddress(address);
  out_ << "open: " << address << "\n";
}
