// MFC's window layer on the headless platform: command targets with message maps, command routing
// with CCmdUI, CWnd and menus.
//
// Message maps are tables, as in MFC (BEGIN_MESSAGE_MAP ... END_MESSAGE_MAP); each entry carries a small
// type-safe thunk that calls the handler with its own signature. Handlers are named with their class,
// as in ON_COMMAND(ID_X, &CMyDlg::OnX). GetMessageMap and the base-map chain are readable, so that a
// view can list the commands its maps know.
#pragma once

#include <string>

#include "platform/mfc/coll.h"
#include "platform/mfc/cstring.h"
#include "platform/mfc/gdi.h"
#include "platform/mfc/object.h"
#include "platform/mfc/winuser.h"

#define afx_msg
#ifndef PASCAL
#define PASCAL
#endif

// The thunk type, the map structures and the CCmdUI fields name these classes before their
// definitions, and pointers are enough for that. CDataExchange is not defined in this header, so
// code that calls its members must include its own header.
class CCmdTarget;
class CCmdUI;
class CWnd;
class CMenu;
class CDataExchange;

// ---- command routing codes -----------------------------------------------------------------------
constexpr int CN_COMMAND = 0;
// Entries store this as UINT(-1), that is 0xFFFFFFFF. Control and notify codes are cut to 16 bits
// with WORD, at most 0xFFFF, so an update request cannot be mistaken for a notification code.
constexpr int CN_UPDATE_COMMAND_UI = -1;
constexpr UINT WM_CTLCOLOR = 0x0019;      // all WM_CTLCOLOR* messages in a message map
constexpr UINT WM_REFLECT_BASE = 0xBC00;  // reflected notifications

// Carries a WM_NOTIFY through the untyped pExtra of OnCmdMsg. The notify thunks cast pExtra back
// to this type unchecked, so a notification must be routed with exactly this struct. The handler
// writes its answer through pResult, apart from the thunk's own return value, which speaks about
// routing.
struct AFX_NOTIFY {
  LRESULT* pResult;
  NMHDR* pNMHDR;
};

// WM_SIZEPARENT's lParam: the area left to lay out; a bar takes its part of rect and defers its move.
struct AFX_SIZEPARENTPARAMS {
  // The batch of deferred moves. By the Win32 contract DeferWindowPos may return a different
  // handle, so a bar that adds its move must store the returned value back here for the next bar.
  HDWP hDWP;
  RECT rect;
  SIZE sizeTotal;
  BOOL bStretch;
};

// Arguments of one handler call.
struct AFX_MSGCALL {
  // Which fields count depends on the entry. Window-message thunks read wParam and lParam
  // (WM_CTLCOLOR also nCode), command thunks read nID, and update and notify thunks read pExtra.
  // The caller must fill the ones its kind of entry uses.
  UINT nMsg;
  WPARAM wParam;
  LPARAM lParam;
  UINT nID;
  int nCode;
  void* pExtra;
};
// The entry macros supply captureless lambdas, which convert to this plain function pointer, so
// handlers with different signatures share one table. A thunk casts target unchecked to the class
// whose map holds it and must be called with an object of that class.
typedef LRESULT (*AFX_PTHUNK)(CCmdTarget* target, AFX_MSGCALL& call);

// Tells how to read an entry's result, not the exact argument list. ON_NOTIFY_RANGE, for example,
// uses AfxSig_notify although its handler also takes the id, because the thunk passes that
// argument itself.
enum AfxSig : UINT {
  AfxSig_end = 0,
  AfxSig_cmd,       // void (), handled
  AfxSig_cmdrange,  // void (UINT id), handled
  AfxSig_cmdex,     // BOOL (UINT id): FALSE continues the routing
  AfxSig_cmdui,     // void (CCmdUI*)
  AfxSig_notify,    // void (NMHDR*, LRESULT*)
  AfxSig_notifyex,  // BOOL (UINT id, NMHDR*, LRESULT*): FALSE continues the routing
  AfxSig_msg,       // window message: the thunk's LRESULT is the message result
};

// The macros fill this by position, so the field order must stay in step with them. A single-id
// entry has nID equal to nLastID; ON_COMMAND_RANGE(100, 109, f) stores 100 and 109 and serves the
// ids between them too. Plain window messages leave code and ids at 0.
struct AFX_MSGMAP_ENTRY {
  UINT nMessage;
  UINT nCode;
  UINT nID;
  UINT nLastID;
  UINT nSig;
  AFX_PTHUNK pfn;
};

// The base map is reached through a function rather than a table address, so a map can refer to a
// base class defined in another source file without depending on the order in which statics are
// initialized.
struct AFX_MSGMAP {
  const AFX_MSGMAP* (*pfnGetBaseMap)();
  const AFX_MSGMAP_ENTRY* lpEntries;
};

// What OnCmdMsg answers when asked only whether a handler exists.
struct AFX_CMDHANDLERINFO {
  CCmdTarget* pTarget;
  const AFX_MSGMAP_ENTRY* pEntry;
};

// GetThisMessageMap names the map of exactly one class, which the base chain needs; the virtual
// GetMessageMap gives the map of the object's real class, where a search starts. The macro
// switches to protected access, so members declared after it are protected until another access
// label.
#define DECLARE_MESSAGE_MAP()                   \
 protected:                                     \
  static const AFX_MSGMAP* GetThisMessageMap(); \
  const AFX_MSGMAP* GetMessageMap() const override;

