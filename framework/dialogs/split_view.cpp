/*
 * Shows a view split into two panes with a draggable bar, and builds on it a list view with an
 * upper grid of records and a lower grid for details of the current row. m_paneArea,
 * m_nSplitterPos and m_nSecondPaneSize hold the geometry: a layout or a drag updates them,
 * LayoutPanes moves the panes to match, and painting and hit testing read them. CVktSplitGridView
 * hands its WHERE conditions to the containers before they refresh, and passes object commands to
 * m_pCommOps. Notices of the upper grid travel through m_listener to the information strip.
 */
#include "framework/dialogs/split_view.h"

#include <algorithm>

#include "morfalon/pel_stock.h"
#include "platform/grid/gxcore.h"
#include "platform/mfc/gdi.h"
#include "platform/mfc/winuser.h"

IMPLEMENT_DYNAMIC(CVktSplitView, CVktServiceView)
IMPLEMENT_DYNAMIC(CVktSplitGridView, CVktSplitView)

// ---- CVktSplitView ---------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CVktSplitView, CVktServiceView)
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
ON_WM_SETCURSOR()
END_MESSAGE_MAP()

CVktSplitView::CVktSplitView(CComVktService* service, IVktWnd* parentWindow, IVktInstance* instance)
    : CVktServiceView(service, parentWindow, instance) {
  m_bEnterEdits = 1;
}

// Obtains the panes from two virtual hooks, then shares out the area left by the docked bars. With
// stacked panes, an area from 0 to 413 and a 13 pixel bar, each gets (413 - 13) / 2 = 200: the bar
// lies at 200 and the lower pane starts at 213.
BOOL CVktSplitView::CreateChildWindows(LPCREATESTRUCT cs) {
  if (!CVktServiceView::CreateChildWindows(cs)) return FALSE;
  m_pMainPane = CreateMainPane();
  m_pSecondPane = CreateSecondPane();
  // Both hooks must deliver a window. Their defaults return null, so a class that leaves one out
  // fails here, before anything joins m_children.
  if (!m_pMainPane || !m_pSecondPane) return FALSE;
  m_children.push_back(m_pMainPane);
  m_children.push_back(m_pSecondPane);
  m_pMainPane->SetDlgCtrlID(int(VKT_ID_MAIN_PANE));
  m_pSecondPane->SetDlgCtrlID(int(VKT_ID_SECOND_PANE));

  CRect rect(cs->x, cs->y, cs->x + cs->cx, cs->y + cs->cy);
  rect.DeflateRect(m_nBorder, m_nBorder);
  CRect area;
  RepositionBars(0, 0xFFFF, VKT_ID_MAIN_PANE, 0, &area, &rect, TRUE);
  if (m_nOrientation == 0) {
    const int mainHeight = (area.bottom - m_nBar - area.top) / 2;
    m_pMainPane->MoveWindow(area.left, area.top, area.Width(), mainHeight);
    m_nSplitterPos = area.top + mainHeight;
    // -1 means that no size is set yet and gives half of the free height. The result is stored
    // because UpdateSplitter later derives the bar's position from it.
    const int second = m_nSecondPaneSize != -1 ? m_nSecondPaneSize : (area.bottom - m_nBar - area.top) / 2;
    m_nSecondPaneSize = second;
    m_pSecondPane->SetWindowPos(m_pMainPane, area.left, area.top + mainHeight + m_nBar, area.Width(), second,
                                SWP_NOACTIVATE);
  } else {
    const int mainWidth = (area.right - m_nBar - area.left) / 2;
    m_pMainPane->MoveWindow(area.left, area.top, mainWidth, area.Height());
    m_nSplitterPos = area.left + mainWidth;
    m_nSecondPaneSize = mainWidth;
    m_pSecondPane->SetWindowPos(m_pMainPane, area.left + mainWidth + m_nBar, area.top, mainWidth, area.Height(),
                                SWP_NOACTIVATE);
  }
  m_paneArea = area;
  return TRUE;
}

void CVktSplitView::RecalcLayout() {
  CRect client;
  GetClientRect(&client);
  client.DeflateRect(m_nBorder, m_nBorder);
  CRect area;
  RepositionBars(0, 0xFFFF, GetPaneId(), 0, &area, &client, TRUE);
  // Must be stored before UpdateSplitter, which measures the bar's position from the edges of this
  // area and then calls LayoutPanes.
  m_paneArea = area;
  UpdateSplitter();
  InvalidateRect(&m_paneArea, TRUE);
}

