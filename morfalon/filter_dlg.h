// The framework's parameter window of an SQL text (CFilterDlg): shows the statement under a title and
// gives it back when the user confirms it; and OpenRS, the library's way of opening a recordset.
#pragma once

#include <string>

#include "platform/ado/ado.h"
#include "platform/mfc/dialog.h"

class CFilterDlg : public CDialog {
 public:
  // Template id of the window; its controls: the statement (read-only) and OK / Cancel.
  static constexpr UINT IDD = 7200;
  static constexpr int IDC_SQL = 7201;

  // mode: 3 asks for the parameters of a statement about to run.
  CFilterDlg(const std::string& sql, int mode, CWnd* parent, const std::string& title);

  // The statement as confirmed.
  const std::string& GetSql() const { return sql_; }
  int GetMode() const { return mode_; }
  // Brings a date range the statement names up to date; the statements of this system carry none, so
  // the text is left as it is.
  static void UpdateDateRangeIfPresent(std::string& sql);

  BOOL OnInitDialog() override;

 protected:
  [[nodiscard]] bool LoadTemplate(DlgTemplate& out) const override;

 private:
  std::string sql_;
  int mode_;
  std::string title_;
};

// Opens a recordset of the text on the connection (any interface of an ADO connection) with the cursor
// and lock given; the HRESULT of the first failure, with the thread's error information.
[[nodiscard]] HRESULT OpenRS(_Recordset** recordset, IUnknown* connection, const std::wstring& sql,
                             CursorTypeEnum cursor = adOpenStatic, LockTypeEnum lock = adLockReadOnly);
