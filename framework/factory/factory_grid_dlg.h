// Grid fields of definable-object pages: a read-only list (kind 14) and an editable grid (kind 15)
// over the recordset their definition gives, and the subtype grids (kinds 16 and 17) whose rows are
// the positions of a subtype, added, changed and deleted through each position's own dialog.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/factory/factory_field_dlg.h"
#include "morfalon/grid_cnt.h"

constexpr UINT FO_ID_CONTEXT_FIRST = 32679;
constexpr UINT FO_ID_CONTEXT_LAST = 33679;
constexpr int FO_IDC_ADD_POSITION = 1410;
constexpr int FO_IDC_EDIT_POSITION = 1405;
constexpr int FO_IDC_DELETE_POSITION = 1406;
constexpr UINT FO_CMD_ADD = 13312;
constexpr UINT FO_CMD_EDIT = 13328;
constexpr UINT FO_CMD_DELETE = 13344;
constexpr WORD FO_ID_CELL_CONTROL = 10311;

// The container of a grid field: row and sort changes are told to every field of the definition.
template <class TCnt>
class CFactoryObjectGridCnt : public TCnt, public CGridEvents {
 public:
  CFactoryObjectGridCnt() { this->AttachObserver(this); }
  ~CFactoryObjectGridCnt() override { this->DetachObserver(this); }
  void OnCurRowChanged(ROWCOL) override;
  void OnSortChanged() override;
  IVktItem* m_pObject = nullptr;  // the dialog's, no reference of its own
  IFactoryObjectField* m_pField = nullptr;
  IFactoryObjectFieldGrid* m_pGridField = nullptr;

 private:
  void NotifyGridMoved();
};

template <class TCnt>
class CFactoryObjectFieldGridBaseDlg : public CFactoryObjectFieldBaseDlg {
 public:
  explicit CFactoryObjectFieldGridBaseDlg(const char* templateName, CWnd* parent = nullptr);

  VARTYPE GetValueType() override { return VT_EMPTY; }
  void LoadControl(CVktDataExchange&, const _variant_t&) override {}
  void SaveControl(CVktDataExchange&, _variant_t&) override {}
  int GetLineHeight() override { return 20; }
  void LoadValue() override;
  void NotifyStateChange() override;
  void SetElement(std::shared_ptr<IFactoryObjectField> element) override;
  void SetObject(IVktItem* object) override;

  // Boolean columns: the column kind, its value texts, the cell control's attributes and width.
  virtual int GetBoolCellControl() = 0;
  virtual const char* GetBoolCellTexts() = 0;
  virtual const char* GetBoolCellStyle() = 0;
  virtual int GetBoolCellWidth() = 0;
  virtual void CustomizeColumns(CMapCustGridCfg& cfg);
  virtual void CustomizeColumn(CMapCustGridCfg& cfg, CCustColCfg& column);

  CFactoryObjectGridCnt<TCnt>& GetContainer() { return m_cnt; }
  // The context-menu entry of the command, told to the object's events.
  void OnContextMenuCommand(UINT id);

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  afx_msg LRESULT OnRedrawGrid(WPARAM wParam, LPARAM lParam);
  // The grid's right click (its container hands it up): the container's menu of rows and extra entries.
  afx_msg void OnContextMenu(CWnd* wnd, CPoint point);
  DECLARE_MESSAGE_MAP()

  CFactoryObjectGridCnt<TCnt> m_cnt;
  bool m_bRepainted = false;
};

class CFactoryObjectFieldGridDlg : public CFactoryObjectFieldGridBaseDlg<CListCnt> {
 public:
  explicit CFactoryObjectFieldGridDlg(CWnd* parent = nullptr, const char* templateName = "IDD_FACTORY_FIELD_GRID");
  int GetBoolCellControl() override { return PCC_KIND_CHECK; }
  const char* GetBoolCellTexts() override { return dorn_lpszStatusBoolNieTak; }
  const char* GetBoolCellStyle() override { return "cx=15\ncy=15\nval=0\n1"; }
  int GetBoolCellWidth() override { return 46; }
  LRESULT OnReloadValue(WPARAM wParam, LPARAM lParam) override;
  LRESULT OnRequery(WPARAM wParam, LPARAM lParam) override;
};

