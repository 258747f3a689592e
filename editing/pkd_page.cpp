/*
 * Keeps the entity's activity codes in one recordset, m_rs, which the list grid displays and the
 * engine supplies. Adding runs the PKD pick list and copies the chosen row into m_rs; removing
 * deletes the row selected in the grid. Both change m_rs first, then post the row's id to the grid
 * and mark the page modified. Without m_rs, or when the page is viewed or read-only, both commands
 * do nothing.
 */
#include "editing/pkd_page.h"

#include <iterator>

#include "interfaces/module.h"
#include "morfalon/vkt_controls.h"
#include "morfalon/vkt_view.h"
#include "platform/com/variant_util.h"

namespace {
// The field names here are the ones OnAdd writes and the filters on pkd_Id search, so they have to
// change together.
const CPelColInfo kPkdColumns[] = {
    {"pkd_Id", "id (1)", 0, PCI_KEY, nullptr, nullptr, 0, nullptr, 0, nullptr},
    {"pkd_Kod", "Kod", 20, 0, nullptr, nullptr, 0, nullptr, 0, nullptr},
    {"pkd_Opis", "Opis", 20, 0, nullptr, nullptr, 0, nullptr, 0, nullptr},
};
const CPelListInfo kPkdList = {"Pkd", "Pkd"};
const CPelTableInfo kPkdTable = {"Pkd", "sl_KodPKD", "pkd_Id", nullptr};
}  // namespace

IMPLEMENT_DYNAMIC(CWprowadzeniePPKodyPkd, CSprawozdanieFinElementPageBase)

BEGIN_MESSAGE_MAP(CWprowadzeniePPKodyPkd, CSprawozdanieFinElementPageBase)
ON_NOTIFY(VKT_NM_HYPERLINKCLICK, ESF_CTRL_PKD_ADD, &CWprowadzeniePPKodyPkd::OnAdd)
ON_NOTIFY(VKT_NM_HYPERLINKCLICK, ESF_CTRL_PKD_REMOVE, &CWprowadzeniePPKodyPkd::OnRemove)
END_MESSAGE_MAP()

CWprowadzeniePPKodyPkd::CWprowadzeniePPKodyPkd(CComVktObject* object, CEsfXmlDialogAdapter* engine)
    : CSprawozdanieFinElementPageBase(object, engine, ESF_PAGE_PKD) {
  m_cnt.SetConfig(&kPkdList, kPkdColumns, int(std::size(kPkdColumns)), &kPkdTable, 1,
                  object ? object->GetInstance() : nullptr, "Pkd");
  m_cnt.SetTitle("Pkd");
}

BOOL CWprowadzeniePPKodyPkd::OnInitDialog() {
  try {
    m_rs = m_pEngine ? m_pEngine->CreatePkdRecordset() : nullptr;
    if (m_rs) {
      // The container gets its recordset before Init creates the list on the control. If the
      // engine gives no recordset, the list is not initialised at all.
      m_cnt.SetMainRecordset(m_rs);
      m_cnt.Init(GetDlgItem(ESF_CTRL_PKD));
    }
  } catch (const _com_error& e) {
    ReportFailure(e);
  }
  return CSprawozdanieFinElementPageBase::OnInitDialog();
}

void CWprowadzeniePPKodyPkd::AddFlexConstraints() {
  m_flex.AddFlexConstraint(-1, FLX_EXPANDRIGHT | FLX_EXPANDDOWN);
  m_flex.AddFlexConstraint(ESF_CTRL_PKD_ADD, FLX_HORIZONTALLYFIXED | FLX_VERTICALLYFIXED);
  m_flex.AddFlexConstraint(ESF_CTRL_PKD_REMOVE, FLX_HORIZONTALLYFIXED | FLX_VERTICALLYFIXED);
  m_flex.AddFlexConstraint(ESF_CTRL_PKD, FLX_EXPANDRIGHT | FLX_EXPANDDOWN);
}

_RecordsetPtr CWprowadzeniePPKodyPkd::GetCtrlRecordset(int) {
  if (!m_rs) return nullptr;
  // A clone shares the rows but has its own position and filter, so a caller walking through it
  // does not move m_rs.
  return m_rs->Clone(adLockBatchOptimistic);
}

