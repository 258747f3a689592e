/*
 * Hosts a list or edit grid in a child window, with an optional summary grid below it, and feeds
 * it rows from a recordset. The rows come either from a recordset the caller sets or from a query
 * built out of the table and column descriptors. Refresh is the centre: it reopens the query,
 * hands a changed recordset and the settings to the grid, restores the sort order and current row,
 * then notifies observers and the parent window. Configuration and grid may be set in either
 * order, and before or after the window exists.
 */
#include "morfalon/grid_cnt.h"

#include <algorithm>
#include <cctype>

#include "morfalon/rt_instance.h"
#include "morfalon/vkt_interfaces.h"
#include "platform/com/comdef.h"
#include "platform/mfc/ui_actions.h"

namespace {
constexpr char kContainerClass[] = "pel_gridcnt";
constexpr UINT kGridId = 0xEA00;
constexpr UINT kSummaryGridId = 0xEA01;
constexpr int kSummaryHeight = 20;

bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
  if (prefix.size() > text.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  return true;
}
}  // namespace

// The default helper passes the user's condition on unchanged; BuildQuery puts whatever the helper
// returns into the WHERE clause.
void CListCntFilterHelper::GetFilter(CString& result, void*, const CString& userWhere) { result = userWhere; }

IMPLEMENT_DYNAMIC(CBaseCnt, CWnd)

BEGIN_MESSAGE_MAP(CBaseCnt, CWnd)
ON_WM_SIZE()
ON_WM_SETFOCUS()
ON_COMMAND(ID_CNT_REFRESH, &CBaseCnt::OnRefreshCommand)
ON_MESSAGE(UI_WM_DESCRIBE, &CBaseCnt::OnUiDescribe)
END_MESSAGE_MAP()

CBaseCnt::CBaseCnt() = default;

// The window goes first, while the grid object still exists. The grid then loses its pointer to
// this container before it is deleted or, when it was attached without autoDelete, left to its
// owner.
CBaseCnt::~CBaseCnt() {
  if (m_hWnd) DestroyWindow();
  if (m_pGrid) {
    m_pGrid->SetContainer(nullptr);
    if (m_bOwnGrid) delete m_pGrid;
  }
}

// ---- configuration ----
void CBaseCnt::SetConfig(const CPelListInfo* list, const CPelColInfo* cols, int colCount, const CPelTableInfo* tables,
                         int tableCount, IVktInstance* instance, const char* cfgName) {
  m_pList = list;
  // A null array or a negative count gives an empty list, here and for the tables below.
  m_cols.assign(cols, cols + std::max(0, cols ? colCount : 0));
  m_tables.assign(tables, tables + std::max(0, tables ? tableCount : 0));
  m_pInstance = instance;
  m_strCfgName = cfgName ? cfgName : "";
  // A title that was set earlier wins over the one in the list descriptor.
  if (m_strTitle.IsEmpty() && list && list->szTitle) m_strTitle = list->szTitle;
  // Without columns the flag stays false, and ApplyToGrid generates the settings from the first
  // recordset it gets.
  m_bCfgSet = !m_cols.empty();
  if (m_bCfgSet) CMapCustGridCfg::FromDescriptors(m_cols.data(), int(m_cols.size()), m_cfg);
  m_cfg.name = m_strCfgName;
  m_cfg.title = m_strTitle;
  // The key field is the main table's key or, when that is missing, the field of the first column
  // flagged PCI_KEY that yields a name.
  std::string key;
  if (!m_tables.empty() && m_tables[0].szKey) key = m_tables[0].szKey;
  for (size_t i = 0; key.empty() && i < m_cols.size(); ++i)
    if (m_cols[i].nFlags & PCI_KEY) key = PelFieldOfSelect(m_cols[i].szSelect);
  m_keyField = key;
  if (!key.empty() && m_pGrid) m_pGrid->SetKeyField(key);
}