CRect CVktSplitView::PaneRect(CWnd* pane) const {
  CRect rect;
  // A missing or destroyed pane yields an empty rectangle.
  if (!pane || !pane->IsWindow()) return rect;
  pane->GetClientRect(&rect);
  pane->MapWindowPoints(const_cast<CVktSplitView*>(this), &rect);
  return rect;
}

// Measures the bar back from the far edge, so when the view is resized the second pane keeps its
// size and the main pane takes up the change.
void CVktSplitView::UpdateSplitter() {
  if (!m_pMainPane || !m_pSecondPane) return;
  const CRect main = PaneRect(m_pMainPane);
  if (m_nOrientation == 0) {
    // The main pane has not moved yet, so the difference tells how far the area's top has shifted.
    // If it goes from 50 to 80, the lower pane loses 30, the bar moves down by 30 and the upper
    // pane keeps its height.
    m_nSecondPaneSize += main.top - m_paneArea.top;
    m_nSecondPaneSize = std::max(m_nSecondPaneSize, m_nMinSecondPaneSize);
    // In too small an area the bar stops at the top edge. m_nSecondPaneSize is not cut, so the
    // pane regains its size when the view grows.
    m_nSplitterPos = std::max(int(m_paneArea.bottom) - m_nBar - m_nSecondPaneSize, int(m_paneArea.top));
  } else {
    m_nSplitterPos = std::max(int(m_paneArea.right) - m_nSecondPaneSize - m_nBar, int(m_paneArea.left));
  }
  LayoutPanes();
}

void CVktSplitView::LayoutPanes() {
  if (!m_pMainPane || !m_pSecondPane) return;
  // The upper pane starts where the docked panes end: left where it was, a later layout would count
  // the same move of the docked panes once more.
  const CRect& a = m_paneArea;
  // One batch moves both panes together. Each DeferWindowPos may return a different handle, which
  // the next call has to use.
  HDWP batch = BeginDeferWindowPos(2);
  const UINT flags = SWP_NOACTIVATE | SWP_NOZORDER;
  if (m_nOrientation == 0) {
    batch = DeferWindowPos(batch, m_pMainPane->m_hWnd, nullptr, a.left, a.top, a.Width(),
                           std::max(0, m_nSplitterPos - int(a.top)), flags);
    // With the area's bottom at 400, the bar at 250 and 13 thick, this pane starts at 263 and is
    // 137 high. std::max turns a negative height into 0 when the bar lies too low.
    batch = DeferWindowPos(batch, m_pSecondPane->m_hWnd, nullptr, a.left, m_nSplitterPos + m_nBar, a.Width(),
                           std::max(0, int(a.bottom) - m_nBar - m_nSplitterPos), flags);
  } else {
    batch = DeferWindowPos(batch, m_pMainPane->m_hWnd, nullptr, a.left, a.top,
                           std::max(0, m_nSplitterPos - int(a.left)), a.Height(), flags);
    batch = DeferWindowPos(batch, m_pSecondPane->m_hWnd, nullptr, m_nSplitterPos + m_nBar, a.top,
                           std::max(0, int(a.right) - m_nBar - m_nSplitterPos), a.Height(), flags);
  }
  EndDeferWindowPos(batch);
}

// PtInRect leaves out the right and bottom edges, so a 13 pixel bar at 200 is hit from 200 to 212.
CRect CVktSplitView::BarRect() const {
  if (m_nOrientation == 0) return CRect(m_paneArea.left, m_nSplitterPos, m_paneArea.right, m_nSplitterPos + m_nBar);
  return CRect(m_nSplitterPos, m_paneArea.top, m_nSplitterPos + m_nBar, m_paneArea.bottom);
}

void CVktSplitView::OnLButtonDown(UINT flags, CPoint point) {
  if (BarRect().PtInRect(point)) {
    // The capture keeps mouse moves coming when the cursor leaves the view, and it is also the
    // sign of a running drag that OnMouseMove tests.
    SetCapture();
    m_nDragAnchor = m_nOrientation == 0 ? point.y : point.x;
  }
  CVktServiceView::OnLButtonDown(flags, point);
}

void CVktSplitView::OnLButtonUp(UINT flags, CPoint point) {
  // Giving up the capture ends the drag. No last update is needed, as OnMouseMove has already
  // applied the position.
  if (GetCapture() == this) ReleaseCapture();
  CVktServiceView::OnLButtonUp(flags, point);
}