class CFactoryObjectEditGrid : public CEditGrid {
 public:
  BOOL OnStartEditing(ROWCOL row, ROWCOL col) override {
    return m_bReadOnly ? FALSE : CEditGrid::OnStartEditing(row, col);
  }
  BOOL OnDeleteRow(ROWCOL row) override { return m_bReadOnly ? FALSE : CEditGrid::OnDeleteRow(row); }
  // A date cell's text, read in the person's form, goes into its record as a date.
  BOOL OnValidateCell(ROWCOL row, ROWCOL col) override;
  // A row added in the grid is handed to the field first, when it takes new rows (the host's fields
  // link them to their object); a COM error it raises refuses the row.
  void OnPrepareRecordUpdate(ROWCOL row, BOOL adding) override;
  // A typed cell goes into its record as every typed value is read; a text its column cannot take is
  // refused with its reason, kept in Refusal until a write of the row is tried again.
  BOOL OnFlushCellValue(ROWCOL row, ROWCOL col, LPCTSTR text) override;
  // The column configured for the recordset's field, or null.
  const CCustColCfg* ColumnOfField(short field);
  bool m_bReadOnly = false;
  std::wstring Refusal;
};

class CFactoryObjectFieldEditGridDlg : public CFactoryObjectFieldGridBaseDlg<CEditCnt> {
 public:
  explicit CFactoryObjectFieldEditGridDlg(CWnd* parent = nullptr, const char* templateName = "IDD_FACTORY_FIELD_GRID");
  ~CFactoryObjectFieldEditGridDlg() override;
  int GetBoolCellControl() override { return PCC_KIND_LIST; }
  const char* GetBoolCellTexts() override { return dorn_lpszStatusBoolPlusMinus; }
  const char* GetBoolCellStyle() override { return ""; }
  int GetBoolCellWidth() override { return 0; }
  void LoadValue() override;
  void SaveValue() override;

 protected:
  CFactoryObjectEditGrid m_grid;
};

// ---- subtype grids -------------------------------------------------------------------------------
// The positions of a subtype in a grid: each row a record of the positions recordset, each record a
// position item of the owner's positions object (its id in field 0).
template <class TGrid>
class CFactoryObjectSubtypeGrid : public TGrid {
 public:
  CFactoryObjectSubtypeGrid();
  ~CFactoryObjectSubtypeGrid() override;
  void SetObject(IVktItem* owner);
  CComPtr<IUnknown> GetCurrentPosition(_Recordset* rs);
  CComPtr<IUnknown> GetSelectedPosition() { return GetCurrentPosition(this->OnGetRecordset()); }
  CComPtr<IUnknown> NewPosition();
  [[nodiscard]] HRESULT AddPositionRecord(_Recordset* rs, IUnknown* position);
  [[nodiscard]] HRESULT CopyPositionToRecord(_Recordset* rs, IUnknown* position);
  void CopyRecordToPosition(_Recordset* rs, IUnknown* position);
  void ReloadPositions();
  CComPtr<IFactoryObjectData> GetOwnerData();
  // The hooks; a before-hook answers whether the change may go on (no events: it may).
  bool Before(const std::function<HRESULT(IFactoryObjectEvents*, BSTR, VARIANT_BOOL*)>& call);
  void After(const std::function<HRESULT(IFactoryObjectEvents*, BSTR)>& call);
  // The editable variant: a deleted row goes through the hooks and the field's requery.
  BOOL OnDeleteRow(ROWCOL row) override;
  // The subtype field a grid column shows (none for a column without a recordset field or field), and
  // the one of a recordset field by its index.
  FactoryFieldPtr GetColumnField(ROWCOL col);
  FactoryFieldPtr GetRecordsetFieldField(LONG index);
  // Each column's cell control comes from its field: registered once per recordset field under
  // FO_ID_CELL_CONTROL + the field's index, and set as the column's control.
  void ApplyCfg(const CMapCustGridCfg& cfg) override;
  void RegisterUserControls();
  void CustomizeColumn(ROWCOL col);
  // Check boxes and pick lists store their value as soon as it changes.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL DoLButtonUp(UINT flags, CPoint pt) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  // The editable variant opens the lookup of a lookup-while-typing column on a double click, as on F2.
  BOOL DoLButtonDblClk(UINT flags, CPoint pt) override;
  BOOL OnStartEditing(ROWCOL row, ROWCOL col) override;
  // Stores a typed value: into the record, through the hooks, into the position and back.
  BOOL OnValidateCell(ROWCOL row, ROWCOL col) override;
  // Cells of read-only subtype fields are read-only in the data rows.
  BOOL OnLoadCellStyle(ROWCOL row, ROWCOL col, CGXStyle& style, LPCTSTR existing) override;