// Replaces the current grid and deletes the old one if the container owned it. Attaching the same
// grid again keeps it and updates the ownership flag.
void CBaseCnt::AttachGrid(CBaseGrid* grid, BOOL autoDelete) {
  if (m_pGrid && m_pGrid != grid) {
    m_pGrid->SetContainer(nullptr);
    if (m_bOwnGrid) delete m_pGrid;
  }
  m_pGrid = grid;
  m_bOwnGrid = autoDelete != FALSE;
  if (!m_pGrid) return;
  m_pGrid->SetContainer(this);
  // SetConfig passes the key to a grid that is already attached; this line covers the opposite
  // order, where the key was known first.
  if (!m_keyField.empty()) m_pGrid->SetKeyField(m_keyField);
  // A grid whose window cannot be made has nothing to show the settings on: the container stays empty,
  // as it is without a grid.
  if (m_hWnd && !m_pGrid->m_hWnd && CreateGridWindow()) ApplyToGrid();
}

// Applies changed settings to the rows already shown, without reading them again. Marking the
// settings as set keeps ApplyToGrid from replacing them with generated ones.
void CBaseCnt::UpdateGridWndCfg() {
  m_bCfgSet = true;
  if (m_pGrid && m_pGrid->m_hWnd) {
    m_cfg.BindFields(m_rs);
    m_pGrid->ApplyCfg(m_cfg);
  }
  FireSetup();
}

void CBaseCnt::ApplyConfiguration(const CMapCustGridCfg& cfg) {
  m_cfg = cfg;
  UpdateGridWndCfg();
}

// ---- windows ----
BOOL CBaseCnt::Init(CWnd* placeholder) {
  if (m_hWnd || !placeholder || !placeholder->m_hWnd) return FALSE;
  CWnd* parent = placeholder->GetParent();
  CRect rect;
  placeholder->GetWindowRect(&rect);
  if (parent) parent->ScreenToClient(&rect);
  // The container takes over the placeholder's visibility, enabled state and tab behaviour, and
  // below its control id, so the dialog can go on addressing it by that id.
  const DWORD kept = placeholder->GetStyle() & (WS_VISIBLE | WS_DISABLED | WS_TABSTOP | WS_GROUP);
  const UINT id = UINT(placeholder->GetDlgCtrlID());
  if (!CreateEx(WS_EX_CONTROLPARENT, kContainerClass, "", WS_CHILD | WS_CLIPCHILDREN | kept, rect, parent, id))
    return FALSE;
  // Placing the container right behind the placeholder keeps its position in the tab order, so
  // this must happen before the placeholder is destroyed.
  SetWindowPos(placeholder, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  // By handle: a temporary object of the placeholder goes with its window.
  ::DestroyWindow(placeholder->m_hWnd);
  if (!CreateGridWindow()) return FALSE;
  Refresh();
  FireSetup();
  return TRUE;
}

BOOL CBaseCnt::Create(DWORD exStyle, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  if (m_hWnd || !CreateEx(exStyle, kContainerClass, "", style | WS_CHILD, rect, parent, id)) return FALSE;
  if (!CreateGridWindow()) return FALSE;
  Refresh();
  FireSetup();
  return TRUE;
}

CBaseGrid* CBaseCnt::CreateDefaultGrid() { return new CListGrid; }

// Can be called repeatedly: it makes only the windows that are still absent and then lays them
// out. Attaching the default grid calls this method again through AttachGrid, because the
// container's window exists by then; the outer call finds the grid window made and goes on.
BOOL CBaseCnt::CreateGridWindow() {
  if (!m_pGrid) AttachGrid(CreateDefaultGrid(), TRUE);
  CRect rect;
  GetClientRect(&rect);
  if (!m_pGrid->m_hWnd && !m_pGrid->Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, rect, this, kGridId)) return FALSE;
  if (m_bSummary && !m_pSummaryGrid) {
    auto summary = std::make_unique<CListGrid>();
    if (!summary->Create(WS_CHILD | WS_VISIBLE, rect, this, kSummaryGridId)) return FALSE;
    m_pSummaryGrid = std::move(summary);
  }
  LayoutGrids(rect.Width(), rect.Height());
  return TRUE;
}