void CVktSplitView::OnMouseMove(UINT, CPoint point) {
  if (GetCapture() != this || !m_pMainPane || !m_pSecondPane) return;
  const CRect main = PaneRect(m_pMainPane);
  const CRect second = PaneRect(m_pSecondPane);
  const int half = m_nBar / 2;
  const int anchor = m_nDragAnchor;
  if (m_nOrientation == 0) {
    const int y = point.y;
    // The bar moves by the distance from the last anchor, which keeps the spot where it was
    // grabbed: bar at 200, anchor 205 and cursor 215 give 210.
    const int newPos = m_nSplitterPos + y - anchor;
    // A move that breaks either minimum is dropped with the anchor unchanged, so bar and cursor
    // keep their offset when the cursor returns. m_nMinSplitterPos is a position in the view, not
    // a height of the upper pane.
    if (second.bottom - newPos - m_nBar < m_nMinSecondPaneSize) return;
    if (newPos < m_nMinSplitterPos) return;
    // With the anchor past an end, only a move further out is applied, and the clamp holds the bar
    // at that end. A move back just shifts the anchor, so the bar waits until the cursor is over
    // the panes again.
    const bool inside = anchor >= main.top + half && anchor <= second.bottom - half;
    if (inside || (anchor < main.top && y < anchor) || (anchor > second.bottom && y > anchor)) {
      // std::clamp needs a lower limit no greater than the upper one; the inner std::max ensures
      // it when there is less room than the bar takes.
      m_nSplitterPos = std::clamp(newPos, int(main.top), std::max(int(main.top), int(second.bottom) - m_nBar));
      // Without this the next RecalcLayout would put the bar back where it was before the drag.
      // With the lower edge at 413 and the bar at 210 the size becomes 190.
      m_nSecondPaneSize = second.bottom - m_nSplitterPos - m_nBar;
      LayoutPanes();
      InvalidateRect(&m_paneArea, TRUE);
    }
    m_nDragAnchor = y;
  } else {
    const int x = point.x;
    const int newPos = m_nSplitterPos + x - anchor;
    const bool inside = anchor >= main.left + half && anchor <= second.right - half;
    // The same end rule as for stacked panes, measured along x.
    if (inside || (anchor < main.left && x < anchor) || (anchor > second.right && x > anchor)) {
      m_nSplitterPos = std::clamp(newPos, int(main.left), std::max(int(main.left), int(second.right) - m_nBar));
      m_nSecondPaneSize = second.right - m_nSplitterPos - m_nBar;
      LayoutPanes();
      InvalidateRect(&m_paneArea, TRUE);
    }
    m_nDragAnchor = x;
  }
}

BOOL CVktSplitView::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) {
  if (m_pMainPane) {
    POINT pt{};
    // WM_SETCURSOR carries no coordinates, so the position is asked of the system and converted
    // from the screen to the view.
    GetCursorPos(&pt);
    ScreenToClient(&pt);
    const CRect main = PaneRect(m_pMainPane);
    const CRect bar = m_nOrientation == 0 ? CRect(main.left, m_nSplitterPos, main.right, m_nSplitterPos + m_nBar)
                                          : CRect(m_nSplitterPos, main.top, m_nSplitterPos + m_nBar, main.bottom);
    if (bar.PtInRect(pt)) {
      ::SetCursor(CPelStock::GetPelCursor(m_nOrientation == 0 ? 1 : 2));
      // TRUE ends the handling, so the base class cannot replace the cursor just set.
      return TRUE;
    }
  }
  return CVktServiceView::OnSetCursor(wnd, hitTest, message);
}

void CVktSplitView::OnPaint() {
  // Has to come before the early return: CPaintDC validates the update region, and without it
  // Windows would keep sending WM_PAINT.
  CPaintDC dc(this);
  if (!CPelStock::GetColorPen(16)) return;
  const int l = m_paneArea.left, t = m_paneArea.top, r = m_paneArea.right, b = m_paneArea.bottom;
  const int p = m_nSplitterPos, w = m_nBar;
  if (m_nOrientation == 0) {
    // Two lines with slanted ends form the bar. At p = 200 and w = 13 the upper one runs at 205
    // and the lower at 200 + 13 - 6 = 207.
    const POINT upper[] = {{l, p + 3}, {l + 2, p + 5}, {r - 3, p + 5}, {r, p + 2}};
    const POINT lower[] = {{r, p + w - 3}, {r - 3, p + w - 6}, {l + 2, p + w - 6}, {l - 1, p + w - 3}};
    dc.Polyline(upper, 4);
    dc.Polyline(lower, 4);
  } else {
    const POINT left[] = {{p + 3, t}, {p + 5, t + 2}, {p + 5, b - 2}, {p + 3, b}};
    const POINT right[] = {{p + w - 3, t}, {p + w - 5, t + 2}, {p + w - 5, b - 2}, {p + w - 3, b}};
    dc.Polyline(left, 4);
    dc.Polyline(right, 4);
  }
}

