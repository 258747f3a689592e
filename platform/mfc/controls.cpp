/*
 * Creates the standard controls as child windows and wraps the operations that need a buffer or a
 * structure. The Create methods differ only in window class and text and meet in CreateControl.
 * The CString getters and the short InsertItem prepare their arguments and pass them to an
 * overload that does the work, while CListBox also answers the owner-draw messages sent back to
 * it.
 */
#include "platform/mfc/controls.h"

#include <string>

IMPLEMENT_DYNAMIC(CStatic, CWnd)
IMPLEMENT_DYNAMIC(CButton, CWnd)
IMPLEMENT_DYNAMIC(CEdit, CWnd)
IMPLEMENT_DYNAMIC(CComboBox, CWnd)
IMPLEMENT_DYNAMIC(CListBox, CWnd)
IMPLEMENT_DYNAMIC(CTabCtrl, CWnd)
IMPLEMENT_DYNAMIC(CProgressCtrl, CWnd)

namespace {
[[nodiscard]] BOOL CreateControl(CWnd* wnd, LPCTSTR cls, LPCTSTR text, DWORD style, const RECT& rect, CWnd* parent,
                                 UINT id) {
  // WS_CHILD is added whatever the caller passes, because only for a child window is the id a
  // control id and the rectangle relative to the parent.
  return wnd->CreateEx(0, cls, text, style | WS_CHILD, rect, parent, id);
}
}  // namespace

BOOL CStatic::Create(LPCTSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CreateControl(this, WC_STATIC, text, style, rect, parent, id);
}
BOOL CButton::Create(LPCTSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CreateControl(this, WC_BUTTON, text, style, rect, parent, id);
}
BOOL CEdit::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CreateControl(this, WC_EDIT, "", style, rect, parent, id);
}
BOOL CComboBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CreateControl(this, WC_COMBOBOX, "", style, rect, parent, id);
}
BOOL CListBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CreateControl(this, WC_LISTBOX, "", style, rect, parent, id);
}
BOOL CTabCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CreateControl(this, WC_TABCONTROL, "", style, rect, parent, id);
}
BOOL CProgressCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CreateControl(this, PROGRESS_CLASS, "", style, rect, parent, id);
}

void CComboBox::GetLBText(int index, CString& text) const {
  // The length comes back negative for an index that is not in the list, which gives an empty
  // text.
  int n = GetLBTextLen(index);
  if (n < 0) {
    text.Empty();
    return;
  }
  // One character more than the length, for the terminator the call writes; the resize drops it
  // again. "Rome" has n = 4, so it needs 5 and ends as 4.
  std::string s(size_t(n) + 1, '\0');
  GetLBText(index, s.data());
  s.resize(size_t(n));
  text = s;
}

void CListBox::GetText(int index, CString& text) const {
  int n = GetTextLen(index);
  if (n < 0) {
    text.Empty();
    return;
  }
  std::string s(size_t(n) + 1, '\0');
  GetText(index, s.data());
  s.resize(size_t(n));
  text = s;
}

// As they stand, these two draw nothing and leave the measurements as the sender filled them in.
void CListBox::DrawItem(LPDRAWITEMSTRUCT) {}
void CListBox::MeasureItem(LPMEASUREITEMSTRUCT) {}

BOOL CListBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  if (message == WM_DRAWITEM) {
    DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
    if (pResult) *pResult = TRUE;
    // TRUE reports the message as handled, so it goes no further; others are left to CWnd.
    return TRUE;
  }
  if (message == WM_MEASUREITEM) {
    MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));
    if (pResult) *pResult = TRUE;
    return TRUE;
  }
  return CWnd::OnChildNotify(message, wParam, lParam, pResult);
}

// Only the text is flagged in the mask, so the two zeros are not taken as an image or a parameter.
LONG CTabCtrl::InsertItem(int index, LPCTSTR text) { return InsertItem(TCIF_TEXT, index, text, 0, 0); }

LONG CTabCtrl::InsertItem(UINT mask, int index, LPCTSTR text, int image, LPARAM param) {
  // pszText is not const, so it needs a writable copy, which must live until InsertItem returns. A
  // null text becomes an empty one.
  std::string t = text ? text : "";
  TCITEM item{};
  item.mask = mask;
  item.pszText = t.data();
  item.iImage = image;
  item.lParam = param;
  return InsertItem(index, &item);
}
