// The field dialogs of the single-value kinds: text, amount, date, select, label, check box, link, number,
// dictionary and employee.
#include <cstring>
#include <exception>

#include "framework/dialogs/property_dlg.h"
#include "framework/factory/factory_field_dlg.h"
#include "framework/factory/factory_grid_dlg.h"
#include "framework/factory/factory_trafnik_dlg.h"
#include "framework/objects/owner_connection.h"
#include "morfalon/hook_supp.h"
#include "morfalon/rt_instance.h"
#include "platform/ado/ado_bound.h"
#include "platform/base/resource.h"
#include "platform/base/scope_exit.h"
#include "platform/com/runtime.h"

// ---- single-value kinds --------------------------------------------------------------------------
BEGIN_MESSAGE_MAP(CFactoryObjectFieldEditDlg, CFactoryObjectFieldBaseDlg)
ON_EN_CHANGE(FO_IDC_VALUE, &CFactoryObjectFieldEditDlg::OnValueChangedMsg)
END_MESSAGE_MAP()
BEGIN_MESSAGE_MAP(CFactoryObjectFieldCurrencyDlg, CFactoryObjectFieldBaseDlg)
ON_EN_CHANGE(FO_IDC_VALUE, &CFactoryObjectFieldCurrencyDlg::OnValueChangedMsg)
END_MESSAGE_MAP()
BEGIN_MESSAGE_MAP(CFactoryObjectFieldDateDlg, CFactoryObjectFieldBaseDlg)
ON_EN_CHANGE(FO_IDC_VALUE, &CFactoryObjectFieldDateDlg::OnValueChangedMsg)
END_MESSAGE_MAP()
BEGIN_MESSAGE_MAP(CFactoryObjectFieldSelectDlg, CFactoryObjectFieldBaseDlg)
ON_CBN_SELENDOK(FO_IDC_VALUE, &CFactoryObjectFieldSelectDlg::OnValueChangedMsg)
END_MESSAGE_MAP()
BEGIN_MESSAGE_MAP(CFactoryObjectFieldCheckDlg, CFactoryObjectFieldBaseDlg)
ON_BN_CLICKED(FO_IDC_VALUE, &CFactoryObjectFieldCheckDlg::OnValueChangedMsg)
END_MESSAGE_MAP()
BEGIN_MESSAGE_MAP(CFactoryObjectFieldNumberDlg, CFactoryObjectFieldBaseDlg)
ON_EN_CHANGE(FO_IDC_VALUE, &CFactoryObjectFieldNumberDlg::OnValueChangedMsg)
END_MESSAGE_MAP()
BEGIN_MESSAGE_MAP(CFactoryObjectFieldNumberParamDlg, CFactoryObjectFieldComboDlg)
ON_CBN_SELCHANGE(FO_IDC_VALUE, &CFactoryObjectFieldNumberParamDlg::OnValueChangedMsg)
END_MESSAGE_MAP()

void CFactoryObjectFieldEditDlg::LoadControl(CVktDataExchange& dx, const _variant_t& value) {
  DLV_MaxChars(dx, FO_IDC_VALUE, int(GetElement()->GetMaxLength()));
  CFactoryObjectFieldBaseDlg::LoadControl(dx, value);
}

BOOL CFactoryObjectFieldCurrencyDlg::OnInitDialog() {
  static char empty[] = "";
  SendDlgItemMessage(FO_IDC_VALUE, WM_APP + 3, WPARAM(GetElement() ? GetElement()->GetMaxLength() : 0),
                     reinterpret_cast<LPARAM>(empty));
  return CFactoryObjectFieldBaseDlg::OnInitDialog();
}

void CFactoryObjectFieldComboDlg::LoadControl(CVktDataExchange& dx, const _variant_t& value) {
  // A value that is no id (written by SQL) chooses nothing, and is kept while nobody chooses.
  _variant_t id;
  if (value.vt != VT_NULL && value.vt != VT_EMPTY && FAILED(VariantChangeType(&id, &value, 0, VT_I4))) id.Clear();
  DLX_CBIdent(dx, FO_IDC_VALUE, id.vt == VT_I4 ? id.lVal : -1);
}

void CFactoryObjectFieldComboDlg::SaveControl(CVktDataExchange& dx, _variant_t& value) {
  LONG id = -1;
  DSX_CBIdent(dx, FO_IDC_VALUE, id);
  CComboBox* combo = static_cast<CComboBox*>(GetDlgItem(FO_IDC_VALUE));
  if (combo && combo->GetCurSel() < 0) {
    value.Clear();
    value.vt = VT_NULL;
    return;
  }
  value = _variant_t(id);
}

