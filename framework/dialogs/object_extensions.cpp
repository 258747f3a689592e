#include "framework/dialogs/object_extensions.h"

#include <map>

#include "framework/dialogs/property_dlg.h"

namespace {
// The tabs object of each business object that has one.
std::map<CComVktObject*, CVktObjectPropertyOkno*>& TabsObjects() {
  static auto* objects = new std::map<CComVktObject*, CVktObjectPropertyOkno*>;
  return *objects;
}
}  // namespace

CVktObjectPropertyOkno::CVktObjectPropertyOkno(CComVktObject* object, CVktObjectPropertyDlg* dialog)
    : object_(object), dialog_(dialog) {
  TabsObjects()[object] = this;
}

CVktObjectPropertyOkno::~CVktObjectPropertyOkno() {
  auto it = TabsObjects().find(object_);
  if (it != TabsObjects().end() && it->second == this) TabsObjects().erase(it);
}

CVktObjectPropertyOkno* CVktObjectPropertyOkno::Find(CComVktObject* object) {
  auto it = TabsObjects().find(object);
  return it == TabsObjects().end() ? nullptr : it->second;
}

void CVktObjectPropertyOkno::SaveSettings() {
  for (auto* page : pages_)
    if (page && page->m_hWnd) page->SaveSettings();
}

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