// The typedefs are local to GetThisMessageMap, which lets every thunk say ThisClass without being
// told the class. As the lambdas stand inside a member function, they may also call handlers that
// are protected or private in theClass.
#define ESF_BEGIN_MESSAGE_MAP_BODY(theClass, baseClass) \
  typedef theClass ThisClass;                           \
  typedef baseClass TheBaseClass;                       \
  static const AFX_MSGMAP_ENTRY _messageEntries[] = {
// Leaves a function body and an array open until END_MESSAGE_MAP, so nothing but entry macros may
// stand between the two. Those bring their own trailing comma; adding another one breaks the
// initializer.
#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                      \
  const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
  const AFX_MSGMAP* theClass::GetThisMessageMap() {                                 \
    ESF_BEGIN_MESSAGE_MAP_BODY(theClass, baseClass)

// For a class template with one parameter. Every instantiation gets its own static table, whose
// thunks cast to that instantiation.
#define BEGIN_TEMPLATE_MESSAGE_MAP(theClass, type_name, baseClass) \
  template <typename type_name>                                    \
  const AFX_MSGMAP* theClass<type_name>::GetMessageMap() const {   \
    return GetThisMessageMap();                                    \
  }                                                                \
  template <typename type_name>                                    \
  const AFX_MSGMAP* theClass<type_name>::GetThisMessageMap() {     \
    ESF_BEGIN_MESSAGE_MAP_BODY(theClass<type_name>, baseClass)

// A literal comma in theClass<type1, type2> would split the argument of the body macro in two.
// ESF_COMMA is still one token when the arguments are separated and turns into a comma afterwards.
#define BEGIN_TEMPLATE_MESSAGE_MAP2(theClass, type1, type2, baseClass) \
  template <typename type1, typename type2>                            \
  const AFX_MSGMAP* theClass<type1, type2>::GetMessageMap() const {    \
    return GetThisMessageMap();                                        \
  }                                                                    \
  template <typename type1, typename type2>                            \
  const AFX_MSGMAP* theClass<type1, type2>::GetThisMessageMap() {      \
    ESF_BEGIN_MESSAGE_MAP_BODY(theClass<type1 ESF_COMMA type2>, baseClass)
// May follow the macro that names it, since a macro body is expanded where it is used, not where
// it is defined.
#define ESF_COMMA ,

// Adds the AfxSig_end entry that stops a scan, as the table carries no length. Table and map are
// function-local statics, so the returned pointer stays valid for the life of the program.
// TheBaseClass must have a GetThisMessageMap of its own or inherit one.
#define END_MESSAGE_MAP()                                                                       \
  { 0, 0, 0, 0, AfxSig_end, nullptr }                                                           \
  }                                                                                             \
  ;                                                                                             \
  static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]}; \
  return &messageMap;                                                                           \
  }

// An unchecked downcast. It does not compile if ThisClass derives virtually from CCmdTarget, and
// the result is right only for a target that really is a ThisClass.
#define ESF_THIS(t) (static_cast<ThisClass*>(t))

// ---- commands and notifications ------------------------------------------------------------------
#define ON_COMMAND(id, memberFxn)                                                                             \
  {WM_COMMAND, UINT(CN_COMMAND), UINT(id), UINT(id), AfxSig_cmd, [](CCmdTarget* t, AFX_MSGCALL&) -> LRESULT { \
     (ESF_THIS(t)->*(memberFxn))();                                                                           \
     return TRUE;                                                                                             \
   }},
// The handler receives the id that was routed, so one function can serve the whole range, for
// example by computing c.nID minus the first id as an index.
#define ON_COMMAND_RANGE(id, idLast, memberFxn)   \
  {WM_COMMAND,                                    \
   UINT(CN_COMMAND),                              \
   UINT(id),                                      \
   UINT(idLast),                                  \
   AfxSig_cmdrange,                               \
   [](CCmdTarget* t, AFX_MSGCALL& c) -> LRESULT { \
     (ESF_THIS(t)->*(memberFxn))(c.nID);          \
     return TRUE;                                 \
   }},
// The handler's BOOL becomes the routing answer. Returning FALSE offers the command to further
// targets, which a plain ON_COMMAND handler cannot do because its thunk answers TRUE.
#define ON_COMMAND_EX(id, memberFxn)                                                                              \
  {WM_COMMAND, UINT(CN_COMMAND), UINT(id), UINT(id), AfxSig_cmdex, [](CCmdTarget* t, AFX_MSGCALL& c) -> LRESULT { \
     return (ESF_THIS(t)->*(memberFxn))(c.nID) ? TRUE : FALSE;                                                    \
   }},
#define ON_COMMAND_EX_RANGE(id, idLast, memberFxn)                                                                    \
  {WM_COMMAND, UINT(CN_COMMAND), UINT(id), UINT(idLast), AfxSig_cmdex, [](CCmdTarget* t, AFX_MSGCALL& c) -> LRESULT { \
     return (ESF_THIS(t)->*(memberFxn))(c.nID) ? TRUE : FALSE;                                                        \
   }},
// pExtra must point to a CCmdUI. The thunk answers TRUE whatever the handler did, so a handler
// that wants others to be asked calls ContinueRouting on the CCmdUI instead of returning a value.
#define ON_UPDATE_COMMAND_UI(id, memberFxn)                       \
  {WM_COMMAND,                                                    \
   UINT(CN_UPDATE_COMMAND_UI),                                    \
   UINT(id),                                                      \
   UINT(id),                                                      \
   AfxSig_cmdui,                                                  \
   [](CCmdTarget* t, AFX_MSGCALL& c) -> LRESULT {                 \
     (ESF_THIS(t)->*(memberFxn))(static_cast<CCmdUI*>(c.pExtra)); \
     return TRUE;                                                 \
   }},
// Unlike ON_COMMAND_RANGE, the handler gets no id argument; it tells the commands of the range
// apart by m_nID of the CCmdUI.
#define ON_UPDATE_COMMAND_UI_RANGE(id, idLast, memberFxn)         \
  {WM_COMMAND,                                                    \
   UINT(CN_UPDATE_COMMAND_UI),                                    \
   UINT(id),                                                      \
   UINT(idLast),                                                  \
   AfxSig_cmdui,                                                  \
   [](CCmdTarget* t, AFX_MSGCALL& c) -> LRESULT {                 \
     (ESF_THIS(t)->*(memberFxn))(static_cast<CCmdUI*>(c.pExtra)); \
     return TRUE;                                                 \
   }},
// Control notifications sent as WM_COMMAND (code in the high word of wParam).
#define ON_CONTROL(code, id, memberFxn)                                                                       \
  {WM_COMMAND, UINT(WORD(code)), UINT(id), UINT(id), AfxSig_cmd, [](CCmdTarget* t, AFX_MSGCALL&) -> LRESULT { \
     (ESF_THIS(t)->*(memberFxn))();                                                                           \
     return TRUE;                                                                                             \
   }},
