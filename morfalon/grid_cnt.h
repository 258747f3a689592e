// The framework library's grid containers: a window of class "pel_gridcnt" that holds one grid and
// gives it its rows, either from a recordset it was handed (SetMainRecordset) or from its own query of
// the configured tables (SetConfig with CPelTableInfo), with the user's WHERE, the active filter and
// the filter helper's condition.
//
// Notices: the container's observers (CGridEvents) hear of refreshes, selection counts, current-row
// changes and set-up; the container's parent receives VKT_WM_CURROWCHANGED (wParam: the container's
// control id, lParam: the current row's key as a long, -1 when there is no row or the key is no long).
// Commands the container handles itself: 20469 refresh. (20465 filter and 20466 find open the
// library's find and filter dialogs, which this platform does not have: they do nothing.)
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "morfalon/grid_info.h"
#include "morfalon/grid_wnd.h"
#include "morfalon/vkt_host.h"
#include "platform/atl/atlbase.h"

constexpr UINT VKT_WM_CURROWCHANGED = 0x8011;  // WM_APP + 17
constexpr UINT ID_CNT_FILTER = 20465;
constexpr UINT ID_CNT_FIND = 20466;
constexpr UINT ID_CNT_REFRESH = 20469;

// The observer interface of a container.
class CGridEvents {
 public:
  virtual ~CGridEvents() = default;
  virtual void OnGridRefreshed() {}
  virtual void OnSelCountChanged(ROWCOL count) { (void)count; }
  virtual void OnCurRowChanged(ROWCOL row) { (void)row; }
  // The person sorted the rows (or took the sort off).
  virtual void OnSortChanged() {}
  virtual void OnGridSetup() {}
};

// The condition an upper list adds to its query (the view's filter SQL and selection filter).
class CListCntFilterHelper {
 public:
  virtual ~CListCntFilterHelper() = default;
  // result = the WHERE condition for userWhere (the base: userWhere as it is).
  virtual void GetFilter(CString& result, void* reserved, const CString& userWhere);
};

class CBaseCnt : public CWnd {
  DECLARE_DYNAMIC(CBaseCnt)
 public:
  CBaseCnt();
  ~CBaseCnt() override;

  // ---- configuration ----
  // The list, its columns and data sets, the host instance (its data factory's read connection runs
  // the query) and the name of the configuration. Tables may be null (a recordset in memory).
  void SetConfig(const CPelListInfo* list, const CPelColInfo* cols, int colCount, const CPelTableInfo* tables,
                 int tableCount, IVktInstance* instance, const char* cfgName);
  // The grid the container shows; with autoDelete the container deletes it. Without one, Init makes
  // the container's default grid.
  void AttachGrid(CBaseGrid* grid, BOOL autoDelete = TRUE);
  CBaseGrid* GetGrid() const { return m_pGrid; }
  // The grid is being destroyed by its owner: the container lets go of it.
  void OnGridDestroyed(CBaseGrid* grid) {
    if (m_pGrid == grid) m_pGrid = nullptr;
  }
  CBaseGrid& GridByRef() const { return *m_pGrid; }
  // The grid configuration (columns from the descriptors, or from the recordset's fields when there
  // are none); change it, then UpdateGridWndCfg.
  CMapCustGridCfg& GetGridCfg() { return m_cfg; }
  BOOL HasGridCfg() const { return m_bCfgSet; }
  void UpdateGridWndCfg();
  void ApplyConfiguration(const CMapCustGridCfg& cfg);

  // ---- windows ----
  // Takes the place of the placeholder window (its parent, id, rectangle and z-order), creates the grid
  // and reads the rows.
  BOOL Init(CWnd* placeholder);
  BOOL Init(HWND placeholder) { return Init(CWnd::FromHandle(placeholder)); }
  // A new container window as a child (ex style, style, rectangle, parent, id), with its grid.
  using CWnd::Create;
  [[nodiscard]] BOOL Create(DWORD exStyle, DWORD style, const RECT& rect, CWnd* parent, UINT id);

