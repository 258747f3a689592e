/*
 * Creates, fills, saves and places the small child dialogs, one per field, that make up an
 * object's page. CreateFieldDialog picks the class by the field's kind, CreateInParent makes the
 * window from a text template registered on first use, and PlaceInPage puts it into one of two
 * columns through a layout state that successive fields share. LoadValue has to succeed once
 * before SaveValue or OnValueChanged writes anything. An edit goes from OnValueChanged through the
 * object's events to the field definition and is then broadcast; typed text becomes a value in
 * FieldValueFromText, which raises FieldRefusal for text that is no value.
 */
#include "framework/factory/factory_field_dlg.h"

#include <cstring>
#include <limits>

#include "framework/dialogs/property_dlg.h"
#include "framework/factory/factory_grid_dlg.h"
#include "framework/factory/factory_trafnik_dlg.h"
#include "framework/objects/owner_connection.h"
#include "morfalon/hook_supp.h"
#include "morfalon/rt_instance.h"
#include "platform/base/resource.h"
#include "platform/base/scope_exit.h"
#include "platform/com/runtime.h"
#include "platform/com/typed_value.h"
#include "platform/com/variant_util.h"

namespace {

// One dialog layout: FactoryTemplateId finds the row by name and returns its id, while
// RegisterTemplates hands the text over as the bytes of a DIALOG resource with that id.
struct NamedTemplate {
  const char* name;
  // The same number as in the DIALOG line of the row's text; the two are kept equal in every row.
  UINT id;
  const char* text;
};

// The layouts are ours: each field template holds the value control 1387 and, where a label is shown,
// the label control 1388 above it.
const NamedTemplate kTemplates[] = {
    {"IDD_FACTORY_OBJ_PAGE", 31000, "DIALOG 31000\nSTYLE DS_CONTROL | WS_CHILD\nRECT 0 0 300 200\n"},
    {"IDD_FACTORY_FIELD_EDIT", 31001,
     "DIALOG 31001\nSTYLE DS_CONTROL | WS_CHILD\nRECT 0 0 140 26\n"
     "CONTROL 1388 Static \"\" SS_LEFT RECT 0 0 140 10\n"
     "CONTROL 1387 Edit \"\" ES_AUTOHSCROLL | WS_TABSTOP RECT 0 12 140 13\n"},
    {"IDD_FACTORY_FIELD_CURRENCY", 31002,
     "DIALOG 31002\nSTYLE DS_CONTROL | WS_CHILD\nRECT 0 0 140 26\n"
     "CONTROL 1388 Static \"\" SS_LEFT RECT 0 0 140 10\n"
     "CONTROL 1387 Edit \"\" ES_AUTOHSCROLL | ES_RIGHT | WS_TABSTOP RECT 0 12 140 13\n"},
    {"IDD_FACTORY_FIELD_DATE", 31003,
     "DIALOG 31003\nSTYLE DS_CONTROL | WS_CHILD\nRECT 0 0 140 26\n"
     "CONTROL 1388 Static \"\" SS_LEFT RECT 0 0 140 10\n"
     "CONTROL 1387 Pel_dateedit \"\" WS_TABSTOP RECT 0 12 140 13\n"},
    {"IDD_FACTORY_FIELD_DATE_PARAM", 31004,
     "DIALOG 31004\nSTYLE DS_CONTROL | WS_CHILD\nRECT 0 0 140 26\n"
     "CONTROL 1388 Static \"\" SS_LEFT RECT 0 0 140 10\n"
     "CONTROL 1387 ComboBox \"\" CBS_DROPDOWNLIST | WS_TABSTOP RECT 0 12 140 60\n"},
    {"IDD_FACTORY_FIELD_SELECT", 31005,
     "DIALOG 31005\nSTYLE DS_CONTROL | WS_CHILD\nRECT 0 0 140 26\n"
     "CONTROL 1388 Static \"\" SS_LEFT RECT 0 0 140 10\n"
     "CONTROL 1387 ComboBox \"\" CBS_DROPDOWNLIST | WS_TABSTOP RECT 0 12 140 60\n"},
    {"IDD_FACTORY_FIELD_LABEL", 31006,
     "DIALOG 31006\nSTYLE DS_CONTROL | WS_CHILD\nRECT 0 0 140 12\n"
     "CONTROL 1387 Static \"\" SS_LEFT RECT 0 0 140 10\n"},
    {"IDD_FACTORY_FIELD_CHECK", 31007,
     "DIALOG 31007\nSTYLE DS_CONTROL | WS_CHILD\nRECT 0 0 140 12\n"
     "CONTROL 1387 Button \"\" BS_AUTOCHECKBOX | WS_TABSTOP RECT 0 0 140 10\n"},
    {"IDD_FACTORY_FIELD_LINK", 31008,
     "DIALOG 31008\nSTYLE DS_CONTROL | WS_CHILD\nRECT 0 0 140 12\n"
     "CONTROL 1387 Pel_hyperlink \"\" SS_NOTIFY | WS_TABSTOP RECT 0 0 140 10\n"},
    {"IDD_FACTORY_FIELD_BUTTON", 31009,
     "DIALOG 31009\nSTYLE DS_CONTROL | WS_CHILD\nRECT 0 0 140 16\n"
     "CONTROL 1387 Button \"\" WS_TABSTOP RECT 0 0 60 14\n"},
    {"IDD_FACTORY_FIELD_NUMBER", 31010,
     "DIALOG 31010\nSTYLE DS_CONTROL | WS_CHILD\nRECT 0 0 140 26\n"
     "CONTROL 1388 Pel_combohyperlink \"\" SS_NOTIFY RECT 0 0 140 10\n"
     "CONTROL 1389 Static \"\" SS_LEFT RECT 0 0 140 10\n"
     "CONTROL 1387 Edit \"\" ES_AUTOHSCROLL | WS_TABSTOP RECT 0 12 140 13\n"},
    {"IDD_FACTORY_FIELD_SLOWNIK", 31011,
     "DIALOG 31011\nSTYLE DS_CONTROL | WS_CHILD\nRECT 0 0 140 26\n"
     "CONTROL 1388 Static \"\" SS_LEFT RECT 0 0 140 10\n"
     "CONTROL 1387 ComboBox \"\" CBS_DROPDOWNLIST | WS_TABSTOP RECT 0 12 120 60\n"
     "CONTROL 1411 Button \"+\" WS_TABSTOP RECT 124 12 16 13\n"},
    {"IDD_FACTORY_FIELD_PERSONEL", 31012,
     "DIALOG 31012\nSTYLE DS_CONTROL | WS_CHILD\nRECT 0 0 140 26\n"
     "CONTROL 1388 Static \"\" SS_LEFT RECT 0 0 140 10\n"
     "CONTROL 1387 ComboBox \"\" CBS_DROPDOWNLIST | WS_TABSTOP RECT 0 12 140 60\n"},
    {"IDD_FACTORY_FIELD_GRID", 31013,
     "DIALOG 31013\nSTYLE DS_CONTROL | WS_CHILD\nRECT 0 0 280 100\n"
     "CONTROL 1388 Static \"\" SS_LEFT RECT 0 0 280 10\n"
     "CONTROL 1387 Static \"\" SS_BLACKFRAME RECT 0 12 280 88\n"},
    {"IDD_FACTORY_FIELD_GRID_EX", 31014,
     "DIALOG 31014\nSTYLE DS_CONTROL | WS_CHILD\nRECT 0 0 280 112\n"
     "CONTROL 1388 Static \"\" SS_LEFT RECT 0 0 280 10\n"
     "CONTROL 1387 Static \"\" SS_BLACKFRAME RECT 0 12 280 86\n"
     "CONTROL 1410 Pel_hyperlink \"Dodaj\" SS_NOTIFY | WS_TABSTOP RECT 0 100 40 10\n"
     "CONTROL 1405 Pel_hyperlink \"Zmień\" SS_NOTIFY | WS_TABSTOP RECT 45 100 40 10\n"
     "CONTROL 1406 Pel_hyperlink \"Usuń\" SS_NOTIFY | WS_TABSTOP RECT 90 100 40 10\n"},
    {"IDD_FACTORY_NUMBER_FORMAT", 31015,
     "DIALOG 31015\nSTYLE DS_CONTROL | WS_CHILD\nRECT 0 0 140 26\n"
     "CONTROL 1388 Static \"\" SS_LEFT RECT 0 0 140 10\n"
     "CONTROL 1387 ComboBox \"\" CBS_DROPDOWNLIST | WS_TABSTOP RECT 0 12 100 60\n"
     "CONTROL 30232 Pel_hyperlink \"Formaty\" SS_NOTIFY | WS_TABSTOP RECT 104 13 36 10\n"},
};

// Only the address of this byte matters: it is unique in the process, so it can stand for a module
// of its own and the template ids cannot meet those of a real module.
char g_templateAnchor = 0;

HINSTANCE TemplateAnchor() { return static_cast<HINSTANCE>(static_cast<void*>(&g_templateAnchor)); }

// Registration happens once, on the first call: the initializer of a function-local static runs a
// single time, also when several threads arrive together.
void RegisterTemplates() {
  static bool registered = [] {
    // Static, so the array handed to the registry stays in place until the program ends; the
    // entries point straight at the string literals of kTemplates, which live as long.
    static std::vector<ResourceEntry> entries;
    for (const auto& t : kTemplates)
      entries.push_back(
          ResourceEntry{L"DIALOG", t.id, reinterpret_cast<const unsigned char*>(t.text), std::strlen(t.text)});
    RegisterModuleResources(TemplateAnchor(), entries.data(), entries.size());
    return true;
  }();
  (void)registered;
}

// Null has no conversion to text, so it is answered with "" before ChangeType is tried; a value
// that cannot become text raises a COM error from ChangeType.
_variant_t ToText(const _variant_t& value) {
  if (value.vt == VT_NULL || value.vt == VT_EMPTY) return _variant_t(L"");
  _variant_t text;
  text.ChangeType(VT_BSTR, &value);
  return text;
}

}  // namespace

