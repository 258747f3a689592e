/*
 * Adds, removes, selects and counts tabs in an object dialog, and owns the pages it adds. An add
 * call builds a page through a virtual Create function, records it in m_olePages or m_gridPages,
 * then hands it to the dialog through PlacePage. Removing a tab leaves its page in that list until
 * DeletePages. A static map ties a container to its business object for Find. On destruction the
 * container unregisters, takes its pages out of the dialog's list and only then deletes them.
 */
#include "framework/extensions/tab_container.h"

#include <map>

#include "framework/dialogs/property_dlg.h"
#include "framework/extensions/grid_tab_page.h"
#include "framework/extensions/ole_control_page.h"

// With these defaults, an operation that an implementation does not override fails with
// E_UNEXPECTED.
HRESULT _Px2Zakladki::AddOleControlTab(IUnknown*, CLSID, BSTR, LONG) { return E_UNEXPECTED; }
HRESULT _Px2Zakladki::AddGridTab(BSTR, BSTR, SAFEARRAY**, BSTR, LONG) { return E_UNEXPECTED; }
HRESULT _Px2Zakladki::RemoveTab(LONG) { return E_UNEXPECTED; }
HRESULT _Px2Zakladki::GetActiveTab(LONG*) { return E_UNEXPECTED; }
HRESULT _Px2Zakladki::SelectTab(LONG) { return E_UNEXPECTED; }
HRESULT _Px2Zakladki::GetTabCount(LONG*) { return E_UNEXPECTED; }

template <class TDialog, class TOlePage, class TGridPage>
CPx2ZakladkiBaseImpl<TDialog, TOlePage, TGridPage>::~CPx2ZakladkiBaseImpl() {
  // Finds nothing to delete after CVktObjectPropertyOkno's destructor, which has already emptied
  // both lists.
  DeletePages();
}

template <class TDialog, class TOlePage, class TGridPage>
void CPx2ZakladkiBaseImpl<TDialog, TOlePage, TGridPage>::DeletePages() {
  // A page window still alive goes while its object is whole.
  for (TOlePage* page : m_olePages) {
    if (page->m_hWnd) page->DestroyWindow();
    delete page;
  }
  m_olePages.clear();
  for (TGridPage* page : m_gridPages) {
    if (page->m_hWnd) page->DestroyWindow();
    delete page;
  }
  m_gridPages.clear();
}

template <class TDialog, class TOlePage, class TGridPage>
void CPx2ZakladkiBaseImpl<TDialog, TOlePage, TGridPage>::PlacePage(CVktObjectPropertyPage* page, LONG position) {
  // A negative position means the end. With m_bAppendOnly set, position 0 goes to the end as well.
  if (m_bAppendOnly || position < 0)
    m_pDialog->AddPage(page);
  else
    m_pDialog->InsertPage(int(position), page);
}

template <class TDialog, class TOlePage, class TGridPage>
HRESULT CPx2ZakladkiBaseImpl<TDialog, TOlePage, TGridPage>::AddOleControlTab(IUnknown* context, CLSID clsid,
                                                                             BSTR caption, LONG position) {
  // The list size before the push numbers an uncaptioned tab, so the first gets #0. Pages of
  // removed tabs stay in the list, so their numbers are not reused.
  TOlePage* page = CreateOleControlPage(context, clsid, caption, int(m_olePages.size()));
  if (!page) return E_FAIL;
  m_olePages.push_back(page);
  PlacePage(page, position);
  return S_OK;
}

template <class TDialog, class TOlePage, class TGridPage>
HRESULT CPx2ZakladkiBaseImpl<TDialog, TOlePage, TGridPage>::AddGridTab(BSTR caption, BSTR sql, SAFEARRAY** filters,
                                                                       BSTR name, LONG position) {
  // A name of 50 characters passes and one of 51 is refused before a page exists; a null name has
  // length 0 and passes.
  if (SysStringLen(name) > kMaxGridTabName) return VKT_E_GRIDTAB_NAME;
  TGridPage* page = CreateGridPage(caption, sql, filters, name);
  if (!page) return E_FAIL;
  m_gridPages.push_back(page);
  PlacePage(page, position);
  return S_OK;
}

template <class TDialog, class TOlePage, class TGridPage>
HRESULT CPx2ZakladkiBaseImpl<TDialog, TOlePage, TGridPage>::RemoveTab(LONG index) {
  // An index outside the tabs changes nothing and still returns S_OK, whereas SelectTab answers
  // E_INVALIDARG.
  if (index >= 0 && index < m_pDialog->GetTab().GetPageCount()) m_pDialog->RemovePage(int(index));
  return S_OK;
}

