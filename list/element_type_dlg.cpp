/*
 * Fills two linked drop-down lists: the element types the statement definition allows for one
 * part, and the host definitions that share the chosen type's code. Loading builds the type list,
 * picks a default, then fills the sources for that type; a later change of type refills them. Item
 * data carries registry indexes for types and sf_Id values for sources, and saving puts both into
 * the fields the caller reads. Database errors end in the methods that run the queries, so the
 * dialog stays usable without a preselection or with a short source list.
 */
#include "list/element_type_dlg.h"

#include "framework/objects/error_info.h"
#include "morfalon/rt_instance.h"
#include "platform/ado/ado.h"
#include "platform/ado/ado_bound.h"
#include "platform/mfc/controls.h"
#include "statement/registry.h"

namespace {

constexpr int kIdcPartName = 7007;
constexpr int kIdcType = 3007;
constexpr int kIdcSource = 3008;
constexpr int kIdcFrame = 138;

// The rows of a query with one integer parameter on the host's selection connection.
_RecordsetPtr SelectWithId(const std::wstring& sql, LONG value) {
  // A missing connection is raised as a _com_error, so both callers handle it in the same catch as
  // a failed query.
  CComPtr<IUnknown> connection = CRtInstance::GetConnectionSelect();
  if (!connection) _com_issue_error(E_POINTER);
  _ConnectionPtr conn(connection.p);
  return AdoBoundQuery(conn, sql, {_variant_t(value)});
}

// Guards the conversions to LONG: a NULL or text column fails this test and is skipped rather than
// converted.
bool IsInt(const _variant_t& v) { return v.vt == VT_I4 || v.vt == VT_I2 || v.vt == VT_I8; }

CComboBox* Combo(CWnd* dialog, int id) { return static_cast<CComboBox*>(dialog->GetDlgItem(id)); }

}  // namespace

CElementTypeChoiceDlg::CElementTypeChoiceDlg(LONG kind, LONG version, LONG part)
    : CVktDialog(ESF_IDD_ELEMENT_TYPE, nullptr), m_nKind(kind), m_nVersion(version), m_nPart(part) {
  if (CComPtr<IVktInstance> instance = CRtInstance::GetInstanceNoAssert()) {
    CComQIPtr<IVktSkin> skin(instance.p);
    if (skin) SetSkin(skin);
  }
  SetColorWindowBkgnd(kIdcFrame);
}

// Leaves the caller's values as they are wherever nothing is found, so the caller must set its
// defaults first. Source and type are settled separately, the source before the type.
void CElementTypeChoiceDlg::PreselectFromFiscalYear(const std::vector<int32_t>& allowed, LONG* type, LONG* source) {
  try {
    CComPtr<IVktInstance> instance = CRtInstance::GetInstanceNoAssert();
    CComPtr<IHostFiscalYear> fiscalYear;
    if (!instance || FAILED(instance->QueryInterface(IID_IHostFiscalYear, reinterpret_cast<void**>(&fiscalYear.p))))
      return;
    LONG yearId = 0;
    if (FAILED(fiscalYear->GetCurrentYearId(&yearId))) return;
    // The column name is spliced into the SQL, as a parameter cannot stand for a column; it comes
    // from these two literals, while the year id is bound.
    const std::wstring column = m_nPart == 2 ? L"robr_WariantRZS" : L"robr_WariantPP";
    _RecordsetPtr rs =
        SelectWithId(L"SELECT sf_Id, sf_EsfTypZrodla FROM sf_Sprawozdanie JOIN pd_RokObrotowy ON sf_Id = " + column +
                         L" WHERE robr_Id = ?",
                     yearId);
    if (rs->GetadoEOF()) return;
    const _variant_t id = rs->GetCollect(L"sf_Id");
    const _variant_t code = rs->GetCollect(L"sf_EsfTypZrodla");
    if (IsInt(id)) *source = LONG(id);
    if (!IsInt(code)) return;
    // The host stores a type code but the dialog works with registry indexes, so the code is
    // looked up among the allowed types; the first match wins.
    for (int32_t index : allowed) {
      const XmlDefTypElementu* t = GetElementType(index);
      if (t && t->m_nTypeCode == LONG(code)) {
        *type = index;
        return;
      }
    }
  } catch (const _com_error&) {
    // Nothing is preselected.
  }
}

