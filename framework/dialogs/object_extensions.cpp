/*
 * Appends pages for the definitions of a definable object to the end of a property dialog's tabs,
 * and takes them off the end again. The list shares ownership of the pages while the tab keeps
 * bare pointers, so a page must leave the tab before the list drops it.
 */
#include "framework/dialogs/object_extensions.h"

#include "framework/dialogs/property_dlg.h"
#include "framework/factory/factory_pages.h"

void CFactoryObjectPageList::CreatePages(CVktObjectPropertyDlg* dialog, CComVktObject* object) {
  auto* definable = dynamic_cast<CComVktObjectFO*>(object);
  if (!dialog || !dialog->m_hWnd || !definable) return;
  FactoryDefinitionList* definitions = definable->GetDefinitions();
  if (!definitions) return;
  for (auto& [definition, unknown] : *definitions) {
    CComPtr<IVktItem> item = QueryObjectInterface<IVktItem>(unknown);
    if (definition) CreateDefinitionPages(dialog, object, *definition, item);
  }
}

void CFactoryObjectPageList::CreateDefinitionPages(CVktObjectPropertyDlg* dialog, CComVktObject* object,
                                                   CFactoryObjectDefinition& definition, IVktItem* item) {
  CVktPropertyTab& tab = dialog->GetTab();
  const int selected = tab.GetCurSel();
  // Runs on leaving the function, also by an exception, because the loop below may bring new pages
  // to the front. An index of -1, no tab selected, is left alone.
  struct Reselect {
    CVktPropertyTab& tab;
    int index;
    ~Reselect() {
      if (index >= 0) tab.SetActivePage(index);
    }
  } reselect{tab, selected};
  for (auto& tabPage : definition.TabPages) {
    auto page = std::make_shared<CFactoryObjectCustomPage>(object);
    page->CFactoryObjectWithElement<CFactoryObjectTabPage>::SetObject(item);
    page->SetElement(tabPage);
    // Taken before the page is appended, so the count is the position it is about to get: with
    // three pages in the tab, the new one gets index 3.
    page->SetPageIndex(tab.GetPageCount());
    for (auto& field : tabPage->Fields)
      if (auto* context = dynamic_cast<IFieldDialogContext*>(field.get())) context->SetPageIndex(page->GetPageIndex());
    const int index = page->GetPageIndex();
    AppendPage(dialog, page);
    if (definition.Mode != FO_MODE_COMPACT) tab.SetActivePage(index);
  }
}

void CFactoryObjectPageList::AppendPage(CVktObjectPropertyDlg* dialog, std::shared_ptr<CVktObjectPropertyPage> page) {
  if (!dialog || !page) return;
  dialog->AddPage(page.get());
  pages_.push_back(std::move(page));
}

void CFactoryObjectPageList::RemoveLastPages(CVktObjectPropertyDlg* dialog, int n) {
  if (!dialog || n <= 0 || n > int(pages_.size())) return;
  CVktPropertyTab& tab = dialog->GetTab();
  for (int k = 0; k < n; ++k) {
    int current = tab.m_nCurrent;
    // The tab forgets the page before pop_back drops the list's reference; the other order could
    // leave the tab with a dangling pointer.
    tab.RemovePage(tab.GetPageCount() - 1, current);
    pages_.pop_back();
  }
}
