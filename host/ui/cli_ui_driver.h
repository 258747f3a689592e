// The UI driver of the esf command: it answers from the command line and writes everything a person
// would see to the output as it happens.
//
// Options (each may repeat; answers are used in the order given):
//   --answer ok|cancel|yes|no|abort|retry|ignore   the next message box
//   --dialog ID:STEP[,STEP...]                     the next opening of dialog template ID ("\," is a
//                                                  comma inside a step, "\\" a backslash before one)
//   --dialog-file ID:FILE                          the same, one step a line of FILE, taken as it stands
//        STEP: set=CTRL=TEXT  check=CTRL  uncheck=CTRL  select=CTRL=INDEX  pick=CTRL=TEXT
//              click=CTRL  key=[ctrl+][shift+][alt+]KEY  ok  cancel  close
//              cell=GRID=ROW:COL (a grid's current cell)  rows=GRID=ROW[+ROW...] (selected rows)
//              type=GRID=TEXT (typed into the grid's current cell; key=enter stores it)
//              menu=CTRL=COMMAND (the control's context menu opened, the command chosen in it)
//        KEY: a letter or digit, tab, enter, esc, pageup, pagedown, insert, delete, f1 .. f12
//        CTRL: a control id, or ID/ID/... the path down to it, each id below the window before, where
//              shown windows come first (the field windows of the visible page of a tab control)
//   --file PATH                                    the next file dialog (an empty path cancels); the
//                                                  path as given, and never over a file when saving
//   --menu ID                                      the choice of the next pop-up menu (0: none)
// Grids are written out with their columns and rows ("*" the current row, "+" a selected one), lists
// with their items. A scripted dialog that its steps made act (click, key, type) is written out again
// before the step that closes it, when it changed. A page that would open in the browser (help) is
// written as "open: ADDRESS", and a document the host shows (a receipt) as its title and its lines.
// A dialog without a --dialog script is shown (its windows written out) and cancelled; a message box
// without an --answer gets the answer that changes nothing.
#pragma once

#include <iosfwd>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/mfc/ui_driver.h"

class CCommandLineUiDriver : public CScriptedUiDriver {
 public:
  explicit CCommandLineUiDriver(std::ostream& out) : out_(out) {}

  // The usage lines of the driver's options and of every dialog step.
  static const char* Usage();

  // Takes the driver's options out of args (the others stay, in order). False with a message for a
  // malformed option, or a script for a window the command cannot open; args is then unchanged. given:
  // the person gave them (esf's own answers for its commands are not).
  [[nodiscard]] bool ParseOptions(std::vector<std::string>& args, std::string* error, bool given = true);
  // Whether ParseOptions refused a file's name that is no UTF-8 text: a name refused, as a name the system cannot
  // look up is (exit 1), not a line written wrong.
  bool nameRefused = false;

  // The scripts the person gave that are not used yet, as given.
  std::vector<std::string> UnusedScripts() const {
    std::vector<std::string> unused;
    for (const Script& s : scripted_)
      if (s.given) unused.push_back(s.option);
    return unused;
  }

  // Whether the person gave a script for window id that is not used yet.
  bool Scripted(unsigned id) const {
    for (const Script& s : scripted_)
      if (s.id == id && s.given) return true;
    return false;
  }

  // The windows the command can open; a script given for another is refused. Empty: any.
  void SetWindows(std::set<unsigned> windows) { windows_ = std::move(windows); }

  // What is left to say when the command is over, on err: the last notice or refusal the module showed
  // when the command changed nothing and no question got esf's own answer (its reason, in one line), and
  // the scripts given for windows that never opened.
  void Report(std::ostream& err, const std::string& command, bool changed) const;
  // Why the command was refused, from what was shown and done since the counts given: the first error the
  // module showed (at a field, or as an error box or tip), else the first step that could not be done, after
  // the notice the module showed before it when it did (a part that may only be looked at); empty when neither.
  std::string Refusal(size_t errorsFrom = 0, size_t boxesFrom = 0, size_t tipsFrom = 0) const;
  // The one line that says why a command that changed nothing did not: its refusal, else the window that
  // waited for an answer and was cancelled, when nothing was shown or asked before it, else the last notice
  // the module showed after the last question esf answered itself (before it, that answer is the reason), else
  // what the info pane of a window said (why it cannot be edited).
  std::string Reason() const;
  // A text of several lines as one line, as the reasons are said.
  static std::string OneLine(const std::string& text);
  // The first error a field showed at a control that a person's set step typed into, after that step, with
  // the step; empty when none: the field refused what was typed, and kept what it held.
  std::string RefusedTyped() const;
  // Whether a step of a script could not be done: the scripts after it are not run.
  bool Stopped() const { return stopped_; }
  // The first choice of a pop-up menu shown since the last call that the menu did not offer enabled, other than
  // one the menu step that opened it said already, in words; empty when none. Nothing was run by it.
  [[nodiscard]] std::string TakeMenuRefusal();
  // Such a choice, taken by no step, stops the command as a step that could not be done.
  void StopAtMenuRefusal();

  // Why a file dialog's answer cannot be taken (a file that is there; with checkFolder, a folder that is not
  // there or cannot be written), in words; empty when it can.
  static std::string WhyNotWritten(const UiFileRequest& request, const std::string& path, bool checkFolder);
  // The words for a save answer naming a file that is there.
  static std::string NotReplaced(const std::string& path);
  // A save answer whose name another process took after the answer, before this one's write: refused as an
  // answer naming a file that is there, in the same words.
  void RefuseTaken(const std::string& path);