// The handler learns from the id which control sent the notification, but not the code. Two codes
// that need different treatment need two entries with different handlers.
#define ON_CONTROL_RANGE(code, id, idLast, memberFxn) \
  {WM_COMMAND,                                        \
   UINT(WORD(code)),                                  \
   UINT(id),                                          \
   UINT(idLast),                                      \
   AfxSig_cmdrange,                                   \
   [](CCmdTarget* t, AFX_MSGCALL& c) -> LRESULT {     \
     (ESF_THIS(t)->*(memberFxn))(c.nID);              \
     return TRUE;                                     \
   }},
// BN_CLICKED and STN_CLICKED are 0 in Win32, the same as CN_COMMAND. Such an entry therefore has
// the same keys as ON_COMMAND for that id: a menu command with the id also reaches it, and of two
// such entries in one map the first is found.
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_BN_DOUBLECLICKED(id, memberFxn) ON_CONTROL(BN_DOUBLECLICKED, id, memberFxn)
#define ON_EN_CHANGE(id, memberFxn) ON_CONTROL(EN_CHANGE, id, memberFxn)
#define ON_EN_UPDATE(id, memberFxn) ON_CONTROL(EN_UPDATE, id, memberFxn)
#define ON_EN_KILLFOCUS(id, memberFxn) ON_CONTROL(EN_KILLFOCUS, id, memberFxn)
#define ON_EN_SETFOCUS(id, memberFxn) ON_CONTROL(EN_SETFOCUS, id, memberFxn)
#define ON_CBN_SELCHANGE(id, memberFxn) ON_CONTROL(CBN_SELCHANGE, id, memberFxn)
#define ON_CBN_SELENDOK(id, memberFxn) ON_CONTROL(CBN_SELENDOK, id, memberFxn)
#define ON_CBN_EDITCHANGE(id, memberFxn) ON_CONTROL(CBN_EDITCHANGE, id, memberFxn)
#define ON_CBN_DROPDOWN(id, memberFxn) ON_CONTROL(CBN_DROPDOWN, id, memberFxn)
#define ON_CBN_KILLFOCUS(id, memberFxn) ON_CONTROL(CBN_KILLFOCUS, id, memberFxn)
// Codes are unique only within one kind of control: in Win32 LBN_SELCHANGE and CBN_SELCHANGE are
// both 1. The control id is what keeps the entries apart, so it must belong to a control of the
// matching kind.
#define ON_LBN_SELCHANGE(id, memberFxn) ON_CONTROL(LBN_SELCHANGE, id, memberFxn)
#define ON_LBN_DBLCLK(id, memberFxn) ON_CONTROL(LBN_DBLCLK, id, memberFxn)
#define ON_STN_CLICKED(id, memberFxn) ON_CONTROL(STN_CLICKED, id, memberFxn)
// WM_NOTIFY.
#define ON_NOTIFY(code, id, memberFxn)                                                                                 \
  {WM_NOTIFY, UINT(WORD(int(code))), UINT(id), UINT(id), AfxSig_notify, [](CCmdTarget* t, AFX_MSGCALL& c) -> LRESULT { \
     auto* n = static_cast<AFX_NOTIFY*>(c.pExtra);                                                                     \
     (ESF_THIS(t)->*(memberFxn))(n->pNMHDR, n->pResult);                                                               \
     return TRUE;                                                                                                      \
   }},
// Notification codes are negative numbers, and WORD keeps their low 16 bits: NM_CLICK, -2, is
// stored as 0xFFFE. That equals the low word of MAKELONG(code, WM_NOTIFY) given to OnCmdMsg, so a
// lookup must compare 16-bit codes.
#define ON_NOTIFY_RANGE(code, id, idLast, memberFxn)            \
  {WM_NOTIFY,                                                   \
   UINT(WORD(int(code))),                                       \
   UINT(id),                                                    \
   UINT(idLast),                                                \
   AfxSig_notify,                                               \
   [](CCmdTarget* t, AFX_MSGCALL& c) -> LRESULT {               \
     auto* n = static_cast<AFX_NOTIFY*>(c.pExtra);              \
     (ESF_THIS(t)->*(memberFxn))(c.nID, n->pNMHDR, n->pResult); \
     return TRUE;                                               \
   }},
// Two answers are in play: the returned BOOL decides whether routing goes on, while *pResult is
// the value for the control that sent the notification.
#define ON_NOTIFY_EX(code, id, memberFxn)                                             \
  {WM_NOTIFY,                                                                         \
   UINT(WORD(int(code))),                                                             \
   UINT(id),                                                                          \
   UINT(id),                                                                          \
   AfxSig_notifyex,                                                                   \
   [](CCmdTarget* t, AFX_MSGCALL& c) -> LRESULT {                                     \
     auto* n = static_cast<AFX_NOTIFY*>(c.pExtra);                                    \
     return (ESF_THIS(t)->*(memberFxn))(c.nID, n->pNMHDR, n->pResult) ? TRUE : FALSE; \
   }},
// Any window message, including private ones: LRESULT (WPARAM, LPARAM).
#define ON_MESSAGE(message, memberFxn)                                                \
  {UINT(message), 0, 0, 0, AfxSig_msg, [](CCmdTarget* t, AFX_MSGCALL& c) -> LRESULT { \
     return (ESF_THIS(t)->*(memberFxn))(c.wParam, c.lParam);                          \
   }},

// ---- standard window messages --------------------------------------------------------------------
#define ESF_ON_WM(msg, body)                                                      \
  {UINT(msg), 0, 0, 0, AfxSig_msg, [](CCmdTarget* t, AFX_MSGCALL& c) -> LRESULT { \
     (void)c;                                                                     \
     body                                                                         \
   }},
