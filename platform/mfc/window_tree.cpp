// The headless window manager's tree: parents, owners, siblings and children, and a dialog's items by
// id.
#include <algorithm>

#include "platform/mfc/window_impl.h"

using namespace mfc_impl;

// ---- tree ----------------------------------------------------------------------------------------
HWND GetParent(HWND hwnd) {
  HWND__* r = Rec(hwnd);
  if (!r) return nullptr;
  // A child answers its parent and any other window its owner, so the result for a popup is not
  // the parent whose children list holds it.
  return (r->style & WS_CHILD) ? r->parent : r->owner;
}

HWND SetParent(HWND child, HWND newParent) {
  HWND__* r = Rec(child);
  if (!r) return nullptr;
  HWND old = r->parent;
  // Unlinking has to come before r->parent changes, because it removes the window from the
  // children of its present parent.
  Unlink(child);
  r->parent = newParent;
  // The child joins at the bottom of the new parent's z-order. With no live new parent it is in no
  // children list.
  if (HWND__* p = Rec(newParent)) p->children.push_back(child);
  return old;
}

HWND GetWindow(HWND hwnd, UINT cmd) {
  HWND__* r = Rec(hwnd);
  if (!r) return nullptr;
  // Children and owner are answered before the parent is looked up, so both work for a window
  // without one. The remaining commands need a place among siblings.
  if (cmd == GW_CHILD) return r->children.empty() ? nullptr : r->children.front();
  if (cmd == GW_OWNER) return r->owner;
  HWND__* p = Rec(r->parent);
  if (!p) return nullptr;
  auto& c = p->children;
  auto it = std::find(c.begin(), c.end(), hwnd);
  if (it == c.end()) return nullptr;
  switch (cmd) {
    case GW_HWNDFIRST:
      return c.front();
    case GW_HWNDLAST:
      return c.back();
    case GW_HWNDNEXT:
      return (it + 1 == c.end()) ? nullptr : *(it + 1);
    case GW_HWNDPREV:
      return (it == c.begin()) ? nullptr : *(it - 1);
    default:
      return nullptr;
  }
}

HWND GetTopWindow(HWND hwnd) { return GetWindow(hwnd, GW_CHILD); }

HWND GetAncestorTopLevel(HWND hwnd) {
  HWND h = hwnd;
  // Climbs while the window is a child with a parent set. If the chain leads to a parent that no
  // longer lives, the lookup below turns the answer into null.
  for (HWND__* r = Rec(h); r && (r->style & WS_CHILD) && r->parent; r = Rec(h)) h = r->parent;
  return Rec(h) ? h : nullptr;
}

BOOL IsChild(HWND parent, HWND hwnd) {
  if (!parent || parent == hwnd) return FALSE;
  // The climb goes on only through WS_CHILD windows, so a popup is not counted as a child of its
  // parent, nor are the controls inside it.
  for (HWND__* r = Rec(hwnd); r && (r->style & WS_CHILD); r = Rec(r->parent))
    if (r->parent == parent) return TRUE;
  return FALSE;
}

HWND GetDlgItem(HWND dialog, int id) {
  HWND__* r = Rec(dialog);
  if (!r) return nullptr;
  // Only direct children are searched, top of the z-order first, so the topmost wins when ids
  // repeat. FindDescendant looks deeper.
  for (HWND c : r->children)
    if (Rec(c) && int(Rec(c)->id) == id) return c;
  return nullptr;
}

int GetDlgCtrlID(HWND hwnd) {
  HWND__* r = Rec(hwnd);
  return r ? int(r->id) : 0;
}

HWND FindDescendant(HWND root, int id) {
  HWND__* r = Rec(root);
  if (!r) return nullptr;
  for (HWND c : r->children) {
    if (Rec(c) && int(Rec(c)->id) == id) return c;
  }
  // The deeper search starts only after all direct children have failed to match, so a direct
  // child wins over a nested one with the same id. Each subtree is then searched whole before the
  // next sibling's.
  for (HWND c : r->children) {
    if (HWND d = FindDescendant(c, id)) return d;
  }
  return nullptr;
}

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam) {
  // A missing item gives a null handle, for which SendMessage returns 0. IsDlgButtonChecked
  // therefore reports an absent button as unchecked.
  return SendMessage(GetDlgItem(dialog, id), msg, wParam, lParam);
}
BOOL SetDlgItemText(HWND dialog, int id, LPCTSTR text) { return SetWindowText(GetDlgItem(dialog, id), text); }
UINT GetDlgItemText(HWND dialog, int id, LPTSTR buffer, int max) {
  HWND c = GetDlgItem(dialog, id);
  if (!c) {
    // The buffer is emptied when the control is missing, so the caller does not read leftover
    // text.
    if (buffer && max > 0) buffer[0] = 0;
    return 0;
  }
  return UINT(GetWindowText(c, buffer, max));
}
BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
  HWND c = GetDlgItem(dialog, id);
  if (!c) return FALSE;
  SendMessage(c, BM_SETCHECK, check, 0);
  return TRUE;
}
UINT IsDlgButtonChecked(HWND dialog, int id) { return UINT(SendDlgItemMessage(dialog, id, BM_GETCHECK, 0, 0)); }
BOOL CheckRadioButton(HWND dialog, int first, int last, int check) {
  // Both ends of the range are included, and each button in it is set, not just the chosen one.
  // For 101 to 103 with check = 102, buttons 101 and 103 are cleared. Ids without a control are
  // passed over, and a check outside the range clears them all.
  for (int id = first; id <= last; ++id)
    SendDlgItemMessage(dialog, id, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
  return TRUE;
}
