// The command-UI adapter between MFC's update routing and the host's command-state object, and the
// texts of shortcut keys that menus show.
#pragma once

#include "morfalon/vkt_host.h"
#include "platform/mfc/wnd.h"

// A CCmdUI whose operations go to the host's IVktCmdUI; the host interface may be null, in which
// case every operation raises E_POINTER as a COM error.
class CVktCmdUI : public CCmdUI {
 public:
  explicit CVktCmdUI(IVktCmdUI* host);
  ~CVktCmdUI() override;
  CVktCmdUI(const CVktCmdUI&) = delete;
  CVktCmdUI& operator=(const CVktCmdUI&) = delete;

  void Enable(BOOL on = TRUE) override;
  void SetCheck(int check = 1) override;
  void SetRadio(BOOL on = TRUE) override;
  void SetText(LPCTSTR text) override;

 private:
  IVktCmdUI* m_pHost;
};

// The name of a key that has one ("Shift", "Ctrl", "Alt", "Insert", "Delete", "F1" .. "F12"), else null.
const char* GetKeyName(UINT virtualKey);
// "Shift", "Ctrl", "Alt" (those held, in this order) and the key, joined by "+": Ctrl+S, Shift+Ctrl+S,
// Alt+Delete, F5; a key without a name is its character (A).
CString FormatShortcutText(UINT virtualKey, BOOL ctrl, BOOL shift, BOOL alt);
