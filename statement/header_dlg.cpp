/*
 * Runs the header dialog of one e-statement: a property dialog with one page that moves the
 * header's fields to and from its controls and shows the statement's parts in a grid. Choosing a
 * kind refills the period and version combos, and the chosen version then decides the list of
 * parts. Loading and saving keep certain failures as texts on the page, and the dialog's
 * BeforeUpdate shows the first one it finds and refuses to go on. A load must therefore pick the
 * kind before the stored year and version, because the refill wipes both.
 */
#include "statement/header_dlg.h"

#include <cwchar>

#include "framework/objects/sql_scalar.h"
#include "morfalon/rt_instance.h"
#include "platform/base/clock.h"
#include "platform/com/comdef.h"
#include "platform/com/variant_util.h"
#include "platform/mfc/oledate.h"

namespace {

constexpr int kColumnWybrany = 0;  // the first configured column of the kinds grid

const char kComputedPartText[] = "Nie można usunąć Elementu e-Sprawozdania, który został już wyliczony.";
const char kStatusBox[] = "cx=15\ncy=15\nval=0\n1";

// The order matters: kColumnWybrany is an index into this table, so a column put before Wybrany
// must move that constant as well. The field names are also the ones the grid and the page use to
// read rows, in GetValueFromRow and GetCollect.
const CPelColInfo kKindColumns[] = {
    {"Wybrany", "Wybrany", 10, PCI_CHECK | PCI_EDITABLE, szFormatBoolTrueFalse, nullptr, 0, "Wybrany", 0, nullptr},
    {"Obowiazkowy", "Obowiązkowy", 15, PCI_ICON, nullptr, dorn_lpszStatusBoolNieTak, 0, "Obowiązkowy", 0, kStatusBox},
    {"Wyliczony", "Wyliczony", 15, PCI_ICON, nullptr, dorn_lpszStatusBoolNieTak, 0, "Wyliczony", 0, kStatusBox},
    {"Zatwierdzony", "Zatwierdzony", 15, PCI_ICON, nullptr, dorn_lpszStatusBoolNieTak, 0, "Zatwierdzony", 0,
     kStatusBox},
    {"Rodzaj", "Rodzaj elementu", 40, 0, nullptr, dorn_lpszEsfRodzajSprawozdania, 0, nullptr, 0, nullptr},
    {"NazwaTypu", "Typ elementu", 50, 0, nullptr, nullptr, 0, nullptr, 0, nullptr},
    {"Zrodlo", "Źródło", 40, 0, nullptr, nullptr, 0, nullptr, 0, nullptr},
    {"IdElementu", "IdElementu", 0, PCI_KEY, nullptr, nullptr, 0, nullptr, 0, nullptr},
};
const CPelListInfo kKindList = {"eSprawozdanieFinElement", nullptr};
// Rows are the parts of one definition: the part number tells them apart (computed or not).
const CPelTableInfo kKindTable = {"RodzajeSprawozdan", nullptr, "Rodzaj", nullptr};

const int kModifiedIds[] = {ESF_IDC_NAZWA,
                            ESF_IDC_TYP,
                            ESF_IDC_OKRES,
                            ESF_IDC_WERSJA,
                            CSprawozdanieFinHeaderPodstPage::IDC_KRS,
                            CSprawozdanieFinHeaderPodstPage::IDC_KAS};

// A combo box of the dialog for the framework's fillers, for the length of one call.
class ComboOf {
 public:
  // An MFC window object destroys the window it is still attached to when it dies, so the
  // destructor has to detach the dialog's combo box first.
  explicit ComboOf(HWND combo) { box_.Attach(combo); }
  ~ComboOf() { box_.Detach(); }
  // A copy would hold the same window, and the two destructors would both let go of it.
  ComboOf(const ComboOf&) = delete;
  ComboOf& operator=(const ComboOf&) = delete;
  CComboBox* operator->() { return &box_; }
  CComboBox* get() { return &box_; }

