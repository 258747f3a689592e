// MFC's control classes over the built-in window classes.
#pragma once

#include "platform/mfc/wnd.h"

// Wraps the built-in controls in C++ methods: an inline method packs its arguments into wParam and
// lParam, sends a message to the control's own window and casts the reply back. The classes
// declare no data members, so text, items, selection and range live with the window and not with
// the C++ object. The window must exist before the other methods are called, because there is
// nothing to answer them otherwise. Failure comes back as a plain value such as -1 or FALSE, which
// the caller has to check. The list box also takes part in its own drawing through virtual
// methods.
class CStatic : public CWnd {
  DECLARE_DYNAMIC(CStatic)
 public:
  [[nodiscard]] BOOL Create(LPCTSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id = 0xFFFF);
  HICON SetIcon(HICON icon) {
    // STM_SETICON carries the handle in wParam, unlike STM_SETIMAGE, which carries it in lParam.
    // The reply is the previously set handle, which the control does not destroy.
    return reinterpret_cast<HICON>(SendMessage(STM_SETICON, reinterpret_cast<WPARAM>(icon)));
  }
  // StaticProc keeps one image slot for both kinds, so after SetBitmap this returns the bitmap's
  // handle under the icon type.
  HICON GetIcon() const { return reinterpret_cast<HICON>(SendMessage(STM_GETICON)); }
  HBITMAP SetBitmap(HBITMAP bitmap) {
    return reinterpret_cast<HBITMAP>(SendMessage(STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)));
  }
};

class CButton : public CWnd {
  DECLARE_DYNAMIC(CButton)
 public:
  // Creation reports failure through its result alone, hence nodiscard.
  [[nodiscard]] BOOL Create(LPCTSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id);
  // 0 is unchecked, 1 checked and 2 indeterminate; ButtonProc reports 0 for button types that have
  // no check mark.
  int GetCheck() const { return int(SendMessage(BM_GETCHECK)); }
  void SetCheck(int check) { SendMessage(BM_SETCHECK, WPARAM(check)); }
  // The low 16 bits hold the BS_ bits and the high ones the general WS_ bits, so a style of
  // 0x50010009 gives 0x0009.
  UINT GetButtonStyle() const { return UINT(GetStyle() & 0xFFFF); }
  void SetButtonStyle(UINT style, BOOL redraw = TRUE) { SendMessage(BM_SETSTYLE, style, redraw); }
  HBITMAP SetBitmap(HBITMAP bitmap) {
    return reinterpret_cast<HBITMAP>(SendMessage(BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)));
  }
  // The image type is sent along, but ButtonProc returns its single slot whatever the type, so the
  // caller must know which kind was set last.
  HBITMAP GetBitmap() const { return reinterpret_cast<HBITMAP>(SendMessage(BM_GETIMAGE, IMAGE_BITMAP)); }
  HICON SetIcon(HICON icon) {
    return reinterpret_cast<HICON>(SendMessage(BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon)));
  }
};

class CEdit : public CWnd {
  DECLARE_DYNAMIC(CEdit)
 public:
  [[nodiscard]] BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  void SetLimitText(UINT max) { SendMessage(EM_LIMITTEXT, max); }
  // A limit of 0 lifts the limit: EditProc then accepts typing of any length, and GetLimitText
  // answers 30000.
  void LimitText(int max = 0) { SendMessage(EM_LIMITTEXT, WPARAM(max)); }
  UINT GetLimitText() const { return UINT(SendMessage(EM_GETLIMITTEXT)); }
  void SetSel(int start, int end, BOOL noScroll = FALSE) {
    (void)noScroll;
    // EM_SETSEL has no place for the scroll flag, so it is not passed on. An end of -1 means the
    // end of the text, which makes SetSel(0, -1) select everything.
    SendMessage(EM_SETSEL, WPARAM(start), LPARAM(end));
  }
  void GetSel(int& start, int& end) const {
    // The message writes DWORDs through both pointers. These are full values, while its packed
    // reply has room for just 16 bits of each end.
    DWORD s = 0, e = 0;
    SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
    start = int(s), end = int(e);
  }
  // The unnamed argument is accepted but not used; wParam is always 0, which asks for no undo.
  void ReplaceSel(LPCTSTR text, BOOL = FALSE) { SendMessage(EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(text)); }
  BOOL SetReadOnly(BOOL readOnly = TRUE) { return BOOL(SendMessage(EM_SETREADONLY, WPARAM(readOnly))); }
  BOOL GetModify() const { return BOOL(SendMessage(EM_GETMODIFY)); }
  // Setting the window text clears this flag again, so code that fills the box and wants it marked
  // as modified must call this afterwards.
  void SetModify(BOOL modified = TRUE) { SendMessage(EM_SETMODIFY, WPARAM(modified)); }
  int GetLineCount() const { return int(SendMessage(EM_GETLINECOUNT)); }
};

