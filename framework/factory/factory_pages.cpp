#include "framework/factory/factory_pages.h"

#include "morfalon/hook_supp.h"

namespace {

// A field's label as a sentence names the field: without the colon that ends it on the page.
std::wstring LabelInText(std::wstring label) {
  while (!label.empty() && (label.back() == L':' || label.back() == L' ')) label.pop_back();
  return label;
}

// Why a field's value was not stored, in the person's language: the data layer's reasons are said by what
// they mean (with the code of one that is not a value the field cannot take); a reason of the module's own
// is passed as it is. A grid's row that its recordset refused comes as a failure of the grid (E_FAIL)
// carrying the data layer's reason.
std::wstring FieldSaveReason(const _com_error& e) {
  const _bstr_t source = e.Source();
  const std::wstring from = source.length() ? std::wstring(static_cast<const wchar_t*>(source)) : std::wstring();
  if (from.compare(0, 6, L"ADODB.") != 0) return ComErrorText(e);
  switch (e.Error()) {
    case DB_E_ABORTLIMITREACHED:  // a field's query stopped at a bound: its description says which
      return ComErrorText(e);
    case DB_E_ERRORSOCCURRED:
    case adErrDataConversion:
    case E_FAIL:
      return L"wartość nie pasuje do pola bazy danych: jest innego rodzaju albo za długa.";
    default: {
      wchar_t code[16];
      swprintf(code, std::size(code), L"0x%08X", unsigned(e.Error()));
      return L"baza danych nie przyjęła wartości (kod " + std::wstring(code) + L").";
    }
  }
}

}  // namespace

IMPLEMENT_DYNAMIC(CFactoryObjectPageBase, CVktObjectPropertyPage)
IMPLEMENT_DYNAMIC(CFactoryObjectCustomPage, CFactoryObjectPageBase)

CFactoryObjectPageBase::CFactoryObjectPageBase(CComVktObject* dialogObject, const char* templateName)
    : CVktObjectPropertyPage(dialogObject, FactoryTemplateId(templateName)) {
  m_hResource = FactoryTemplateModule();
}

CComPtr<IFactoryObjectEvents> CFactoryObjectPageBase::GetEvents() {
  return QueryObjectInterface<IFactoryObjectEvents>(object_);
}

BOOL CFactoryObjectPageBase::OnInitDialog() {
  CHookSupp::SetVisualStyle(CHookSupp::GetVisualStyle());
  CFactoryObjectTabPage* tabPage = GetElement();
  try {
    if (tabPage) {
      for (const FactoryFieldPtr& field : tabPage->Fields) {
        if (!field || !field->IsVisible()) continue;
        try {
          std::shared_ptr<CFactoryObjectFieldBaseDlg> dialog = CreateFieldDialog(field.get());
          if (!dialog) continue;
          dialog->SetElement(field);
          dialog->SetObject(object_);
          dialog->SetReadOnly(IsReadOnly() || field->IsReadOnly());
          dialog->CreateInParent(this, int(m_fields.size()));
          m_fields.push_back(std::move(dialog));
        } catch (const _com_error& e) {
          if (m_fieldsMissing.empty())
            m_fieldsMissing =
                _com_util::ToUtf8(L"Nie zapisano pola " + LabelInText(field->GetLabel()) + L": " + FieldSaveReason(e));
          throw;
        }
      }
    }
  } catch (const _com_error&) {
    // The fields made so far stay, to be seen; the save is stopped below.
  }
  return CVktObjectPropertyPage::OnInitDialog();
}

void CFactoryObjectPageBase::OnSize(UINT type, int cx, int cy) {
  CVktObjectPropertyPage::OnSize(type, cx, cy);
  FactoryFieldLayout layout;
  for (auto& field : m_fields)
    if (field->m_hWnd) field->PlaceInPage(layout);
}

void CFactoryObjectPageBase::OnLoadData(CVktDataExchange& dx) {
  (void)dx;
  try {
    for (auto& field : m_fields) field->LoadValue();
    // A notice to the object's own handler: the step is done, and what the handler answers changes nothing here.
    if (CComPtr<IFactoryObjectEvents> events = GetEvents()) (void)events->OnPageLoaded(m_nPageIndex);
  } catch (const _com_error&) {
    // The fields loaded so far show their values; the rest keep what they show.
  }
}

void CFactoryObjectPageBase::OnSaveData(CVktDataExchange& dx) {
  (void)dx;
  // Every field saves; one that cannot is reported to the object, whose validation then stops the save.
  auto* definable = dynamic_cast<CComVktObjectFO*>(CVktObjectPropertyPage::GetObject());
  if (!m_fieldsMissing.empty() && definable)
    definable->AddFieldSaveError(GetTemplateID(), FO_FIELD_ID_BASE + int(m_fields.size()), m_fieldsMissing);
  for (auto& field : m_fields) {
    try {
      field->SaveValue();
    } catch (const _com_error& e) {
      IFactoryObjectField* element = field->GetElement();
      const std::wstring label = element ? element->GetLabel() : std::wstring();
      const std::string text =
          _com_util::ToUtf8(L"Nie zapisano pola " + LabelInText(label) + L": " + FieldSaveReason(e));
      if (definable) definable->AddFieldSaveError(GetTemplateID(), field->GetDlgCtrlID(), text);
    }
  }
}

CString CFactoryObjectPageBase::GetCaption() {
  CFactoryObjectTabPage* tabPage = GetElement();
  return tabPage ? CString(tabPage->Caption.c_str()) : CString();
}

BOOL CFactoryObjectPageBase::OnSetActive() {
  try {
    // A notice to the object's own handler: the step is done, and what the handler answers changes nothing here.
    if (CComPtr<IFactoryObjectEvents> events = GetEvents()) (void)events->OnPageActivate(m_nPageIndex);
    for (auto& field : m_fields) field->NotifyStateChange();
  } catch (const _com_error&) {
    // The object's page events are its own business: the page is shown anyway.
  }
  return TRUE;
}

BOOL CFactoryObjectPageBase::OnKillActive() {
  try {
    // A notice to the object's own handler: the step is done, and what the handler answers changes nothing here.
    if (CComPtr<IFactoryObjectEvents> events = GetEvents()) (void)events->OnPageDeactivate(m_nPageIndex);
  } catch (const _com_error&) {
    // The object's page events are its own business: the page is left anyway.
  }
  return TRUE;
}