FieldRefusal::FieldRefusal(const std::wstring& reason)
    : _com_error(DISP_E_TYPEMISMATCH, [&reason] {
        // The reason travels as a COM error object: it is set as the thread's error info and taken
        // back at once, which also clears it from the thread. The reference got here passes to
        // _com_error, which releases it. When either call fails, info is null and the refusal
        // carries its code without the reason.
        IErrorInfo* info = nullptr;
        if (ComSetErrorInfo(DISP_E_TYPEMISMATCH, reason.c_str()) != DISP_E_TYPEMISMATCH ||
            GetErrorInfo(0, &info) != S_OK)
          info = nullptr;
        return info;
      }()) {}

// FieldValueFromText reads every typed text by this rule, so a value type added to a field dialog
// needs a case here; without one its text is taken as plain text.
TypedRule FieldRule(VARTYPE vt, LONG maxLength) {
  switch (vt) {
    case VT_CY:
      // A currency value's places; the digits the database holds exactly with a fraction (a whole amount of
      // 15 digits would pass the currency's range at 922337203685477).
      return TypedRule::Amount(4, 14).InAll(15);
    case VT_DATE:
      return TypedRule::Of(TypedKind::Date).FromYear(100);  // a DATE's first year
    case VT_I4:
      // The bounds are what makes the later narrowing to LONG lossless: 2147483647 is taken,
      // 2147483648 is refused.
      return TypedRule::WholeNumber(std::numeric_limits<LONG>::min(), std::numeric_limits<LONG>::max());
    case VT_I8:
      return TypedRule::WholeNumber();
    case VT_BOOL:
      return TypedRule::Of(TypedKind::Flag);
    default:
      // A negative limit counts as none, as 0 does; cast to size_t unchecked it would become a
      // huge bound.
      return TypedRule::Text(maxLength > 0 ? size_t(maxLength) : 0);
  }
}