class CComboBox : public CWnd {
  DECLARE_DYNAMIC(CComboBox)
 public:
  [[nodiscard]] BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  int AddString(LPCTSTR text) { return int(SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text))); }
  // Ignores CBS_SORT and puts the item exactly at index; -1 appends it.
  int InsertString(int index, LPCTSTR text) {
    return int(SendMessage(CB_INSERTSTRING, WPARAM(index), reinterpret_cast<LPARAM>(text)));
  }
  // Returns the number of items left, or CB_ERR for a bad index.
  int DeleteString(UINT index) { return int(SendMessage(CB_DELETESTRING, index)); }
  void ResetContent() { SendMessage(CB_RESETCONTENT); }
  int GetCount() const { return int(SendMessage(CB_GETCOUNT)); }
  int GetCurSel() const { return int(SendMessage(CB_GETCURSEL)); }
  int SetCurSel(int index) { return int(SendMessage(CB_SETCURSEL, WPARAM(index))); }
  // The buffer's size is not passed, so it must hold GetLBTextLen(index) + 1 characters.
  int GetLBText(int index, LPTSTR buffer) const {
    return int(SendMessage(CB_GETLBTEXT, WPARAM(index), reinterpret_cast<LPARAM>(buffer)));
  }
  void GetLBText(int index, CString& text) const;
  int GetLBTextLen(int index) const { return int(SendMessage(CB_GETLBTEXTLEN, WPARAM(index))); }
  // The search begins after start and wraps round, so -1 searches from the first item. This
  // matches prefixes; FindStringExact wants the whole text. Both ignore case.
  int FindString(int start, LPCTSTR text) const {
    return int(SendMessage(CB_FINDSTRING, WPARAM(start), reinterpret_cast<LPARAM>(text)));
  }
  int FindStringExact(int start, LPCTSTR text) const {
    return int(SendMessage(CB_FINDSTRINGEXACT, WPARAM(start), reinterpret_cast<LPARAM>(text)));
  }
  int SelectString(int start, LPCTSTR text) {
    return int(SendMessage(CB_SELECTSTRING, WPARAM(start), reinterpret_cast<LPARAM>(text)));
  }
  // A bad index gives CB_ERR, which looks the same as stored data of -1.
  DWORD_PTR GetItemData(int index) const { return DWORD_PTR(SendMessage(CB_GETITEMDATA, WPARAM(index))); }
  int SetItemData(int index, DWORD_PTR data) { return int(SendMessage(CB_SETITEMDATA, WPARAM(index), LPARAM(data))); }
  BOOL SetEditSel(int start, int end) {
    // Both ends share one LPARAM as 16-bit halves. ComboProc reads them back as signed, so -1
    // travels as 0xFFFF and survives.
    return BOOL(SendMessage(CB_SETEDITSEL, 0, MAKELPARAM(WORD(start), WORD(end))));
  }
  BOOL LimitText(int max) { return BOOL(SendMessage(CB_LIMITTEXT, WPARAM(max))); }
  void ShowDropDown(BOOL show = TRUE) { SendMessage(CB_SHOWDROPDOWN, WPARAM(show)); }
  BOOL GetDroppedState() const { return BOOL(SendMessage(CB_GETDROPPEDSTATE)); }
};