  // ---- rows ----
  // The recordset shown (counted); no query runs while one is set.
  void SetMainRecordset(_Recordset* rs);
  // Shows another recordset; with refresh the rows are read at once.
  void ReplaceMainRecordset(_Recordset* rs, BOOL refresh = TRUE);
  // The rows' recordset (the main one or the query's); null before the first reading.
  _Recordset* GetRS() const { return m_rs; }
  // Reads the rows again (the query, or the recordset as it is now); the current row stays on its key.
  virtual void Refresh();
  // Commits a pending cell edit, then Refresh.
  virtual void RefreshGrid();
  // Commits a pending cell edit of the grid; FALSE when the write failed.
  BOOL UpdateIfNeeded();
  // The query the container runs (empty with a main recordset or without tables).
  CString BuildQuery();
  void SetUserWhere(const char* where) { m_strUserWhere = where ? where : ""; }
  const CString& GetUserWhere() const { return m_strUserWhere; }
  void SetSortField(const char* field, BOOL ascending = TRUE);
  // The key of the current row (VT_EMPTY without one) and whether there is one.
  _variant_t GetCurrentID() const;
  bool HasCurrentRow() const;

  // ---- texts, filters, context ----
  void SetTitle(const char* title) { m_strTitle = title ? title : ""; }
  const CString& GetTitle() const { return m_strTitle; }
  void SetSubtitle(const char* subtitle) { m_strSubtitle = subtitle ? subtitle : ""; }
  const CString& GetSubtitle() const { return m_strSubtitle; }
  // The active filter: a name and an SQL condition added to the query.
  CString GetActiveFilterName() const { return m_strFilterName; }
  CString GetActiveFilterSql(int index = 0) const { return index == 0 ? m_strFilterSql : CString(); }
  void SetActiveFilterName(const char* name) { m_strFilterName = name ? name : ""; }
  void SetActiveFilterSql(const char* sql) { m_strFilterSql = sql ? sql : ""; }
  // The value a service keeps in its grids (its module id; 0 in dialogs).
  void SetContextValue(LONG value) { m_nContext = value; }
  LONG GetContextValue() const { return m_nContext; }
  // The grid's identity in the host's stored configurations (the configuration name).
  CString GetGridDbId() const { return m_strCfgName; }
  void SetFilterHelper(CListCntFilterHelper* helper) { m_pFilterHelper = helper; }
  void SetStandardFilterWnd(CWnd* wnd) { m_pStandardFilterWnd = wnd; }
  // The selection sums of the status strip; nothing is summed on this platform.
  void ClearSelSum() {}

  // ---- menus and commands ----
  // The grid's context menu: a menu resource, its sub-menu, and the default command (-1: none).
  void SetViewAppendMenu(UINT menuId, int subMenu, int defaultCommand);
  UINT GetViewMenuId() const { return m_nViewMenu; }
  int GetDefaultCommand() const { return m_nDefaultCommand; }
  // The commands on the rows the container's parent serves (0: none): its context menu offers them ("Dodaj",
  // "Zmień", "Usuń"; the last two on a current row), Insert adds, Enter and a double click on a row run the
  // default command when it is one of them, and Delete on whole rows chosen deletes. A command goes to the
  // parent as the container's notification: WM_COMMAND with the command as code, from the container's id.
  enum RowCommand { ROW_ADD, ROW_EDIT, ROW_DELETE };
  void SetRowCommands(UINT add, UINT edit, UINT remove);
  // Sends the command to the parent; false when the container serves none such, or it needs a row and
  // there is none.
  bool RunRowCommand(RowCommand command);
  bool RunCommand(UINT command);
  // The container's context menu at the point (screen; -1, -1: its corner), for a parent that shows it: the row
  // commands, then the extra entries in the order they were added (each sent to the parent as a menu command).
  void ShowContextMenu(CPoint point);
  // Extra entries of the context menu (text, command): the entry added last is at index 0, the first added
  // keeps its command (the n-th added, from 0, the command it was given).
  void AddContextMenuEntry(const char* text, UINT command);
  int GetContextMenuExtraElementsCount() const { return int(m_menuEntries.size()); }
  CString GetContextMenuElement(int index) const;
  UINT GetContextMenuCommand(int index) const;
  // Commands that act on the list: kind 1 needs a current row, kind 0 only the grid.
  virtual void OnUpdateSvcCmds(CCmdUI* ui, int kind);

  // The summary row: a one-row grid under the rows, made with the grid window (none when off). It shows
  // the sums of the numeric columns over the rows shown (the marked columns when any carries the summary
  // marker), read again whenever the rows are read again or a row is stored.
  void SetSummaryGrid(BOOL show);
  CBaseGrid* GetSummaryGrid() const { return m_pSummaryGrid.get(); }
  void RefreshSummary();