 private:
  CComboBox box_;
};

// CB_GETCOUNT answers a negative number on an error, so the loop does not run and the answer is
// false, as for an empty box.
bool HasItemData(HWND combo, LONG data) {
  const int count = int(::SendMessage(combo, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i)
    if (LONG(::SendMessage(combo, CB_GETITEMDATA, WPARAM(i), 0)) == data) return true;
  return false;
}

// The item data of the selection, or NULL without one (so that the header's check names the field).
_variant_t SelectedData(CVktDataExchange& dx, int id) {
  LONG value = -1;
  DSX_CBIdent(dx, id, value);
  // The selection itself is asked for, not the value read above. A VT_NULL result also tells
  // OnSaveData that there is no kind or version to look a definition up by.
  if (::SendMessage(dx.GetControl(id), CB_GETCURSEL, 0, 0) < 0) {
    _variant_t null;
    null.vt = VT_NULL;
    return null;
  }
  return _variant_t(value);
}

// Turns a failed call into a _com_error, so a chain of field reads stops at the first failure.
// OnLoadData catches it; OnSaveData lets it pass to its caller.
void Check(HRESULT hr) {
  if (FAILED(hr)) _com_issue_error(hr);
}

// Gives day, month and four-digit year, as in 31-12-2024. ShowOwnPeriod relies on the year
// starting at position 6, so another format here would break the names it builds.
std::string FormatDay(const _variant_t& date) {
  _variant_t day;
  Check(VariantChangeType(&day, &date, 0, VT_DATE));
  return COleDateTime(day.date).Format("%d-%m-%Y").str();
}

// Adds the fiscal year's entry ("rok <name> (od <first> do <last>)") to the period combo.
void AddYearEntry(HWND combo, LONG yearId) {
  CComPtr<IUnknown> connection = CRtInstance::GetConnectionSelect();
  // Reads one column of the year's row per call. A column name cannot be a bound parameter and is
  // joined into the text, so pass literals here; the year's id is bound.
  auto column = [&](const wchar_t* name, DataTypeEnum type, LONG size) {
    CSqlScalarCommand query;
    query.Init(connection, type, size);
    query.AddInputParameter(adInteger, 4, _variant_t(yearId));
    return query.Execute(std::wstring(L"SELECT ?=") + name + L" FROM pd_RokObrotowy WHERE robr_Id=?");
  };
  const _variant_t first = column(L"robr_DataOd", adDBTimeStamp, -1);
  // A year whose first day comes back null gets no entry and no error. Callers that need the entry
  // have to look for it afterwards, as FillPeriodCombo does with HasItemData.
  if (VariantIsNull(first)) return;
  const _variant_t name = column(L"robr_Nazwa", adVarWChar, 50);
  const _variant_t last = column(L"robr_DataDo", adDBTimeStamp, -1);
  const std::string text = "rok " + (name.vt == VT_BSTR ? _com_util::ToUtf8(name.bstrVal) : std::string()) + " (od " +
                           FormatDay(first) + " do " + FormatDay(last) + ")";
  ComboOf box(combo);
  CB_Add(box.get(), text.c_str(), DWORD_PTR(yearId));
}

// The entry of yearId shows the statement's own period when the fiscal year it is kept with covers another
// (an imported statement of an earlier year is kept with the current one): its item data stays the year's.
void ShowOwnPeriod(HWND combo, LONG yearId, const _variant_t& first, const _variant_t& last) {
  // Must be spelled exactly like the end of the text AddYearEntry builds, since the comparison
  // below tells by it whether the entry already shows the statement's period.
  const std::string dates = "(od " + FormatDay(first) + " do " + FormatDay(last) + ")";
  const int count = int(::SendMessage(combo, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    if (LONG(::SendMessage(combo, CB_GETITEMDATA, WPARAM(i), 0)) != yearId) continue;
    ComboOf box(combo);
    CString shown;
    box->GetLBText(i, shown);
    const std::string text = shown.str();
    // The length is tested first because the subtraction is unsigned and would wrap for a text
    // shorter than the dates. An entry that already ends in these dates keeps the name the fiscal
    // year has.
    if (text.size() >= dates.size() && text.compare(text.size() - dates.size(), dates.size(), dates) == 0) return;
    const std::string from = FormatDay(first), to = FormatDay(last);
    // One calendar year gives its number, two give both: 01-01-2023 to 31-12-2023 becomes "2023",
    // and 01-07-2022 to 30-06-2023 becomes "2022/2023".
    const std::string name = from.substr(6) == to.substr(6) ? from.substr(6) : from.substr(6) + "/" + to.substr(6);
    // Asked before the entry is deleted, because deleting the selected entry leaves the combo
    // without a selection.
    const bool selected = ::SendMessage(combo, CB_GETCURSEL, 0, 0) == i;
    ::SendMessage(combo, CB_DELETESTRING, WPARAM(i), 0);
    // A combo box has no message that changes an entry's text, so the entry is deleted and
    // inserted anew at the same index. CB_INSERTSTRING does not sort, so i still means this entry
    // when its item data and selection are restored.
    const std::string own = "rok " + name + " " + dates;
    ::SendMessage(combo, CB_INSERTSTRING, WPARAM(i), reinterpret_cast<LPARAM>(own.c_str()));
    ::SendMessage(combo, CB_SETITEMDATA, WPARAM(i), LPARAM(yearId));
    if (selected) ::SendMessage(combo, CB_SETCURSEL, WPARAM(i), 0);
    return;
  }
}

}  // namespace

// ---- CRodzajEditGrid -----------------------------------------------------------------------------
IMPLEMENT_DYNAMIC(CRodzajEditGrid, CEditGrid)

// The list is the definition's parts: nothing is added to it.
CRodzajEditGrid::CRodzajEditGrid() { SetCanAppend(FALSE); }

// Styles a cell after the base class has done so. Row 0 and column 0 are left as the base made
// them; elsewhere the text is black, and the tick of a mandatory part is read-only so that it
// cannot be taken away. The answer is then TRUE whatever the base said, since the style has been
// changed here.
BOOL CRodzajEditGrid::GetStyleRowCol(ROWCOL row, ROWCOL col, CGXStyle& style, GXModifyType mt, int nType) {
  const BOOL result = CEditGrid::GetStyleRowCol(row, col, style, mt, nType);
  if (row == 0 || col == 0) return result;
  style.SetTextColor(RGB(0, 0, 0));
  // Grid columns are translated to configured ones before the comparison, as the two numberings
  // need not agree.
  if (GetCfgColumn(col) == kColumnWybrany) {
    const _variant_t mandatory = GetValueFromRow(row, _variant_t(L"Obowiazkowy"));
    if (mandatory.vt == VT_BOOL && mandatory.boolVal) style.SetReadOnly(TRUE);
  }
  return TRUE;
}

// Refuses to untick a part that is already computed. The new state is read from the cell's control
// rather than from the row, and CancelRecord takes the click back after the message. Ticking a
// part, or unticking one that is not computed, passes.
void CRodzajEditGrid::OnClickedButtonRowCol(ROWCOL row, ROWCOL col) {
  if (GetCfgColumn(col) != kColumnWybrany) return;
  CGXControl* control = GetCurrentCellControl();
  CString value;
  if (!control || !control->GetCurrentText(value)) return;
  // The control's text may give an unticked box as a number or as a word, so both forms are
  // recognised.
  const bool unticked = value == "0" || value.CompareNoCase("FALSE") == 0;
  const _variant_t computed = GetValueFromRow(row, _variant_t(L"Wyliczony"));
  if (!unticked || computed.vt != VT_BOOL || !computed.boolVal) return;
  TipMsgBox(m_hWnd, "Błąd", kComputedPartText, MB_ICONHAND);
  CancelRecord();
}

// ---- CSprawozdanieFinHeaderPodstPage -------------------------------------------------------------
IMPLEMENT_DYNAMIC(CSprawozdanieFinHeaderPodstPage, CVktObjectPropertyPage)

BEGIN_MESSAGE_MAP(CSprawozdanieFinHeaderPodstPage, CVktObjectPropertyPage)
ON_CBN_SELCHANGE(ESF_IDC_TYP, &CSprawozdanieFinHeaderPodstPage::OnKindChanged)
ON_CBN_SELCHANGE(ESF_IDC_WERSJA, &CSprawozdanieFinHeaderPodstPage::OnVersionChanged)
END_MESSAGE_MAP()

CSprawozdanieFinHeaderPodstPage::CSprawozdanieFinHeaderPodstPage(CCoSprawozdanieFinHeader* header)
    : CVktObjectPropertyPage(header, UINT(IDD)), m_pHeader(header) {
  m_kinds.AttachGrid(new CRodzajEditGrid, TRUE);
  m_kinds.SetConfig(&kKindList, kKindColumns, int(std::size(kKindColumns)), &kKindTable, 1,
                    header ? header->GetInstance() : nullptr, "SprawozdaniaFinElements");
  SetCtrlIdsForModified(kModifiedIds, int(std::size(kModifiedIds)));
  SetColorWindowBkgnd(-1);
}

BOOL CSprawozdanieFinHeaderPodstPage::OnInitDialog() {
  const BOOL result = CVktObjectPropertyPage::OnInitDialog();
  // Loading chose a fresh list for the kind and version; the header's own parts replace it.
  _RecordsetPtr kinds;
  if (!m_pHeader || FAILED(m_pHeader->LoadElementKinds(kinds))) return FALSE;
  m_kinds.SetMainRecordset(kinds);
  if (!m_kinds.Init(GetDlgItem(ESF_GRID_CONTROL))) return FALSE;
  // The grid came after the page's controls were made read-only: it is made so as well.
  if (IsReadOnly()) SetReadOnly(TRUE);
  // The filing place decided the introduction's identifiers: it stays once that part is computed.
  const bool fixed = IsIntroductionComputed() || IsReadOnly();
  GetDlgItem(IDC_KRS)->EnableWindow(!fixed);
  GetDlgItem(IDC_KAS)->EnableWindow(!fixed);
  return result;
}

void CSprawozdanieFinHeaderPodstPage::AddFlexConstraints() {
  CPelFlexPlugin& flex = GetFlex();
  for (int id : {ESF_IDC_NAZWA, ESF_IDC_TYP, ESF_IDC_OKRES, ESF_IDC_WERSJA, IDC_GROUP_MIEJSCE})
    flex.AddFlexConstraint(id, FLX_EXPANDRIGHT | FLX_VERTICALLYFIXED);
  flex.AddFlexConstraint(IDC_KAS, 0.5, 0.0, 0.0, 0.0);
  // The group and its grid take the extra height of a larger dialog, while the fields above are
  // fixed vertically and grow in width only.
  flex.AddFlexConstraint(IDC_GROUP_ELEMENTY, FLX_EXPANDRIGHT | FLX_EXPANDDOWN);
  flex.AddFlexConstraint(ESF_GRID_CONTROL, FLX_EXPANDRIGHT | FLX_EXPANDDOWN);
}

// Fills the controls in a fixed order: name, kind, then OnKindChanged, which empties and presets
// the period and version combos, and after it the stored year and version. Selecting either of
// those earlier would be undone by the refill.
void CSprawozdanieFinHeaderPodstPage::OnLoadData(CVktDataExchange& dx) {
  {
    ComboOf kinds(dx.GetControl(ESF_IDC_TYP));
    CB_ResetContent(kinds.get());
    CB_FillTypSprawozdaniaFin(kinds.get());
  }
  for (int id : {IDC_LABEL_NAZWA, IDC_LABEL_TYP, IDC_LABEL_OKRES, IDC_LABEL_WERSJA}) SetBold(id);
  // An empty text means the load succeeded, so a failure left by an earlier load must go before
  // this one starts.
  m_strLoadFailure.Empty();
  if (!m_pHeader) return;
  try {
    _variant_t imported;
    Check(m_pHeader->GetFieldVariant(L"sfn_Importowany", &imported));
    // The mark may arrive as a boolean or as a number: VARIANT_TRUE and 1 both count as imported,
    // 0 and null do not. It has to be known before OnKindChanged, whose UpdateControlStates reads
    // it.
    m_bImported = imported.vt == VT_BOOL ? imported.boolVal != VARIANT_FALSE
                                         : !VariantIsNull(imported) && VariantToLongChecked(imported) != 0;
    if (m_bImported) ::EnableWindow(dx.GetControl(ESF_IDC_WERSJA), FALSE);
    std::wstring name;
    LONG kind = 0, year = 0, version = 0, place = 0;
    Check(m_pHeader->GetFieldStringW(L"sfn_Nazwa", &name));
    DLX_Text(dx, ESF_IDC_NAZWA, name);
    Check(m_pHeader->GetFieldLong(L"sfn_Typ", &kind));
    DLX_CBIdent(dx, ESF_IDC_TYP, kind);
    OnKindChanged();
    Check(m_pHeader->GetFieldLong(L"sfn_IdRoku", &year));
    // A header of another fiscal year keeps its year: the combo lists only the current one.
    HWND period = dx.GetControl(ESF_IDC_OKRES);
    if (year > 0 && kind > 0 && !HasItemData(period, year)) AddYearEntry(period, year);
    DLX_CBIdent(dx, ESF_IDC_OKRES, year);
    _variant_t first, last;
    Check(m_pHeader->GetFieldVariant(L"sfn_OkresOd", &first));
    Check(m_pHeader->GetFieldVariant(L"sfn_OkresDo", &last));
    // Comes after the year is selected, since ShowOwnPeriod puts the selection back on the entry
    // it replaces. Without both dates the entry keeps the fiscal year's own.
    if (year > 0 && !VariantIsNull(first) && !VariantIsNull(last)) ShowOwnPeriod(period, year, first, last);
    Check(m_pHeader->GetFieldLong(L"sfn_WersjaTechniczna", &version));
    DLX_CBIdent(dx, ESF_IDC_WERSJA, version);
    Check(m_pHeader->GetFieldLong(L"sfn_MiejsceSkladania", &place));
    DLX_Radio(dx, IDC_KRS, int(place));
  } catch (const _com_error& e) {
    // The controls loaded so far stay, to be seen; the rest show no stored value, so OK stores nothing.
    m_strLoadFailure = CGetErrorInfo(e.Error(), nullptr, IID_NULL).Description();
    // BeforeUpdate takes an empty text for a good load, so an error without a description gets the
    // general message of its code.
    if (m_strLoadFailure.IsEmpty()) m_strLoadFailure = VktMessageText(e.Error()).c_str();
  }
}

// Serves the user's choice and OnLoadData alike. With a kind chosen, the period and version go
// back to their presets, so an earlier choice of either is lost. Without one the two combos stay
// as they are, but the list of parts and the enabled controls are still brought up to date.
void CSprawozdanieFinHeaderPodstPage::OnKindChanged() {
  CVktDataExchange dx = Exchange(FALSE);
  LONG kind = -1;
  DSX_CBIdent(dx, ESF_IDC_TYP, kind);
  if (kind > 0) {
    FillPeriodCombo(dx);
    FillVersionCombo(kind, dx);
  }
  // Windows sends CBN_SELCHANGE for a choice made by the user, not for one made by code, so the
  // version just preset has to be followed up by a direct call.
  OnVersionChanged();
  UpdateControlStates(dx);
}

// Offers the host's current fiscal year and selects it. When it answers false, the combo is left
// empty.
bool CSprawozdanieFinHeaderPodstPage::FillPeriodCombo(CVktDataExchange& dx) {
  HWND combo = dx.GetControl(ESF_IDC_OKRES);
  ::SendMessage(combo, CB_RESETCONTENT, 0, 0);
  try {
    const CComPtr<IVktInstance> instance = m_pHeader ? m_pHeader->GetInstance() : nullptr;
    CComPtr<IHostFiscalYear> fiscalYear;
    if (!instance || FAILED(instance->QueryInterface(IID_IHostFiscalYear, reinterpret_cast<void**>(&fiscalYear))) ||
        !fiscalYear)
      return false;
    LONG yearId = 0;
    if (FAILED(fiscalYear->GetCurrentYearId(&yearId)) || yearId <= 0) return false;
    AddYearEntry(combo, yearId);
    // AddYearEntry may have added nothing, and then there is no entry to select.
    if (!HasItemData(combo, yearId)) return false;
    DLX_CBIdent(dx, ESF_IDC_OKRES, yearId);
    return true;
  } catch (const _com_error&) {
    ::SendMessage(combo, CB_RESETCONTENT, 0, 0);
    return false;
  }
}

// Lists the definitions of the kind with the version number as item data, which is what OnSaveData
// stores and FindDefinition looks up. The combo is emptied first, so a kind without definitions
// leaves it empty.
bool CSprawozdanieFinHeaderPodstPage::FillVersionCombo(LONG kind, CVktDataExchange& dx) {
  HWND combo = dx.GetControl(ESF_IDC_WERSJA);
  ::SendMessage(combo, CB_RESETCONTENT, 0, 0);
  const std::vector<XmlDefSprawozdanie> definitions = GetDefinitionsOfKind(kind);
  if (definitions.empty()) return false;
  ComboOf box(combo);
  for (const XmlDefSprawozdanie& d : definitions) {
    const std::string text = _com_util::ToUtf8(d.m_strKodSprawozdania) + " (" + std::to_string(d.m_nVersion) + ") (" +
                             _com_util::ToUtf8(d.m_strWersjaSchemy) + ") (" +
                             COleDateTime(d.m_dtValidFrom).Format("%d-%m-%Y").str() + " - " +
                             COleDateTime(d.m_dtValidTo).Format("%d-%m-%Y").str() + ")";
    CB_Add(box.get(), text.c_str(), DWORD_PTR(d.m_nVersion));
  }
  DLX_CBIdent(dx, ESF_IDC_WERSJA, definitions.back().m_nVersion);
  // The version valid today wins over the last definition.
  const DATE today = EsfToday();
  // A version counts from its first day up to, but not including, its end: with an end of
  // 01-01-2026 it is still taken on 31-12-2025 and no longer a day later. Versions missing from
  // this kind's combo are passed over, and if several match, the last one in the table stays
  // selected.
  for (const XmlDefWersja& v : XmlDefWersje())
    if (v.m_dtValidFrom <= today && today < v.m_dtValidTo && HasItemData(combo, v.m_nKey))
      DLX_CBIdent(dx, ESF_IDC_WERSJA, v.m_nKey);
  return true;
}

// Replaces the grid's rows with the parts of the chosen definition, so ticks made for the previous
// version are dropped. If the list cannot be made, the old rows stay.
void CSprawozdanieFinHeaderPodstPage::OnVersionChanged() {
  CVktDataExchange dx = Exchange(TRUE);
  LONG kind = -1, version = -1;
  DSX_CBIdent(dx, ESF_IDC_TYP, kind);
  DSX_CBIdent(dx, ESF_IDC_WERSJA, version);
  _RecordsetPtr kinds;
  if (SUCCEEDED(CCoSprawozdanieFinHeader::CreateElementKindsRs(kind, version, 0, kinds)) && kinds)
    m_kinds.ReplaceMainRecordset(kinds);
}

// Kind, period and version can be chosen only in a new statement that is neither a copy nor
// read-only, and period and version only once a kind is selected, because their contents depend on
// it.
void CSprawozdanieFinHeaderPodstPage::UpdateControlStates(CVktDataExchange& dx) {
  const int choices[] = {IDC_LABEL_OKRES, IDC_LABEL_WERSJA, ESF_IDC_OKRES, ESF_IDC_WERSJA};
  const bool fresh = m_pHeader && m_pHeader->GetEditState() == VKT_EDIT_NEW && !m_pHeader->IsCopy();
  if (fresh && !IsReadOnly()) {
    LONG kind = -1;
    DSX_CBIdent(dx, ESF_IDC_TYP, kind);
    for (int id : choices) ::EnableWindow(dx.GetControl(id), kind > 0);
    ::EnableWindow(dx.GetControl(IDC_LABEL_TYP), TRUE);
    ::EnableWindow(dx.GetControl(ESF_IDC_TYP), TRUE);
  } else {
    for (int id : choices) ::EnableWindow(dx.GetControl(id), FALSE);
    ::EnableWindow(dx.GetControl(IDC_LABEL_TYP), FALSE);
    ::EnableWindow(dx.GetControl(ESF_IDC_TYP), FALSE);
  }
  // Has to come last: the loop above may just have enabled the version combo, which stays fixed
  // for an imported statement.
  if (m_bImported) ::EnableWindow(dx.GetControl(ESF_IDC_WERSJA), FALSE);
}

bool CSprawozdanieFinHeaderPodstPage::IsIntroductionComputed() {
  try {
    // Brings the grid's pending changes into its recordset before the rows are read.
    m_kinds.UpdateIfNeeded();
    _Recordset* rs = m_kinds.GetRS();
    if (!rs) return false;
    // The filter goes on a clone, which has its own filter and position, so the rows the grid
    // shows are not touched.
    _RecordsetPtr clone = rs->Clone(adLockReadOnly);
    clone->PutFilter(_variant_t(L"Rodzaj = 0"));
    if (clone->GetadoEOF()) return false;
    const _variant_t computed = clone->GetCollect(_variant_t(L"Wyliczony"));
    return computed.vt == VT_BOOL && computed.boolVal;
  } catch (const _com_error&) {
    // Not known to be computed: the filing place stays the person's to choose; the part's save checks
    // its identifiers against the place anyway.
    return false;
  }
}

// Packs the ticked parts into one number, with bit n standing for the part whose Rodzaj is n:
// parts 0, 2 and 3 give 1 + 4 + 8 = 13. An empty list gives 0. A failure is raised, and its text
// is kept for BeforeUpdate to show at the grid.
LONG CSprawozdanieFinHeaderPodstPage::GetSelectedKindsMask() {
  // An edit still open in the grid is written to its row first; otherwise the tick made last could
  // be missing from the mask.
  if (CBaseGrid* grid = m_kinds.GetGrid(); grid && grid->m_hWnd) {
    CString why;
    if (!grid->Update(&why)) {
      m_strKindsFailure = why.IsEmpty() ? CString(VktMessageText(E_FAIL).c_str()) : why;
      _com_issue_error(E_FAIL);
    }
  }
  try {
    _Recordset* rs = m_kinds.GetRS();
    LONG mask = 0;
    // BOF and EOF together mean a recordset without rows, on which MoveFirst would raise an error.
    if (!rs || (rs->GetBOF() && rs->GetadoEOF())) return mask;
    _RecordsetPtr rows = rs->Clone(adLockReadOnly);
    for (rows->MoveFirst(); !rows->GetadoEOF(); rows->MoveNext()) {
      const _variant_t chosen = rows->GetCollect(_variant_t(L"Wybrany"));
      // The shift count is held to 0 through 31, the bits a LONG has.
      if (chosen.vt == VT_BOOL && chosen.boolVal)
        mask |= 1L << (VariantToLongChecked(rows->GetCollect(_variant_t(L"Rodzaj"))) & 31);
    }
    return mask;
  } catch (const _com_error& e) {
    m_strKindsFailure = CGetErrorInfo(e.Error(), nullptr, IID_NULL).Description();
    throw;
  }
}

// Stores the controls in the header. Trouble with the name is kept as a text and the other fields
// are still stored; a failure of any other field is raised and ends the save there.
void CSprawozdanieFinHeaderPodstPage::OnSaveData(CVktDataExchange& dx) {
  m_strKindsFailure.Empty();
  m_strNameFailure.Empty();
  if (!m_pHeader) return;
  std::wstring name;
  DSX_Text(dx, ESF_IDC_NAZWA, name);
  // A name the header cannot take (longer than its column) is refused at its field, as a parts set that
  // cannot be read is: stored as it stands the header would keep its old name, and say it saved.
  constexpr size_t kNameChars = 250;
  // Exactly 250 characters still pass and 251 are refused. The header then keeps the name it had,
  // and the text set here is what stops the dialog.
  if (name.size() > kNameChars) {
    m_strNameFailure = "Nazwa e-Sprawozdania może mieć najwyżej 250 znaków.";
  } else if (const HRESULT hr = m_pHeader->SetFieldText(L"sfn_Nazwa", name); FAILED(hr)) {
    m_strNameFailure = CGetErrorInfo(hr, nullptr, IID_NULL).Description();
    if (m_strNameFailure.IsEmpty()) m_strNameFailure = VktMessageText(hr).c_str();
  }
  const _variant_t year = SelectedData(dx, ESF_IDC_OKRES);
  const _variant_t kind = SelectedData(dx, ESF_IDC_TYP);
  const _variant_t version = SelectedData(dx, ESF_IDC_WERSJA);
  Check(m_pHeader->SetFieldValue(L"sfn_IdRoku", year));
  Check(m_pHeader->SetFieldValue(L"sfn_Typ", kind));
  Check(m_pHeader->SetFieldValue(L"sfn_WersjaTechniczna", version));
  int place = -1;
  DSX_Radio(dx, IDC_KRS, place);
  Check(m_pHeader->SetFieldValue(L"sfn_MiejsceSkladania", _variant_t(LONG(place))));
  // A missing selection arrives as VT_NULL, whose lVal means nothing, so both types are tested
  // before the lookup. Without a matching definition, the variant and schema version in the header
  // stay as they were.
  if (kind.vt == VT_I4 && version.vt == VT_I4) {
    if (const XmlDefSprawozdanie* definition = FindDefinition(kind.lVal, version.lVal)) {
      Check(m_pHeader->SetFieldValue(L"sfn_Wariant", _variant_t(LONG(definition->m_nSystemCodeNumber))));
      Check(m_pHeader->SetFieldText(L"sfn_WersjaSchemy", definition->m_strWersjaSchemy));
    }
  }
  // Comes last because reading the grid can raise an error; by then the other fields are already
  // in the header.
  Check(m_pHeader->SetFieldValue(L"sfn_WybraneRodzaje", _variant_t(GetSelectedKindsMask())));
}

// ---- CSprawozdanieFinHeaderDlg -------------------------------------------------------------------
IMPLEMENT_DYNAMIC(CSprawozdanieFinHeaderDlg, CVktObjectPropertyDlg)

CSprawozdanieFinHeaderDlg::CSprawozdanieFinHeaderDlg(CCoSprawozdanieFinHeader* header, CWnd* parent)
    : CVktObjectPropertyDlg(header, UINT(IDD), parent, 0, IDC_PAGE_FRAME), m_page(header) {
  SetFlxProfileSection("SprawozdanieFinHeaderDlg");
  AddPage(&m_page);
  m_page.SetReadOnly(IsReadOnly());
  SetHelpKey("eSprawozdania_finansowe");
}

// Stops the update with a message when the page holds a failure text, looking at the load first,
// then the name, then the parts. The load goes first because after a failed one the controls may
// not show what is stored. The base class is reached only when the three texts are empty.
BOOL CSprawozdanieFinHeaderDlg::BeforeUpdate() {
  if (!m_page.GetLoadFailure().IsEmpty()) {
    TipMsgBox(m_hWnd, "Błąd", m_page.GetLoadFailure().GetString(), MB_ICONHAND);
    return FALSE;
  }
  if (!m_page.GetNameFailure().IsEmpty()) {
    HWND name = ::GetDlgItem(m_page.m_hWnd, ESF_IDC_NAZWA);
    TipMsgBox(name ? name : m_hWnd, "Błąd", m_page.GetNameFailure().GetString(), MB_ICONHAND);
    return FALSE;
  }
  if (m_page.GetKindsFailure().IsEmpty()) return CVktObjectPropertyDlg::BeforeUpdate();
  CBaseGrid* grid = m_page.GetKindsContainer().GetGrid();
  TipMsgBox(grid && grid->m_hWnd ? grid->m_hWnd : m_hWnd, "Błąd", m_page.GetKindsFailure().GetString(), MB_ICONHAND);
  return FALSE;
}

// The header checks the name it holds, which is the old one when OnSaveData could not store the
// new. The text of the error at the name field is therefore replaced by the reason the page kept.
HRESULT CSprawozdanieFinHeaderDlg::ValidateObject() {
  const HRESULT hr = CVktObjectPropertyDlg::ValidateObject();
  CComVktObject* object = GetObject();
  if (m_page.GetNameFailure().IsEmpty() || !object) return hr;
  CObjErrorInfoArray* errors = object->GetErrorList();
  for (INT i = 0; i < errors->GetSize(); ++i) {
    // Taken by reference, so the new text lands in the object's own error list.
    VKT_OBJECT_ERROR_INFO& entry = errors->GetAt(i);
    if (entry.nTemplateId == ESF_HEADER_PAGE && entry.nCtrlId == ESF_IDC_NAZWA) {
      entry.strText = m_page.GetNameFailure().GetString();
      // An entry for the name counts as a failure even when the base class answered success.
      return FAILED(hr) ? hr : E_FAIL;
    }
  }
  // With no entry for the name the result stays as it was; BeforeUpdate still shows the page's
  // text.
  return hr;
}

void CSprawozdanieFinHeaderDlg::AddFlexConstraints() {
  GetFlex().AddFlexConstraint(VKT_IDC_PROPERTYTAB, FLX_EXPANDRIGHT | FLX_EXPANDDOWN);
  GetFlex().AddFlexConstraint(IDC_PAGE_FRAME, FLX_EXPANDRIGHT | FLX_EXPANDDOWN);
  // The buttons keep their size and follow the bottom right corner, while the tab and the page
  // frame take up the growth.
  for (int id : {IDOK, IDCANCEL, 9}) GetFlex().AddFlexConstraint(id, FLX_SHIFTRIGHT | FLX_SHIFTDOWN);
}
