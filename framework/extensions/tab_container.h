// The extension tab container of an open object dialog: registered in the dialog's business object,
// through it an extension adds OLE-control tabs and SQL grid tabs, removes, selects and counts tabs.
// Indices count every tab of the dialog. The container owns the pages it adds (also after their tab
// was removed) and saves its grid tabs' filters when the dialog closes.
#pragma once

#include <vector>

#include "platform/com/com.h"

class CComVktObject;
class CVktObjectPropertyDlg;
class CVktObjectPropertyPage;
class CVktObjectOleControlPage;
class CCustomGridObjectPropPage;

// Refused name of a grid tab (over 50 characters).
constexpr HRESULT VKT_E_GRIDTAB_NAME = HR(0x8004152B);
constexpr UINT kMaxGridTabName = 50;
// Object type whose dialogs only ever append extension tabs.
constexpr LONG kAppendOnlyObjectType = 714;

class _Px2Zakladki {
 public:
  virtual ~_Px2Zakladki() = default;
  [[nodiscard]] virtual HRESULT AddOleControlTab(IUnknown* context, CLSID clsid, BSTR caption, LONG position);
  // filters: a one-dimensional VT_RECORD array of (name, SQL) BSTR pairs, or null.
  [[nodiscard]] virtual HRESULT AddGridTab(BSTR caption, BSTR sql, SAFEARRAY** filters, BSTR name, LONG position);
  [[nodiscard]] virtual HRESULT RemoveTab(LONG index);
  [[nodiscard]] virtual HRESULT GetActiveTab(LONG* index);
  [[nodiscard]] virtual HRESULT SelectTab(LONG index);
  [[nodiscard]] virtual HRESULT GetTabCount(LONG* count);
  virtual void SaveGridTabs() {}
};

template <class TDialog, class TOlePage, class TGridPage>
class CPx2ZakladkiBaseImpl : public _Px2Zakladki {
 public:
  explicit CPx2ZakladkiBaseImpl(TDialog* dialog) : m_pDialog(dialog) {}
  ~CPx2ZakladkiBaseImpl() override;
  CPx2ZakladkiBaseImpl(const CPx2ZakladkiBaseImpl&) = delete;
  CPx2ZakladkiBaseImpl& operator=(const CPx2ZakladkiBaseImpl&) = delete;

  [[nodiscard]] HRESULT AddOleControlTab(IUnknown* context, CLSID clsid, BSTR caption, LONG position) override;
  [[nodiscard]] HRESULT AddGridTab(BSTR caption, BSTR sql, SAFEARRAY** filters, BSTR name, LONG position) override;
  [[nodiscard]] HRESULT RemoveTab(LONG index) override;
  [[nodiscard]] HRESULT GetActiveTab(LONG* index) override;
  [[nodiscard]] HRESULT SelectTab(LONG index) override;
  [[nodiscard]] HRESULT GetTabCount(LONG* count) override;
  void SaveGridTabs() override;
  virtual TOlePage* CreateOleControlPage(IUnknown* context, REFCLSID clsid, BSTR caption, int tabNumber) = 0;
  virtual TGridPage* CreateGridPage(BSTR caption, BSTR sql, SAFEARRAY** filters, BSTR name) = 0;

  TDialog* GetDialog() const { return m_pDialog; }

 protected:
  // Deletes every page, emptying both lists.
  void DeletePages();
  void PlacePage(CVktObjectPropertyPage* page, LONG position);

  std::vector<TOlePage*> m_olePages;
  std::vector<TGridPage*> m_gridPages;
  TDialog* m_pDialog;
  bool m_bAppendOnly = false;
};

class CVktObjectPropertyOkno
    : public CPx2ZakladkiBaseImpl<CVktObjectPropertyDlg, CVktObjectOleControlPage, CCustomGridObjectPropPage> {
 public:
  // Registers itself in the object.
  CVktObjectPropertyOkno(CComVktObject* object, CVktObjectPropertyDlg* dialog);
  ~CVktObjectPropertyOkno() override;

  // The container registered in the object, or null.
  static CVktObjectPropertyOkno* Find(CComVktObject* object);

  CVktObjectOleControlPage* CreateOleControlPage(IUnknown* context, REFCLSID clsid, BSTR caption,
                                                 int tabNumber) override;
  CCustomGridObjectPropPage* CreateGridPage(BSTR caption, BSTR sql, SAFEARRAY** filters, BSTR name) override;

 private:
  CComVktObject* m_pObject;
};