class CListBox : public CWnd {
  DECLARE_DYNAMIC(CListBox)
 public:
  [[nodiscard]] BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  int AddString(LPCTSTR text) { return int(SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text))); }
  int InsertString(int index, LPCTSTR text) {
    return int(SendMessage(LB_INSERTSTRING, WPARAM(index), reinterpret_cast<LPARAM>(text)));
  }
  int DeleteString(UINT index) { return int(SendMessage(LB_DELETESTRING, index)); }
  void ResetContent() { SendMessage(LB_RESETCONTENT); }
  int GetCount() const { return int(SendMessage(LB_GETCOUNT)); }
  int GetCurSel() const { return int(SendMessage(LB_GETCURSEL)); }
  // For single-selection lists; a list with multiple selection answers LB_ERR and needs SetSel.
  int SetCurSel(int index) { return int(SendMessage(LB_SETCURSEL, WPARAM(index))); }
  int GetSel(int index) const { return int(SendMessage(LB_GETSEL, WPARAM(index))); }
  // The order is reversed on the wire: the flag goes in wParam and the index in lParam. Index -1
  // applies the flag to the whole list.
  int SetSel(int index, BOOL select = TRUE) { return int(SendMessage(LB_SETSEL, WPARAM(select), LPARAM(index))); }
  int GetSelCount() const { return int(SendMessage(LB_GETSELCOUNT)); }
  // The array needs room for max entries; the result is how many were written, or LB_ERR on a
  // single-selection list.
  int GetSelItems(int max, int* items) const {
    return int(SendMessage(LB_GETSELITEMS, WPARAM(max), reinterpret_cast<LPARAM>(items)));
  }
  int GetText(int index, LPTSTR buffer) const {
    return int(SendMessage(LB_GETTEXT, WPARAM(index), reinterpret_cast<LPARAM>(buffer)));
  }
  void GetText(int index, CString& text) const;
  int GetTextLen(int index) const { return int(SendMessage(LB_GETTEXTLEN, WPARAM(index))); }
  DWORD_PTR GetItemData(int index) const { return DWORD_PTR(SendMessage(LB_GETITEMDATA, WPARAM(index))); }
  int SetItemData(int index, DWORD_PTR data) { return int(SendMessage(LB_SETITEMDATA, WPARAM(index), LPARAM(data))); }
  int FindString(int start, LPCTSTR text) const {
    return int(SendMessage(LB_FINDSTRING, WPARAM(start), reinterpret_cast<LPARAM>(text)));
  }
  int FindStringExact(int start, LPCTSTR text) const {
    return int(SendMessage(LB_FINDSTRINGEXACT, WPARAM(start), reinterpret_cast<LPARAM>(text)));
  }
  int SelectString(int start, LPCTSTR text) {
    return int(SendMessage(LB_SELECTSTRING, WPARAM(start), reinterpret_cast<LPARAM>(text)));
  }
  int GetItemHeight(int index) const { return int(SendMessage(LB_GETITEMHEIGHT, WPARAM(index))); }
  // ListProc keeps one height for the whole list, so the index makes no difference there. Heights
  // outside 1 to 255 are refused.
  int SetItemHeight(int index, UINT height) {
    return int(SendMessage(LB_SETITEMHEIGHT, WPARAM(index), LPARAM(height)));
  }
  int GetItemRect(int index, LPRECT rect) const {
    return int(SendMessage(LB_GETITEMRECT, WPARAM(index), reinterpret_cast<LPARAM>(rect)));
  }
  int GetTopIndex() const { return int(SendMessage(LB_GETTOPINDEX)); }
  int SetTopIndex(int index) { return int(SendMessage(LB_SETTOPINDEX, WPARAM(index))); }

  // Owner-drawn list boxes draw their items here (WM_DRAWITEM reflected from the parent).
  virtual void DrawItem(LPDRAWITEMSTRUCT dis);
  virtual void MeasureItem(LPMEASUREITEMSTRUCT mis);
  // Receives the messages that the parent reflects back to the control, which is how draw and
  // measure requests reach the two virtuals above.
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

