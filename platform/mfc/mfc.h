// The headless MFC: one include for the whole layer.
//   winuser.h     Windows API: handles, messages, styles, keys, menus, accelerators
//   cstring.h     CString, CStringW          coll.h    CArray, CMap
//   object.h      CObject, run-time classes, CException
//   gdi.h         device contexts (recording), pens, brushes, fonts, CRect/CPoint/CSize
//   wnd.h         CCmdTarget, message maps, CCmdUI, CWnd, CMenu, CWaitCursor
//   controls.h    CStatic, CButton, CEdit, CComboBox, CListBox, CTabCtrl, CProgressCtrl
//   dialog.h      CDialog, DDX;  dlgtemplate.h  dialog templates as data
//   filedlg.h     CFileDialog;   oledate.h  COleDateTime;   sync.h  CCriticalSection
//   app.h         CWinApp, module state;   ui_driver.h  the UI driver;   ui_actions.h  acting and seeing
#pragma once

#include "platform/mfc/app.h"
#include "platform/mfc/coll.h"
#include "platform/mfc/controls.h"
#include "platform/mfc/cstring.h"
#include "platform/mfc/dialog.h"
#include "platform/mfc/dlgtemplate.h"
#include "platform/mfc/filedlg.h"
#include "platform/mfc/gdi.h"
#include "platform/mfc/object.h"
#include "platform/mfc/oledate.h"
#include "platform/mfc/sync.h"
#include "platform/mfc/ui_actions.h"
#include "platform/mfc/ui_driver.h"
#include "platform/mfc/winuser.h"
#include "platform/mfc/wnd.h"