// The body reaches ESF_ON_WM as one macro argument, so its commas must stay inside parentheses.
// OnCreate is not virtual: the cast to ThisClass makes name lookup pick the handler declared by
// the mapped class. Its result is passed on, and in Win32 -1 abandons the creation.
#define ON_WM_CREATE() \
  ESF_ON_WM(WM_CREATE, return LRESULT(ESF_THIS(t)->OnCreate(reinterpret_cast<LPCREATESTRUCT>(c.lParam)));)
#define ON_WM_NCCREATE() \
  ESF_ON_WM(WM_NCCREATE, return LRESULT(ESF_THIS(t)->OnNcCreate(reinterpret_cast<LPCREATESTRUCT>(c.lParam)));)
#define ON_WM_DESTROY() ESF_ON_WM(WM_DESTROY, ESF_THIS(t)->OnDestroy(); return 0;)
#define ON_WM_NCDESTROY() ESF_ON_WM(WM_NCDESTROY, ESF_THIS(t)->OnNcDestroy(); return 0;)
#define ON_WM_SIZE() \
  ESF_ON_WM(WM_SIZE, ESF_THIS(t)->OnSize(UINT(c.wParam), GET_X_LPARAM(c.lParam), GET_Y_LPARAM(c.lParam)); return 0;)
// The coordinates are read as signed 16-bit halves: a low word of 0xFFF6 gives x = -10, as for a
// window partly left of its parent or screen. Plain LOWORD would give 65526.
#define ON_WM_MOVE() ESF_ON_WM(WM_MOVE, ESF_THIS(t)->OnMove(GET_X_LPARAM(c.lParam), GET_Y_LPARAM(c.lParam)); return 0;)
#define ON_WM_SHOWWINDOW() \
  ESF_ON_WM(WM_SHOWWINDOW, ESF_THIS(t)->OnShowWindow(BOOL(c.wParam), UINT(c.lParam)); return 0;)
#define ON_WM_PAINT() ESF_ON_WM(WM_PAINT, ESF_THIS(t)->OnPaint(); return 0;)
// The result matters to the sender: in Win32 a nonzero answer says the background is done, and
// zero leaves it marked for erasing.
#define ON_WM_ERASEBKGND() \
  ESF_ON_WM(WM_ERASEBKGND, return LRESULT(ESF_THIS(t)->OnEraseBkgnd(CDC::FromHandle(reinterpret_cast<HDC>(c.wParam))));)
// The three parts come from three fields: wParam holds the device context, lParam the control and
// nCode the kind of control. Whoever dispatches a WM_CTLCOLOR* message under this single number
// must put the kind into nCode. The brush handle is returned as the message result.
#define ON_WM_CTLCOLOR()                                                                               \
  ESF_ON_WM(WM_CTLCOLOR, return reinterpret_cast<LRESULT>(static_cast<HBRUSH>(ESF_THIS(t)->OnCtlColor( \
                             CDC::FromHandle(reinterpret_cast<HDC>(c.wParam)),                         \
                             CWnd::FromHandle(reinterpret_cast<HWND>(c.lParam)), UINT(c.nCode))));)
// In Win32 a menu asked for from the keyboard arrives with lParam -1, which the signed reads turn
// into the point (-1, -1). A handler has to choose a position itself in that case; otherwise the
// point is in screen coordinates.
#define ON_WM_CONTEXTMENU()                                                                                     \
  ESF_ON_WM(WM_CONTEXTMENU, ESF_THIS(t)->OnContextMenu(CWnd::FromHandle(reinterpret_cast<HWND>(c.wParam)),      \
                                                       CPoint(GET_X_LPARAM(c.lParam), GET_Y_LPARAM(c.lParam))); \
            return 0;)
// wParam may be null when no window had the focus before, and FromHandle then gives null, so a
// handler must test the pointer before using it. The same holds for the other window in
// ON_WM_KILLFOCUS and ON_WM_ACTIVATE.
#define ON_WM_SETFOCUS() \
  ESF_ON_WM(WM_SETFOCUS, ESF_THIS(t)->OnSetFocus(CWnd::FromHandle(reinterpret_cast<HWND>(c.wParam))); return 0;)
#define ON_WM_KILLFOCUS() \
  ESF_ON_WM(WM_KILLFOCUS, ESF_THIS(t)->OnKillFocus(CWnd::FromHandle(reinterpret_cast<HWND>(c.wParam))); return 0;)
#define ON_WM_CLOSE() ESF_ON_WM(WM_CLOSE, ESF_THIS(t)->OnClose(); return 0;)
#define ON_WM_TIMER() ESF_ON_WM(WM_TIMER, ESF_THIS(t)->OnTimer(UINT_PTR(c.wParam)); return 0;)
// lParam is split into the repeat count (low word) and the key flags (high word): 0x01480001
// becomes repeat 1 and flags 0x0148.
#define ON_WM_KEYDOWN()                                                                           \
  ESF_ON_WM(WM_KEYDOWN, ESF_THIS(t)->OnKeyDown(UINT(c.wParam), UINT(LOWORD(uintptr_t(c.lParam))), \
                                               UINT(HIWORD(uintptr_t(c.lParam))));                \
            return 0;)
#define ON_WM_KEYUP()                                                                         \
  ESF_ON_WM(WM_KEYUP, ESF_THIS(t)->OnKeyUp(UINT(c.wParam), UINT(LOWORD(uintptr_t(c.lParam))), \
                                           UINT(HIWORD(uintptr_t(c.lParam))));                \
            return 0;)
#define ON_WM_SYSKEYDOWN()                                                                              \
  ESF_ON_WM(WM_SYSKEYDOWN, ESF_THIS(t)->OnSysKeyDown(UINT(c.wParam), UINT(LOWORD(uintptr_t(c.lParam))), \
                                                     UINT(HIWORD(uintptr_t(c.lParam))));                \
            return 0;)
#define ON_WM_CHAR()                                                                                                   \
  ESF_ON_WM(WM_CHAR,                                                                                                   \
            ESF_THIS(t)->OnChar(UINT(c.wParam), UINT(LOWORD(uintptr_t(c.lParam))), UINT(HIWORD(uintptr_t(c.lParam)))); \
            return 0;)
