/*
 * Shows the position tree of one element as flat rows in an editable grid and lets the person add
 * and remove user positions. The handler keeps the rows, the container shows them through the
 * grid, and the table definition says which templates fit where. An add or delete command takes
 * the current row's Id, has the pending edit written, consults the definition, changes the rows
 * through the handler and ends in AfterChange. The update handlers repeat the template searches to
 * decide what is offered. The engine exchanges the rows through GetCtrlRecordset and
 * SetCtrlRecordset, which do nothing until SetUpGrid has made the handler.
 */
#include "editing/grid_page.h"

#include "platform/com/variant_util.h"

namespace {
const CPelListInfo kList = {"DaneSprawozdania", "Dane sprawozdania"};
const CPelTableInfo kTables[] = {{"DaneSprawozdania", nullptr, "Id", nullptr}};

// GetCollect reads the current record, so the recordset must stand on a row: callers pass what
// RowAt returned or test for EOF first. A field without a usable number reads as 0.
LONG FieldLong(_Recordset* rs, const wchar_t* field) { return VariantToLongOr(rs->GetCollect(_variant_t(field)), 0); }
}  // namespace

IMPLEMENT_DYNAMIC(CSprawozdanieFinElementGridPage, CSprawozdanieFinElementPageBase)

BEGIN_MESSAGE_MAP(CSprawozdanieFinElementGridPage, CSprawozdanieFinElementPageBase)
ON_COMMAND(ESF_CMD_ADD_ABOVE, &CSprawozdanieFinElementGridPage::OnAddAbove)
ON_COMMAND(ESF_CMD_ADD_BELOW, &CSprawozdanieFinElementGridPage::OnAddBelow)
ON_COMMAND(ESF_CMD_ADD_CHILD, &CSprawozdanieFinElementGridPage::OnAddChild)
ON_COMMAND(ESF_CMD_DELETE_POSITION, &CSprawozdanieFinElementGridPage::OnDeletePosition)
ON_COMMAND(ESF_CMD_CLEAR_VALUE, &CSprawozdanieFinElementGridPage::OnClearValue)
ON_UPDATE_COMMAND_UI(ESF_CMD_ADD_ABOVE, &CSprawozdanieFinElementGridPage::OnUpdateAddAbove)
ON_UPDATE_COMMAND_UI(ESF_CMD_ADD_BELOW, &CSprawozdanieFinElementGridPage::OnUpdateAddBelow)
ON_UPDATE_COMMAND_UI(ESF_CMD_ADD_CHILD, &CSprawozdanieFinElementGridPage::OnUpdateAddChild)
ON_UPDATE_COMMAND_UI(ESF_CMD_DELETE_POSITION, &CSprawozdanieFinElementGridPage::OnUpdateDeletePosition)
ON_UPDATE_COMMAND_UI(ESF_CMD_CLEAR_VALUE, &CSprawozdanieFinElementGridPage::OnUpdateClearValue)
ON_WM_CONTEXTMENU()
END_MESSAGE_MAP()

CSprawozdanieFinElementGridPage::CSprawozdanieFinElementGridPage(CComVktObject* object, CEsfXmlDialogAdapter* engine)
    : CSprawozdanieFinElementPageBase(object, engine, ESF_PAGE_GRID), m_pGrid(new CEsfRecordsetEditGrid) {
  m_pGrid->SetViewOnly(IsViewing());
  // The grid's own refusal message and the one CommitPendingEdit gives the dialog come from the
  // same function, so both name the cell alike.
  m_pGrid->SetRefusalText([this](ROWCOL row, ROWCOL col, const CString& typed, const std::string& reason) {
    return PendingCellError(row, col, typed, reason);
  });
  // From here on the container owns the grid; m_pGrid is a plain pointer and must not be deleted
  // by the page.
  m_cnt.AttachGrid(m_pGrid);
  m_cnt.SetViewAppendMenu(ESF_MENU_GRID_PAGE, 0, -1);
  SetColorWindowBkgnd(-1);
  m_hAccel = LoadAccelerators(AfxGetResourceHandle(), ESF_ACCEL_GRID_PAGE);
}

CSprawozdanieFinElementGridPage::~CSprawozdanieFinElementGridPage() {
  if (m_hAccel) DestroyAcceleratorTable(m_hAccel);
}