BOOL CFactoryObjectFieldDateParamDlg::OnInitDialog() {
  // The default dates a parameter may take, by their numbers.
  static const VKT_CB_ENTRY kDefaults[] = {
      {0, "Brak"},          {1, "Dzisiaj"},    {2, "Początek miesiąca"}, {3, "Koniec miesiąca"},
      {4, "Początek roku"}, {5, "Koniec roku"}};
  CB_Fill(static_cast<CComboBox*>(GetDlgItem(FO_IDC_VALUE)), kDefaults, 6);
  return CFactoryObjectFieldBaseDlg::OnInitDialog();
}

namespace {

// A row of a select SQL's result (id, text) appended to the list, with its id as item data.
void AddSelectRow(CComboBox* combo, const VARIANT& idValue, const VARIANT& textValue) {
  LONG id = idValue.lVal;
  if (idValue.vt != VT_I4) {
    const _variant_t given(idValue);
    _variant_t id4;
    id4.ChangeType(VT_I4, &given);
    id = id4.lVal;
  }
  // Text read as text goes to the list without a copy of it on the way.
  const std::string shown = textValue.vt == VT_BSTR
                                ? _com_util::ToUtf8(textValue.bstrVal, SysStringLen(textValue.bstrVal))
                                : _com_util::ToUtf8(FieldValueText(_variant_t(textValue)));
  CB_Add(combo, shown.c_str(), DWORD_PTR(id));
}

// The rows of a select SQL's result (id, text) appended to the list, each with its id as item data, the first
// maxRows of them (0: all); true when the list holds every row. They go to the list as they are read, none kept
// on the way: a chart of accounts has many. The list ends as it would if they were all read first: empty when
// the query fails, and a row that cannot be added stops the list there, its failure raised once the query has
// answered. A result of one column is read as a recordset's, whose missing second field is the failure.
bool AddSelectRows(CComboBox* combo, const std::wstring& sql, size_t maxRows = 0) {
  std::exception_ptr failure;
  bool oneColumn = false;
  size_t added = 0;
  bool more = false;
  try {
    AdoReadOnlyRows(
        FactoryHostConnection(), sql,
        [&](const VARIANT* values, size_t count) {
          if (maxRows && added == maxRows) more = true;
          if (failure || oneColumn || more) return;
          if (count < 2) {
            oneColumn = true;
            return;
          }
          try {
            AddSelectRow(combo, values[0], values[1]);
            ++added;
          } catch (...) {
            failure = std::current_exception();
          }
        },
        maxRows ? maxRows + 1 : 0);
  } catch (const _com_error&) {
    CB_ResetContent(combo);
    throw;
  }
  if (failure) std::rethrow_exception(failure);
  if (!oneColumn) return !more;
  _RecordsetPtr rows = OpenHostSelect(sql);
  for (; !rows->GetadoEOF(); rows->MoveNext()) {
    _variant_t id = rows->GetCollect(_variant_t(0L));
    _variant_t id4;
    id4.ChangeType(VT_I4, &id);
    CB_Add(combo, _com_util::ToUtf8(FieldValueText(rows->GetCollect(_variant_t(1L)))).c_str(), DWORD_PTR(id4.lVal));
  }
  return true;
}

// The SQL's rows under a name of ours, to be read by a condition of ours. A ';' that ends the SQL is dropped,
// and the SQL ends a line of its own, so that a comment closing it comments out nothing of ours.
std::wstring SelectRowsFrom(const std::wstring& sql) {
  size_t end = sql.find_last_not_of(L" \t\r\n");
  if (end != std::wstring::npos && sql[end] == L';') --end;
  return L"SELECT * FROM (" + sql.substr(0, end == std::wstring::npos ? 0 : end + 1) + L"\n) AS esf_wybor";
}

// The name the rows of SelectRowsFrom give their column at index (learnt from a run that reads no row), its
// quotes doubled for a quoted name.
std::wstring SelectColumnName(const std::wstring& rows, long index) {
  std::wstring name =
      static_cast<const wchar_t*>(OpenHostSelect(rows + L" LIMIT 0")->GetFields()->GetItem(index)->GetName());
  for (size_t at = name.find(L'"'); at != std::wstring::npos; at = name.find(L'"', at + 2)) name.insert(at, 1, L'"');
  return name;
}

// The text of the record with the id when the SQL gives it exactly once. Only the rows with the id are read,
// by the SQL's first column under the name the SQL gives it: a list of an office's chart is not read twice more
// to show one stored account.
bool LookupSelectText(const std::wstring& sql, LONG id, std::wstring& text) {
  try {
    const std::wstring rows = SelectRowsFrom(sql);
    _RecordsetPtr rs = OpenHostSelect(rows + L" WHERE esf_wybor.\"" + SelectColumnName(rows, 0) + L"\" = " +
                                      std::to_wstring(id) + L" LIMIT 2");
    if (rs->GetRecordCount() != 1) return false;
    text = FieldValueText(rs->GetCollect(_variant_t(1L)));
    return true;
  } catch (const _com_error&) {
    // No extra text: the list is shown as the selection gives it, and the field's value is kept as stored.
    return false;
  }
}

// The rows a pick list reads from the start: a chart of an office's size has a million, more than a person
// scrolls through and more than a person's query may hand over; any other row is found by its text.
constexpr size_t kPickListRows = 1000;

}  // namespace