#define ON_WM_GETDLGCODE() ESF_ON_WM(WM_GETDLGCODE, return LRESULT(ESF_THIS(t)->OnGetDlgCode());)
#define ON_WM_DRAWITEM()                                                                                       \
  ESF_ON_WM(WM_DRAWITEM, ESF_THIS(t)->OnDrawItem(int(c.wParam), reinterpret_cast<LPDRAWITEMSTRUCT>(c.lParam)); \
            return TRUE;)
// The handler answers by writing into the struct behind lParam, which belongs to the sender and
// must not be kept after the call.
#define ON_WM_MEASUREITEM()                                                                             \
  ESF_ON_WM(WM_MEASUREITEM,                                                                             \
            ESF_THIS(t)->OnMeasureItem(int(c.wParam), reinterpret_cast<LPMEASUREITEMSTRUCT>(c.lParam)); \
            return TRUE;)
// A mouse message: the key flags and the point in client coordinates.
#define ESF_ON_WM_MOUSE(msg, handler)                                                                          \
  ESF_ON_WM(msg, ESF_THIS(t)->handler(UINT(c.wParam), CPoint(GET_X_LPARAM(c.lParam), GET_Y_LPARAM(c.lParam))); \
            return 0;)
#define ON_WM_LBUTTONDOWN() ESF_ON_WM_MOUSE(WM_LBUTTONDOWN, OnLButtonDown)
#define ON_WM_LBUTTONUP() ESF_ON_WM_MOUSE(WM_LBUTTONUP, OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() ESF_ON_WM_MOUSE(WM_LBUTTONDBLCLK, OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() ESF_ON_WM_MOUSE(WM_RBUTTONDOWN, OnRButtonDown)
#define ON_WM_RBUTTONUP() ESF_ON_WM_MOUSE(WM_RBUTTONUP, OnRButtonUp)
// While a window has the capture, the pointer can be left of or above its client area. The signed
// reads keep those coordinates negative, which drag code relies on.
#define ON_WM_MOUSEMOVE() ESF_ON_WM_MOUSE(WM_MOUSEMOVE, OnMouseMove)
// The low word of lParam is the hit-test code, the high word the mouse message that caused the
// request. In Win32 a TRUE answer stops further processing, so a handler that sets its own cursor
// returns TRUE.
#define ON_WM_SETCURSOR()                                                                                             \
  ESF_ON_WM(WM_SETCURSOR, return LRESULT(ESF_THIS(t)->OnSetCursor(CWnd::FromHandle(reinterpret_cast<HWND>(c.wParam)), \
                                                                  UINT(LOWORD(uintptr_t(c.lParam))),                  \
                                                                  UINT(HIWORD(uintptr_t(c.lParam)))));)
#define ON_WM_GETMINMAXINFO() \
  ESF_ON_WM(WM_GETMINMAXINFO, ESF_THIS(t)->OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(c.lParam)); return 0;)
// In Win32 WM_SIZE and WM_MOVE come from the default handling of this message. An own handler that
// leaves out the base class call can therefore silence OnSize and OnMove.
#define ON_WM_WINDOWPOSCHANGED() \
  ESF_ON_WM(WM_WINDOWPOSCHANGED, ESF_THIS(t)->OnWindowPosChanged(reinterpret_cast<WINDOWPOS*>(c.lParam)); return 0;)
#define ON_WM_ENABLE() ESF_ON_WM(WM_ENABLE, ESF_THIS(t)->OnEnable(BOOL(c.wParam)); return 0;)
// wParam holds two values: the activation state in the low word and the minimized flag in the high
// word.
#define ON_WM_ACTIVATE()                                                                                        \
  ESF_ON_WM(WM_ACTIVATE,                                                                                        \
            ESF_THIS(t)->OnActivate(UINT(LOWORD(c.wParam)), CWnd::FromHandle(reinterpret_cast<HWND>(c.lParam)), \
                                    BOOL(HIWORD(c.wParam)));                                                    \
            return 0;)
#define ON_WM_HELPINFO() ESF_ON_WM(WM_HELP, return LRESULT(ESF_THIS(t)->OnHelpInfo(reinterpret_cast<void*>(c.lParam)));)

// ---- CCmdTarget and CCmdUI -----------------------------------------------------------------------
class CCmdTarget : public CObject {
  DECLARE_DYNAMIC(CCmdTarget)
 public:
  CCmdTarget() = default;
  // Routes a command (nCode CN_COMMAND or a control notification), an update request
  // (CN_UPDATE_COMMAND_UI, pExtra the CCmdUI) or a notification (MAKELONG(code, WM_NOTIFY), pExtra an
  // AFX_NOTIFY) through this target's message maps. With pHandlerInfo only the handler is looked up.
  virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);
  // MFC's wait cursor of the application; nothing is shown, the depth is kept.
  void BeginWaitCursor();
  void EndWaitCursor();
  void RestoreWaitCursor();

  static const AFX_MSGMAP* GetThisMessageMap();
  // The root of the virtual: classes below override it through DECLARE_MESSAGE_MAP. CCmdTarget
  // declares the pair by hand, because the macro writes override and there is nothing above to
  // override.
  virtual const AFX_MSGMAP* GetMessageMap() const;

  // The first entry of the map chain (this class, then up to ten base maps) for the message.
  static const AFX_MSGMAP_ENTRY* FindMessageEntry(const AFX_MSGMAP* map, UINT nMsg, UINT nCode, UINT nID);
  // Works on an entry that was already looked up. The entry must come from target's own map chain,
  // as its thunk casts target to the class that owns the map.
  static BOOL DispatchCmdMsg(CCmdTarget* target, UINT nID, int nCode, const AFX_MSGMAP_ENTRY* entry, void* pExtra);
};

// Depth of the wait cursor (what a person would see as the hourglass), for tests.
int AfxWaitCursorDepth();

// Ties the wait cursor to a scope, so early returns and exceptions end it too. It needs a named
// variable; an unnamed temporary is gone at the end of its statement. Copying is deleted because a
// copy would run the destructor without a matching constructor call.
class CWaitCursor {
 public:
  CWaitCursor();
  ~CWaitCursor();
  void Restore() {}
  CWaitCursor(const CWaitCursor&) = delete;
  CWaitCursor& operator=(const CWaitCursor&) = delete;
};