// ---- the grid-event listener -----------------------------------------------------------------------

void CGridEventsImpl::UpdateRowCount() {
  try {
    if (!m_pStrip || !m_pContainer) return;
    CBaseGrid* grid = m_pContainer->GetGrid();
    if (grid && grid->m_hWnd) m_pStrip->SetRowCount(int(grid->GetRecordCountFromRecordset()));
  } catch (...) {
    // The strip keeps the count it showed.
  }
}

// m_pStrip stays null until SetFilterWnd receives a filter pane, so notices that come earlier are
// dropped.
void CGridEventsImpl::UpdateSelCount(ROWCOL count) {
  if (m_pStrip) m_pStrip->SetSelectedCount(int(count));
}

void CGridEventsImpl::UpdateCurRow(ROWCOL row) {
  if (m_pStrip) m_pStrip->SetCurrentRow(int(row));
}

// A grid without a configuration counts as not allowing multiple selection.
void CGridEventsImpl::UpdateSelectAll() {
  if (m_pStrip && m_pContainer)
    m_pStrip->SetSelectAll(m_pContainer->HasGridCfg() && m_pContainer->GetGridCfg().allowMultiSelect);
}

// ---- the upper list's condition and the grids' values ---------------------------------------------------

void CSplitViewFilterHelper::GetFilter(CString& result, void*, const CString& userWhere) {
  // Starts from the user's condition, adds the selection filter when it is on, and joins the
  // view's SQL last. The parentheses keep an OR inside its own part: "a=1 OR b=2" and "c=3" give
  // "(a=1 OR b=2) AND (c=3)". When one part is empty the other is used alone.
  CString text = userWhere;
  if (m_pView->IsSelectionFilterOn()) m_pView->AppendSelectionFilter(text, nullptr);
  const CString filterSql = m_pView->GetFilterSql();
  if (filterSql.IsEmpty())
    result = text;
  else if (text.IsEmpty())
    result = filterSql;
  else
    result = "(" + text + ") AND (" + filterSql + ")";
}

// ---- CVktSplitGridView -------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CVktSplitGridView, CVktSplitView)
ON_MESSAGE(VKT_WM_CURROWCHANGED, &CVktSplitGridView::OnCurRowChangedMsg)
ON_UPDATE_COMMAND_UI_RANGE(VKT_ID_EDIT, VKT_ID_DUPLICATE + 15, &CVktSplitGridView::OnUpdateListRange)
ON_COMMAND_RANGE(VKT_ID_OWN_FLAG_SET, VKT_ID_OWN_FLAG_REMOVE, &CVktSplitGridView::OnOwnFlag)
ON_MESSAGE(VKT_WM_OWN_FLAG_COLUMN, &CVktSplitGridView::OnOwnFlagColumn)
ON_UPDATE_COMMAND_UI_RANGE(VKT_ID_OWN_FLAG_SET, VKT_ID_OWN_FLAG_REMOVE, &CVktSplitGridView::OnUpdateOwnFlags)
END_MESSAGE_MAP()

CVktSplitGridView::CVktSplitGridView(CComVktService* service, IVktWnd* parentWindow, IVktInstance* instance)
    : CGridEventsInServiceImpl<CVktSplitView>(service, parentWindow, instance) {
  m_pCommOps = std::make_unique<CVktGridViewCommOpHelper>(instance, service, &m_upper);
  m_pGridHelper = std::make_unique<CErpSplitGridHelper>(&m_upper, &m_lower, instance);
  // m_filterHelper is declared before m_upper, so it is destroyed after the container that was
  // given it.
  m_upper.SetFilterHelper(&m_filterHelper);
  m_listener.m_pContainer = &m_upper;
  m_upper.AttachObserver(&m_listener);
  LONG module = 0;
  if (service && SUCCEEDED(service->GetModuleId(&module)) && module > 0) m_pGridHelper->SetForAllGrids(module);
}