template <class TDialog, class TOlePage, class TGridPage>
HRESULT CPx2ZakladkiBaseImpl<TDialog, TOlePage, TGridPage>::GetActiveTab(LONG* index) {
  if (!index) return E_POINTER;
  CVktPropertyTab& tab = m_pDialog->GetTab();
  // Before the tab control has a window: the tab it will select first.
  *index = tab.m_hWnd ? tab.GetCurSel() : (tab.m_nInitial >= 0 ? tab.m_nInitial : 0);
  return S_OK;
}

template <class TDialog, class TOlePage, class TGridPage>
HRESULT CPx2ZakladkiBaseImpl<TDialog, TOlePage, TGridPage>::SelectTab(LONG index) {
  CVktPropertyTab& tab = m_pDialog->GetTab();
  if (index < 0 || index >= tab.GetPageCount()) return E_INVALIDARG;
  tab.SetActivePage(int(index));
  return S_OK;
}

template <class TDialog, class TOlePage, class TGridPage>
HRESULT CPx2ZakladkiBaseImpl<TDialog, TOlePage, TGridPage>::GetTabCount(LONG* count) {
  if (!count) return E_POINTER;
  *count = m_pDialog->GetTab().GetPageCount();
  return S_OK;
}

template <class TDialog, class TOlePage, class TGridPage>
void CPx2ZakladkiBaseImpl<TDialog, TOlePage, TGridPage>::SaveGridTabs() {
  // Pages without a window are skipped, so this call does not save their settings.
  for (TGridPage* page : m_gridPages)
    if (page->m_hWnd) page->SaveSettings();
}

template class CPx2ZakladkiBaseImpl<CVktObjectPropertyDlg, CVktObjectOleControlPage, CCustomGridObjectPropPage>;

namespace {
// The container registered in each business object that has one (the object's tab-container slot).
std::map<CComVktObject*, CVktObjectPropertyOkno*>& Containers() {
  // Allocated once and never deleted, so the map is still there for containers destroyed during
  // program exit.
  static auto* containers = new std::map<CComVktObject*, CVktObjectPropertyOkno*>;
  return *containers;
}
}  // namespace

CVktObjectPropertyOkno::CVktObjectPropertyOkno(CComVktObject* object, CVktObjectPropertyDlg* dialog)
    : CPx2ZakladkiBaseImpl(dialog), m_pObject(object) {
  // A second container for the same object replaces the first in the map.
  Containers()[object] = this;
  m_bAppendOnly = object && object->GetObjectType() == kAppendOnlyObjectType;
}

CVktObjectPropertyOkno::~CVktObjectPropertyOkno() {
  auto it = Containers().find(m_pObject);
  // Erases only its own registration: if a newer container has taken over the object, that entry
  // stays.
  if (it != Containers().end() && it->second == this) Containers().erase(it);
  // The dialog may still list the pages (the container goes with the dialog's window): drop them first.
  if (m_pDialog) {
    CVktPropertyTab& tab = m_pDialog->GetTab();
    // Walks from the end because erasing shifts later entries down: dropping index 3 moves 4 to 3,
    // which was already checked.
    for (int i = tab.GetPageCount() - 1; i >= 0; --i) {
      CVktObjectPropertyPage* page = tab.GetPage(i);
      bool ours = false;
      for (auto* p : m_olePages) ours = ours || p == page;
      for (auto* p : m_gridPages) ours = ours || p == page;
      if (ours) tab.m_pages.erase(tab.m_pages.begin() + i);
    }
  }
  DeletePages();
}

CVktObjectPropertyOkno* CVktObjectPropertyOkno::Find(CComVktObject* object) {
  // Using find adds no entry for an unknown object, as operator[] would.
  auto it = Containers().find(object);
  return it == Containers().end() ? nullptr : it->second;
}

CVktObjectOleControlPage* CVktObjectPropertyOkno::CreateOleControlPage(IUnknown* context, REFCLSID clsid, BSTR caption,
                                                                       int tabNumber) {
  // The caller, AddOleControlTab, takes ownership by putting the page in m_olePages.
  return new CVktObjectOleControlPage(m_pObject, context, clsid, caption, tabNumber);
}

CCustomGridObjectPropPage* CVktObjectPropertyOkno::CreateGridPage(BSTR caption, BSTR sql, SAFEARRAY** filters,
                                                                  BSTR name) {
  return new CCustomGridObjectPropPage(m_pObject, caption, sql, filters, name);
}