// One update request: the sender fills in the id and the item or window, routes it as pExtra, and
// handlers answer by calling its virtual operations. A handler sees just this interface, so a
// derived class can redirect the answers, as CTestCmdUI does.
class CCmdUI {
 public:
  UINT m_nID = 0;
  UINT m_nIndex = 0;
  CMenu* m_pMenu = nullptr;
  CMenu* m_pSubMenu = nullptr;
  CMenu* m_pParentMenu = nullptr;
  CWnd* m_pOther = nullptr;
  UINT m_nIndexMax = 0;
  // Tells an explicit Enable(TRUE) from a handler that said nothing about the state. An override
  // of Enable has to set it itself, as CTestCmdUI does.
  BOOL m_bEnableChanged = FALSE;
  BOOL m_bContinueRouting = FALSE;

  CCmdUI() = default;
  virtual ~CCmdUI() = default;
  // The operations change the menu item or the other window the request is for.
  virtual void Enable(BOOL on = TRUE);
  virtual void SetCheck(int check = 1);
  virtual void SetRadio(BOOL on = TRUE);
  virtual void SetText(LPCTSTR text);
  void ContinueRouting() { m_bContinueRouting = TRUE; }
  // Routes the request to target; disables the item when nobody handled it and disableIfNoHandler.
  BOOL DoUpdate(CCmdTarget* target, BOOL disableIfNoHandler);
};

// A CCmdUI that only records what the handlers said (used to test whether a command is enabled).
class CTestCmdUI : public CCmdUI {
 public:
  // Starts TRUE, so a command whose handler never calls Enable counts as enabled. Read it together
  // with m_bEnableChanged to know whether that was decided or is just the default.
  BOOL m_bEnabled = TRUE;
  // -1 means SetCheck was not called: after SetCheck(0) the field is 0, so an unchecked command
  // differs from one that has no check state.
  int m_nCheck = -1;
  BOOL m_bRadio = FALSE;
  CString m_strText;
  // Needed because m_strText is empty both before any call and after a handler set an empty text.
  BOOL m_bTextSet = FALSE;
  void Enable(BOOL on = TRUE) override {
    m_bEnabled = on;
    m_bEnableChanged = TRUE;
  }
  void SetCheck(int check = 1) override { m_nCheck = check; }
  void SetRadio(BOOL on = TRUE) override { m_bRadio = on; }
  // Like the other overrides here, it stores the value and does not call the base, so no menu or
  // window is touched and the menu and window pointers may stay null.
  void SetText(LPCTSTR text) override {
    m_strText = text;
    m_bTextSet = TRUE;
  }
};

// ---- menus ---------------------------------------------------------------------------------------
class CMenu : public CObject {
  DECLARE_DYNCREATE(CMenu)
 public:
  HMENU m_hMenu = nullptr;
  CMenu() = default;
  ~CMenu() override;
  // Lends the handle to functions that take an HMENU; ownership stays where it was.
  operator HMENU() const { return m_hMenu; }  // NOLINT
  HMENU GetSafeHmenu() const { return m_hMenu; }
  // The object returned is not the caller's to delete. As in MFC, it may be a temporary one, so
  // keep the HMENU rather than the pointer.
  static CMenu* FromHandle(HMENU menu);
  BOOL Attach(HMENU menu);
  HMENU Detach();
  [[nodiscard]] BOOL CreateMenu();
  [[nodiscard]] BOOL CreatePopupMenu();
  [[nodiscard]] BOOL LoadMenu(UINT id);  // from the resource module (AfxGetResourceHandle)
  [[nodiscard]] BOOL LoadMenu(HINSTANCE module, UINT id);
  BOOL DestroyMenu();
  // idOrPopup is pointer-sized because with MF_POPUP in flags it holds the submenu's HMENU instead
  // of a command id. In Win32 the submenu then belongs to this menu and is destroyed with it, so a
  // CMenu that held it should Detach it.
  BOOL AppendMenu(UINT flags, UINT_PTR idOrPopup = 0, LPCTSTR text = nullptr);
  // position is a command id unless flags contains MF_BYPOSITION, when it is a zero-based index.
  // Inserting by index shifts the items behind it, so indexes noted earlier no longer fit.
  BOOL InsertMenu(UINT position, UINT flags, UINT_PTR idOrPopup = 0, LPCTSTR text = nullptr);
  BOOL ModifyMenu(UINT position, UINT flags, UINT_PTR idOrPopup = 0, LPCTSTR text = nullptr);
  BOOL DeleteMenu(UINT position, UINT flags);
  // In Win32 this takes a popup item out but leaves its submenu alive for reuse, whereas
  // DeleteMenu destroys the submenu as well.
  BOOL RemoveMenu(UINT position, UINT flags);
  UINT GetMenuItemCount() const;
  UINT GetMenuItemID(int position) const;
  // In Win32 an unknown item gives UINT(-1), which has every bit set. Compare with that value
  // before testing single flags, or the item seems checked and disabled at once.
  UINT GetMenuState(UINT id, UINT flags) const;
  int GetMenuString(UINT id, CString& text, UINT flags) const;
  int GetMenuString(UINT id, LPTSTR buffer, int max, UINT flags) const;
  CMenu* GetSubMenu(int position) const;
  UINT EnableMenuItem(UINT id, UINT flags);
  UINT CheckMenuItem(UINT id, UINT flags);
  BOOL TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, LPCRECT rect = nullptr);
};

// ---- CWnd ----------------------------------------------------------------------------------------
class CWnd : public CCmdTarget {
  DECLARE_DYNCREATE(CWnd)
 public:
  HWND m_hWnd = nullptr;
  WNDPROC m_pfnSuper = nullptr;  // what the window ran before this object took it over

  CWnd() = default;
  ~CWnd() override;
  // Two objects with one handle would both claim to own the window, so copying is ruled out.
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  operator HWND() const { return m_hWnd; }  // NOLINT
  HWND GetSafeHwnd() const { return m_hWnd; }
  // Compares handles, not objects: a permanent and a temporary CWnd for one window are equal, and
  // so are two objects that have no window yet, as null equals null.
  bool operator==(const CWnd& other) const { return m_hWnd == other.m_hWnd; }