void CFactoryObjectFieldSelectDlg::FillList(IFactoryObjectField* field, _Recordset* recordset) {
  try {
    FillRows(field, recordset);
    m_fillFailure.reset();
  } catch (const _com_error& e) {
    m_fillFailure = e;
    throw;
  }
}

void CFactoryObjectFieldSelectDlg::SaveControl(CVktDataExchange& dx, _variant_t& value) {
  // The list could not be read, so no value of it can be checked: refused with the query's own reason, not as
  // a value the database would not take.
  if (m_fillFailure)
    _com_issue_error(ReportErrorText(CLSID_NULL, GUID_NULL, m_fillFailure->Error(), ComErrorText(*m_fillFailure)));
  CFactoryObjectFieldComboDlg::SaveControl(dx, value);
}

void CFactoryObjectFieldSelectDlg::SaveValue() {
  // Untouched too: a list that could not be read cannot say what the object holds is one of its rows.
  if (m_fillFailure && object_ && HasColumn() && GetMode() != FO_MODE_UNBOUND)
    _com_issue_error(ReportErrorText(CLSID_NULL, GUID_NULL, m_fillFailure->Error(), ComErrorText(*m_fillFailure)));
  CFactoryObjectFieldComboDlg::SaveValue();
}

void CFactoryObjectFieldSelectDlg::FillRows(IFactoryObjectField* field, _Recordset* recordset) {
  auto* select = FieldAs<IFactoryObjectFieldSelect>(field, "IFactoryObjectFieldSelect");
  if (!select) {
    MarkFaulty("IFactoryObjectFieldSelect");
    return;
  }
  _variant_t value;
  std::wstring extra;
  CComPtr<IFactoryObjectData> data = GetObjectData();
  if (SelectFilterIsComputed(field, data) && !FieldAs<IFieldWithDynamicSqlCalc>(field, "IFieldWithDynamicSqlCalc")) {
    MarkFaulty("IFieldWithDynamicSqlCalc");
    return;
  }
  const std::wstring sql = BuildSelectSql(field, data);
  if (GetMode() != FO_MODE_UNBOUND) {
    if (!recordset) _com_issue_error(E_POINTER);
    value = recordset->GetCollect(_variant_t(field->GetColumnName().c_str()));
  }
  // The stored row's text where the field's rows hold it (shown), or where only the filter hides it (extra).
  std::wstring shown;
  bool listed = false;
  if (value.vt == VT_I4) {
    const std::wstring full = ReplaceFilterPlaceholder(select->GetSql(), L"");
    std::wstring text;
    if (LookupSelectText(full, value.lVal, text)) {
      listed = LookupSelectText(sql, value.lVal, shown);
      if (!listed) extra = text;
    }
  }
  if (!m_box.m_hWnd) (void)m_box.SubclassDlgItem(FO_IDC_VALUE, this);  // without it, the rows read are all it finds
  CComboBox* combo = static_cast<CComboBox*>(GetDlgItem(FO_IDC_VALUE));
  CB_ResetContent(combo);
  m_box.m_rows.clear();
  if (!AddSelectRows(combo, sql, kPickListRows)) m_box.m_rows = sql;
  if (value.vt == VT_I4) {
    if (!extra.empty()) CB_Add(combo, _com_util::ToUtf8(extra).c_str(), DWORD_PTR(value.lVal));
    CVktDataExchange dx(GetErrorList(), this, GetTemplateID(), FALSE);
    DLX_CBIdent(dx, FO_IDC_VALUE, value.lVal);
    // A stored row past those read from the start is shown all the same.
    if (listed && combo->GetCurSel() < 0) {
      CB_Add(combo, _com_util::ToUtf8(shown).c_str(), DWORD_PTR(value.lVal));
      DLX_CBIdent(dx, FO_IDC_VALUE, value.lVal);
    }
    // The list read again shows the stored id as loaded: kept, also when no row of the list has it.
    DLX_Value(dx, FO_IDC_VALUE, value);
  }
}