  CComPtr<IFactoryObjectEvents> Events;
  CComPtr<IFactoryObjectPositions> Positions;
  IFactoryObjectFieldSubtypeGrid* SubtypeField = nullptr;
  IFactoryObjectField* Field = nullptr;
  _bstr_t SubtypeName;
  bool Busy = false;
  std::vector<LONG> CellControlIds;
  // The field dialog is read-only: no cell is stored, no row added or deleted.
  bool ReadOnly = false;
  // Why the last typed value was not stored, until one is: the field's save refuses the object with it.
  std::wstring Refusal;

 private:
  // The column field of the current cell when its value may be stored (the grid and the field not
  // read-only); none otherwise.
  FactoryFieldPtr StorableCurrentField(ROWCOL& row, ROWCOL& col);
  // The lookup of the current cell's column when it is a lookup-while-typing field that may be stored
  // (editable variant only); false when there is none to open.
  bool ShowCurrentLookup();
};

template <class TDlg, class TGrid>
class CFactoryObjectFieldSubtypeBaseDlg : public TDlg {
 public:
  explicit CFactoryObjectFieldSubtypeBaseDlg(const char* templateName, CWnd* parent = nullptr);
  ~CFactoryObjectFieldSubtypeBaseDlg() override;
  void SetElement(std::shared_ptr<IFactoryObjectField> element) override;
  void SetObject(IVktItem* object) override;
  void CustomizeColumns(CMapCustGridCfg& cfg) override;
  LRESULT OnReloadValue(WPARAM wParam, LPARAM lParam) override;
  void SetReadOnly(BOOL readOnly) override;
  // A typed value the grid did not store refuses the object's save with its reason.
  void SaveValue() override;
  CFactoryObjectSubtypeGrid<TGrid>& GetSubtypeGrid() { return m_subtypeGrid; }

 protected:
  CFactoryObjectSubtypeGrid<TGrid> m_subtypeGrid;
};

class CFactoryObjectFieldSubtypeGridDlg
    : public CFactoryObjectFieldSubtypeBaseDlg<CFactoryObjectFieldGridDlg, CListGridEx> {
  DECLARE_DYNAMIC(CFactoryObjectFieldSubtypeGridDlg)
 public:
  explicit CFactoryObjectFieldSubtypeGridDlg(CWnd* parent = nullptr);
  void OnAddPosition();
  void OnEditPosition();
  void OnDeletePosition();

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  // The one selected row made current, or 0 (none, or several).
  ROWCOL TakeSingleRow();
};

class CFactoryObjectFieldSubtypeEditGridDlg
    : public CFactoryObjectFieldSubtypeBaseDlg<CFactoryObjectFieldEditGridDlg, CEditGrid> {
  DECLARE_DYNAMIC(CFactoryObjectFieldSubtypeEditGridDlg)
 public:
  explicit CFactoryObjectFieldSubtypeEditGridDlg(CWnd* parent = nullptr);
};
