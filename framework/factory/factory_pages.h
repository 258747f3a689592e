// The tab pages of definable objects: one page per tab page of the object's definitions, holding one
// field dialog per visible field, laid out in two columns, loaded and saved with the object dialog.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "framework/dialogs/property_dlg.h"
#include "framework/factory/factory_field_dlg.h"

class CFactoryObjectPageBase : public CVktObjectPropertyPage, public CFactoryObjectWithElement<CFactoryObjectTabPage> {
  DECLARE_DYNAMIC(CFactoryObjectPageBase)
 public:
  CFactoryObjectPageBase(CComVktObject* dialogObject, const char* templateName);

  BOOL OnInitDialog() override;
  void OnLoadData(CVktDataExchange& dx) override;
  void OnSaveData(CVktDataExchange& dx) override;
  CString GetCaption() override;
  void OnSize(UINT type, int cx, int cy) override;
  BOOL OnKillActive() override;
  BOOL OnSetActive() override;

  void SetPageIndex(int index) { m_nPageIndex = index; }
  int GetPageIndex() const { return m_nPageIndex; }
  const std::vector<std::shared_ptr<CFactoryObjectFieldBaseDlg>>& GetFieldDialogs() const { return m_fields; }

 protected:
  CComPtr<IFactoryObjectEvents> GetEvents();

  std::vector<std::shared_ptr<CFactoryObjectFieldBaseDlg>> m_fields;
  int m_nPageIndex = -1;
  // Why a field of the page could not be made (empty: every one was): the object is then not stored,
  // since the fields not made would keep no value of it.
  std::string m_fieldsMissing;
};

class CFactoryObjectCustomPage : public CFactoryObjectPageBase {
  DECLARE_DYNAMIC(CFactoryObjectCustomPage)
 public:
  explicit CFactoryObjectCustomPage(CComVktObject* dialogObject)
      : CFactoryObjectPageBase(dialogObject, "IDD_FACTORY_OBJ_PAGE") {}
};
