#include "framework/dialogs/object_extensions.h"

#include "framework/dialogs/property_dlg.h"

void CFactoryObjectPageList::CreatePages(CVktObjectPropertyDlg* dialog, CComVktObject* object) {
  // Definable objects bring their own pages; the module's objects are none.
  (void)dialog;
  (void)object;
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
    tab.RemovePage(tab.GetPageCount() - 1, current);
    pages_.pop_back();
  }
}
