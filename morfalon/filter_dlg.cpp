/*
 * Shows an SQL text in a read-only window built from a template in code, and opens recordsets for
 * callers that work with HRESULTs. The constructor stores the text and title, LoadTemplate uses
 * the title, and OnInitDialog puts the text into the edit control.
 */
#include "morfalon/filter_dlg.h"

#include "platform/com/comdef.h"

CFilterDlg::CFilterDlg(const std::string& sql, int mode, CWnd* parent, const std::string& title)
    : CDialog(IDD, parent), sql_(sql), mode_(mode), title_(title) {}

bool CFilterDlg::LoadTemplate(DlgTemplate& out) const {
  static const char kTemplate[] =
      "DIALOG 7200\n"
      "STYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU\n"
      "CAPTION \"Parametry\"\n"
      "RECT 0 0 320 160\n"
      "CONTROL 7201 Edit \"\" ES_MULTILINE | ES_READONLY | WS_TABSTOP RECT 7 7 306 124\n"
      "CONTROL 1 Button \"OK\" BS_DEFPUSHBUTTON | WS_TABSTOP RECT 208 139 50 14\n"
      "CONTROL 2 Button \"Anuluj\" WS_TABSTOP RECT 263 139 50 14\n";
  if (!ParseDialogTemplate(kTemplate, out, nullptr)) return false;
  // An empty title leaves the template's own caption, "Parametry".
  if (!title_.empty()) out.caption = title_;
  return true;
}

BOOL CFilterDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetDlgItemText(IDC_SQL, sql_.c_str());
  return TRUE;
}

void CFilterDlg::UpdateDateRangeIfPresent(std::string&) {}

// The calls inside throw _com_error, which is turned into its HRESULT here. The caller receives
// the recordset, and with it the duty to release it, only after Open has succeeded; a failure
// after the first check leaves the out pointer null.
[[nodiscard]] HRESULT OpenRS(_Recordset** recordset, IUnknown* connection, const std::wstring& sql,
                             CursorTypeEnum cursor, LockTypeEnum lock) {
  if (!recordset) return E_POINTER;
  *recordset = nullptr;
  if (!connection) return E_POINTER;
  try {
    _RecordsetPtr rs;
    AdoCheck(rs.CreateInstance(CLSID_AdoRecordset), nullptr, IID__Recordset);
    rs->Open(_variant_t(sql.c_str()), _variant_t(connection), cursor, lock, adCmdText);
    *recordset = rs.Detach();
    return S_OK;
  } catch (const _com_error& e) {
    return e.Error();
  }
}
