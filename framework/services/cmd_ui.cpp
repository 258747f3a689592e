/*
 * Lets MFC-style update handlers work on a command whose state the host keeps. The constructor
 * copies the host's description of the command into the CCmdUI fields, and the overrides pass each
 * change on to the host, raising its failures as COM errors. Two free functions build the shortcut
 * texts.
 */
#include "framework/services/cmd_ui.h"

#include "platform/com/comdef.h"

CVktCmdUI::CVktCmdUI(IVktCmdUI* host) : m_pHost(host) {
  if (!m_pHost) return;
  // The adapter holds its own reference until the destructor releases it.
  m_pHost->AddRef();
  HMENU menu = nullptr, subMenu = nullptr;
  HWND other = nullptr;
  LONG id = 0, index = 0;
  // What the host cannot tell stays null or 0: a command without menu, other window, id or index, as MFC
  // hands its handlers when the command has none.
  (void)m_pHost->GetMenu(&menu);
  (void)m_pHost->GetSubMenu(&subMenu);
  (void)m_pHost->GetOther(&other);
  (void)m_pHost->GetID(&id);
  (void)m_pHost->GetIndex(&index);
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
  // MFC disables a command automatically when its handler left this flag unset, so it is set
  // before the host is called and stays set even if that call fails.
  m_bEnableChanged = TRUE;
  if (const HRESULT hr = m_pHost->Enable(on ? TRUE : FALSE); FAILED(hr)) _com_issue_error(hr);
}

void CVktCmdUI::SetCheck(int check) {
  if (!m_pHost) _com_issue_error(E_POINTER);
  if (const HRESULT hr = m_pHost->SetCheck(LONG(check)); FAILED(hr)) _com_issue_error(hr);
}

void CVktCmdUI::SetRadio(BOOL on) {
  if (!m_pHost) _com_issue_error(E_POINTER);
  if (const HRESULT hr = m_pHost->SetRadio(on ? TRUE : FALSE); FAILED(hr)) _com_issue_error(hr);
}

void CVktCmdUI::SetText(LPCTSTR text) {
  if (!m_pHost) _com_issue_error(E_POINTER);
  _bstr_t b(text ? text : "");
  if (const HRESULT hr = m_pHost->SetText(b); FAILED(hr)) _com_issue_error(hr);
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
      // The codes of F1 to F12 are consecutive, so the difference is the index: VK_F5 - VK_F1 is
      // 4, "F5".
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
    // The virtual-key codes of letters and digits equal their ASCII codes: 0x53 gives "S". Other
    // keys without a name come out as whatever character has their low byte.
    char key[2] = {char(virtualKey & 0xFF), 0};
    append(key);
  }
  return text;
}