void CBaseCnt::LayoutGrids(int cx, int cy) {
  // The summary keeps its height and the list gets the rest: a height of 300 gives 280 and 20,
  // while a height of 15 gives 0 and 15.
  const int rows = m_pSummaryGrid ? std::max(0, cy - kSummaryHeight) : cy;
  if (m_pGrid && m_pGrid->m_hWnd) m_pGrid->MoveWindow(0, 0, cx, rows);
  if (m_pSummaryGrid) m_pSummaryGrid->MoveWindow(0, rows, cx, cy - rows);
}

void CBaseCnt::SetSummaryGrid(BOOL show) {
  m_bSummary = show != FALSE;
  // Once the summary is gone, the layout at the end of CreateGridWindow gives the list the full
  // height again.
  if (!m_bSummary && m_pSummaryGrid) {
    if (m_pSummaryGrid->m_hWnd) m_pSummaryGrid->DestroyWindow();
    m_pSummaryGrid.reset();
  }
  // A summary whose window cannot be made is left out; the list above it is shown as before.
  if (m_hWnd && m_pGrid) (void)CreateGridWindow();
}

void CBaseCnt::ApplyToGrid() {
  if (!m_pGrid || !m_pGrid->m_hWnd) return;
  m_pGrid->SetRecordset(m_rs);
  // Settings are generated once; later recordsets reuse them, so changes made to them in the
  // meantime survive.
  if (!m_bCfgSet && m_rs) {
    CMapCustGridCfg::GenerateDefaultColumnsInfo(m_rs, m_cfg);
    m_bCfgSet = true;
  }
  // The fields are bound again for each recordset before the settings reach the grid.
  m_cfg.BindFields(m_rs);
  m_pGrid->ApplyCfg(m_cfg);
  if (!m_pGrid->IsEditGrid()) m_pGrid->SetAllowMultiSelect(m_cfg.allowMultiSelect);
}

// ---- rows ----
void CBaseCnt::SetMainRecordset(_Recordset* rs) {
  // A recordset set here switches the container's own query off, since BuildQuery then returns
  // nothing. Setting null switches it on again for the next Refresh.
  m_rs = rs;
  m_bMainRecordset = rs != nullptr;
  if (m_pGrid && m_pGrid->m_hWnd) {
    ApplyToGrid();
    FireRefreshed();
  }
}

// This stores the recordset without touching the grid; the grid gets it at the next Refresh, which
// sees that the pointer differs.
void CBaseCnt::ReplaceMainRecordset(_Recordset* rs, BOOL refresh) {
  m_rs = rs;
  m_bMainRecordset = rs != nullptr;
  if (refresh) Refresh();
}

