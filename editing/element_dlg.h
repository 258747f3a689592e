// What the binding engine sees of the element dialog: its pages' controls, lists and grids by page and
// control id, and the validation problems it hands back for them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "definitions/kontrolki.h"
#include "platform/com/com.h"

class CWnd;
struct _Recordset;

// The element dialog's control interface: plain calls, no reference counting. A page that was never
// shown has no window; its controls read as VT_NULL and take nothing.
struct ISprawozdanieFinElementDlg {
  // The page of that dialog template, or null.
  virtual CWnd* GetPage(int32_t pageId) = 0;
  // The control's value as a VARIANT of that type; VT_ERROR (DISP_E_TYPEMISMATCH) when its text is no
  // value of the type.
  virtual VARIANT GetCtrlValue(int32_t pageId, int32_t ctrlId, VARTYPE vt) = 0;
  // Puts the value into the control (VT_BOOL: a check box, which then reacts as to a click; VT_I4: the
  // combo item with that item data); the VARIANT is cleared.
  virtual void SetCtrlValue(int32_t pageId, int32_t ctrlId, VARIANT value) = 0;
  // The recordset behind a list or grid (a reference added; positioned on its first row in display
  // order), or null.
  virtual _Recordset* GetCtrlRecordset(int32_t pageId, int32_t ctrlId) = 0;
  virtual void SetCtrlRecordset(int32_t pageId, int32_t ctrlId, _Recordset* recordset) = 0;

 protected:
  ~ISprawozdanieFinElementDlg() = default;
};

// One validation problem, shown at a control or at a grid cell.
struct EsfFieldError {
  int32_t m_nPage;
  int32_t m_nControl;
  int32_t m_nRowId;   // "Id" of the row; 0 for a plain control
  int32_t m_nColumn;  // index in the column set; 0 for a plain control
  std::string m_strText;
  // Said, yet the value stands as stored (a report, shown as a warning); otherwise the value was refused.
  bool m_bWarning = false;

  bool operator==(const EsfFieldError&) const = default;
};
typedef std::vector<EsfFieldError> EsfFieldErrors;

inline EsfFieldError MakeFieldError(const std::string& text, int32_t page, int32_t control) {
  return EsfFieldError{page, control, 0, 0, text};
}
inline EsfFieldError MakeCellError(int32_t page, int32_t control, int32_t rowId, int32_t column,
                                   const std::string& text) {
  return EsfFieldError{page, control, rowId, column, text};
}

// Why a typed text cannot be stored at all: a character the statement's XML cannot hold (a control
// character pasted in); empty when it can.
std::string NonXmlCharProblem(std::wstring_view text);