LRESULT CFactoryPickListBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  const bool finds = message == CB_FINDSTRINGEXACT || message == CB_FINDSTRING || message == CB_SELECTSTRING ||
                     (message == WM_SETTEXT && (GetStyle() & 0x3) == CBS_DROPDOWNLIST);
  LRESULT result = CComboBox::WindowProc(message, wParam, lParam);
  const char* text = reinterpret_cast<const char*>(lParam);
  if (!finds || result != CB_ERR || m_rows.empty() || !text || !*text) return result;
  if (AddRowOfText(_com_util::FromUtf8(text), message == CB_FINDSTRINGEXACT || message == WM_SETTEXT))
    result = CComboBox::WindowProc(message, wParam, lParam);
  return result;
}

bool CFactoryPickListBox::AddRowOfText(const std::wstring& text, bool exact) {
  try {
    const std::wstring rows = SelectRowsFrom(m_rows);
    const std::wstring column = L"esf_wybor.\"" + SelectColumnName(rows, 1) + L"\"";
    const std::wstring folded = AdoFoldedSql(column), typed = AdoFoldedText(text);
    // The text as shown is looked for first: a plain comparison, where folding every row's text costs more.
    _RecordsetPtr rs;
    if (exact) {
      rs = AdoReadOnlyQuery(FactoryHostConnection(), rows + L" WHERE " + column + L" = ? LIMIT 1",
                            {_variant_t(text.c_str())});
      if (rs->GetadoEOF())
        rs = AdoReadOnlyQuery(FactoryHostConnection(), rows + L" WHERE " + folded + L" = ? LIMIT 1",
                              {_variant_t(typed.c_str())});
    } else {
      rs = AdoReadOnlyQuery(
          FactoryHostConnection(),
          rows + L" WHERE " + folded + L" >= ? AND " + folded + L" < ? ORDER BY " + folded + L" LIMIT 1",
          {_variant_t(typed.c_str()), _variant_t((typed + wchar_t(0x10FFFF)).c_str())});
    }
    if (rs->GetadoEOF()) return false;
    AddSelectRow(this, rs->GetCollect(_variant_t(0L)), rs->GetCollect(_variant_t(1L)));
    return true;
  } catch (const _com_error&) {
    // A row that cannot be looked for is not found: the box answers as for a text none of its rows shows.
    return false;
  }
}

BOOL CFactoryObjectFieldSelectDlg::OnInitDialog() {
  try {
    FillList(GetElement(), GetObjectRecordset());
  } catch (const _com_error& e) {
    // The field still shows, and the person learns why its list is empty.
    ShowFieldError(e);
  }
  return CFactoryObjectFieldBaseDlg::OnInitDialog();
}

LRESULT CFactoryObjectFieldSelectDlg::OnRequery(WPARAM, LPARAM) {
  try {
    FillList(GetElement(), GetObjectRecordset());
  } catch (const _com_error& e) {
    // A message handler: the list keeps what could be read of it, and the person learns why.
    ShowFieldError(e);
  }
  return 0;
}

std::wstring CFactoryObjectFieldLabelDlg::GetLabelText() {
  auto* label = FieldAs<IFactoryObjectFieldLabel>(GetElement(), "IFactoryObjectFieldLabel");
  if (!label) {
    m_bFaulty = true;
    return std::wstring();
  }
  return label->GetText();
}

void CFactoryObjectFieldCheckDlg::LoadControl(CVktDataExchange& dx, const _variant_t& value) {
  // A value that is no flag (written by SQL) shows unticked, and is kept while nobody ticks the box.
  BOOL checked = FALSE;
  _variant_t flag;
  if (value.vt != VT_NULL && value.vt != VT_EMPTY && SUCCEEDED(VariantChangeType(&flag, &value, 0, VT_BOOL)))
    checked = flag.boolVal != VARIANT_FALSE;
  DLX_Check(dx, FO_IDC_VALUE, checked);
}