_variant_t FieldValueFromText(const std::wstring& text, VARTYPE vt, LONG maxLength) {
  // The rule is applied to plain text as well, so a text over the length limit is refused before
  // the VT_BSTR branch returns it as typed.
  const TypedValue read = ReadTypedText(std::wstring_view(text), FieldRule(vt, maxLength));
  if (!read.Taken()) throw FieldRefusal(_com_util::FromUtf8(read.why));
  // A text is stored as typed, an emptied one too.
  if (vt == VT_BSTR) return _variant_t(text.c_str());
  _variant_t value = read.Variant();
  // Whole numbers can be read as 64-bit; a VT_I4 field gets a LONG, which FieldRule has already
  // made sure the number fits. A Null from an empty text has another vt and passes unchanged.
  if (vt == VT_I4 && value.vt == VT_I8) value = _variant_t(LONG(value.llVal));
  return value;
}

// Each failure on the way (no recordset, no such column, no type or size) gives 0, which callers
// read as "no bound", not as an error.
LONG ColumnSize(_Recordset* rs, const std::wstring& column) {
  FieldsPtr fields;
  FieldPtr field;
  LONG size = 0;
  DataTypeEnum type = adEmpty;
  if (!rs || FAILED(rs->get_Fields(&fields)) || !fields ||
      FAILED(fields->get_Item(_variant_t(column.c_str()), &field)) || !field || FAILED(field->get_Type(&type)) ||
      FAILED(field->get_DefinedSize(&size)))
    return 0;
  // Only a text column's size is a count of characters.
  const bool text = type == adVarWChar || type == adWChar || type == adVarChar || type == adChar;
  return text && size > 0 ? size : 0;
}

// Takes off colons and spaces in whatever order they end the label: "Kwota : " becomes "Kwota". A
// label made of nothing else comes out empty.
std::wstring LabelInText(std::wstring label) {
  while (!label.empty() && (label.back() == L':' || label.back() == L' ')) label.pop_back();
  return label;
}

// The data layer's reasons are said by what they mean (with the code of one that is not a value the field
// cannot take); a reason of the module's own is passed as it is. A grid's row that its recordset refused
// comes as a failure of the grid (E_FAIL) carrying the data layer's reason.
std::wstring FieldFailureReason(const _com_error& e) {
  const _bstr_t source = e.Source();
  // An empty _bstr_t may hand out a null pointer, from which a wstring must not be built; hence
  // the test of the length first.
  const std::wstring from = source.length() ? std::wstring(static_cast<const wchar_t*>(source)) : std::wstring();
  // A source such as "ADODB.Field" goes on to the translation below; with another source, or none,
  // the error's own text is returned.
  if (from.compare(0, 6, L"ADODB.") != 0) return ComErrorText(e);
  switch (e.Error()) {
    case DB_E_ABORTLIMITREACHED:  // a field's query stopped at a bound: its description says which
      return ComErrorText(e);
    case DISP_E_OVERFLOW:  // an amount no MONEY column holds exactly
      return L"kwota z częścią ułamkową może mieć najwyżej 15 cyfr: tylko taką baza danych zapisuje dokładnie.";
    case DB_E_ERRORSOCCURRED:
    case adErrDataConversion:
    case E_FAIL:
      return L"wartość nie pasuje do pola bazy danych: jest innego rodzaju albo za długa.";
    default: {
      // "0x" and eight hex digits take 10 characters and the terminator one more, so 16 is enough
      // for any 32-bit code.
      wchar_t code[16];
      swprintf(code, std::size(code), L"0x%08X", unsigned(e.Error()));
      return L"baza danych nie przyjęła wartości (kod " + std::wstring(code) + L").";
    }
  }
}

