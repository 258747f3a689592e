// The UI driver: every place where a person would act goes through the driver that the host installs.
// The host's driver answers from its command line; tests install a scripted driver that answers as the
// test says and keeps everything it was shown. Without a driver every question gets its safe answer.
//
// The interface grows by appending: each new kind of interaction (modal loops, file dialogs, menus,
// tips ...) adds its virtual method with a default, so existing drivers keep compiling.
#pragma once

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/mfc/winuser.h"

class IUiDriver {
 public:
  virtual ~IUiDriver() = default;
  // A message box: text and caption as shown, type the MB_* bits (buttons, icon, default button).
  // Answers the id of the pressed button (IDOK, IDYES ...).
  virtual int MessageBox(const std::string& text, const std::string& caption, UINT type) = 0;

  // A modal loop: the dialog is up and shown. Act on it (platform/mfc/ui_actions.h) until it closes
  // (UiIsModalOpen false). Returning while it is still open ends the loop with -1. Default: the
  // dialog is cancelled, as a person closing it would.
  virtual void RunModal(HWND dialog);
  // A tip shown to the person: an information tip of the host, an error tip at a control, a tip box.
  virtual void ShowTip(const struct UiTip& tip) { (void)tip; }
  // A file dialog: fill request.path and answer true, or answer false (cancelled). Default: cancelled.
  virtual bool FileDialog(struct UiFileRequest& request) {
    (void)request;
    return false;
  }
  // A pop-up menu: the chosen command id, 0 for none. Default: none.
  virtual UINT PopupMenu(HMENU menu, HWND owner, int x, int y) {
    (void)menu, (void)owner, (void)x, (void)y;
    return 0;
  }
  // An http(s) or file address to be shown in the person's browser (UiOpenAddress checked it). Default:
  // handed to the desktop's opener.
  virtual void OpenAddress(const std::string& address);
  // A document the host shows in a window of its own (a receipt): its title and its content as text.
  // Default: nothing is shown.
  virtual void ShowDocument(const std::string& title, const std::string& content) { (void)title, (void)content; }
};

// What a tip shows; anchorId and dialogId are taken when the tip is shown (the windows may go).
enum class UiTipKind {
  Info,          // the host's information tip (ShowInfoTip, ShowInfoTipEx)
  ControlError,  // an error shown at a control of a dialog
  TipBox,        // the framework's tip message box (TipMsgBox)
};
struct UiTip {
  UiTipKind kind = UiTipKind::Info;
  HWND anchor = nullptr;
  int anchorId = 0;       // control id of the anchor (0 for a top-level window)
  unsigned dialogId = 0;  // template id of the dialog that holds the anchor (0: none)
  std::string title;
  std::string text;
  std::string extra;  // ShowInfoTipEx's trigger text
  UINT icon = 0;      // MB_ICONHAND, MB_ICONEXCLAMATION, MB_ICONINFORMATION or 0
};
// Fills anchorId and dialogId from anchor, then shows the tip through the installed driver.
void UiShowTip(UiTip tip);

struct UiFileRequest {
  bool open = true;  // open or save
  HWND owner = nullptr;
  std::string title;
  std::string defaultExt;
  std::string fileName;  // proposed name
  std::string filter;    // "Pliki XML (*.xml)|*.xml||"
  DWORD flags = 0;       // OFN_*
  std::string path;      // the answer
  // Set by a driver whose save answer replaces nothing (nobody is there to confirm replacing a file): a
  // file found under the name later is another's, never replaced.
  bool newFile = false;
};
bool UiFileDialog(UiFileRequest& request);
UINT UiPopupMenu(HMENU menu, HWND owner, int x, int y);
// Opens an http://, https:// or file:// address in the person's browser through the installed driver
// (the desktop's opener without one); the address goes to the opener as one argument, never through a
// shell. False, and nothing opened, for any other address.
[[nodiscard]] bool UiOpenAddress(const std::string& address);
// Shows a document through the installed driver (nothing without one).
void UiShowDocument(const std::string& title, const std::string& content);
// The modal loop of dialog, through the installed driver (cancelled without one).
void UiRunModal(HWND dialog);

// The installed driver (null when none).
IUiDriver* UiGetDriver();
// Installs driver (null removes it) and returns the one it replaces.
IUiDriver* UiSetDriver(IUiDriver* driver);

// The answer of a message box that nobody answers: the button that changes nothing (Cancel, No,
// Abort), OK for a box that has only OK.
int UiSafeAnswer(UINT type);
// Shows a message box through the installed driver (the safe answer without one).
int UiMessageBox(const std::string& text, const std::string& caption, UINT type);

// Installs a driver for the life of the object, then puts the previous one back.
class CUiDriverScope {
 public:
  explicit CUiDriverScope(IUiDriver* driver) : previous_(UiSetDriver(driver)) {}
  ~CUiDriverScope() { UiSetDriver(previous_); }
  CUiDriverScope(const CUiDriverScope&) = delete;
  CUiDriverScope& operator=(const CUiDriverScope&) = delete;

 private:
  IUiDriver* previous_;
};

// ---- the scripted driver of the tests -------------------------------------------------------------
class CScriptedUiDriver : public IUiDriver {
 public:
  struct MessageBoxCall {
    std::string text;
    std::string caption;
    UINT type;
    UINT Buttons() const { return type & MB_TYPEMASK; }
    UINT Icon() const { return type & MB_ICONMASK; }
    int answer;
  };