CVktSplitGridView::~CVktSplitGridView() {
  // Detached first, so that notices sent while the windows are destroyed no longer reach the
  // listener.
  m_upper.DetachObserver(&m_listener);
  if (m_upper.m_hWnd) m_upper.DestroyWindow();
  if (m_lower.m_hWnd) m_lower.DestroyWindow();
}

CWnd* CVktSplitGridView::CreateMainPane() {
  CString caption;
  GetCaption(caption, 0);
  m_upper.SetTitle(caption);
  if (CWnd* filter = GetDlgItem(int(VKT_ID_FILTER_PANE))) m_upper.SetSubtitle(filter->GetWindowTextString());
  // The empty rectangle is enough, since CVktSplitView::CreateChildWindows moves the pane to its
  // place.
  if (!m_upper.Create(WS_EX_CONTROLPARENT, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, CRect(), this,
                      VKT_ID_MAIN_PANE))
    return nullptr;
  return &m_upper;
}

CWnd* CVktSplitGridView::CreateSecondPane() {
  if (!m_bHasSecondGrid) return nullptr;
  CString caption;
  GetCaption(caption, 0);
  m_lower.SetTitle(caption);
  if (!m_lower.Create(WS_EX_CONTROLPARENT, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, CRect(), this,
                      VKT_ID_SECOND_PANE))
    return nullptr;
  return &m_lower;
}

BOOL CVktSplitGridView::CreateChildWindows(LPCREATESTRUCT createStruct) {
  if (!CGridEventsInServiceImpl<CVktSplitView>::CreateChildWindows(createStruct)) return FALSE;
  _variant_t id;
  // Announces the row that is current at the start, so a derived class can fill the lower list
  // without waiting for a row change. Ids that are not integers are not announced, as the hook
  // takes a LONG.
  if (CurrentId(&id) && (id.vt == VT_I4 || id.vt == VT_I2 || id.vt == VT_I8))
    OnCurrentRowChanged(VKT_ID_MAIN_PANE, LONG(id));
  return TRUE;
}

int CVktSplitGridView::OnActivateView() {
  const int result = CGridEventsInServiceImpl<CVktSplitView>::OnActivateView();
  OnGridInfoChanged();
  return result;
}

BOOL CVktSplitGridView::LoadViewCfg() {
  if (!CVktSplitView::LoadViewCfg()) return FALSE;
  ApplyWhere();
  return TRUE;
}

// Hands over the conditions without calling Refresh; RefreshGrids does both.
void CVktSplitGridView::ApplyWhere() {
  m_upper.SetUserWhere(GetWhere());
  m_lower.SetUserWhere(GetDetailWhere());
}

void CVktSplitGridView::RefreshGrids() {
  // The condition must be set before Refresh, and GetLastError is read after it, when it can tell
  // how that refresh went.
  m_upper.SetUserWhere(GetWhere());
  m_upper.ClearSelSum();
  if (m_upper.m_hWnd) m_upper.Refresh();
  // A predefined filter the database refuses leaves the list empty: the person is told why, once for it.
  const CString filterSql = GetFilterSql();
  if (m_upper.m_hWnd && !filterSql.IsEmpty() && !m_upper.GetLastError().IsEmpty()) {
    if (filterSql != m_strRefusedFilter) {
      // Noted before the box opens: its modal loop still dispatches messages, and a refresh run
      // from there must not show the same message again.
      m_strRefusedFilter = filterSql;
      AfxMessageBox(("Nie można odczytać listy z wybranym filtrem predefiniowanym: " +
                     std::string(static_cast<const char*>(m_upper.GetLastError())))
                        .c_str(),
                    MB_OK | MB_ICONERROR);
    }
  } else {
    // Forgetting the filter here lets the same one be reported again if it is refused later.
    m_strRefusedFilter.Empty();
  }
  if (CWnd* filter = GetDlgItem(int(VKT_ID_FILTER_PANE))) m_upper.SetSubtitle(filter->GetWindowTextString());
  if (m_bHasSecondGrid) {
    m_lower.SetUserWhere(GetDetailWhere());
    m_lower.ClearSelSum();
    if (m_lower.m_hWnd) m_lower.Refresh();
  }
}

int CVktSplitGridView::OnObjectChanged(REFCLSID clsid, tagRefreshType type, const VARIANT& context) {
  int result = CVktSplitView::OnObjectChanged(clsid, type, context);
  // A negative result from the base class stops the handling before the helper sees the change.
  if (result < 0) return result;
  result = m_pCommOps->OnObjectChanged(clsid, type, context);
  // Read after the helper has handled the change. For rhtRefresh the count is left to the
  // listener's OnGridRefreshed.
  if (type != rhtRefresh) m_listener.UpdateRowCount();
  return result;
}