std::wstring FieldValueText(const _variant_t& value) {
  _variant_t text = ToText(value);
  // The length comes from the BSTR itself, so a zero character inside the text does not cut it
  // short; a null BSTR counts as empty text.
  return text.bstrVal ? std::wstring(text.bstrVal, SysStringLen(text.bstrVal)) : std::wstring();
}

// Hands out the handle only after registering, so whoever has it can already find the templates
// under it.
HINSTANCE FactoryTemplateModule() {
  RegisterTemplates();
  return TemplateAnchor();
}

// The comparison is exact and case-sensitive. A null or unknown name gives 0, which is no
// template's id, so a misspelt name shows up only when the window is created.
UINT FactoryTemplateId(const char* name) {
  if (!name) return 0;
  for (const auto& t : kTemplates)
    if (std::strcmp(t.name, name) == 0) return t.id;
  return 0;
}

// ---- the base ------------------------------------------------------------------------------------
IMPLEMENT_DYNAMIC(CFactoryObjectFieldBaseDlg, CVktDialog)

BEGIN_MESSAGE_MAP(CFactoryObjectFieldBaseDlg, CVktDialog)
ON_WM_CTLCOLOR()
ON_MESSAGE(FO_WM_RELOAD, &CFactoryObjectFieldBaseDlg::OnReloadMsg)
ON_MESSAGE(FO_WM_REQUERY, &CFactoryObjectFieldBaseDlg::OnRequeryMsg)
ON_MESSAGE(FO_WM_GET_CTRL_ID, &CFactoryObjectFieldBaseDlg::OnGetCtrlIdMsg)
END_MESSAGE_MAP()

CFactoryObjectFieldBaseDlg::CFactoryObjectFieldBaseDlg(const char* templateName, CWnd* parent)
    : CVktDialog(FactoryTemplateId(templateName), parent) {
  // The template id given to the base means something only within this module, so the handle has
  // to be set before Create looks for the template.
  m_hResource = FactoryTemplateModule();
  static const int modified[] = {768, 1, 5};
  SetCtrlIdsForModified(modified, 3);
}

HBRUSH CFactoryObjectFieldBaseDlg::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) {
  if (HBRUSH brush = VktPageCtlColor(dc, wnd, ctlColor)) return brush;
  return CVktDialog::OnCtlColor(dc, wnd, ctlColor);
}

// Asked afresh each time, because the element is set after construction; until then, and for a
// field without a definition, the mode is ordinary.
LONG CFactoryObjectFieldBaseDlg::GetMode() {
  IFactoryObjectField* field = GetElement();
  CFactoryObjectDefinition* definition = field ? field->GetDefinition() : nullptr;
  return definition ? definition->Mode : FO_MODE_ORDINARY;
}

// Null without an object or when the object does not offer the interface; OnValueChanged passes
// the result on to PutValue unchecked.
CComPtr<IFactoryObjectData> CFactoryObjectFieldBaseDlg::GetObjectData() {
  return QueryObjectInterface<IFactoryObjectData>(object_);
}

CComPtr<IFactoryObjectEvents> CFactoryObjectFieldBaseDlg::GetObjectEvents() {
  return QueryObjectInterface<IFactoryObjectEvents>(object_);
}

void CFactoryObjectFieldBaseDlg::MarkFaulty(const char* interfaceName) {
  (void)interfaceName;
  // The flag outlasts the call: LoadValue and SaveValue skip a faulty field, and when the window
  // does not exist yet OnInitDialog calls here again to empty and disable the control.
  m_bFaulty = true;
  if (CWnd* value = GetDlgItem(GetValueCtrlId())) {
    value->SetWindowText("");
    value->EnableWindow(FALSE);
  }
}

BOOL CFactoryObjectFieldBaseDlg::OnInitDialog() {
  CWnd* parent = GetParent();
  (void)parent;
  CHookSupp::SetVisualStyle(CHookSupp::GetVisualStyle());
  IFactoryObjectField* field = GetElement();
  if (field && GetDlgItem(GetLabelCtrlId())) {
    SetDlgItemText(GetLabelCtrlId(), CString(GetLabelText().c_str()));
    // Bold marks a required field; a parameter definition's fields are not marked even when
    // required.
    if (field->IsRequired() && GetMode() != FO_MODE_PARAMETER) SetBold(GetLabelCtrlId());
  }
  CWnd* value = GetDlgItem(GetValueCtrlId());
  // A field of several rows makes both the dialog and its value control taller by the rows beyond
  // the first: 3 rows at a line height of 13 add 26 to each. The dialog must grow too, or the
  // control would be clipped; PlaceInPage later reads this height to place the next row.
  const LONG rows = field ? field->GetRowCount() : 1;
  if (value && rows >= 2) {
    const int grow = int(rows - 1) * GetLineHeight();
    CRect own;
    GetWindowRect(&own);
    SetWindowPos(nullptr, 0, 0, own.Width(), own.Height() + grow, SWP_NOMOVE | SWP_NOZORDER);
    CRect box;
    value->GetWindowRect(&box);
    value->SetWindowPos(nullptr, 0, 0, box.Width(), box.Height() + grow, SWP_NOMOVE | SWP_NOZORDER);
  }
  // Runs after the resizing, so the base class starts from the final sizes.
  BOOL result = CVktDialog::OnInitDialog();
  // Covers a field marked faulty before its window existed, when there was no control to disable.
  if (m_bFaulty) MarkFaulty(nullptr);
  return result;
}

