// The driver's modal loops, tips, file dialogs and menus, and the scripted driver's dialog scripts.
#include <sys/stat.h>

#include <cerrno>
#include <utility>

#include "platform/base/fault_point.h"
#include "platform/base/whole_file.h"
#include "platform/mfc/dlgtemplate.h"
#include "platform/mfc/ui_actions.h"
#include "platform/mfc/ui_driver.h"
#include "platform/mfc/window_impl.h"

namespace {
std::string Describe(unsigned templateId, const std::string& what, int id) {
  return "dialog " + std::to_string(templateId) + ": " + what + " " + std::to_string(id);
}

// Why a person could not act on a control, when that is why a step failed: " (disabled)" or " (hidden)";
// a control its window keeps from being changed says the window's reason ("(disabled: ...)").
std::string Unreachable(HWND control) {
  for (HWND h = control; h && IsWindow(h);) {
    const LONG_PTR style = GetWindowLongPtr(h, GWL_STYLE);
    if (!(style & WS_VISIBLE)) return h == control ? " (hidden)" : " (on a hidden page)";
    if (style & WS_DISABLED) {
      const std::string reason = UiReadOnlyReason(h);
      return std::string(h == control ? " (disabled" : " (on a disabled page") + (reason.empty() ? "" : ": " + reason) +
             ")";
    }
    if (!(style & WS_CHILD)) break;
    h = GetParent(h);
  }
  return "";
}

// A read-only edit says so, with the reason its window gives.
std::string ReadOnly(HWND control) {
  if (!UiDescribe(control).readOnly) return "";
  const std::string reason = UiReadOnlyReason(control);
  return reason.empty() ? " (read-only)" : " (read-only: " + reason + ")";
}

// The template id of the dialog that holds window (itself included), innermost first.
unsigned DialogIdOf(HWND window) {
  for (HWND h = window; h && IsWindow(h);) {
    if (unsigned id = GetDialogTemplateId(h)) {
      // Pages sit inside their dialog: report the top dialog the person looks at.
      HWND root = mfc_impl::DialogRoot(h);
      unsigned rootId = GetDialogTemplateId(root);
      return rootId ? rootId : id;
    }
    if (!(GetWindowLongPtr(h, GWL_STYLE) & WS_CHILD)) break;
    h = GetParent(h);
  }
  return 0;
}
}  // namespace

void IUiDriver::RunModal(HWND dialog) { UiClose(dialog); }

void UiShowTip(UiTip tip) {
  if (tip.anchor && IsWindow(tip.anchor)) {
    if (GetWindowLongPtr(tip.anchor, GWL_STYLE) & WS_CHILD) tip.anchorId = GetDlgCtrlID(tip.anchor);
    tip.dialogId = DialogIdOf(tip.anchor);
  }
  if (IUiDriver* d = UiGetDriver()) d->ShowTip(tip);
}

bool UiFileDialog(UiFileRequest& request) {
  IUiDriver* d = UiGetDriver();
  if (!d || !d->FileDialog(request)) return false;
  if (!request.open) EsfFaultPoint("file:chosen");
  // A name where no file is was chosen for a new file: what is written under it replaces nothing that
  // another process puts there meanwhile. A file there now was confirmed (or refused) by the dialog, unless
  // the driver answered for a new file: then it is another's, put there since the driver looked.
  struct stat st {};
  if (!request.open && !request.path.empty() &&
      (request.newFile || (lstat(request.path.c_str(), &st) != 0 && errno == ENOENT)))
    WholeFileMustBeNew(request.path);
  return true;
}

UINT UiPopupMenu(HMENU menu, HWND owner, int x, int y) {
  IUiDriver* d = UiGetDriver();
  return d ? d->PopupMenu(menu, owner, x, y) : 0;
}

void UiRunModal(HWND dialog) {
  if (IUiDriver* d = UiGetDriver())
    d->RunModal(dialog);
  else
    UiClose(dialog);
}

// ---- the scripted driver -------------------------------------------------------------------------
using Script = CScriptedUiDriver::DialogScript;

Script& Script::SetText(int id, std::string text) {
  steps.push_back([id, text](HWND dlg, std::string& err) {
    HWND c = UiFindControl(dlg, id);
    if (!c) return err = Describe(GetDialogTemplateId(dlg), "no control", id), false;
    if (!UiSetText(c, text)) {
      // A control that takes no typing says what it takes instead (its items, check or uncheck); one that cannot
      // be reached takes nothing now, and its reason is said.
      const std::string takes = UiCanAct(c) ? UiWhatItTakes(c) : std::string();
      return err = Describe(GetDialogTemplateId(dlg), "cannot type into control", id) + Unreachable(c) + ReadOnly(c) +
                   (takes.empty() ? "" : ": " + takes),
             false;
    }
    return true;
  });
  return *this;
}

Script& Script::Check(int id, bool on) {
  steps.push_back([id, on](HWND dlg, std::string& err) {
    HWND c = UiFindControl(dlg, id);
    if (!c) return err = Describe(GetDialogTemplateId(dlg), "no control", id), false;
    if (!UiSetCheck(c, on))
      return err = Describe(GetDialogTemplateId(dlg), "cannot check control", id) + Unreachable(c), false;
    return true;
  });
  return *this;
}