LRESULT CVktSplitGridView::OnCurRowChangedMsg(WPARAM wParam, LPARAM lParam) {
  OnCurrentRowChanged(UINT(wParam), LONG(lParam));
  return 0;
}

// Returns false without a grid window, leaving *id untouched, and also for an empty or null id.
// The commands below do nothing in that case.
bool CVktSplitGridView::CurrentId(_variant_t* id) {
  CBaseGrid* grid = m_upper.GetGrid();
  if (!grid || !grid->m_hWnd) return false;
  *id = grid->GetID();
  return id->vt != VT_EMPTY && id->vt != VT_NULL;
}

void CVktSplitGridView::OnAddCommand(UINT id) {
  // AddObject fills newId, which is not used here; no current row is needed to add.
  _variant_t newId;
  // The helper tells the person of every failure an object, its dialog or its class meets, where it meets it.
  (void)m_pCommOps->AddObject(id, &newId);
}

void CVktSplitGridView::OnDuplicateCommand(UINT id) {
  _variant_t row, newId;
  // The helper tells the person of every failure an object, its dialog or its class meets, where it meets it.
  if (CurrentId(&row)) (void)m_pCommOps->DuplicateObject(row, id, &newId);
}

void CVktSplitGridView::OnDeleteCommand(UINT id) {
  _variant_t row;
  // The helper tells the person of every failure an object, its dialog or its class meets, where it meets it.
  if (CurrentId(&row)) (void)m_pCommOps->DeleteObject(row, id);
}

void CVktSplitGridView::OnEditCommand(UINT id) {
  _variant_t row;
  // The helper tells the person of every failure an object, its dialog or its class meets, where it meets it.
  if (CurrentId(&row)) (void)m_pCommOps->EditObject(row, id);
}

void CVktSplitGridView::OnShowCommand(UINT id) {
  _variant_t row;
  // The helper tells the person of every failure an object, its dialog or its class meets, where it meets it.
  if (CurrentId(&row)) (void)m_pCommOps->ShowObject(row, id);
}

void CVktSplitGridView::OnCtrlPCommand(UINT id) {
  _variant_t row;
  // The helper tells the person of every failure an object, its dialog or its class meets, where it meets it.
  if (CurrentId(&row)) (void)m_pCommOps->PrintObject(row, id);
}

void CVktSplitGridView::OnSelectAll() {
  CBaseGrid* grid = m_upper.GetGrid();
  if (grid && grid->m_hWnd) grid->SelectAllRows();
}

void CVktSplitGridView::SendToContainer(CBaseCnt& container, UINT command) {
  // A zero lParam and high word make this look like a menu command. SendMessage returns after the
  // container has handled it, so OnRefreshList finishes the upper grid's command before it sends
  // the lower one's.
  if (container.m_hWnd) container.SendMessage(WM_COMMAND, WPARAM(command), 0);
}

void CVktSplitGridView::OnFind() { SendToContainer(m_upper, ID_CNT_FIND); }
void CVktSplitGridView::OnFilter() { SendToContainer(m_upper, ID_CNT_FILTER); }

void CVktSplitGridView::OnRefreshList() {
  SendToContainer(m_upper, ID_CNT_REFRESH);
  SendToContainer(m_lower, ID_CNT_REFRESH);
}

// Grid filters that cannot be read back leave the grids unfiltered; filters that cannot be written are not
// remembered, and the rest of the view's layout is stored without them.
void CVktSplitGridView::RestoreGridFilters(IStream* stream) {
  if (stream) (void)m_pGridHelper->SetActiveFilters(stream);
}

void CVktSplitGridView::SaveGridFilters(IStream* stream) {
  // Here the helper writes to the stream that RestoreGridFilters later reads.
  if (stream) (void)m_pGridHelper->GetActiveFilters(stream);
}

BOOL CVktSplitGridView::PreTranslateMessage(MSG* message) {
  // The containers see the message before the view does, the upper one first, and the first to
  // take it ends the search.
  if (m_upper.m_hWnd && m_upper.PreTranslateMessage(message)) return TRUE;
  if (m_lower.m_hWnd && m_lower.PreTranslateMessage(message)) return TRUE;
  return CVktSplitView::PreTranslateMessage(message);
}