// Builds the SELECT from the descriptors. For a main table A with key a_Id and a second table B
// with link b_A, the join reads "LEFT JOIN B ON B.b_A = A.a_Id". An empty result means there is
// nothing to query: a caller's recordset is in use or no main table is named.
CString CBaseCnt::BuildQuery() {
  if (m_bMainRecordset || m_tables.empty() || !m_tables[0].szTable) return CString();
  const CPelTableInfo& main = m_tables[0];
  std::string select;
  bool hasKey = !main.szKey;
  for (const CPelColInfo& c : m_cols) {
    if (!c.szSelect) continue;
    select += (select.empty() ? "" : ", ") + std::string(c.szSelect);
    if (main.szKey && PelFieldOfSelect(c.szSelect) == main.szKey) hasKey = true;
  }
  // The key is selected even when no column shows it, because Refresh finds the current row again
  // by its key.
  if (!hasKey) select += (select.empty() ? "" : ", ") + std::string(main.szKey);
  if (select.empty()) select = "*";
  std::string sql = "SELECT " + select + " FROM " + main.szTable;
  for (size_t i = 1; i < m_tables.size(); ++i) {
    const CPelTableInfo& t = m_tables[i];
    if (!t.szTable || !t.szLink || !main.szKey) continue;
    sql += std::string(" LEFT JOIN ") + t.szTable + " ON " + t.szTable + "." + t.szLink + " = " + main.szTable + "." +
           main.szKey;
  }
  CString user = m_strUserWhere;
  if (m_pFilterHelper) {
    CString result;
    m_pFilterHelper->GetFilter(result, nullptr, m_strUserWhere);
    user = result;
  }
  std::string where;
  // Each condition gets its own parentheses, so an OR in one cannot reach into the other: "x=1 OR
  // x=2" with "y=3" becomes "(x=1 OR x=2) AND (y=3)".
  if (!user.IsEmpty()) where = "(" + std::string(user) + ")";
  if (!m_strFilterSql.IsEmpty()) where += (where.empty() ? "(" : " AND (") + std::string(m_strFilterSql) + ")";
  if (!where.empty()) sql += " WHERE " + where;
  if (!m_strSortField.IsEmpty()) sql += " ORDER BY " + std::string(m_strSortField) + (m_bSortAscending ? "" : " DESC");
  return CString(sql.c_str());
}

void CBaseCnt::OpenQuery() {
  CString sql = BuildQuery();
  // With no query to run, the present recordset stays as it is.
  if (sql.IsEmpty()) return;
  m_strLastError.Empty();
  try {
    CComPtr<IUnknown> connection;
    CComQIPtr<IVktDataFactory> factory(m_pInstance.p);
    // A factory without a read connection of its own reads over the module's select connection, below.
    if (factory) (void)factory->GetReadConnection(&connection);
    if (!connection) connection = CRtInstance::GetConnectionSelect();
    if (!connection) _com_issue_error(E_POINTER);
    _RecordsetPtr rs;
    HRESULT hr = AdoCreateInstance(CLSID_AdoRecordset, IID__Recordset, reinterpret_cast<void**>(&rs));
    if (FAILED(hr)) _com_issue_error(hr);
    // A client cursor keeps the fetched rows in this process; the location has to be chosen before
    // Open.
    rs->PutCursorLocation(adUseClient);
    rs->Open(_variant_t(_com_util::FromUtf8(static_cast<const char*>(sql)).c_str()),
             _variant_t(static_cast<IUnknown*>(connection)), adOpenStatic, adLockReadOnly, adCmdText);
    m_rs = rs;
  } catch (_com_error& e) {
    // A list that cannot be read shows no rows; the reason stays for the caller.
    _bstr_t description = e.Description();
    m_strLastError = description.length() ? static_cast<const char*>(description) : "";
    m_rs = nullptr;
  }
}