BOOL CSprawozdanieFinElementGridPage::PreTranslateMessage(MSG* pMsg) {
  // The page's keys are tried before the base class sees the message. A match is sent to this
  // window as a command and goes through the message map like a menu choice.
  if (m_hAccel && m_hWnd && TranslateAccelerator(m_hWnd, m_hAccel, pMsg)) return TRUE;
  return CSprawozdanieFinElementPageBase::PreTranslateMessage(pMsg);
}

void CSprawozdanieFinElementGridPage::SetReadOnly(BOOL readOnly) {
  CSprawozdanieFinElementPageBase::SetReadOnly(readOnly);
  // Viewing outweighs the argument: SetReadOnly(FALSE) on an element opened for viewing still
  // leaves the cells closed.
  m_pGrid->SetViewOnly(readOnly || IsViewing());
  if (m_pGrid->m_hWnd) m_pGrid->Redraw();
}

BOOL CSprawozdanieFinElementGridPage::OnInitDialog() {
  try {
    // The grid is set up before the base initialises the page, because rows handed to
    // SetCtrlRecordset are dropped while there is no handler. A database failure is reported and
    // the page still opens.
    SetUpGrid();
  } catch (const _com_error& e) {
    ReportFailure(e);
  }
  return CSprawozdanieFinElementPageBase::OnInitDialog();
}

// Each early return leaves the page without a working grid but usable by the dialog: without a
// handler GetCtrlRecordset returns null and the commands do nothing. The grid gets its table
// before the container is initialised on the rows, and the column settings can be changed only
// after Init has succeeded.
void CSprawozdanieFinElementGridPage::SetUpGrid() {
  const XmlDefTypElementu* type = m_pEngine ? m_pEngine->ElementType() : nullptr;
  const XmlDef* node = type ? FindGridDef(type, ESF_PAGE_GRID) : nullptr;
  if (!node || !node->m_pTable) return;
  const XmlDefTabela& table = *node->m_pTable;
  m_pGrid->SetTable(&table);
  m_pHandler = m_pEngine->CreateGridHandler();
  if (!m_pHandler) return;
  m_cnt.SetMainRecordset(m_pHandler->GetRecordset());
  m_cnt.SetConfig(&kList, nullptr, 0, kTables, 1, m_pObject ? m_pObject->GetInstance() : nullptr, kList.szName);
  if (!m_cnt.Init(GetDlgItem(ESF_CTRL_GRID))) return;
  m_pGrid->SetKeyField("Id");
  CMapCustGridCfg& cfg = m_cnt.GetGridCfg();
  for (size_t i = 0; i < cfg.columns.size(); ++i) {
    CCustColCfg& c = cfg.columns[i];
    // The first kFirstColumn fields hold the tree data of a row (Id, parent, level and the like),
    // which the code needs and the person does not see.
    if (i < size_t(CRecordsetHandler::kFirstColumn)) {
      c.visible = false;
      continue;
    }
    // Grid columns after the hidden ones follow the table definition in order: the column at
    // kFirstColumn shows m_columns[0], the next one m_columns[1]. A field beyond the definition
    // keeps its default settings.
    const size_t column = i - CRecordsetHandler::kFirstColumn;
    if (column >= table.m_columns.size()) continue;
    const XmlDefKolumna& k = table.m_columns[column];
    c.caption = CString(k.m_strCaption).str();
    c.width = k.m_nType == ESF_COL_TITLE || k.m_nType == ESF_COL_TAG ? 300 : 100;
    // Each cell is opened or closed by its position (CEsfRecordsetEditGrid).
    c.editable = true;
  }
  m_cnt.UpdateGridWndCfg();
}

void CSprawozdanieFinElementGridPage::AddFlexConstraints() {
  m_flex.AddFlexConstraint(ESF_CTRL_GRID, FLX_EXPANDRIGHT | FLX_EXPANDDOWN);
}

void CSprawozdanieFinElementGridPage::OnSaveData(CVktDataExchange&) {
  // Nothing is written to the element here; the engine takes the rows through GetCtrlRecordset.
  if (m_cnt.m_hWnd) m_cnt.RefreshGrid();
}