  // The object of a window: the permanent one when a CWnd owns the window, else a temporary one that
  // lives until the window is destroyed. Null for no window.
  static CWnd* FromHandle(HWND hwnd);
  // Gives null when no CWnd owns the window. Use it before a cast to a derived class, since a
  // temporary object from FromHandle is not of that class.
  static CWnd* FromHandlePermanent(HWND hwnd);
  BOOL Attach(HWND hwnd);
  HWND Detach();
  // Takes over the window's messages (its procedure becomes MFC's, the old one the default).
  BOOL SubclassWindow(HWND hwnd);
  BOOL SubclassDlgItem(UINT id, CWnd* parent);
  HWND UnsubclassWindow();

  [[nodiscard]] virtual BOOL Create(LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                                    UINT id, void* context = nullptr);
  // One parameter serves two purposes, as in Win32: the menu for a top-level window, or the
  // control id cast to HMENU for a child.
  [[nodiscard]] virtual BOOL CreateEx(DWORD exStyle, LPCTSTR className, LPCTSTR windowName, DWORD style, int x, int y,
                                      int cx, int cy, HWND parent, HMENU menuOrId, LPVOID param = nullptr);
  // An overload with a rectangle and a parent object. A derived class that declares any CreateEx
  // hides both versions unless it adds a using declaration.
  [[nodiscard]] BOOL CreateEx(DWORD exStyle, LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect,
                              CWnd* parent, UINT id, LPVOID param = nullptr);
  virtual BOOL DestroyWindow();

  // Runs before the window exists, so changes to cs shape the window to come, while m_hWnd is not
  // usable yet. As in MFC, FALSE gives up the creation.
  virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
  // The place for set-up that must also work for subclassed windows: they had their WM_CREATE
  // before this object took over, so OnCreate does not see it.
  virtual void PreSubclassWindow();
  // As in MFC, the last call about a window, which is why objects made with new may delete
  // themselves here. Nothing may touch the object after such an override returns.
  virtual void PostNcDestroy();
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // TRUE says the message was handled, and *pResult holds its answer. The two are separate because
  // 0 is a valid result of a handled message.
  virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual BOOL PreTranslateMessage(MSG* pMsg);
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
  virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  // Serves both directions of the exchange, told apart by pDX. Call UpdateData instead of calling
  // this directly.
  virtual void DoDataExchange(CDataExchange* pDX);
  virtual BOOL ContinueModal();
  virtual void EndModalLoop(int result);
  virtual void OnFinalRelease() {}

  // TRUE carries values from the controls to the members and validates them, FALSE goes the other
  // way. Members still hold old values after a failed save, at least in part, so check the result
  // before using them.
  BOOL UpdateData(BOOL saveAndValidate = TRUE);
  // Runs the modal loop through the installed UI driver until EndModalLoop; answers the result.
  int RunModalLoop(DWORD flags = 0);
  // Calls the default procedure with the message being handled.
  LRESULT Default();
  static const MSG* GetCurrentMessage();

  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
  // Returns before the message is handled, so data that wParam or lParam points to must outlive
  // this call; a local variable will do for SendMessage but not here.
  BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
  void SendMessageToDescendants(UINT message, WPARAM wParam = 0, LPARAM lParam = 0, BOOL deep = TRUE);

  void SetWindowText(LPCTSTR text);
  int GetWindowText(LPTSTR buffer, int max) const;
  void GetWindowText(CString& text) const;
  int GetWindowTextLength() const;
  CString GetWindowTextString() const;

  int GetDlgCtrlID() const;
  int SetDlgCtrlID(int id);
  // Goes from id to object and may give a temporary CWnd for a control that no object owns; do not
  // store such a pointer beyond the window's life.
  CWnd* GetDlgItem(int id) const;
  void GetDlgItem(int id, HWND* out) const;
  CWnd* GetDescendantWindow(int id, BOOL onlyPermanent = FALSE) const;
  void SetDlgItemText(int id, LPCTSTR text);
  int GetDlgItemText(int id, CString& text) const;
  void SetDlgItemInt(int id, UINT value, BOOL isSigned = TRUE);
  // 0 is both a valid number and the value for unreadable text; pass ok to tell them apart.
  UINT GetDlgItemInt(int id, BOOL* ok = nullptr, BOOL isSigned = TRUE) const;
  void CheckDlgButton(int id, UINT check);
  UINT IsDlgButtonChecked(int id) const;
  void CheckRadioButton(int first, int last, int check);
  int GetCheckedRadioButton(int first, int last) const;
  LRESULT SendDlgItemMessage(int id, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
  CWnd* GetNextDlgTabItem(CWnd* control, BOOL previous = FALSE) const;
  CWnd* GetNextDlgGroupItem(CWnd* control, BOOL previous = FALSE) const;

  BOOL ShowWindow(int cmd);
  BOOL IsWindowVisible() const;
  BOOL EnableWindow(BOOL enable = TRUE);
  BOOL IsWindowEnabled() const;
  CWnd* SetFocus();
  static CWnd* GetFocus();
  CWnd* SetActiveWindow();
  static CWnd* GetActiveWindow();
  CWnd* SetCapture();
  static CWnd* GetCapture();
  DWORD GetStyle() const;
  DWORD GetExStyle() const;
  // Clears the remove bits first, then sets the add bits, as in MFC: style 6 with remove 2 and add
  // 8 becomes 12. A bit named in both ends up set.
  BOOL ModifyStyle(DWORD remove, DWORD add, UINT flags = 0);
  BOOL ModifyStyleEx(DWORD remove, DWORD add, UINT flags = 0);
  static BOOL ModifyStyle(HWND hwnd, DWORD remove, DWORD add, UINT flags);
  static BOOL ModifyStyleEx(HWND hwnd, DWORD remove, DWORD add, UINT flags);
  // The leading :: is needed: without it the name would find this member, which takes no argument.
  BOOL IsWindow() const { return ::IsWindow(m_hWnd); }
  BOOL IsChild(const CWnd* wnd) const;
  void SetRedraw(BOOL redraw = TRUE);

  CWnd* GetParent() const;
  CWnd* SetParent(CWnd* newParent);
  CWnd* GetOwner() const;
  void SetOwner(CWnd* owner);
  CWnd* GetTopLevelParent() const;
  CWnd* GetWindow(UINT cmd) const;
  CWnd* GetNextWindow(UINT cmd = GW_HWNDNEXT) const;
  CWnd* GetTopWindow() const;
  static CWnd* GetSafeOwner(CWnd* parent = nullptr, HWND* top = nullptr);
  static CString GetClassNameOf(HWND hwnd);

  void GetWindowRect(LPRECT rect) const;
  void GetClientRect(LPRECT rect) const;
  void MoveWindow(int x, int y, int cx, int cy, BOOL repaint = TRUE);
  void MoveWindow(LPCRECT rect, BOOL repaint = TRUE);
  BOOL SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags);
  void ScreenToClient(LPPOINT pt) const;
  void ScreenToClient(LPRECT rect) const;
  void ClientToScreen(LPPOINT pt) const;
  void ClientToScreen(LPRECT rect) const;
  void MapWindowPoints(CWnd* to, LPRECT rect) const;
  void MapWindowPoints(CWnd* to, LPPOINT points, UINT count) const;
  void CenterWindow(CWnd* alternateOwner = nullptr);
  // Marks the area as needing paint, and the painting comes later; UpdateWindow is the call that
  // asks for it at once.
  void Invalidate(BOOL erase = TRUE);
  void InvalidateRect(LPCRECT rect, BOOL erase = TRUE);
  void UpdateWindow();
  BOOL RedrawWindow(LPCRECT rect = nullptr, void* region = nullptr, UINT flags = 0);
  // Lays the control bars out (children that answer WM_SIZEPARENT), the rest of the client area to
  // the child idLeft (0 = none); the spare area goes to rectClient when given.
  void RepositionBars(UINT idFirst, UINT idLast, UINT idLeft, UINT flags = 0, LPRECT rectParam = nullptr,
                      LPCRECT rectClient = nullptr, BOOL stretch = TRUE);