class CTabCtrl : public CWnd {
  DECLARE_DYNAMIC(CTabCtrl)
 public:
  [[nodiscard]] BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  int GetItemCount() const { return int(SendMessage(TCM_GETITEMCOUNT)); }
  // The caller fills in mask first, and for text also pszText and cchTextMax, since these tell
  // TabProc what to write and how much fits.
  BOOL GetItem(int index, TCITEM* item) const {
    return BOOL(SendMessage(TCM_GETITEM, WPARAM(index), reinterpret_cast<LPARAM>(item)));
  }
  BOOL SetItem(int index, TCITEM* item) {
    return BOOL(SendMessage(TCM_SETITEM, WPARAM(index), reinterpret_cast<LPARAM>(item)));
  }
  LONG InsertItem(int index, TCITEM* item) {
    return LONG(SendMessage(TCM_INSERTITEM, WPARAM(index), reinterpret_cast<LPARAM>(item)));
  }
  LONG InsertItem(int index, LPCTSTR text);
  LONG InsertItem(UINT mask, int index, LPCTSTR text, int image, LPARAM param);
  BOOL DeleteItem(int index) { return BOOL(SendMessage(TCM_DELETEITEM, WPARAM(index))); }
  BOOL DeleteAllItems() { return BOOL(SendMessage(TCM_DELETEALLITEMS)); }
  int GetCurSel() const { return int(SendMessage(TCM_GETCURSEL)); }
  int SetCurSel(int index) { return int(SendMessage(TCM_SETCURSEL, WPARAM(index))); }
  int GetCurFocus() const { return int(SendMessage(TCM_GETCURFOCUS)); }
  BOOL GetItemRect(int index, LPRECT rect) const {
    return BOOL(SendMessage(TCM_GETITEMRECT, WPARAM(index), reinterpret_cast<LPARAM>(rect)));
  }
  // With larger FALSE a window rectangle shrinks to the page area below the tabs; with TRUE a page
  // area grows to the window rectangle it needs.
  void AdjustRect(BOOL larger, LPRECT rect) {
    SendMessage(TCM_ADJUSTRECT, WPARAM(larger), reinterpret_cast<LPARAM>(rect));
  }
};

class CProgressCtrl : public CWnd {
  DECLARE_DYNAMIC(CProgressCtrl)
 public:
  [[nodiscard]] BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  // Both ends travel in 16-bit halves of one LPARAM; SetRange32 gives each a full parameter and
  // suits an end such as 100000.
  void SetRange(short low, short high) { SendMessage(PBM_SETRANGE, 0, MAKELPARAM(WORD(low), WORD(high))); }
  void SetRange32(int low, int high) { SendMessage(PBM_SETRANGE32, WPARAM(low), LPARAM(high)); }
  void GetRange(int& low, int& high) const {
    // TRUE in wParam asks for the low end and FALSE for the high end, so two messages are needed.
    low = int(SendMessage(PBM_GETRANGE, TRUE));
    high = int(SendMessage(PBM_GETRANGE, FALSE));
  }
  int SetPos(int pos) { return int(SendMessage(PBM_SETPOS, WPARAM(pos))); }
  int GetPos() const { return int(SendMessage(PBM_GETPOS)); }
  int OffsetPos(int delta) { return int(SendMessage(PBM_DELTAPOS, WPARAM(delta))); }
  int SetStep(int step) { return int(SendMessage(PBM_SETSTEP, WPARAM(step))); }
  // Returns the position before the step, as SetPos and OffsetPos do.
  int StepIt() { return int(SendMessage(PBM_STEPIT)); }
};