// A page whose container has no window cannot hold an open edit, so it reports success. On refusal
// the problem carries this page's template id and the grid's control id, by which it can be shown
// in the right place.
bool CSprawozdanieFinElementGridPage::CommitPendingEdit(EsfFieldError& problem) {
  if (!m_cnt.m_hWnd) return true;
  ROWCOL row = 0, col = 0;
  CString typed;
  std::string reason;
  if (m_pGrid->CommitPendingEdit(m_cnt, row, col, typed, reason)) return true;
  problem = MakeFieldError(PendingCellError(row, col, typed, reason), int32_t(GetTemplateID()), ESF_CTRL_GRID);
  return false;
}

std::string CSprawozdanieFinElementGridPage::PendingCellError(ROWCOL row, ROWCOL col, const CString& typed,
                                                              const std::string& reason) {
  std::string position, column;
  if (const XmlDefTabela* table = m_pGrid->GetTable()) {
    // ColumnOf gives an index into the table's columns; outside that range the message simply
    // names no column.
    const int i = m_pGrid->ColumnOf(col);
    if (i >= 0 && i < int(table->m_columns.size()))
      column = _com_util::ToUtf8(table->m_columns[size_t(i)].m_strCaption);
    for (const XmlDefKolumna& c : table->m_columns)
      if (c.m_nType == ESF_COL_TITLE) {
        // The first title column supplies the name of the position. A row without text there
        // leaves the name empty.
        const _variant_t label = m_pGrid->GetValueFromRow(row, _variant_t(c.m_strElement.c_str()));
        if (label.vt == VT_BSTR) position = _com_util::ToUtf8(label.bstrVal);
        break;
      }
  }
  return CEsfBaseEditGrid::PendingCellText(typed, column, position, reason);
}

_RecordsetPtr CSprawozdanieFinElementGridPage::GetCtrlRecordset(int) {
  if (!m_pHandler) return nullptr;
  // An edit still in the grid is written to the rows first, otherwise the caller would get the
  // values from before it. The control id is ignored because the page has a single grid.
  if (m_cnt.m_hWnd) m_cnt.UpdateIfNeeded();
  return m_pHandler->GetRecordset();
}

void CSprawozdanieFinElementGridPage::SetCtrlRecordset(int, _Recordset* recordset) {
  if (!m_pHandler || !recordset) return;
  // The handler takes the rows first and the grid is then given the handler's recordset, not the
  // argument, so that both work on the same rows. A null recordset leaves the present rows in
  // place.
  m_pHandler->ReplaceRecordset(recordset);
  if (m_cnt.m_hWnd) m_cnt.ReplaceMainRecordset(m_pHandler->GetRecordset(), TRUE);
}

void CSprawozdanieFinElementGridPage::ClearErrors() { m_pGrid->ClearErrors(); }

void CSprawozdanieFinElementGridPage::AddError(const EsfFieldError& error) {
  CSprawozdanieFinElementPageBase::AddError(error);
  m_pGrid->AddError(error);
}

// ---- rows -------------------------------------------------------------------------------------------
bool CSprawozdanieFinElementGridPage::CurrentRowId(int32_t& id) {
  if (!m_pGrid->m_hWnd) return false;
  const _variant_t value = m_pGrid->GetID();
  // With no current row the value is not an integer, and the callers then leave the rows alone.
  if (value.vt != VT_I4 && value.vt != VT_I2) return false;
  id = VariantToLongOr(value, 0);
  return true;
}

_RecordsetPtr CSprawozdanieFinElementGridPage::RowAt(int32_t id) {
  if (!m_pHandler) return nullptr;
  _RecordsetPtr rs = m_pHandler->GetRecordsetAtRow(id);
  // A search that found nothing leaves the recordset at its end, which is turned into null so
  // callers need a single test.
  return rs->GetadoEOF() || rs->GetBOF() ? nullptr : rs;
}