  CMenu* GetMenu() const;
  BOOL SetMenu(CMenu* menu);
  UINT_PTR SetTimer(UINT_PTR id, UINT elapse, void* proc);
  BOOL KillTimer(UINT_PTR id);
  // The window uses the font without owning it, so the CFont must live at least as long as the
  // window shows it.
  void SetFont(CFont* font, BOOL redraw = TRUE);
  CFont* GetFont() const;
  // Shows a message box through the UI driver, owned by this window.
  int MessageBox(LPCTSTR text, LPCTSTR caption = nullptr, UINT type = MB_OK);

  // Default handlers (each calls Default()).
  afx_msg int OnCreate(LPCREATESTRUCT cs);
  afx_msg BOOL OnNcCreate(LPCREATESTRUCT cs);
  // As these handlers go through Default(), they forward the message as it arrived. Changing an
  // argument before calling the base version, say another cx for OnSize, does not change what the
  // default procedure gets.
  afx_msg void OnDestroy();
  afx_msg void OnNcDestroy();
  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg void OnMove(int x, int y);
  afx_msg void OnShowWindow(BOOL show, UINT status);
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* dc);
  // The returned brush is used after the handler has ended, so it must outlive the call, for
  // instance as a member of the window class.
  afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor);
  afx_msg void OnContextMenu(CWnd* wnd, CPoint pos);
  afx_msg void OnSetFocus(CWnd* oldWnd);
  afx_msg void OnKillFocus(CWnd* newWnd);
  afx_msg void OnClose();
  afx_msg void OnTimer(UINT_PTR id);
  afx_msg void OnKeyDown(UINT ch, UINT repeat, UINT flags);
  afx_msg void OnKeyUp(UINT ch, UINT repeat, UINT flags);
  afx_msg void OnSysKeyDown(UINT ch, UINT repeat, UINT flags);
  afx_msg void OnChar(UINT ch, UINT repeat, UINT flags);
  afx_msg UINT OnGetDlgCode();
  afx_msg void OnDrawItem(int id, LPDRAWITEMSTRUCT dis);
  afx_msg void OnMeasureItem(int id, LPMEASUREITEMSTRUCT mis);
  afx_msg void OnLButtonDown(UINT flags, CPoint pt);
  afx_msg void OnLButtonUp(UINT flags, CPoint pt);
  afx_msg void OnLButtonDblClk(UINT flags, CPoint pt);
  afx_msg void OnRButtonDown(UINT flags, CPoint pt);
  afx_msg void OnRButtonUp(UINT flags, CPoint pt);
  afx_msg void OnMouseMove(UINT flags, CPoint pt);
  afx_msg BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
  afx_msg void OnGetMinMaxInfo(MINMAXINFO* info);
  afx_msg void OnWindowPosChanged(WINDOWPOS* pos);
  afx_msg void OnEnable(BOOL enable);
  afx_msg void OnActivate(UINT state, CWnd* other, BOOL minimized);
  afx_msg BOOL OnHelpInfo(void* info);

 protected:
  int m_nModalResult = -1;
  bool m_bContinueModal = false;
  bool m_bInModalLoop = false;

  DECLARE_MESSAGE_MAP()
  friend LRESULT AfxWndProc(HWND, UINT, WPARAM, LPARAM);
};

// The procedure of every window that a CWnd owns.
LRESULT AfxWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// The next window created on this thread is handed to wnd (its messages from WM_NCCREATE on).
void AfxHookWindowCreate(CWnd* wnd);
// Must follow AfxHookWindowCreate even when the creation failed; a hook left in place would hand
// the next, unrelated window of this thread to wnd.
BOOL AfxUnhookWindowCreate();
// MFC's pre-translation: from the message's window up to its top-level window, each CWnd's
// PreTranslateMessage; TRUE when one of them consumed the message.
BOOL AfxPreTranslateMessage(MSG* msg);