Script& Script::Select(int id, int index) {
  steps.push_back([id, index](HWND dlg, std::string& err) {
    HWND c = UiFindControl(dlg, id);
    if (!c) return err = Describe(GetDialogTemplateId(dlg), "no control", id), false;
    if (UiSelectIndex(c, index)) return true;
    if (const std::string missing = UiMissingIndex(c, index); !missing.empty())
      return err = Describe(GetDialogTemplateId(dlg), "cannot select in control", id) + ": " + missing, false;
    return err = Describe(GetDialogTemplateId(dlg), "cannot select in control", id) + Unreachable(c), false;
  });
  return *this;
}

Script& Script::SelectText(int id, std::string text) {
  steps.push_back([id, text](HWND dlg, std::string& err) {
    HWND c = UiFindControl(dlg, id);
    if (!c) return err = Describe(GetDialogTemplateId(dlg), "no control", id), false;
    if (UiSelectText(c, text)) return true;
    const mfc_impl::Kind kind = mfc_impl::KindOf(c);
    const bool list = kind == mfc_impl::Kind::ComboBox || kind == mfc_impl::Kind::ListBox;
    if (const std::string missing = UiMissingItem(c, text); !missing.empty()) {
      // Said as before: "no item "TEXT" in control ID; its items: ...".
      const size_t items = std::string("no item \"").size() + text.size() + 1;
      return err = Describe(GetDialogTemplateId(dlg), missing.substr(0, items) + " in control", id) +
                   missing.substr(items),
             false;
    }
    return err = Describe(GetDialogTemplateId(dlg), list ? "cannot select in control" : "no list in control", id) +
                 Unreachable(c),
           false;
  });
  return *this;
}

Script& Script::Click(int id) {
  steps.push_back([id](HWND dlg, std::string& err) {
    HWND c = UiFindControl(dlg, id);
    if (!c) return err = Describe(GetDialogTemplateId(dlg), "no control", id), false;
    if (!UiClick(c))
      return err = Describe(GetDialogTemplateId(dlg), "cannot click control", id) + Unreachable(c), false;
    return true;
  });
  return *this;
}

Script& Script::Key(UINT vk, bool ctrl, bool shift, bool alt) {
  steps.push_back([=](HWND dlg, std::string& err) {
    HWND focus = GetFocus();
    HWND target = (focus && (focus == dlg || IsChild(dlg, focus))) ? focus : dlg;
    if (!UiPressKey(vk, ctrl, shift, alt, target))
      return err = Describe(GetDialogTemplateId(dlg), "cannot press key", int(vk)), false;
    return true;
  });
  return *this;
}

Script& Script::Command(UINT id) {
  steps.push_back([id](HWND dlg, std::string& err) {
    if (!UiCommand(dlg, id)) return err = Describe(GetDialogTemplateId(dlg), "cannot send command", int(id)), false;
    return true;
  });
  return *this;
}

Script& Script::Close() {
  steps.push_back([](HWND dlg, std::string&) { return UiClose(dlg); });
  return *this;
}

Script& Script::Do(std::function<void(HWND)> fn) {
  steps.push_back([fn = std::move(fn)](HWND dlg, std::string&) {
    fn(dlg);
    return true;
  });
  return *this;
}

Script& CScriptedUiDriver::OnDialog(unsigned templateId) { return scripts_[templateId].emplace_back(); }

void CScriptedUiDriver::RunModal(HWND dialog) {
  unsigned id = GetDialogTemplateId(dialog);
  dialogs.push_back(DialogCall{id, UiText(dialog)});
  auto it = scripts_.find(id);
  if (it == scripts_.end() || it->second.empty()) {
    errors.push_back("dialog " + std::to_string(id) + " opened without a script");
    return;
  }
  Script script = std::move(it->second.front());
  it->second.pop_front();
  for (auto& step : script.steps) {
    if (!UiIsModalOpen(dialog)) {
      errors.push_back("dialog " + std::to_string(id) + " closed before the end of its script");
      return;
    }
    std::string error;
    if (!step(dialog, error)) {
      errors.push_back(error.empty() ? "dialog " + std::to_string(id) + ": a step failed" : error);
      return;
    }
  }
  if (UiIsModalOpen(dialog)) errors.push_back("dialog " + std::to_string(id) + " left open by its script");
}

void CScriptedUiDriver::ShowTip(const UiTip& tip) { tips.push_back(tip); }

bool CScriptedUiDriver::FileDialog(UiFileRequest& request) {
  std::string answer;
  if (!fileAnswers_.empty()) {
    answer = std::move(fileAnswers_.front());
    fileAnswers_.pop_front();
  }
  request.path = answer;
  fileDialogs.push_back(request);
  return !answer.empty();
}

UINT CScriptedUiDriver::PopupMenu(HMENU menu, HWND, int, int) {
  const size_t popup = popupMenus++;
  if (menuAnswers_.empty()) return 0;
  const MenuAnswer answer = menuAnswers_.front();
  menuAnswers_.pop_front();
  const UINT id = answer.id;
  // A person cannot choose what the menu does not hold or shows disabled: the script is told.
  if (id) {
    const UINT state = GetMenuState(menu, id, MF_BYCOMMAND);
    if (state == UINT(-1) || (state & (MF_GRAYED | MF_DISABLED)))
      menuRefusals.push_back({id, state != UINT(-1), popup, answer.own});
  }
  return id;
}

const UiTip* CScriptedUiDriver::TipAt(int controlId) const {
  for (auto it = tips.rbegin(); it != tips.rend(); ++it)
    if (it->anchorId == controlId) return &*it;
  return nullptr;
}