void CFactoryObjectFieldCheckDlg::SaveControl(CVktDataExchange& dx, _variant_t& value) {
  BOOL checked = FALSE;
  DSX_Check(dx, FO_IDC_VALUE, checked);
  value = _variant_t(bool(checked));
}

BOOL CFactoryObjectLinkBaseDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  auto* header = reinterpret_cast<NMHDR*>(lParam);
  if (header && header->idFrom == UINT_PTR(FO_IDC_VALUE) && header->code == VKT_NM_HYPERLINKCLICK) {
    OpenLink();
    if (result) *result = 0;
    return TRUE;
  }
  return CFactoryObjectFieldBaseDlg::OnNotify(wParam, lParam, result);
}

BOOL CFactoryObjectLinkBaseDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == FO_IDC_VALUE && HIWORD(wParam) == BN_CLICKED &&
      dynamic_cast<CFactoryObjectFieldButtonDlg*>(this)) {
    OpenLink();
    return TRUE;
  }
  return CFactoryObjectFieldBaseDlg::OnCommand(wParam, lParam);
}

BOOL CFactoryObjectLinkBaseDlg::OnInitDialog() {
  // Every interface is asked for, so that the log names all that the definition lacks. An unbound
  // definition only tells the object of the click.
  IFactoryObjectField* field = GetElement();
  if (field) {
    bool complete = FieldAs<IFactoryObjectFieldLink>(field, "IFactoryObjectFieldLink") != nullptr;
    if (GetMode() != FO_MODE_UNBOUND) {
      complete = FieldAs<IFactoryObjectFieldSelect>(field, "IFactoryObjectFieldSelect") && complete;
      complete = FieldAs<IFieldWithDynamicSqlCalc>(field, "IFieldWithDynamicSqlCalc") && complete;
      complete = FieldAs<ILinkClickedNotifier>(field, "ILinkClickedNotifier") && complete;
    }
    if (!complete) m_bFaulty = true;
  }
  return CFactoryObjectFieldBaseDlg::OnInitDialog();
}

void CFactoryObjectLinkBaseDlg::OpenLink() {
  IFactoryObjectField* field = GetElement();
  if (!field || m_bFaulty) return;
  try {
    _bstr_t name(field->GetName().c_str());
    CComPtr<IFactoryObjectEvents> events = GetObjectEvents();
    // A notice to the object's own handler: the step is done, and what the handler answers changes nothing here.
    if (events) (void)events->OnLinkClicked(name);
    if (GetMode() == FO_MODE_UNBOUND) return;
    if (!object_) _com_issue_error(E_POINTER);
    // Checked when the dialog was made: a field without them is disabled.
    auto* select = dynamic_cast<IFactoryObjectFieldSelect*>(field);
    auto* calc = dynamic_cast<IFieldWithDynamicSqlCalc*>(field);
    auto* notifier = dynamic_cast<ILinkClickedNotifier*>(field);
    if (!select || !calc || !notifier) return;
    CComPtr<IFactoryObjectData> data = GetObjectData();
    std::wstring link = select->GetSql();
    calc->CalcFilter(data, link);
    _bstr_t linkText(link.c_str());
    if (events) {
      VARIANT_BOOL allow = VARIANT_TRUE;
      HRESULT hr = events->BeforeOpenLink(name, linkText, &allow);
      if (FAILED(hr)) _com_issue_error(hr);
      if (allow == VARIANT_FALSE) {
        Reload();
        return;
      }
    }
    bool handled = false;
    notifier->OnLinkClicked(data, link, &handled);
    // A notice to the object's own handler: the step is done, and what the handler answers changes nothing here.
    if (events) (void)events->AfterOpenLink(name, linkText, handled ? 0 : 1);
  } catch (const _com_error&) {
    // A link that cannot be opened leaves the page as it was.
  }
}

BOOL CFactoryObjectFieldButtonDlg::OnInitDialog() {
  if (CWnd* button = GetDlgItem(FO_IDC_VALUE)) {
    CClientDC dc(this);
    CFont* font = GetFont();
    CFont* previous = font ? dc.SelectObject(font) : nullptr;
    CString label(GetElement() ? GetElement()->GetLabel().c_str() : L"");
    SIZE size = dc.GetTextExtent(label);
    if (previous) dc.SelectObject(previous);
    button->MoveWindow(0, 0, size.cx + 20, size.cy + 10);
  }
  return CFactoryObjectLinkBaseDlg::OnInitDialog();
}