  // Queues the answer of the next message box; boxes beyond the queue get the safe answer.
  void AnswerMessageBox(int answer) { messageBoxAnswers_.push_back(answer); }

  int MessageBox(const std::string& text, const std::string& caption, UINT type) override;

  // Everything shown, in order.
  std::vector<MessageBoxCall> messageBoxes;

  // ---- dialogs, tips, file dialogs and menus ----
  // The steps for the next opening of dialog templateId (each opening takes the next script queued
  // for its id). Steps run in order while the dialog is open; a step that cannot be done (no such
  // control, disabled or hidden) is written to errors and ends the script. A dialog without a script,
  // or still open after its script, is written to errors and ends with -1.
  class DialogScript {
   public:
    DialogScript& SetText(int id, std::string text);
    DialogScript& Check(int id, bool on = true);
    DialogScript& Select(int id, int index);             // combo box, list box or tab control
    DialogScript& SelectText(int id, std::string text);  // combo or list box item by its text
    DialogScript& Click(int id);
    DialogScript& Ok() { return Click(IDOK); }
    DialogScript& Cancel() { return Click(IDCANCEL); }
    DialogScript& Key(UINT vk, bool ctrl = false, bool shift = false, bool alt = false);
    DialogScript& Command(UINT id);  // a menu or accelerator command of the dialog
    DialogScript& Close();           // the window's close box
    // Anything else, e.g. reading what the dialog shows at this point.
    DialogScript& Do(std::function<void(HWND dialog)> fn);

    using Step = std::function<bool(HWND dialog, std::string& error)>;
    std::vector<Step> steps;
  };
  DialogScript& OnDialog(unsigned templateId);

  struct DialogCall {
    unsigned templateId;
    std::string caption;
  };
  // Queues the answer of the next file dialog: a path, or an empty text for cancel.
  void AnswerFileDialog(std::string path) { fileAnswers_.push_back(std::move(path)); }
  // Queues the choice of the next pop-up menu (0: none).
  void AnswerPopupMenu(UINT id) { menuAnswers_.push_back({id, false, nullptr}); }
  // The choice of the very next pop-up menu, before those queued: a step of window's script that opens a menu
  // answers its own.
  void AnswerNextPopupMenu(UINT id, HWND window) { menuAnswers_.push_front({id, true, window}); }
  // Whether a choice that a step of window's script gave is left that no pop-up menu took.
  bool PopupMenuChoiceWaiting(HWND window) const {
    return std::any_of(menuAnswers_.begin(), menuAnswers_.end(),
                       [window](const MenuAnswer& a) { return a.own && a.window == window; });
  }
  // Takes back the choices of window's steps that no pop-up menu took; whether there were any.
  bool WithdrawPopupMenuChoices(HWND window) {
    const auto kept = std::remove_if(menuAnswers_.begin(), menuAnswers_.end(),
                                     [window](const MenuAnswer& a) { return a.own && a.window == window; });
    const bool any = kept != menuAnswers_.end();
    menuAnswers_.erase(kept, menuAnswers_.end());
    return any;
  }
  // How many choices queued by AnswerPopupMenu no pop-up menu took yet.
  size_t PopupMenuAnswersLeft() const {
    return size_t(std::count_if(menuAnswers_.begin(), menuAnswers_.end(), [](const MenuAnswer& a) { return !a.own; }));
  }

  void RunModal(HWND dialog) override;
  void ShowTip(const UiTip& tip) override;
  bool FileDialog(UiFileRequest& request) override;
  UINT PopupMenu(HMENU menu, HWND owner, int x, int y) override;
  void OpenAddress(const std::string& address) override { addresses.push_back(address); }
  void ShowDocument(const std::string& title, const std::string& content) override {
    documents.push_back({title, content});
  }

  std::vector<DialogCall> dialogs;                             // every modal dialog opened, in order
  std::vector<UiTip> tips;                                     // every tip shown, in order
  std::vector<UiFileRequest> fileDialogs;                      // every file dialog, with the answer in path
  std::vector<std::string> addresses;                          // every address opened, in order (none is opened)
  std::vector<std::pair<std::string, std::string>> documents;  // every document shown: title, content
  std::vector<std::string> errors;                             // what the scripts could not do
  // How many pop-up menus were shown, and every choice one of them did not offer: the command, whether the menu
  // held it disabled (else it held no such item), which menu it was (counted from 0), and whether the choice was
  // the next menu's own (AnswerNextPopupMenu) rather than one queued.
  size_t popupMenus = 0;
  struct MenuRefusal {
    UINT id;
    bool disabled;
    size_t popup;
    bool own = false;
  };
  std::vector<MenuRefusal> menuRefusals;
  // The last tip shown at the control id (in any dialog); null when none.
  const UiTip* TipAt(int controlId) const;

 private:
  std::deque<int> messageBoxAnswers_;
  std::map<unsigned, std::deque<DialogScript>> scripts_;
  std::deque<std::string> fileAnswers_;
  struct MenuAnswer {
    UINT id;
    bool own;
    HWND window;  // of the script whose step gave an own choice
  };
  std::deque<MenuAnswer> menuAnswers_;
};