void CFactoryObjectFieldBaseDlg::AddFlexConstraints() {
  GetFlex().AddFlexConstraint(GetValueCtrlId(), FLX_EXPANDRIGHT | FLX_VERTICALLYFIXED);
}

std::wstring CFactoryObjectFieldBaseDlg::GetLabelText() {
  IFactoryObjectField* field = GetElement();
  return field ? field->GetLabel() : std::wstring();
}

// The default pair LoadControl and SaveControl treats the control as text; kinds that hold a list
// entry or a flag override both, so that what one shows the other can read back.
void CFactoryObjectFieldBaseDlg::LoadControl(CVktDataExchange& dx, const _variant_t& value) {
  DLX_Text(dx, GetValueCtrlId(), FieldValueText(value));
}

void CFactoryObjectFieldBaseDlg::SaveControl(CVktDataExchange& dx, _variant_t& value) {
  std::wstring text;
  DSX_Text(dx, GetValueCtrlId(), text);
  value = ValueOfText(text);
}

_variant_t CFactoryObjectFieldBaseDlg::ValueOfText(const std::wstring& text) {
  IFactoryObjectField* field = GetElement();
  // The field's own limit wins over the column's: a field limit of 20 on a column of 50 gives 20,
  // no field limit gives 50. With neither, or without a recordset, the limit stays 0 and the
  // length is not bounded.
  LONG limit = field ? field->GetMaxLength() : 0;
  // A text is held by its column: what the column holds bounds it when the field sets no bound of its own.
  if (GetValueType() == VT_BSTR && limit <= 0 && HasColumn())
    if (_RecordsetPtr rs = GetObjectRecordset()) limit = ColumnSize(rs, field->GetColumnName());
  return FieldValueFromText(text, GetValueType(), limit);
}

int CFactoryObjectFieldBaseDlg::GetLineHeight() {
  CWnd* value = GetDlgItem(GetValueCtrlId());
  CClientDC dc(value ? value : this);
  TEXTMETRIC tm{};
  dc.GetTextMetrics(&tm);
  return int(tm.tmHeight);
}

// True also means that there is an element, which is why LoadValue, SaveValue and OnValueChanged
// use GetElement() unchecked after this test.
bool CFactoryObjectFieldBaseDlg::HasColumn() {
  IFactoryObjectField* field = GetElement();
  return field && !field->GetColumnName().empty();
}

void CFactoryObjectFieldBaseDlg::LoadValue() {
  if (!object_ || GetMode() == FO_MODE_UNBOUND || !HasColumn() || m_bFaulty) return;
  _RecordsetPtr rs = GetObjectRecordset();
  if (!rs) return;
  _variant_t value;
  // FALSE is the direction towards the control; SaveValue and OnValueChanged build theirs with
  // TRUE to read from it.
  CVktDataExchange dx(GetErrorList(), this, GetTemplateID(), FALSE);
  try {
    value = rs->GetCollect(_variant_t(GetElement()->GetColumnName().c_str()));
    LoadControl(dx, value);
  } catch (const _com_error& e) {
    // Kept as well as rethrown: the caller learns of it now, and a later SaveValue stops with the
    // same reason instead of overwriting a value nobody saw.
    m_loadFailure = e;
    throw;
  }
  m_loadFailure.reset();
  // Opens the field for writing: until now OnValueChanged ignored the notifications that filling
  // the control sends, and SaveValue left the column alone.
  m_bValueLoaded = true;
  // What a field shows for no value in place of one (a number the format proposes, the person logged on) is
  // no stored value: kept, it is taken as shown.
  if (VariantIsNull(value) && !ShowsNullAsNothing()) return;
  // Remembers the loaded value beside the control, for DSX_Untouched in SaveValue to give back
  // while nobody has edited it.
  DLX_Value(dx, GetValueCtrlId(), value);
}

void CFactoryObjectFieldBaseDlg::SaveValue() {
  if (!object_ || GetMode() == FO_MODE_UNBOUND || !HasColumn() || m_bFaulty) return;
  // A field whose value could not be shown holds nothing of the object's to give back: the save stops at it
  // with the reason it could not show it.
  if (m_loadFailure)
    _com_issue_error(ReportErrorText(CLSID_NULL, GUID_NULL, m_loadFailure->Error(), ComErrorText(*m_loadFailure)));
  // Comes after the check for a load failure on purpose: a failed first load also leaves this flag
  // false, and tested first it would let the save pass silently.
  if (!m_bValueLoaded) return;
  CVktDataExchange dx(GetErrorList(), this, GetTemplateID(), TRUE);
  _variant_t value;
  // Nobody changed the field: its column keeps exactly what it holds, also a value the control cannot show
  // (an id its list no longer has) or its rule would refuse today (stored by an older version, or by SQL).
  if (DSX_Untouched(dx, GetValueCtrlId(), value)) return;
  // Reached for an edited field, or for a Null shown as something else; a text that is no value
  // raises FieldRefusal here, before the column is touched.
  SaveControl(dx, value);
  _RecordsetPtr rs = GetObjectRecordset();
  if (rs) rs->PutCollect(_variant_t(GetElement()->GetColumnName().c_str()), value);
}