void CFactoryObjectFieldButtonDlg::AddFlexConstraints() {
  GetFlex().AddFlexConstraint(FO_IDC_VALUE, FLX_HORIZONTALLYFIXED | FLX_VERTICALLYFIXED);
}

CFactoryObjectFieldNumberDlg::CFactoryObjectFieldNumberDlg(CWnd* parent)
    : CFactoryObjectFieldBaseDlg("IDD_FACTORY_FIELD_NUMBER", parent) {
  CComPtr<IUnknown> service;
  HRESULT hr =
      CoCreateInstance(CLSID_CoNumeracja, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&service));
  if (SUCCEEDED(hr)) hr = OleRun(service);
  if (SUCCEEDED(hr)) hr = service->QueryInterface(IID_INumeracja, reinterpret_cast<void**>(&m_numbering));
  // Without the service the field is a text field; a service that is there but fails is an error.
  if (FAILED(hr) && hr != E_NOINTERFACE && hr != REGDB_E_CLASSNOTREG) _com_issue_error(hr);
}

CFactoryObjectFieldNumberDlg::~CFactoryObjectFieldNumberDlg() {
  if (m_hMethods) DestroyMenu(m_hMethods);
}

BOOL CFactoryObjectFieldNumberDlg::OnInitDialog() {
  // An existing object keeps its number: the numbering methods are offered only to a new one.
  const bool isNew = GetObjectEditState() == VKT_EDIT_NEW;
  if (CWnd* methods = GetDlgItem(FO_IDC_LABEL)) {
    methods->ShowWindow(isNew ? SW_SHOW : SW_HIDE);
    if (isNew) {
      // Menu commands are the method numbers plus one: a command is never 0.
      m_hMethods = CreatePopupMenu();
      AppendMenu(m_hMethods, MF_STRING, FO_NUMBER_EDITED + 1, "Numer wpisany");
      AppendMenu(m_hMethods, MF_STRING, FO_NUMBER_AUTOMATIC + 1, "Numer automatyczny");
      AppendMenu(m_hMethods, MF_STRING, FO_NUMBER_PREDICTED + 1, "Pokaż przewidywany numer");
      methods->SendMessage(VKT_WM_LINKSETMENU, reinterpret_cast<WPARAM>(m_hMethods), 0);
    }
  }
  if (CWnd* plain = GetDlgItem(FO_IDC_LABEL_PLAIN)) plain->ShowWindow(isNew ? SW_HIDE : SW_SHOW);
  if (!isNew) m_nLabelId = FO_IDC_LABEL_PLAIN;
  return CFactoryObjectFieldBaseDlg::OnInitDialog();
}

void CFactoryObjectFieldNumberDlg::LoadControl(CVktDataExchange& dx, const _variant_t& value) {
  CComPtr<IFactoryObjectData> data = GetObjectData();
  if (!data) return;
  if (value.vt != VT_NULL) {
    CFactoryObjectFieldBaseDlg::LoadControl(dx, value);
  } else {
    LONG format = -1;
    if (FAILED(data->GetNumberingFormat(&format))) return;
    // Without the numbering service the field is a text field: no number is proposed, and the fields
    // after it on the page still load.
    _bstr_t number;
    // A number the service cannot give leaves the field empty, as without the service: the person types one.
    if (m_numbering)
      (void)m_numbering->GetAutomaticNumber(CRtInstance::GetDataFactory(), data, format, number.GetAddress());
    DLX_Text(dx, FO_IDC_VALUE, std::wstring(number.length() ? static_cast<const wchar_t*>(number) : L""));
  }
  if (GetObjectEditState() == 1) GetDlgItem(FO_IDC_VALUE)->EnableWindow(FALSE);
}

BOOL CFactoryObjectFieldNumberDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  auto* nm = reinterpret_cast<VKT_NMHYPERLINK*>(lParam);
  if (nm && nm->hdr.idFrom == UINT_PTR(FO_IDC_LABEL) && nm->hdr.code == VKT_NM_LINKMENUCHOSEN) {
    if (nm->nCommand > 0) OnNumberMethodChosen(nm->nCommand - 1);
    if (result) *result = 0;
    return TRUE;
  }
  return CFactoryObjectFieldBaseDlg::OnNotify(wParam, lParam, result);
}