// Does nothing until both windows exist. The key and cell are noted first, because loading new
// rows can move the current position.
void CBaseCnt::Refresh() {
  if (!m_hWnd || !m_pGrid || !m_pGrid->m_hWnd) return;
  const _variant_t key = m_pGrid->GetID();
  ROWCOL row = 0, col = 0;
  const bool hadCell = m_pGrid->GetCurrentCell(&row, &col);
  {
    // The lock is confined to this block. OnGridCurRowChanged ignores calls while the grid is
    // locked, so the notices have to come after it.
    CGridLocker lock(m_pGrid);
    if (!m_bMainRecordset && !m_tables.empty()) OpenQuery();
    // A different recordset object needs the full setup in ApplyToGrid; for the same object the
    // grid refreshes what it already has.
    if (m_pGrid->OnGetRecordset() != m_rs.GetInterfacePtr()) {
      // New rows keep the order the person chose.
      const short sortField = m_pGrid->GetSortField();
      // The sort is remembered by field, not by column, and the column is looked up again after
      // ApplyToGrid, as the settings may place the field elsewhere.
      const BOOL ascending = m_pGrid->GetSortAscending();
      ApplyToGrid();
      const ROWCOL sortCol = sortField >= 0 ? m_pGrid->GetColFromField(sortField) : GX_INVALID;
      if (sortCol != GX_INVALID) m_pGrid->SortByCol(sortCol, ascending);
    } else {
      m_pGrid->OnRefresh();
    }
    if (hadCell) {
      // The row is found by key because its number may have changed. The column is limited to the
      // present column count; a key that is gone sets no cell here.
      ROWCOL found = m_pGrid->FindRowByID(key);
      if (found != GX_INVALID) m_pGrid->SetCurrentCell(found, std::min(col, m_pGrid->GetColCount()));
    }
  }
  FireRefreshed();
  ROWCOL cur = GX_INVALID, curCol = 0;
  OnGridCurRowChanged(m_pGrid->GetCurrentCell(&cur, &curCol) ? cur : GX_INVALID);
}

void CBaseCnt::RefreshGrid() {
  UpdateIfNeeded();
  Refresh();
}

// Without a grid window there is nothing to save, which counts as success.
BOOL CBaseCnt::UpdateIfNeeded() { return m_pGrid && m_pGrid->m_hWnd ? m_pGrid->Update() : TRUE; }

void CBaseCnt::SetSortField(const char* field, BOOL ascending) {
  m_strSortField = field ? field : "";
  m_bSortAscending = ascending != FALSE;
}

_variant_t CBaseCnt::GetCurrentID() const { return m_pGrid ? m_pGrid->GetID() : _variant_t(); }

// A current cell is not enough: its row must also map to a record, which leaves out rows whose
// record number is negative.
bool CBaseCnt::HasCurrentRow() const {
  ROWCOL row = 0, col = 0;
  return m_pGrid && m_pGrid->GetCurrentCell(&row, &col) && m_pGrid->GetRecordFromRow(row) >= 0;
}

// ---- menus and commands ----
void CBaseCnt::SetViewAppendMenu(UINT menuId, int subMenu, int defaultCommand) {
  m_nViewMenu = menuId;
  m_nViewSubMenu = subMenu;
  m_nDefaultCommand = defaultCommand;
}

void CBaseCnt::AddContextMenuEntry(const char* text, UINT command) {
  // Inserting at the front makes index 0 the latest entry for the two getters below;
  // ShowContextMenu walks backwards to show the order of adding.
  m_menuEntries.insert(m_menuEntries.begin(), {CString(text), command});
}

void CBaseCnt::SetRowCommands(UINT add, UINT edit, UINT remove) {
  m_rowCommands[ROW_ADD] = add;
  m_rowCommands[ROW_EDIT] = edit;
  m_rowCommands[ROW_DELETE] = remove;
}

// Adding works without a current row, while editing and deleting need one. The result tells
// whether the parent was sent the command, not how it dealt with it.
bool CBaseCnt::RunRowCommand(RowCommand command) {
  const UINT id = m_rowCommands[command];
  if (!id || (command != ROW_ADD && !HasCurrentRow())) return false;
  CWnd* parent = GetParent();
  if (!parent || !m_hWnd) return false;
  // The message has the form of a control notification: control id in the low word, command in the
  // high word, and this window as the sender.
  parent->SendMessage(WM_COMMAND, MAKEWPARAM(WORD(GetDlgCtrlID()), WORD(id)), reinterpret_cast<LPARAM>(m_hWnd));
  return true;
}

bool CBaseCnt::RunCommand(UINT command) {
  for (int c = ROW_ADD; c <= ROW_DELETE; ++c)
    if (command && m_rowCommands[c] == command) return RunRowCommand(RowCommand(c));
  return false;
}