void CFactoryObjectFieldBaseDlg::ShowFieldError(const _com_error& e) { ShowFieldError(ComErrorText(e)); }

void CFactoryObjectFieldBaseDlg::ShowFieldError(const std::wstring& reason) {
  // Without a host there is nothing to show the tip with and the reason is dropped, so callers
  // cannot count on the user having seen it.
  CComPtr<IVktInstance> host = CRtInstance::GetInstanceNoAssert();
  IFactoryObjectField* field = GetElement();
  if (!host) return;
  _bstr_t title(field ? field->GetLabel().c_str() : L"");
  _bstr_t text(reason.c_str());
  CWnd* value = GetDlgItem(GetValueCtrlId());
  // The tip is itself the report: one the host cannot show has nowhere further to go.
  (void)host->ShowInfoTip(title, text, value ? value->m_hWnd : m_hWnd);
}

void CFactoryObjectFieldBaseDlg::Reload() {
  // Set up before the flag is raised, so the flag is cleared also when LoadValue throws; left
  // raised, it would make OnValueChanged ignore all later edits.
  const ScopeExit done([this] { m_bReloading = false; });
  // Filling the control sends the same change notifications as typing does; the flag keeps
  // OnValueChanged from taking them for the user's edits and writing them back.
  m_bReloading = true;
  LoadValue();
}

LRESULT CFactoryObjectFieldBaseDlg::OnReloadValue(WPARAM, LPARAM) {
  if (object_ && GetMode() != FO_MODE_UNBOUND) {
    try {
      Reload();
    } catch (const _com_error&) {
      // A message handler is no place for an error to leave; the control keeps what it shows.
    }
  }
  return 0;
}

// Lets code that has only the window handle find the controls: lParam 0 asks for the value
// control, 1 for the label, anything else gets 0. A number field, for one, can change its label
// id, so the ids are asked for and not assumed.
LRESULT CFactoryObjectFieldBaseDlg::OnGetCtrlId(WPARAM, LPARAM lParam) {
  if (lParam == 0) return GetValueCtrlId();
  if (lParam == 1) return GetLabelCtrlId();
  return 0;
}

// Nothing to query again in a plain field; the list kinds override it.
LRESULT CFactoryObjectFieldBaseDlg::OnRequery(WPARAM, LPARAM) { return 0; }

void CFactoryObjectFieldBaseDlg::OnValueChanged() {
  // Changes count only once a value has been loaded and while none is being reloaded; before that
  // they come from filling the control.
  if (!m_bValueLoaded || !object_ || GetMode() == FO_MODE_UNBOUND || !HasColumn() || m_bReloading) return;
  IFactoryObjectField* field = GetElement();
  try {
    CVktDataExchange dx(GetErrorList(), this, GetTemplateID(), TRUE);
    _variant_t value;
    SaveControl(dx, value);
    _bstr_t name(field->GetName().c_str());
    CComPtr<IFactoryObjectEvents> events = GetObjectEvents();
    // The object's handler is asked before anything is stored. A failure of the handler is treated
    // like a refused value: reported at the field and followed by a reload.
    if (events) {
      VARIANT_BOOL allow = VARIANT_TRUE;
      HRESULT hr = events->BeforeFieldChange(name, value, &allow);
      if (FAILED(hr)) _com_issue_error(hr);
      if (allow == VARIANT_FALSE) {
        // A veto puts the stored value back in the control; PutValue, AfterFieldChange and the
        // broadcast do not happen.
        Reload();
        return;
      }
    }
    CComPtr<IFactoryObjectData> data = GetObjectData();
    // The value goes through the field definition, not straight into the recordset as in
    // SaveValue.
    HRESULT hr = field->PutValue(data, value);
    if (FAILED(hr)) _com_issue_error(hr);
    // A notice to the object's own handler: the step is done, and what the handler answers changes nothing here.
    if (events) (void)events->AfterFieldChange(name);
    // Last, after PutValue has succeeded, so that fields reacting to the change find the new value
    // in the object.
    BroadcastFieldChange(field->GetDefinition(), data, field->GetName());
  } catch (const FieldRefusal&) {
    // A text the field cannot take yet (typing goes on letter by letter): it stays as typed, and the save
    // refuses it with its reason unless it becomes a value.
  } catch (const _com_error& e) {
    // The value was not taken: the user is told, and the control shows the stored value again.
    ShowFieldError(FieldFailureReason(e));
    try {
      Reload();
    } catch (const _com_error&) {
      // The failure was shown above; a field that cannot be read again keeps what it shows.
    }
  }
}

