// The position grid page (template 26237): the position tree of the element's amounts node in one
// grid, with commands that add user positions where the definition tree has a template for them and
// remove them again.
#pragma once

#include <memory>
#include <string>

#include "definitions/kontrolki.h"
#include "editing/element_page.h"
#include "editing/position_grid.h"
#include "morfalon/grid_cnt.h"

// Commands of the grid's context menu (menu 7019) and its key (accelerators 7030).
constexpr UINT ESF_CMD_ADD_ABOVE = 16586;
constexpr UINT ESF_CMD_ADD_BELOW = 16587;
constexpr UINT ESF_CMD_ADD_CHILD = 16588;
constexpr UINT ESF_CMD_DELETE_POSITION = 16589;
constexpr UINT ESF_CMD_CLEAR_VALUE = 16590;
constexpr UINT ESF_MENU_GRID_PAGE = 7019;
constexpr UINT ESF_ACCEL_GRID_PAGE = 7030;

class CSprawozdanieFinElementGridPage : public CSprawozdanieFinElementPageBase {
  DECLARE_DYNAMIC(CSprawozdanieFinElementGridPage)
 public:
  CSprawozdanieFinElementGridPage(CComVktObject* object, CEsfXmlDialogAdapter* engine);
  ~CSprawozdanieFinElementGridPage() override;

  BOOL PreTranslateMessage(MSG* pMsg) override;
  BOOL OnInitDialog() override;
  // A dialog that only shows the element (viewing, damaged XML) makes every cell read-only.
  void SetReadOnly(BOOL readOnly) override;
  void AddFlexConstraints() override;
  void OnSaveData(CVktDataExchange& dx) override;
  _RecordsetPtr GetCtrlRecordset(int ctrlId) override;
  void SetCtrlRecordset(int ctrlId, _Recordset* recordset) override;
  void ClearErrors() override;
  void AddError(const EsfFieldError& error) override;
  [[nodiscard]] bool CommitPendingEdit(EsfFieldError& problem) override;

  CEditCnt& GetContainer() { return m_cnt; }
  CEsfRecordsetEditGrid* GetGrid() const { return m_pGrid; }

  // The user template of a new row above or below the row, or null (no template there).
  const XmlDefPozycja* FindSiblingTemplate(bool below, int32_t rowId);
  // The user template of a new child of the row and the Position the child takes, or null.
  const XmlDefPozycja* FindChildTemplate(int32_t rowId, LONG& position);

 protected:
  afx_msg void OnAddAbove();
  afx_msg void OnAddBelow();
  afx_msg void OnAddChild();
  afx_msg void OnDeletePosition();
  afx_msg void OnClearValue();
  afx_msg void OnUpdateAddAbove(CCmdUI* ui);
  afx_msg void OnUpdateAddBelow(CCmdUI* ui);
  afx_msg void OnUpdateAddChild(CCmdUI* ui);
  afx_msg void OnUpdateDeletePosition(CCmdUI* ui);
  afx_msg void OnUpdateClearValue(CCmdUI* ui);
  afx_msg void OnContextMenu(CWnd* wnd, CPoint pos);
  DECLARE_MESSAGE_MAP()

 private:
  void SetUpGrid();
  // What the window says of a cell whose typed text the grid refused, naming its position and column.
  std::string PendingCellError(ROWCOL row, ROWCOL col, const CString& typed, const std::string& reason);
  // Nothing may change: the element is only shown, or the dialog is read-only (damaged XML).
  bool IsLocked() const { return IsViewing() || IsReadOnly(); }
  // The current row's Id; false when the grid has no current row with an integer Id.
  bool CurrentRowId(int32_t& id);
  // Fields of a row (null when the row is gone).
  _RecordsetPtr RowAt(int32_t id);
  bool AddUserRow(LONG position, int32_t parentId, const XmlDefPozycja* pattern);
  // Enables one of the three add commands by whether its template is found for the current row.
  void UpdateAddCommand(CCmdUI* ui, UINT command);
  // Shows the rows again after a structural change, on the row with that Id.
  void AfterChange(int32_t currentId);

  CEditCnt m_cnt;
  CEsfRecordsetEditGrid* m_pGrid;  // owned by the container
  std::unique_ptr<CRecordsetHandler> m_pHandler;
  HACCEL m_hAccel = nullptr;
};