// Works on the definition, not on the rows: the result is a template that may stand directly above
// or below the row, and null means the command is not available there.
const XmlDefPozycja* CSprawozdanieFinElementGridPage::FindSiblingTemplate(bool below, int32_t rowId) {
  _RecordsetPtr row = RowAt(rowId);
  if (!row) return nullptr;
  const XmlDefTabela& table = *m_pHandler->Table();
  const int32_t def = FieldLong(row, kRsIdXmlDef);
  const XmlDefPozycja* candidate = nullptr;
  // Beside a user row another row of the same template may stand, on either side, so its own
  // definition is the candidate.
  if (VariantToLongOr(row->GetCollect(_variant_t(kRsUserPos)), 0) != 0) {
    candidate = FindPozycja(table.m_positions, def);
  } else {
    // A definition row is looked up among its parent's children. A row without a parent position
    // therefore gets no sibling.
    const XmlDefPozycja* parent = m_pHandler->GetRowPosition(FieldLong(row, kRsParentId));
    if (!parent) return nullptr;
    const auto& children = parent->m_children;
    auto it = std::find(children.begin(), children.end(), def);
    if (it == children.end()) return nullptr;
    // The other alternatives of the row's choice stand beside it in the list but never in the part.
    const XmlDefPozycja* own = FindPozycja(table.m_positions, def);
    // Alternatives of one choice share a key: the id of the first one, or m_nAlternativeOf in the
    // others. With 11 as the first and 12 having m_nAlternativeOf 11, both keys are 11, so from
    // row 11 the search below passes over 12 and looks at the next child.
    const auto sameChoice = [&](int32_t id) {
      const XmlDefPozycja* other = FindPozycja(table.m_positions, id);
      if (!own || !other || other == own) return false;
      const int32_t a = own->m_nAlternativeOf ? own->m_nAlternativeOf : own->m_nId;
      const int32_t b = other->m_nAlternativeOf ? other->m_nAlternativeOf : other->m_nId;
      return a == b;
    };
    if (below) {
      do ++it;
      while (it != children.end() && sameChoice(*it));
      if (it == children.end()) return nullptr;
    } else {
      do {
        if (it == children.begin()) return nullptr;
        --it;
      } while (sameChoice(*it));
    }
    candidate = FindPozycja(table.m_positions, *it);
  }
  // The neighbour counts only if it is a user template; a fixed neighbour means nothing can be
  // inserted between the two.
  return candidate && candidate->m_bUserPosition ? candidate : nullptr;
}

// Picks the first user template among the children of the row's definition and works out where in
// the flat list the new row belongs. On null the position is left unset.
const XmlDefPozycja* CSprawozdanieFinElementGridPage::FindChildTemplate(int32_t rowId, LONG& position) {
  _RecordsetPtr row = RowAt(rowId);
  if (!row) return nullptr;
  const XmlDefPozycja* own = m_pHandler->GetRowPosition(rowId);
  if (!own) return nullptr;
  const XmlDefTabela& table = *m_pHandler->Table();
  const XmlDefPozycja* pattern = nullptr;
  const XmlDefPozycja* next = nullptr;
  for (int32_t child : own->m_children) {
    const XmlDefPozycja* c = FindPozycja(table.m_positions, child);
    if (!c) continue;
    if (!pattern) {
      if (c->m_bUserPosition) pattern = c;
    } else if (!c->m_bUserPosition) {
      // The first fixed child after the template marks the end of the user rows, so the new row
      // has to come before it.
      next = c;
      break;
    }
  }
  if (!pattern) return nullptr;
  // Say the row has Level 1 and Position 4. If fixed child 21 follows the template, the filter
  // seeks Level 2, IdXmlDef 21, Position above 4; found at 8, the new row takes 8 and stands last
  // among the user rows. With no fixed child after it, the first row of Level 1 or less after
  // Position 4 ends the subtree and gives the place.
  const LONG level = FieldLong(row, kRsLevel), at = FieldLong(row, kRsPosition);
  wchar_t criterion[128];
  if (next)
    swprintf(criterion, 128, L"Level = %ld AND IdXmlDef = %ld AND Position > %ld", long(level + 1), long(next->m_nId),
             long(at));
  else
    swprintf(criterion, 128, L"Level <= %ld AND Position > %ld", long(level), long(at));
  _RecordsetPtr rows = m_pHandler->GetRecordset();
  rows->PutFilter(_variant_t(criterion));
  if (!rows->GetadoEOF()) {
    position = FieldLong(rows, kRsPosition);
  } else {
    rows->PutFilter(_variant_t(L""));
    // Nothing follows, so the row goes to the end: with 9 rows it takes Position 10.
    position = rows->GetRecordCount() + 1;
  }
  return pattern;
}