  // Parses STEP[,STEP...] (the steps of --dialog) into script; false with the reason for a malformed
  // step, script then unchanged.
  [[nodiscard]] static bool ParseSteps(const std::string& steps, DialogScript* script, std::string* error);

  // The questions that got the answer that changes nothing because no --answer was left, in order.
  std::vector<std::string> defaulted;
  // The files the save dialogs were answered with (never one that was there), in order.
  std::vector<std::string> saved;
  // The save dialogs that got no file, each with why (its answer refused, or none given), in order: a
  // command that wrote none of the files it asked for is not done.
  struct Unsaved {
    std::string why;
    bool refused;  // the answer given was refused
  };
  std::vector<Unsaved> unsaved;
  // Why the save dialog unsaved[from] got no file (empty when there is none), said by the command that
  // asked for it and so no more by Report.
  [[nodiscard]] std::string TakeUnsaved(size_t from);
  // The windows whose scripts took them to their OK, which closed them, in order.
  std::vector<unsigned> confirmed;
  // How many windows opened without a script (written out and cancelled): shown to the person all the same.
  size_t unscriptedWindows = 0;
  // How many --file answers the options gave.
  size_t fileAnswers = 0;
  // Whether a --file answer is left that no file dialog took.
  bool FileLeft() const { return fileAnswers > fileDialogs.size(); }

  int MessageBox(const std::string& text, const std::string& caption, UINT type) override;
  void RunModal(HWND dialog) override;
  void ShowTip(const UiTip& tip) override;
  bool FileDialog(UiFileRequest& request) override;
  UINT PopupMenu(HMENU menu, HWND owner, int x, int y) override;
  // Written out, not opened: esf shows nothing on a screen.
  void OpenAddress(const std::string& address) override;
  // Written out under its title, a line of the content a line.
  void ShowDocument(const std::string& title, const std::string& content) override;

 private:
  // Checks the script of --dialog ID:STEPS or --dialog-file ID:FILE, and queues it when queue is set.
  [[nodiscard]] bool AddDialogScript(const std::string& option, const std::string& arg, std::string* error, bool queue,
                                     bool given);
  // Parses the steps (their verbs into verbs, when given) into script; false with the reason. With failed
  // given, the reason does not quote the step, whose index goes there.
  [[nodiscard]] static bool ParseStepList(const std::vector<std::string>& steps, DialogScript* script,
                                          std::vector<std::string>* verbs, std::string* error, size_t* failed);
  struct Script {
    unsigned id;
    bool given;          // by the person, not one of esf's own
    std::string option;  // as given: --dialog ID:STEPS
    bool endsWithOk;     // its last step is the window's OK
  };
  std::vector<Script> scripted_;  // the scripts left, in order
  std::set<unsigned> windows_;    // the windows the command can open (empty: any)
  std::string notice_;            // the last notice, refusal or error shown, in one line
  // A notice the module showed (an OK box or a tip that is no error), in one line, with how many errors,
  // message boxes and tips there were once it was shown.
  struct Notice {
    std::string text;
    size_t errors, boxes, tips;
  };
  std::vector<Notice> notices_;
  // The errors (tips and error boxes, by their index) shown in a scripted window that then went on to its OK
  // and closed: passed on the way, they are no reason unless nothing came after them.
  std::set<size_t> passedTips_, passedBoxes_;
  // How many tips and message boxes there were as the last step of an open window's script began.
  std::map<HWND, std::pair<size_t, size_t>> lastStepFrom_;
  // The first window without a script, cancelled, in one line, and whether a notice or a question came
  // before it.
  std::string waited_;
  bool waitedAfterWords_ = false;
  std::vector<std::string> refusals_;  // the file answers refused, with why
  // What each open scripted dialog was last written out as, and each window as it was when it last opened:
  // shared, as a window that lists a chart of accounts is long.
  std::map<HWND, std::shared_ptr<const std::string>> shown_;
  size_t answers_ = 0;     // --answer values not used yet
  size_t errorsSaid_ = 0;  // the errors written out already
  bool stopped_ = false;   // a step failed: no script runs further
  std::map<unsigned, std::shared_ptr<const std::string>> opened_;
  std::string infoPane_;     // the first info pane that said something, in one line
  std::string closedEarly_;  // the step that closed the window before its script's end, in words
  // A person's set step done: the window, the control typed into, how many tips there were then, the step.
  struct Typed {
    unsigned window;
    int control;
    size_t tips;
    std::string label;
  };
  std::vector<Typed> typed_;
  bool noticeAfterAnswer_ = false;  // the last notice came after the last question esf answered
  size_t menuRefusalsSaid_ = 0;     // the menu refusals taken already
  // The step of each open window whose menu choice waits for a menu to take it (its control showed none).
  std::map<HWND, std::string> menuWaiting_;
  // Takes back the menu choice of a step of window id (dialog) that no menu took, and says so, with the step at
  // which it was found left (none: at the window's end); empty when no choice waited.
  std::string UnusedMenuChoice(HWND dialog, int id, const std::string& at);
  std::ostream& out_;
};