void CFactoryObjectFieldBaseDlg::NotifyStateChange() {
  IFactoryObjectField* field = GetElement();
  auto* notifier = dynamic_cast<IFieldChangeNotifier*>(field);
  // Definitions that do not implement the notifier are simply not told.
  if (!notifier) return;
  CComPtr<IFactoryObjectData> data = GetObjectData();
  // The value is announced before the object's state, and only if it was loaded; the state is
  // announced even when it was not.
  if (m_bValueLoaded) notifier->OnValueLoaded(data);
  if (!object_) _com_issue_error(E_POINTER);
  LONG state = 0;
  // Two states only reach the definition: VKT_EDIT_EXISTING is existing, every other edit state
  // counts as new. When the state cannot be read, no notice is sent.
  if (SUCCEEDED(object_->GetEditStateLong(&state)))
    notifier->OnObjectState(data, state == VKT_EDIT_EXISTING ? FO_STATE_EXISTING : FO_STATE_NEW);
}

_RecordsetPtr CFactoryObjectFieldBaseDlg::GetObjectRecordset() {
  try {
    // The COM error ends here and becomes null, so callers test the pointer. On a first load
    // m_bValueLoaded then stays false, and the save leaves the column alone.
    return FactoryItemRecordset(object_);
  } catch (const _com_error& e) {
    // Told at the field; its value is then neither shown nor stored.
    ShowFieldError(e);
    return nullptr;
  }
}

int CFactoryObjectFieldBaseDlg::GetObjectEditState() {
  if (!object_) return 0;
  LONG state = 0;
  // 0 stands both for no object and for a state that could not be read.
  return SUCCEEDED(object_->GetEditStateLong(&state)) ? int(state) : 0;
}

CVktDialog* CFactoryObjectFieldBaseDlg::GetOwnerDialog() {
  // Two steps up: the field's parent is the page, the page's parent the object's dialog. Null when
  // either is not a CVktDialog, so callers have to check.
  CWnd* page = GetParent();
  auto* pageDlg = dynamic_cast<CVktDialog*>(page);
  if (!pageDlg) return nullptr;
  return dynamic_cast<CVktDialog*>(page->GetParent());
}

namespace {
bool HostTurnsKeysOff() {
  // The interface is a mere marker: no method of it is called, its presence is the answer. Without
  // a host the shortcuts stay on.
  CComPtr<IVktInstance> host = CRtInstance::GetInstanceNoAssert();
  if (!host) return false;
  CComPtr<IUnknown> keys;
  return SUCCEEDED(host->QueryInterface(IID_FoNoDialogKeys, reinterpret_cast<void**>(&keys))) && keys;
}
}  // namespace

BOOL CFactoryObjectFieldBaseDlg::PreTranslateMessage(MSG* msg) {
  // Ctrl+Enter in a field applies and closes the whole object dialog; the high bit of GetKeyState
  // means the key is down. The dialog closes only if HandleApply succeeded, so a refused save
  // keeps it open with the entered data.
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN && (GetKeyState(VK_CONTROL) & 0x8000)) {
    if (!HostTurnsKeysOff())
      if (CVktDialog* owner = GetOwnerDialog())
        if (owner->HandleApply()) owner->EndDialog(IDOK);
    // The key is consumed even when the host turns shortcuts off or there is no owner, so
    // Ctrl+Enter does not reach the control.
    return TRUE;
  }
  return CVktDialog::PreTranslateMessage(msg);
}

// Escape in a field is meant for the whole object dialog. The base OnCancel is not called, as it
// would end the child dialog alone and leave a gap in the page.
void CFactoryObjectFieldBaseDlg::OnCancel() {
  if (HostTurnsKeysOff()) return;
  if (auto* owner = dynamic_cast<CVktObjectDlg*>(GetOwnerDialog())) owner->OnCancel();
}

void CFactoryObjectFieldBaseDlg::CreateInParent(CWnd* parent, int index) {
  if (!Create(GetTemplateID(), parent)) return;  // a field without its window: the page shows the others
  // Gives each field an id of its own on the page, 1003 for index 3; the window has to exist by
  // now.
  SetDlgCtrlID(FO_FIELD_ID_BASE + index);
  IFactoryObjectField* field = GetElement();
  // The definition needs the window to post its reload and requery messages to, so it is told as
  // soon as there is one.
  if (auto* context = dynamic_cast<IFieldDialogContext*>(field)) context->SetWindow(m_hWnd);
  // In compact mode the object's data also learns which window belongs to the field's name. The
  // field cannot be null here, since this mode is read from its definition.
  if (GetMode() == FO_MODE_COMPACT) {
    if (CComPtr<IFactoryObjectData> data = GetObjectData()) {
      _bstr_t name(field->GetName().c_str());
      HRESULT hr = data->RegisterFieldWindow(name, m_hWnd);
      if (FAILED(hr)) _com_issue_error(hr);
    }
  }
  // The templates have no WS_VISIBLE, so the window stays hidden until this call.
  ShowWindow(SW_SHOW);
}