// Inserts the row together with the fixed direct children of its template. Nested user templates
// are left out, as the person adds those one by one.
bool CSprawozdanieFinElementGridPage::AddUserRow(LONG position, int32_t parentId, const XmlDefPozycja* pattern) {
  const XmlDefTypElementu* type = m_pEngine ? m_pEngine->ElementType() : nullptr;
  const XmlDef* node = type ? FindGridDef(type, ESF_PAGE_GRID) : nullptr;
  if (!node || !node->m_pTable || !m_pHandler || !pattern) return false;
  const int32_t id = m_pHandler->AddPositionRow(position, parentId, pattern, true, false);
  LONG at = position;
  for (int32_t child : pattern->m_children) {
    const XmlDefPozycja* c = FindPozycja(node->m_pTable->m_positions, child);
    // Children follow their parent without a gap: a row at Position 5 gets its children at 6, 7
    // and so on.
    if (c && !c->m_bUserPosition) m_pHandler->AddPositionRow(++at, id, c, true, false);
  }
  AfterChange(id);
  return true;
}

void CSprawozdanieFinElementGridPage::AfterChange(int32_t currentId) {
  // A fresh sorted view: the Positions of the rows below the change moved. (The pending cell edit was
  // committed before the change: reading the rows again drops it.)
  m_cnt.ReplaceMainRecordset(m_pHandler->GetRecordset(), TRUE);
  // A delete passes 0, since there is no new row to make current.
  if (currentId) m_pGrid->PostAdd(_variant_t(LONG(currentId)));
  SetModified(TRUE);
  m_cnt.Refresh();
}

// ---- commands ---------------------------------------------------------------------------------------
void CSprawozdanieFinElementGridPage::OnAddAbove() {
  try {
    int32_t id = 0;
    // The pending edit is written before the rows change; if the container refuses it, the command
    // stops and nothing is inserted.
    if (!m_pHandler || !CurrentRowId(id) || !m_cnt.UpdateIfNeeded()) return;
    const XmlDefPozycja* pattern = FindSiblingTemplate(false, id);
    _RecordsetPtr row = pattern ? RowAt(id) : nullptr;
    // Taking the current row's own Position puts the new row in its place and moves the current
    // row down.
    if (row) AddUserRow(FieldLong(row, kRsPosition), FieldLong(row, kRsParentId), pattern);
  } catch (const _com_error& e) {
    ReportFailure(e);
  }
}

void CSprawozdanieFinElementGridPage::OnAddBelow() {
  try {
    int32_t id = 0;
    if (!m_pHandler || !CurrentRowId(id) || !m_cnt.UpdateIfNeeded()) return;
    const XmlDefPozycja* pattern = FindSiblingTemplate(true, id);
    _RecordsetPtr row = pattern ? RowAt(id) : nullptr;
    if (!row) return;
    const LONG level = FieldLong(row, kRsLevel), parent = FieldLong(row, kRsParentId);
    LONG position = 0;
    // The first later row outside the current row's subtree.
    wchar_t criterion[64];
    swprintf(criterion, 64, L"Level <= %ld", long(level));
    // The search skips one record because the current row itself meets the condition. With Levels
    // 2, 3, 3, 2 from Position 4 on, a row added below the first goes to Position 7, after both
    // children.
    row->Find(_bstr_t(criterion), 1, adSearchForward);
    if (!row->GetadoEOF()) {
      position = FieldLong(row, kRsPosition);
    } else {
      position = m_pHandler->GetRecordset()->GetRecordCount() + 1;
    }
    AddUserRow(position, parent, pattern);
  } catch (const _com_error& e) {
    ReportFailure(e);
  }
}

void CSprawozdanieFinElementGridPage::OnAddChild() {
  try {
    int32_t id = 0;
    if (!m_pHandler || !CurrentRowId(id) || !m_cnt.UpdateIfNeeded()) return;
    LONG position = 0;
    if (const XmlDefPozycja* pattern = FindChildTemplate(id, position)) AddUserRow(position, id, pattern);
  } catch (const _com_error& e) {
    ReportFailure(e);
  }
}

