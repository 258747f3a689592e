// The grids of an element dialog's position trees and item lists, bound to the in-memory recordsets
// of recordset_handler.h. CEsfBaseEditGrid frames the cells that carry validation problems and numbers
// the rows a person appends; CEsfRecordsetEditGrid opens each cell of a position tree by the
// position's column mask and the column's type, moves Enter to the next cell that can be edited,
// re-indents typed titles and clears single values.
#pragma once

#include <functional>
#include <string>

#include "definitions/xmldef.h"
#include "editing/element_dlg.h"
#include "morfalon/grid_cnt.h"
#include "morfalon/grid_wnd.h"

// Cells that cannot be edited and row headings of such rows.
constexpr COLORREF ESF_READONLY_CELL = RGB(255, 251, 240);
// The grid kit's user attribute that carries an error cell's message.
constexpr WORD ESF_GX_ERROR_TEXT = 51022;

class CEsfBaseEditGrid : public CEditGrid {
 public:
  // ESF_SRC_ITEMS: a list ("Id" first); ESF_SRC_AMOUNTS: a position tree (six bookkeeping fields).
  explicit CEsfBaseEditGrid(int sourceKind);

  BOOL GetStyleRowCol(ROWCOL row, ROWCOL col, CGXStyle& style, GXModifyType mt = gxCopy, int nType = 0) override;
  void PreUpdateRecordset() override;
  // A text the statement's XML cannot hold is refused in its cell, with the reason.
  BOOL OnValidateCell(ROWCOL row, ROWCOL col) override;

  // The problems marked in the grid; the page refills them at every save.
  EsfFieldErrors& Errors() { return m_errors; }
  // Forgets every problem, or marks one more; the grid shows the change at once.
  void ClearErrors();
  void AddError(const EsfFieldError& error);
  // Leading bookkeeping fields of the recordset.
  int LeadingFields() const { return m_nLeading; }
  // The index in the column set of a grid column; negative for bookkeeping fields and headings.
  int ColumnOf(ROWCOL col);
  // Writes the edit still open in the grid through its container; false when the grid refuses it, with
  // the cell, the text typed into it and why its field cannot take it (empty when that is not known).
  [[nodiscard]] bool CommitPendingEdit(CBaseCnt& cnt, ROWCOL& row, ROWCOL& col, CString& typed, std::string& reason);
  // What a window says of a cell whose typed text was refused: the text (its start, when long), the
  // column's caption, the name of the row and the reason.
  // Why the field of the grid column cannot take the text (too long, no amount, no number); empty when
  // that is not known.
  std::string RefusalReason(ROWCOL col, const CString& typed);
  static std::string PendingCellText(const CString& typed, const std::string& column, const std::string& row,
                                     const std::string& reason);
  // How the page names a refused cell (its column's caption and its row's name): the text a row refused on
  // leaving it shows, in place of the field's own.
  using RefusalText =
      std::function<std::string(ROWCOL row, ROWCOL col, const CString& typed, const std::string& reason)>;
  void SetRefusalText(RefusalText text) { m_refusalText = std::move(text); }
  void OnUpdateFailed(const CString& message) override;

 protected:
  // Says at the grid why the cell's field cannot take what was typed into it, as the page names the cell.
  void ShowCellRefusal(ROWCOL row, ROWCOL col, const CString& typed);

  int m_nSourceKind;
  int m_nLeading;
  EsfFieldErrors m_errors;

 private:
  bool HasError(const _variant_t& rowId, int column) const;
  // Why the text field of the column cannot hold the text, by its length alone ("" for any other field).
  std::string LengthRefusal(ROWCOL col, const CString& typed);
  // The first cell of the row whose text is longer than its field holds.
  [[nodiscard]] bool RefusedCell(ROWCOL row, ROWCOL& col, CString& typed, std::string& reason);

  RefusalText m_refusalText;
};

class CEsfRecordsetEditGrid : public CEsfBaseEditGrid {
 public:
  struct CellKind {
    VARTYPE vt = VT_NULL;
    bool editable = false;
    bool userRow = false;
  };

  CEsfRecordsetEditGrid();

  void SetTable(const XmlDefTabela* table) { m_pTable = table; }
  const XmlDefTabela* GetTable() const { return m_pTable; }
  // Every cell read-only (an element opened for viewing).
  void SetViewOnly(bool on) { m_bReadOnly = on; }
  bool IsViewOnly() const { return m_bReadOnly; }

  CellKind GetCellKind(ROWCOL col, ROWCOL row);
  std::string ReadOnlyCellReason(ROWCOL row, ROWCOL col) override;
  // The current cell's value becomes NULL when the cell can be edited; the row is redrawn.
  void ClearCurrentValue();
  // Selects the first editable cell after the current one (rightwards, then row by row from column 1);
  // nothing moves without a current cell or when none follows.
  void MoveToNextEditableCell();

  BOOL PreTranslateMessage(MSG* pMsg) override;
  BOOL GetStyleRowCol(ROWCOL row, ROWCOL col, CGXStyle& style, GXModifyType mt = gxCopy, int nType = 0) override;
  BOOL OnValidateCell(ROWCOL row, ROWCOL col) override;

 private:
  bool m_bReadOnly = false;
  const XmlDefTabela* m_pTable = nullptr;
};