void CFactoryObjectFieldNumberDlg::OnNumberMethodChosen(UINT method) {
  try {
    CComPtr<IFactoryObjectData> data = GetObjectData();
    if (!data) return;
    LONG format = -1;
    if (FAILED(data->GetNumberingFormat(&format))) return;
    CWnd* value = GetDlgItem(FO_IDC_VALUE);
    CComPtr<IVktInstance> host = CRtInstance::GetInstanceNoAssert();
    if (format < 0) {
      if (method != FO_NUMBER_EDITED && host) {
        CFactoryObjectDefinition* definition = GetElement()->GetDefinition();
        _bstr_t title(definition ? definition->Title.c_str() : L"");
        _bstr_t text(L"Nie zdefiniowano formatu numeracji.");
        // The tip is itself the report: one the host cannot show has nowhere further to go.
        (void)host->ShowInfoTip(title, text, value->m_hWnd);
      }
      return;
    }
    if (method > FO_NUMBER_PREDICTED) return;
    if (!m_numbering) _com_issue_error(E_POINTER);
    _bstr_t number;
    CComPtr<IVktDataFactory> factory = CRtInstance::GetDataFactory();
    const HRESULT numbered = method == FO_NUMBER_AUTOMATIC
                                 ? m_numbering->GetAutomaticNumber(factory, data, format, number.GetAddress())
                                 : m_numbering->GetPredictedNumber(factory, data, format, number.GetAddress());
    if (FAILED(numbered)) _com_issue_error(numbered);
    const CString text(number.length() ? static_cast<const wchar_t*>(number) : L"");
    if (method == FO_NUMBER_PREDICTED) {
      if (host) {
        _bstr_t title(L"Przewidywany numer ");
        // The tip is itself the report: one the host cannot show has nowhere further to go.
        (void)host->ShowInfoTip(title, number, value->m_hWnd);
      }
      value->EnableWindow(FALSE);
      return;
    }
    if (FAILED(data->SetNumberingMethod(method == FO_NUMBER_EDITED ? 0 : -1))) return;
    value->SetWindowText(text);
    value->EnableWindow(method == FO_NUMBER_EDITED);
    OnValueChanged();
  } catch (const _com_error&) {
    // A message handler: the numbering and the value stay as they were.
  }
}

BOOL CFactoryObjectFieldNumberParamDlg::OnInitDialog() {
  CFactoryObjectDefinition* definition = GetElement() ? GetElement()->GetDefinition() : nullptr;
  const LONG format = definition ? definition->NumberingFormat : -1;
  auto* list = static_cast<CComboBox*>(GetDlgItem(FO_IDC_VALUE));
  try {
    CB_ResetContent(list);
    AddSelectRows(list, L"SELECT fon_Id, fon_Nazwa FROM fo_FormatNumeracji ORDER BY fon_Nazwa, fon_Id");
  } catch (const _com_error& e) {
    // The field still shows, and the person learns why the list of formats is empty.
    ShowFieldError(e);
  }
  m_format = _variant_t(format);
  m_link.list = list ? list->m_hWnd : nullptr;
  m_link.editor = CLSID_FactoryNumberFormatEditor;
  m_link.format = &m_format;
  m_factory = CRtInstance::GetDataFactory();
  m_link.factory = m_factory;
  SendDlgItemMessage(FO_IDC_FORMAT_EDITOR, FO_WM_FORMAT_LINK, 0, reinterpret_cast<LPARAM>(&m_link));
  return CFactoryObjectFieldComboDlg::OnInitDialog();
}

void CFactoryObjectFieldNumberParamDlg::AddFlexConstraints() {
  GetFlex().AddFlexConstraint(FO_IDC_FORMAT_EDITOR, FLX_SHIFTRIGHT | FLX_VERTICALLYFIXED);
  CFactoryObjectFieldComboDlg::AddFlexConstraints();
}

BOOL CFactoryObjectFieldSlownikDlg::OnInitDialog() {
  const BOOL result = CFactoryObjectFieldSelectDlg::OnInitDialog();
  // Without its dictionary the field cannot add to it; the list itself still works.
  if (!FieldAs<IFactoryObjectFieldSlownik>(GetElement(), "IFactoryObjectFieldSlownik"))
    if (CWnd* add = GetDlgItem(FO_IDC_SLOWNIK_ADD)) add->EnableWindow(FALSE);
  return result;
}

void CFactoryObjectFieldSlownikDlg::AddFlexConstraints() {
  CFactoryObjectFieldSelectDlg::AddFlexConstraints();
  GetFlex().AddFlexConstraint(FO_IDC_SLOWNIK_ADD, FLX_SHIFTRIGHT | FLX_VERTICALLYFIXED);
}

BOOL CFactoryObjectFieldSlownikDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == FO_IDC_SLOWNIK_ADD && HIWORD(wParam) == BN_CLICKED) {
    OnAddDictionaryEntry();
    return TRUE;
  }
  return CFactoryObjectFieldSelectDlg::OnCommand(wParam, lParam);
}

namespace {
// A host class made and run, asked for the interface; a missing interface raises E_POINTER.
template <class T>
CComPtr<T> CreateRunning(REFCLSID clsid) {
  CComPtr<IUnknown> object;
  HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&object));
  if (SUCCEEDED(hr)) hr = OleRun(object);
  if (FAILED(hr)) _com_issue_error(hr);
  CComPtr<T> out = QueryObjectInterface<T>(object);
  if (!out) _com_issue_error(E_POINTER);
  return out;
}
}  // namespace

void CFactoryObjectFieldSlownikDlg::OnAddDictionaryEntry() {
  auto* dictionary = FieldAs<IFactoryObjectFieldSlownik>(GetElement(), "IFactoryObjectFieldSlownik");
  if (!dictionary) return;
  try {
    const LONG id = dictionary->GetSlownikId();
    CComPtr<IFabrykaUslug> services = CreateRunning<IFabrykaUslug>(CLSID_CoFabrykaUslug);
    CComPtr<IVktInstance> host = CRtInstance::GetInstanceNoAssert();
    // A dictionary whose service or editor cannot be had is reported below, as any other failure here.
    if (const HRESULT hr = services->SelectService(id); FAILED(hr)) _com_issue_error(hr);
    CLSID editorClass = GUID_NULL;
    _variant_t context;
    if (const HRESULT hr = services->GetDictionaryEditor(id, host, &editorClass, &context); FAILED(hr))
      _com_issue_error(hr);
    CComPtr<IVktItem> editor = CreateRunning<IVktItem>(editorClass);
    if (CComPtr<ISlownikPozycja> entry = QueryObjectInterface<ISlownikPozycja>(editor)) {
      if (const HRESULT hr = entry->SetSlownik(id); FAILED(hr)) _com_issue_error(hr);
      editor = QueryObjectInterface<IVktItem>(entry);
      if (!editor) _com_issue_error(E_POINTER);
    }
    if (editor->CanEdit() != S_OK || FAILED(editor->New(CRtInstance::GetDataFactory(), context))) {
      AfxMessageBox("Brak uprawnień do słownika.", MB_OK);
      return;
    }
    CComPtr<IVktItemView> view = QueryObjectInterface<IVktItemView>(editor);
    if (!view) _com_issue_error(E_POINTER);
    const HRESULT answer = view->EditInDialog(nullptr, host);
    FillList(GetElement(), GetObjectRecordset());
    // Only an entry the editor saved is the new one.
    if (answer == S_OK) {
      CComboBox* combo = static_cast<CComboBox*>(GetDlgItem(FO_IDC_VALUE));
      combo->SetCurSel(combo->GetCount() - 1);
    }
  } catch (const _com_error& e) {
    if (CComPtr<IVktInstance> host = CRtInstance::GetInstanceNoAssert()) {
      _bstr_t title(GetElement()->GetLabel().c_str());
      _bstr_t reason(ComErrorText(e).c_str());
      // The tip is itself the report: one the host cannot show has nowhere further to go.
      (void)host->ShowInfoTip(title, reason, m_hWnd);
    }
  }
}

CFactoryObjectFieldPersonelDlg::CFactoryObjectFieldPersonelDlg(CWnd* parent)
    : CFactoryObjectFieldSelectDlg(parent, "IDD_FACTORY_FIELD_PERSONEL") {
  CComPtr<IVktInstance> host = CRtInstance::GetInstanceNoAssert();
  CComPtr<IVktUserContext> user = QueryObjectInterface<IVktUserContext>(host);
  if (!user) _com_issue_error(E_NOINTERFACE);
  HRESULT hr = user->GetUserId(&m_nUserId);
  if (FAILED(hr)) _com_issue_error(hr);
}

void CFactoryObjectFieldPersonelDlg::LoadControl(CVktDataExchange& dx, const _variant_t& value) {
  if (value.vt == VT_EMPTY || value.vt == VT_NULL)
    DLX_CBIdent(dx, FO_IDC_VALUE, m_nUserId);
  else
    CFactoryObjectFieldComboDlg::LoadControl(dx, value);
}