void CSprawozdanieFinElementGridPage::OnDeletePosition() {
  try {
    int32_t id = 0;
    if (!m_pHandler || !CurrentRowId(id) || !m_cnt.UpdateIfNeeded()) return;
    const XmlDefPozycja* position = m_pHandler->GetRowPosition(id);
    // Rows of the definition stay: only a user position goes, with everything below it.
    if (!position || !position->m_bUserPosition) return;
    // The children go with the row, since they could not be shown without their parent.
    if (!m_pHandler->DeleteSubtree(id)) return;
    m_pGrid->PostDel();
    AfterChange(0);
  } catch (const _com_error& e) {
    ReportFailure(e);
  }
}

void CSprawozdanieFinElementGridPage::OnClearValue() {
  try {
    m_pGrid->ClearCurrentValue();
  } catch (const _com_error& e) {
    ReportFailure(e);
  }
}

// Without a current row the command keeps the state it had. A failure while searching disables it
// quietly, because a message here would come up again at each update.
void CSprawozdanieFinElementGridPage::UpdateAddCommand(CCmdUI* ui, UINT command) {
  int32_t id = 0;
  if (!CurrentRowId(id)) return;
  try {
    LONG position = 0;
    const XmlDefPozycja* pattern = command == ESF_CMD_ADD_CHILD ? FindChildTemplate(id, position)
                                                                : FindSiblingTemplate(command == ESF_CMD_ADD_BELOW, id);
    // The command handlers do not test the lock themselves; it acts through the enabled state set
    // here.
    ui->Enable(!IsLocked() && pattern);
  } catch (const _com_error&) {
    ui->Enable(FALSE);
  }
}

void CSprawozdanieFinElementGridPage::OnUpdateAddAbove(CCmdUI* ui) { UpdateAddCommand(ui, ESF_CMD_ADD_ABOVE); }
void CSprawozdanieFinElementGridPage::OnUpdateAddBelow(CCmdUI* ui) { UpdateAddCommand(ui, ESF_CMD_ADD_BELOW); }
void CSprawozdanieFinElementGridPage::OnUpdateAddChild(CCmdUI* ui) { UpdateAddCommand(ui, ESF_CMD_ADD_CHILD); }

void CSprawozdanieFinElementGridPage::OnUpdateDeletePosition(CCmdUI* ui) {
  int32_t id = 0;
  if (!CurrentRowId(id) || !m_pHandler) return;
  try {
    if (!RowAt(id)) return;
    const XmlDefPozycja* position = m_pHandler->GetRowPosition(id);
    ui->Enable(!IsLocked() && position && position->m_bUserPosition);
  } catch (const _com_error&) {
    // An update handler runs at every idle pass: the command keeps its state, and choosing it reports.
  }
}

void CSprawozdanieFinElementGridPage::OnUpdateClearValue(CCmdUI* ui) { ui->Enable(!IsLocked()); }

void CSprawozdanieFinElementGridPage::OnContextMenu(CWnd*, CPoint pos) {
  HMENU menu = LoadMenu(AfxGetResourceHandle(), m_cnt.GetViewMenuId());
  if (!menu) return;
  if (HMENU popup = ::GetSubMenu(menu, 0)) {
    // The items take the states of the update handlers before the menu shows.
    CMenu wrapper;
    // CCmdUI needs a CMenu, so the popup is lent to a wrapper for the length of the loop.
    wrapper.Attach(popup);
    CCmdUI state;
    state.m_pMenu = &wrapper;
    state.m_nIndexMax = UINT(::GetMenuItemCount(popup));
    for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; ++state.m_nIndex) {
      state.m_nID = ::GetMenuItemID(popup, int(state.m_nIndex));
      // Separators have the id 0 and items opening a submenu have -1; neither has an update
      // handler.
      if (state.m_nID == 0 || state.m_nID == UINT(-1)) continue;
      state.DoUpdate(this, FALSE);
    }
    // The popup belongs to the loaded menu. Left attached, it would be destroyed by the wrapper's
    // destructor before it could be shown.
    wrapper.Detach();
    ::TrackPopupMenu(popup, TPM_RIGHTBUTTON, pos.x, pos.y, 0, m_hWnd, nullptr);
  }
  ::DestroyMenu(menu);
}
