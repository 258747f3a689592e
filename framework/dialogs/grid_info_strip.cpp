/*
 * Builds a short text of row numbers, paints it at the right edge of an owner window and lets the
 * user switch its parts on and off from a popup menu. The setters store a number and go through
 * OnInfoChanged, which rebuilds the text and invalidates its area; DrawInfo then paints it. Which
 * parts appear is a bit mask read from the host's user recordset at each build and written by
 * SaveInfoFlags. While the row count is negative, nothing is drawn and no menu opens.
 */
#include "framework/dialogs/grid_info_strip.h"

#include "morfalon/rt_instance.h"
#include "platform/ado/ado.h"
#include "platform/com/comdef.h"

namespace {

struct MenuBit {
  UINT id;
  const char* text;
  long bit;
};
// In the order the menu shows them.
constexpr MenuBit kMenuBits[] = {
    {ID_GRIDINFO_CURRENTROW, "Pokazuj nr bieżącego wiersza", GRIDINFO_CURRENTROW},
    {ID_GRIDINFO_SELECTED, "Pokazuj liczbę zaznaczonych wierszy", GRIDINFO_SELECTED},
    {ID_GRIDINFO_ROWCOUNT, "Pokazuj liczbę wierszy\t", GRIDINFO_ROWCOUNT},
};

CString Narrow(const std::wstring& text) { return CString(text.c_str()); }

}  // namespace

// For row 3, 2 selected and 120 rows, flags 7 give "3/2/120", flags 5 give "2/120" and flags 1
// give "/120".
std::wstring CGridInfoImpl::FormatInfoText(long flags, int currentRow, int selected, int rowCount) {
  std::wstring text;
  if (flags <= 0) return text;
  if (flags & GRIDINFO_CURRENTROW) text = std::to_wstring(currentRow);
  if (flags & GRIDINFO_SELECTED) {
    if (!text.empty()) text += L"/";
    text += std::to_wstring(selected);
  }
  if (flags & GRIDINFO_ROWCOUNT) text += L"/" + std::to_wstring(rowCount);
  return text;
}

std::wstring CGridInfoImpl::BuildText() {
  m_strText = FormatInfoText(GetInfoFlags(), GetCurrentRow(), m_nSelectedCount, m_nRowCount);
  return m_strText;
}

long CGridInfoImpl::GetInfoFlags() {
  try {
    CComPtr<IVktInstance> instance = CRtInstance::GetInstance();
    if (!instance) return 0;
    CComPtr<IUnknown> param;
    if (FAILED(instance->GetParam(6, &param)) || !param) return 0;
    _RecordsetPtr user;
    user.QueryFrom(param);
    if (!user || user->GetadoEOF()) return 0;
    const _variant_t value = user->GetCollect(L"uz_RodzajInfoOWierszachListy");
    // A value of another type, such as a database NULL, counts as 0 and hides the text.
    return value.vt == VT_I4 ? value.lVal : 0;
  } catch (const _com_error&) {
    return 0;
  }
}

void CGridInfoImpl::GetInfoRect(RECT* rect) {
  *rect = RECT{};
  if (m_pOwner && m_pOwner->m_hWnd) m_pOwner->GetClientRect(rect);
}

void CGridInfoImpl::InvalidateText() {
  if (m_strText.empty()) return;
  CRect area;
  GetInfoRect(&area);
  CClientDC dc(m_pOwner);
  area.left = area.right - dc.GetTextExtent(Narrow(m_strText)).cx;
  m_pOwner->InvalidateRect(&area);
}

void CGridInfoImpl::OnInfoChanged() {
  if (!m_pOwner || !m_pOwner->m_hWnd) return;
  // The area is measured from m_strText, so it is invalidated before and after the rebuild. Going
  // from 100 to 99, the new area alone would miss the left edge of the old, wider text.
  InvalidateText();
  BuildText();
  InvalidateText();
}

void CGridInfoImpl::SetRowCount(int n) {
  m_nRowCount = n;
  OnInfoChanged();
}

void CGridInfoImpl::SetCurrentRow(int n) {
  m_nCurrentRow = n;
  // Before the first row count the number is only stored; SetRowCount then shows it.
  if (HasRowCount()) OnInfoChanged();
}

void CGridInfoImpl::SetSelectedCount(int n) {
  m_nSelectedCount = n;
  if (HasRowCount()) OnInfoChanged();
}

void CGridInfoImpl::DrawInfo(CDC* dc) {
  if (!HasRowCount() || !dc) return;
  const std::wstring text = BuildText();
  if (text.empty()) return;
  CRect area;
  GetInfoRect(&area);
  dc->SetTextColor(GetSysColor(COLOR_WINDOWTEXT));
  dc->DrawText(Narrow(text), &area, DT_RIGHT | DT_SINGLELINE);
}

bool CGridInfoImpl::SaveInfoFlags(long flags) {
  try {
    CComPtr<IVktInstance> instance = CRtInstance::GetInstance();
    CComQIPtr<IVktUserContext> context(instance);
    LONG user = 0;
    if (!context || FAILED(context->GetUserId(&user))) return false;
    _ConnectionPtr connection;
    connection.QueryFrom(CRtInstance::GetConnection());
    if (!connection) return false;
    wchar_t statement[128];
    // At most 71 fixed characters and two longs of 11 each, 93 in all, so the buffer holds the
    // statement and its terminator.
    swprintf(statement, 128, L"UPDATE pd_Uzytkownik SET uz_RodzajInfoOWierszachListy = %ld WHERE uz_Id = %ld", flags,
             long(user));
    connection->Execute(_bstr_t(statement), nullptr, adCmdText | adExecuteNoRecords);
    return true;
  } catch (const _com_error&) {
    return false;
  }
}

void CGridInfoImpl::ShowInfoMenu(POINT screen) {
  if (!HasRowCount() || !IsInfoMenuEnabled() || !m_pOwner) return;
  const long flags = GetInfoFlags();
  CMenu menu;
  if (!menu.CreatePopupMenu()) return;  // no menu to show
  for (const MenuBit& item : kMenuBits)
    menu.AppendMenu(MF_STRING | ((flags & item.bit) ? MF_CHECKED : 0), item.id, item.text);
  // TPM_RETURNCMD returns the chosen id here; a dismissed menu returns 0, which matches no item
  // and leaves the flags unchanged.
  const UINT chosen = UINT(menu.TrackPopupMenu(TPM_RETURNCMD, screen.x, screen.y, m_pOwner));
  long changed = flags;
  for (const MenuBit& item : kMenuBits)
    if (item.id == chosen) changed ^= item.bit;
  if (changed == flags) return;
  // A failed store ends the action: the lists keep showing what is stored.
  if (!SaveInfoFlags(changed)) return;
  try {
    CComPtr<IVktInstance> instance = CRtInstance::GetInstance();
    if (instance) {
      if (const HRESULT hr = instance->RefreshAllServices(CLSID_NULL, rhtRefresh, _variant_t()); FAILED(hr))
        _com_issue_error(hr);
    }
  } catch (const _com_error&) {
    // The flags are stored; the lists show them at their next refresh.
  }
  // Runs after the host's refresh because GetInfoFlags reads the host's recordset, not the table
  // just updated.
  OnInfoChanged();
}