void CWprowadzeniePPKodyPkd::SetCtrlRecordset(int, _Recordset* recordset) {
  m_rs = recordset;
  // Before the list has a window only m_rs is replaced.
  if (m_cnt.m_hWnd) m_cnt.ReplaceMainRecordset(m_rs, TRUE);
}

bool CWprowadzeniePPKodyPkd::IsCodeListed(LONG pkdId) {
  if (!m_rs) return false;
  _RecordsetPtr clone = m_rs->Clone(adLockReadOnly);
  // Filtering a clone leaves the current row and filter of m_rs alone. For pkdId 12 the filter
  // reads "pkd_Id = 12", and one matching row makes the count 1.
  clone->PutFilter(_variant_t(L"pkd_Id = " + std::to_wstring(pkdId)));
  return clone->GetRecordCount() > 0;
}

void CWprowadzeniePPKodyPkd::OnAdd(NMHDR*, LRESULT* result) {
  *result = 0;
  if (!m_rs || IsViewing() || IsReadOnly()) return;
  try {
    CWaitCursor wait;
    CComPtr<IVktLookup> lookup;
    if (FAILED(CoCreateInstance(CLSID_CoPkdLookup, nullptr, CLSCTX_INPROC_SERVER, IID_IVktLookup,
                                reinterpret_cast<void**>(&lookup))))
      return;
    const CComPtr<IVktInstance> instance = m_pObject ? m_pObject->GetInstance() : nullptr;
    CComQIPtr<IVktDataFactory> factory(instance);
    _variant_t none;
    // A new _variant_t is VT_EMPTY, so the Null passed to Init has to be set explicitly.
    none.vt = VT_NULL;
    if (FAILED(lookup->Init(factory, none))) return;
    CComQIPtr<IVktView> view(lookup);
    // The comparison is with S_OK because S_FALSE also counts as success for FAILED; any other
    // result ends the command with nothing added.
    if (!view || view->Show(instance) != S_OK) return;
    CComPtr<IDispatch> dispatch;
    _RecordsetPtr chosen;
    if (FAILED(lookup->GetRecordset(&dispatch)) || !dispatch ||
        FAILED(dispatch->QueryInterface(IID__Recordset, reinterpret_cast<void**>(&chosen))) || chosen->GetadoEOF())
      return;
    const _variant_t id = chosen->GetCollect(L"ID");
    // A code already in the list is dropped silently, which keeps pkd_Id unique among the rows
    // added here; OnRemove finds its row by that key.
    if (id.vt != VT_I4 || IsCodeListed(id.lVal)) return;
    m_rs->AddNew();
    m_rs->PutCollect(L"pkd_Id", id);
    // The pick list names its fields differently: its Nazwa holds the code and goes into pkd_Kod.
    m_rs->PutCollect(L"pkd_Kod", chosen->GetCollect(L"Nazwa"));
    m_rs->PutCollect(L"pkd_Opis", chosen->GetCollect(L"Opis"));
    m_rs->Update();
    if (CBaseGrid* grid = m_cnt.GetGrid(); grid && grid->m_hWnd) grid->PostAdd(id);
    SetModified();
  } catch (const _com_error& e) {
    ReportFailure(e);
  }
}

void CWprowadzeniePPKodyPkd::OnRemove(NMHDR*, LRESULT* result) {
  *result = 0;
  if (!m_rs || IsViewing() || IsReadOnly()) return;
  try {
    CBaseGrid* grid = m_cnt.GetGrid();
    if (!grid || !grid->m_hWnd) return;
    const _variant_t id = grid->GetID();
    if (id.vt != VT_I4) return;
    // The filter narrows m_rs to the row selected in the grid, so EOF right after it means that
    // the row is not there. With id 12 only the row whose pkd_Id is 12 can be deleted.
    m_rs->PutFilter(_variant_t(L"pkd_Id = " + std::to_wstring(id.lVal)));
    const bool found = !m_rs->GetadoEOF();
    if (found) {
      m_rs->MoveFirst();
      m_rs->Delete(adAffectCurrent);
      m_rs->Update();
    }
    m_rs->PutFilter(_variant_t(L""));
    // When no row matched, the grid is left as it is and the page is not marked modified.
    if (!found) return;
    grid->PostDel(id);
    SetModified();
  } catch (const _com_error& e) {
    ReportFailure(e);
  }
}
