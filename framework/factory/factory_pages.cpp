#include "framework/factory/factory_pages.h"

#include "morfalon/hook_supp.h"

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
            m_fieldsMissing = _com_util::ToUtf8(L"Nie zapisano pola " + LabelInText(field->GetLabel()) + L": " +
                                                FieldFailureReason(e));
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
  // Each field on its own: one that cannot show its value keeps the others from nothing.
  for (auto& field : m_fields) {
    try {
      field->LoadValue();
    } catch (const _com_error&) {
      // The field shows nothing of the object, and so gives nothing back to it (its save passes it over).
    }
  }
  try {
    // A notice to the object's own handler: the step is done, and what the handler answers changes nothing here.
    if (CComPtr<IFactoryObjectEvents> events = GetEvents()) (void)events->OnPageLoaded(m_nPageIndex);
  } catch (const _com_error&) {
    // The object's page events are its own business: the fields show their values anyway.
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
          _com_util::ToUtf8(L"Nie zapisano pola " + LabelInText(label) + L": " + FieldFailureReason(e));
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