// Places the field and moves the shared state on for the next one, so it must be called once per
// field, in page order. Top moves down only when a row is complete: after a lone field on the
// left, the page's content ends at Top + RowHeight, not at Top.
void CFactoryObjectFieldBaseDlg::PlaceInPage(FactoryFieldLayout& layout) {
  const bool compact = GetMode() == FO_MODE_COMPACT;
  // Margin and gap, smaller in compact mode.
  const int m = compact ? 1 : 5;
  const int g = compact ? 1 : 10;
  CRect client;
  GetParent()->GetClientRect(&client);
  const int W = client.Width();
  CRect own;
  GetWindowRect(&own);
  const int h = own.Height();
  const bool fullRow = GetElement() && GetElement()->IsFullRow();
  // Half-width fields alternate between columns 0 and 1. Two of heights 26 and 40 from Top 0 both
  // stand at 0, and Top then becomes 40, the taller of the two.
  layout.Column = layout.NextColumn;
  if (fullRow) {
    layout.NextColumn = 0;
    // The field before stands alone on the left. Its row is closed first, by its height, or the
    // full-width field would cover it.
    if (layout.Column == 1) {
      layout.Top += layout.RowHeight;
      layout.Column = 0;
    }
  } else {
    layout.NextColumn = 1 - layout.NextColumn;
  }
  // In an ordinary page 300 wide a half field is (300 - 10 - 10) / 2 = 140 wide, with columns at 5
  // and 155; a full row is 290 wide.
  const int w = fullRow ? W - 2 * m : (W - g - 2 * m) / 2;
  MoveWindow(m + layout.Column * (w + g), layout.Top + m, w, h);
  if (fullRow) {
    if (h > 0) layout.Top += h;
    layout.RowHeight = h;
  } else if (layout.Column == 1) {
    layout.Top += std::max(h, layout.RowHeight);
    layout.RowHeight = h;
  } else {
    // The left field's height waits here until the right one, or a full-width field, closes the
    // row.
    layout.RowHeight = h;
  }
}

// ---- the factory ---------------------------------------------------------------------------------
std::shared_ptr<CFactoryObjectFieldBaseDlg> CreateFieldDialog(IFactoryObjectField* field) {
  if (!field) return nullptr;
  CFactoryObjectDefinition* definition = field->GetDefinition();
  // A parameter definition asks for criteria, not data, so its date, link and number kinds get
  // other dialogs below; the remaining kinds are the same in both modes.
  const bool parameter = definition && definition->Mode == FO_MODE_PARAMETER;
  switch (field->GetKind()) {
    case FO_TEXT:
      return std::make_shared<CFactoryObjectFieldEditDlg>();
    case FO_AMOUNT:
    case FO_AMOUNT2:
      return std::make_shared<CFactoryObjectFieldCurrencyDlg>();
    case FO_DATE:
      if (parameter) return std::make_shared<CFactoryObjectFieldDateParamDlg>();
      return std::make_shared<CFactoryObjectFieldDateDlg>();
    case FO_SELECT:
      return std::make_shared<CFactoryObjectFieldSelectDlg>();
    case FO_LABEL:
    case FO_LABEL2:
      return std::make_shared<CFactoryObjectFieldLabelDlg>();
    case FO_CHECK:
      return std::make_shared<CFactoryObjectFieldCheckDlg>();
    case FO_LINK: {
      if (parameter) return std::make_shared<CFactoryObjectFieldLinkParamDlg>();
      // A field without its link interface gets a link dialog, which logs it and shows it disabled.
      auto* link = dynamic_cast<IFactoryObjectFieldLink*>(field);
      // Style 1 shows the link as a push button; any other style, or a field without the link
      // interface, gets the hyperlink dialog.
      if (link && link->GetLinkStyle() == 1) return std::make_shared<CFactoryObjectFieldButtonDlg>();
      return std::make_shared<CFactoryObjectFieldLinkDlg>();
    }
    case FO_NUMBER:
      if (parameter) return std::make_shared<CFactoryObjectFieldNumberParamDlg>();
      return std::make_shared<CFactoryObjectFieldNumberDlg>();
    case FO_TRAFNIK_KH:
      return std::make_shared<CFactoryObjectFieldTrafnikKhDlg>();
    case FO_TRAFNIK_TW:
      return std::make_shared<CFactoryObjectFieldTrafnikTwDlg>();
    case FO_TRAFNIK_PK:
      return std::make_shared<CFactoryObjectFieldTrafnikPkDlg>();
    case FO_TRAFNIK_PR:
      return std::make_shared<CFactoryObjectFieldTrafnikPrDlg>();
    case FO_TRAFNIK_DOK:
      return std::make_shared<CFactoryObjectFieldTrafnikDokDlg>();
    case FO_GRID:
      return std::make_shared<CFactoryObjectFieldGridDlg>();
    case FO_EDIT_GRID:
      return std::make_shared<CFactoryObjectFieldEditGridDlg>();
    case FO_SUBTYPE_GRID:
      return std::make_shared<CFactoryObjectFieldSubtypeGridDlg>();
    case FO_SUBTYPE_EDIT_GRID:
      return std::make_shared<CFactoryObjectFieldSubtypeEditGridDlg>();
    case FO_SLOWNIK:
      return std::make_shared<CFactoryObjectFieldSlownikDlg>();
    case FO_PERSONEL:
      return std::make_shared<CFactoryObjectFieldPersonelDlg>();
    default:
      // Null is a regular answer here, for a missing field as for a kind not listed, so the caller
      // has to check before using the dialog.
      return nullptr;
  }
}