void CBaseCnt::ShowContextMenu(CPoint point) {
  HMENU menu = ::CreatePopupMenu();
  if (!menu) return;
  static const char* const kRowTexts[] = {"Dodaj", "Zmień", "Usuń"};
  const bool row = HasCurrentRow();
  bool any = false;
  for (int c = ROW_ADD; c <= ROW_DELETE; ++c) {
    if (!m_rowCommands[c]) continue;
    ::AppendMenu(menu, MF_STRING | (c == ROW_ADD || row ? 0 : MF_GRAYED), m_rowCommands[c], kRowTexts[c]);
    any = true;
  }
  if (any && !m_menuEntries.empty()) ::AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
  // In the order they were added: the last added is at index 0.
  for (auto it = m_menuEntries.rbegin(); it != m_menuEntries.rend(); ++it)
    ::AppendMenu(menu, MF_STRING, it->second, it->first.GetString());
  if (::GetMenuItemCount(menu) > 0) {
    // A menu opened from the keyboard comes with coordinates of -1, so it is shown at the
    // container's top left corner.
    if (point.x == -1 || point.y == -1) {
      point = CPoint(0, 0);
      ClientToScreen(&point);
    }
    // TPM_RETURNCMD hands the choice back here instead of sending it to the window, so the routing
    // below can decide; 0 means the menu was dismissed.
    const UINT chosen =
        UINT(::TrackPopupMenu(menu, TPM_RIGHTBUTTON | TPM_RETURNCMD, point.x, point.y, 0, m_hWnd, nullptr));
    // A row command is the container's notification; an extra entry the parent's menu command.
    if (chosen && !RunCommand(chosen))
      if (CWnd* parent = GetParent()) parent->SendMessage(WM_COMMAND, MAKEWPARAM(WORD(chosen), 0), 0);
  }
  ::DestroyMenu(menu);
}

UINT CBaseCnt::GetContextMenuCommand(int index) const {
  return index >= 0 && size_t(index) < m_menuEntries.size() ? m_menuEntries[size_t(index)].second : 0;
}

CString CBaseCnt::GetContextMenuElement(int index) const {
  return index >= 0 && size_t(index) < m_menuEntries.size() ? m_menuEntries[size_t(index)].first : CString();
}

void CBaseCnt::OnUpdateSvcCmds(CCmdUI* ui, int kind) {
  if (!ui) return;
  // Kind 0 needs just a live grid; other kinds also need a current record.
  ui->Enable(m_pGrid && m_pGrid->m_hWnd && (kind == 0 || HasCurrentRow()));
}

void CBaseCnt::SetSelectParams(const std::vector<std::string>& columns, int, int, int) { m_selectColumns = columns; }

// Selects the first row whose value in the first select column begins with the text, ignoring
// case. It returns FALSE when no row matches or when the text or the columns are not set.
BOOL CBaseCnt::ShowSelectDlg(const char* text) {
  if (!m_pGrid || !m_pGrid->m_hWnd || m_selectColumns.empty() || !text || !*text) return FALSE;
  const _variant_t field(m_selectColumns.front().c_str());
  // Grid rows include the header rows: one header row and 5 records give 6 as the last row. A
  // negative record count is taken as 0.
  const ROWCOL last = m_pGrid->GetHeaderRows() + ROWCOL(std::max(0L, m_pGrid->OnGetRecordCount()));
  for (ROWCOL row = 1; row <= last; ++row)
    if (StartsWithNoCase(static_cast<const char*>(CGXAdoGrid::ValueToText(m_pGrid->GetValueFromRow(row, field))), text))
      return m_pGrid->SelectRowCol(row, 1);
  return FALSE;
}

void CBaseCnt::SetOption(int option, LONG value) { m_options[option] = value; }

// ---- observers and notices ----
void CBaseCnt::AttachObserver(CGridEvents* observer) {
  // Null and repeated observers are ignored, so one notice reaches an observer once.
  if (observer && std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end())
    m_observers.push_back(observer);
}

