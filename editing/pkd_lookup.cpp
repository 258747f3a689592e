/*
 * Binds the sl_KodPKD dictionary to a modal list dialog and copies the picked row into the
 * lookup's own recordset. ShowDialog runs the dialog, whose list is configured in the constructor
 * and reads the dictionary once SubclassControls attaches it to its control. AddColumns extends
 * the recordset by a description field, which FillRow and TakeSelection fill from a dictionary
 * row.
 */
#include "editing/pkd_lookup.h"

#include <iterator>

#include "platform/com/comdef.h"

namespace {

const CPelColInfo kPkdColumns[] = {
    {"pkd_Id", "id (1)", 0, PCI_KEY, nullptr, nullptr, 0, nullptr, 0, nullptr},
    {"pkd_Kod", "Kod", 20, 0, nullptr, nullptr, 0, nullptr, 0, nullptr},
    {"pkd_Opis", "Opis", 20, 0, nullptr, nullptr, 0, nullptr, 0, nullptr},
};
const CPelListInfo kPkdList = {"Pkd", nullptr};
const CPelTableInfo kPkdTable = {"Pkd", "sl_KodPKD", "pkd_Id", nullptr};

const char kTitle[] = "Kody Polskiej Klasyfikacji Działalności";

}  // namespace

// ---- CPkdLookupDlg -------------------------------------------------------------------------------
IMPLEMENT_DYNAMIC(CPkdLookupDlg, CVktLookupDlg)

CPkdLookupDlg::CPkdLookupDlg(CComVktLookup* lookup, CWnd* parent) : CVktLookupDlg(lookup, UINT(IDD), parent) {
  SetColorWindowBkgnd(IDC_COLOR_STRIP);
  SetFlxProfileSection("CPkdLookupDlg");
  GetList().SetTitle(kTitle);
  // A null lookup is accepted here: the list is then configured without a host instance.
  GetList().SetConfig(&kPkdList, kPkdColumns, int(std::size(kPkdColumns)), &kPkdTable, 1,
                      lookup ? lookup->GetHostInstance() : nullptr, "Kody_Polskiej_Klasyfikacji_Dzialalnosci");
  SetHelpKey("eSprawozdania_finansowe");
}

void CPkdLookupDlg::SubclassControls() {
  // ADO accepts new fields only while a recordset is closed, so this has to run before
  // m_pRecordset is opened.
  CVktLookupDlg::SubclassControls();
  try {
    // Init reads the dictionary through the list's own query.
    GetList().Init(GetDlgItem(IDC_LIST));
  } catch (const _com_error&) {
    // The list stays empty.
  }
}

void CPkdLookupDlg::AddFlexConstraints() {
  GetFlex().AddFlexConstraint(IDC_LIST, FLX_EXPANDRIGHT | FLX_EXPANDDOWN);
  for (int id : {IDOK, IDCANCEL, 9}) GetFlex().AddFlexConstraint(id, FLX_SHIFTRIGHT | FLX_SHIFTDOWN);
}

// ---- CCoPkdLookup --------------------------------------------------------------------------------
void CCoPkdLookup::AddColumns() { m_pRecordset->GetFields()->Append(L"Opis", adVarWChar, 255, adFldUpdatable); }

BOOL CCoPkdLookup::FillRow(_Recordset* source) {
  try {
    m_pRecordset->PutCollect(L"Opis", source->GetCollect(L"pkd_Opis"));
    return TRUE;
  } catch (const _com_error&) {
    // The row taken is cancelled (CComVktLookup::TakeRow): no half-filled row stands for the choice.
    return FALSE;
  }
}

void CCoPkdLookup::TakeSelection(_Recordset* source) {
  // ADO counts fields from zero, so index 1 is the second field; it receives the code, not the
  // description. Errors are not caught here and reach the caller.
  m_pRecordset->GetFields()->GetItem(_variant_t(1L))->PutValue(source->GetCollect(L"pkd_Kod"));
  m_pRecordset->PutCollect(L"Opis", source->GetCollect(L"pkd_Opis"));
}

INT_PTR CCoPkdLookup::ShowDialog(HWND parent) {
  CPkdLookupDlg dialog(this, CWnd::FromHandle(parent));
  return dialog.DoModal();
}