void CElementTypeChoiceDlg::OnLoadData(CVktDataExchange& dx) {
  if (!dx.IsLoading()) return;
  SetBold(kIdcPartName);
  SetDlgItemText(kIdcPartName, GetPartName(m_nPart).c_str());
  CComboBox* types = Combo(this, kIdcType);
  if (!types) return;
  CB_ResetContent(types);
  std::vector<int32_t> allowed;
  const XmlDefSprawozdanie* def = FindDefinition(m_nKind, m_nVersion);
  // The part number indexes m_parts, so it is checked at both ends; an unknown definition or part
  // leaves the type list empty.
  if (def && m_nPart >= 0 && size_t(m_nPart) < def->m_parts.size()) {
    for (int32_t index : def->m_parts[size_t(m_nPart)].m_allowedTypes)
      if (const XmlDefTypElementu* t = GetElementType(index)) {
        CB_Add(types, t->m_strName.c_str(), DWORD_PTR(index));
        allowed.push_back(index);
      }
  }
  LONG type = -1, source = 0;
  if (!allowed.empty()) {
    // Parts 2 and 4 keep type -1 when the fiscal year gives no match; other parts start on their
    // first allowed type.
    if (m_nPart == 2 || m_nPart == 4)
      PreselectFromFiscalYear(allowed, &type, &source);
    else
      type = allowed.front();
  }
  DLX_CBIdent(dx, kIdcType, type);
  // The sources depend on the selected type, so this must follow the selection of the type.
  if (types->GetCurSel() >= 0)
    FillSources(LONG(types->GetItemData(types->GetCurSel())));
  else
    CB_ResetContent(Combo(this, kIdcSource));
  // Selected last, since the entry exists only once FillSources has run.
  if (source != 0) DLX_CBIdent(dx, kIdcSource, source);
}

void CElementTypeChoiceDlg::FillSources(LONG typeIndex) {
  CComboBox* sources = Combo(this, kIdcSource);
  if (!sources) return;
  CB_ResetContent(sources);
  // Added before the query, so that "no source" can be chosen even if the query fails.
  CB_Add(sources, "(brak sprawozdania źródłowego)", 0);
  const XmlDefTypElementu* type = GetElementType(typeIndex);
  if (!type) return;
  try {
    _RecordsetPtr rs =
        SelectWithId(L"SELECT sf_Id, sf_Nazwa FROM sf_Sprawozdanie WHERE sf_EsfTypZrodla = ?", type->m_nTypeCode);
    for (; !rs->GetadoEOF(); rs->MoveNext()) {
      const _variant_t id = rs->GetCollect(L"sf_Id");
      const _variant_t name = rs->GetCollect(L"sf_Nazwa");
      if (!IsInt(id)) continue;
      // A definition without a text name is still listed, with an empty caption, because its id is
      // what counts.
      CB_Add(sources, name.vt == VT_BSTR ? _com_util::ToUtf8(name.bstrVal).c_str() : "", DWORD_PTR(LONG(id)));
    }
  } catch (const _com_error& e) {
    // The list keeps what it has; the person is told that it is short, not left to think there is no
    // statement to compute from.
    const HRESULT hr = VktComErrorResult(e);
    if (CComPtr<IVktInstance> instance = CRtInstance::GetInstanceNoAssert())
      ReportComError(instance, m_hWnd, hr, nullptr, IID_NULL);
  }
}

BOOL CElementTypeChoiceDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  // A nonzero lParam marks a notification from a control, as opposed to a menu or accelerator
  // command.
  if (lParam && LOWORD(wParam) == kIdcType && HIWORD(wParam) == CBN_SELCHANGE) {
    CComboBox* types = Combo(this, kIdcType);
    const int sel = types->GetCurSel();
    const LONG value = sel < 0 ? -1 : LONG(types->GetItemData(sel));
    if (value >= 0) FillSources(value);
  }
  return CVktDialog::OnCommand(wParam, lParam);
}

void CElementTypeChoiceDlg::OnSaveData(CVktDataExchange& dx) {
  if (!dx.IsSaving()) return;
  DSX_CBIdent(dx, kIdcType, m_nType);
  DSX_CBIdent(dx, kIdcSource, m_nSource);
  // Only negative values are refused: source 0 is the "no source" entry and passes.
  if (m_nType < 0) dx.AddError(kIdcType, "Należy wybrać typ elementu sprawozdania");
  if (m_nSource < 0) dx.AddError(kIdcSource, "Należy wybrać źródło sprawozdania");
}
