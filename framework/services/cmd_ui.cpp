#include "framework/services/cmd_ui.h"

#include "platform/com/comdef.h"

CVktCmdUI::CVktCmdUI(IVktCmdUI* host) : m_pHost(host) {
  if (!m_pHost) return;
  m_pHost->AddRef();
  HMENU menu = nullptr, subMenu = nullptr;
  HWND other = nullptr;
  LONG id = 0, index = 0;
  m_pHost->GetMenu(&menu);
  m_pHost->GetSubMenu(&subMenu);
  m_pHost->GetOther(&other);
  m_pHost->GetID(&id);
  m_pHost->GetIndex(&index);
  m_pMenu = CMenu::FromHandle(menu);
  m_pSubMenu = CMenu::FromHandle(subMenu);
  m_pOther = CWnd::FromHandle(other);
  m_nID = UINT(id);
  m_nIndex = UINT(index);
}

CVktCmdUI::~CVktCmdUI() {
  if (m_pHost) m_pHost->Release();
}

void CVktCmdUI::Enable(BOOL on) {
  if (!m_pHost) _com_issue_error(E_POINTER);
  m_bEnableChanged = TRUE;
  m_pHost->Enable(on ? TRUE : FALSE);
}

void CVktCmdUI::SetCheck(int check) {
  if (!m_pHost) _com_issue_error(E_POINTER);
  m_pHost->SetCheck(LONG(check));
}

void CVktCmdUI::SetRadio(BOOL on) {
  if (!m_pHost) _com_issue_error(E_POINTER);
  m_pHost->SetRadio(on ? TRUE : FALSE);
}

void CVktCmdUI::SetText(LPCTSTR text) {
  if (!m_pHost) _com_issue_error(E_POINTER);
  _bstr_t b(text ? text : "");
  m_pHost->SetText(b);
}

const char* GetKeyName(UINT virtualKey) {
  static const char* const kF[] = {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12"};
  switch (virtualKey) {
    case VK_SHIFT:
      return "Shift";
    case VK_CONTROL:
      return "Ctrl";
    case VK_MENU:
      return "Alt";
    case VK_INSERT:
      return "Insert";
    case VK_DELETE:
      return "Delete";
    default:
      if (virtualKey >= VK_F1 && virtualKey <= VK_F12) return kF[virtualKey - VK_F1];
      return nullptr;
  }
}

CString FormatShortcutText(UINT virtualKey, BOOL ctrl, BOOL shift, BOOL alt) {
  CString text;
  auto append = [&text](const char* part) {
    if (!text.IsEmpty()) text += "+";
    text += part;
  };
  if (shift) append("Shift");
  if (ctrl) append("Ctrl");
  if (alt) append("Alt");
  if (const char* name = GetKeyName(virtualKey)) {
    append(name);
  } else {
    char key[2] = {char(virtualKey & 0xFF), 0};
    append(key);
  }
  return text;
}