  // ---- the grid as shown, printed and exported ----
  // Prints the rows shown with their visible columns through the host's print object (report type
  // 450), titled with text (empty: the container's title); the print object asks where the PDF goes.
  // number is the automation product's and is not used here. E_FAIL without a grid.
  [[nodiscard]] HRESULT zqaPrintCR(long number, const char* text);
  // Writes the rows shown with their visible columns' headings as CSV (UTF-8, ";" between fields, a
  // field quoted when it needs it) to the file the person names, proposed as first (empty: the
  // container's title) with the extension csv. An existing file is never replaced: the person is told
  // and nothing is written (HRESULT_FROM_WIN32(ERROR_FILE_EXISTS)); S_FALSE when the person cancels.
  // number and second are the automation product's and are not used here. E_FAIL without a grid.
  [[nodiscard]] HRESULT zqaExportCR(long number, const char* first, const char* second);

  // ---- options kept for the grid library ----
  void SetUseTimer(BOOL on) { m_bUseTimer = on != FALSE; }
  void SetSelectParams(const std::vector<std::string>& columns, int a, int b, int c);
  // The type-ahead selection: the first row whose first select column starts with text becomes current.
  BOOL ShowSelectDlg(const char* text);
  void SetOption(int option, LONG value);

  // ---- observers ----
  void AttachObserver(CGridEvents* observer);
  void DetachObserver(CGridEvents* observer);

  // Called by the grid.
  void OnGridCurRowChanged(ROWCOL row);
  void OnGridSelCountChanged(ROWCOL count);
  void OnGridSortChanged();

  // The last failure of the container's query (empty after a good one).
  const CString& GetLastError() const { return m_strLastError; }

 protected:
  virtual CBaseGrid* CreateDefaultGrid();
  [[nodiscard]] BOOL CreateGridWindow();
  // The rows above, the summary row (when shown) below.
  void LayoutGrids(int cx, int cy);
  void OpenQuery();
  void ApplyToGrid();
  void FireRefreshed();
  void FireSetup();

  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg void OnSetFocus(CWnd* oldWnd);
  afx_msg void OnRefreshCommand();
  // A UI driver describing the container sees its grid.
  afx_msg LRESULT OnUiDescribe(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

  CBaseGrid* m_pGrid = nullptr;
  bool m_bOwnGrid = true;
  CComPtr<IVktInstance> m_pInstance;
  const CPelListInfo* m_pList = nullptr;
  std::vector<CPelColInfo> m_cols;
  std::vector<CPelTableInfo> m_tables;
  CString m_strCfgName, m_strTitle, m_strSubtitle, m_strUserWhere, m_strFilterName, m_strFilterSql;
  CString m_strSortField;
  bool m_bSortAscending = true;
  CMapCustGridCfg m_cfg;
  bool m_bCfgSet = false;
  _RecordsetPtr m_rs;
  bool m_bMainRecordset = false;
  LONG m_nContext = 0;
  CListCntFilterHelper* m_pFilterHelper = nullptr;
  CWnd* m_pStandardFilterWnd = nullptr;
  UINT m_nViewMenu = 0;
  int m_nViewSubMenu = 0;
  int m_nDefaultCommand = -1;
  std::vector<std::pair<CString, UINT>> m_menuEntries;  // the last added first
  UINT m_rowCommands[3] = {0, 0, 0};
  bool m_bSummary = false;
  std::unique_ptr<CBaseGrid> m_pSummaryGrid;
  _RecordsetPtr m_summaryRs;
  bool m_bUseTimer = false;
  std::vector<std::string> m_selectColumns;
  std::map<int, LONG> m_options;
  std::vector<CGridEvents*> m_observers;
  ROWCOL m_nLastRow = GX_INVALID;
  CString m_strLastKey;
  std::string m_keyField;
  CString m_strLastError;
};

// A read-only list (several rows selectable).
class CListCnt : public CBaseCnt {
  DECLARE_DYNAMIC(CListCnt)
 protected:
  CBaseGrid* CreateDefaultGrid() override;
};

// The upper list of a split view: its query takes the filter helper's condition.
class CListCntEx : public CListCnt {
  DECLARE_DYNAMIC(CListCntEx)
 protected:
  CBaseGrid* CreateDefaultGrid() override;
};

// An editable grid with an append row.
class CEditCnt : public CBaseCnt {
  DECLARE_DYNAMIC(CEditCnt)
 protected:
  CBaseGrid* CreateDefaultGrid() override;
};