void CBaseCnt::DetachObserver(CGridEvents* observer) {
  m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), observer), m_observers.end());
}

void CBaseCnt::OnGridCurRowChanged(ROWCOL row) {
  if (!m_pGrid || m_pGrid->m_nLock) return;
  const _variant_t id = row == GX_INVALID ? _variant_t() : m_pGrid->GetID();
  const CString key = CGXAdoGrid::ValueToText(id);
  // Both are compared, because after a refresh the same row number can hold another record, or the
  // same record can stand in another row.
  if (row == m_nLastRow && key == m_strLastKey) return;
  // The new position is stored before anyone is told, so a nested call for the same row and key
  // stops at the check above.
  m_nLastRow = row;
  m_strLastKey = key;
  // Observers count without the header rows: grid row 3 under one header row is 2 for them, and 0
  // means no row.
  const ROWCOL shown = row == GX_INVALID ? 0 : row - m_pGrid->GetHeaderRows();
  // The loop runs over a copy, so an observer may attach or detach others during the call without
  // disturbing it.
  for (CGridEvents* o : std::vector<CGridEvents*>(m_observers)) o->OnCurRowChanged(shown);
  // The parent gets the key itself when it is one of the integer types tested below, and -1 for
  // other keys or no row.
  LPARAM value = -1;
  if (id.vt == VT_I4 || id.vt == VT_I2 || id.vt == VT_INT) value = LPARAM(LONG(_variant_t(id)));
  if (CWnd* parent = GetParent()) parent->SendMessage(VKT_WM_CURROWCHANGED, WPARAM(GetDlgCtrlID()), value);
}

void CBaseCnt::OnGridSelCountChanged(ROWCOL count) {
  for (CGridEvents* o : std::vector<CGridEvents*>(m_observers)) o->OnSelCountChanged(count);
}

void CBaseCnt::OnGridSortChanged() {
  for (CGridEvents* o : std::vector<CGridEvents*>(m_observers)) o->OnSortChanged();
}

void CBaseCnt::FireRefreshed() {
  // The summary is refreshed before the observers are told.
  RefreshSummary();
  for (CGridEvents* o : std::vector<CGridEvents*>(m_observers)) o->OnGridRefreshed();
}

void CBaseCnt::FireSetup() {
  for (CGridEvents* o : std::vector<CGridEvents*>(m_observers)) o->OnGridSetup();
}

void CBaseCnt::OnSize(UINT type, int cx, int cy) {
  CWnd::OnSize(type, cx, cy);
  // A size message can arrive while the grids do not exist yet; LayoutGrids checks for that.
  LayoutGrids(cx, cy);
}

void CBaseCnt::OnSetFocus(CWnd* oldWnd) {
  CWnd::OnSetFocus(oldWnd);
  // The container passes the focus on, so keyboard input goes to the grid.
  if (m_pGrid && m_pGrid->m_hWnd) m_pGrid->SetFocus();
}

void CBaseCnt::OnRefreshCommand() { Refresh(); }

LRESULT CBaseCnt::OnUiDescribe(WPARAM wParam, LPARAM lParam) {
  return m_pGrid && m_pGrid->m_hWnd ? m_pGrid->SendMessage(UI_WM_DESCRIBE, wParam, lParam) : 0;
}

// The classes from here on choose which grid CreateGridWindow makes when the caller has attached
// none; such a grid belongs to the container.
IMPLEMENT_DYNAMIC(CListCnt, CBaseCnt)
CBaseGrid* CListCnt::CreateDefaultGrid() { return new CListGrid; }

IMPLEMENT_DYNAMIC(CListCntEx, CListCnt)
CBaseGrid* CListCntEx::CreateDefaultGrid() { return new CListGridEx; }

IMPLEMENT_DYNAMIC(CEditCnt, CBaseCnt)
CBaseGrid* CEditCnt::CreateDefaultGrid() { return new CEditGrid; }
