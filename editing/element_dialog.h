// CSprawozdanieFinElementDlg: the window of one statement element (template 26246). Its pages follow
// the element type's definition nodes (CreateElementPage); the binding engine it owns fills them from
// the stored XML (or, for a new element, from its source) and rebuilds the XML from them on OK.
#pragma once

#include <memory>
#include <vector>

#include "definitions/kontrolki.h"
#include "editing/element_page.h"

constexpr UINT ESF_DLG_ELEMENT = 26246;
constexpr int ESF_CTRL_PAGE_FRAME = 16407;
constexpr int ESF_PAGE_IDENT_V12 = 26260;

class CCoSprawozdanieFinElement;

class CSprawozdanieFinElementDlg : public CVktObjectTabListDlg, public ISprawozdanieFinElementDlg {
  DECLARE_DYNAMIC(CSprawozdanieFinElementDlg)
 public:
  CSprawozdanieFinElementDlg(CComVktObject* object, CWnd* parent);
  ~CSprawozdanieFinElementDlg() override;

  void AddFlexConstraints() override;
  void OnLoadData(CVktDataExchange& dx) override;
  void OnSaveData(CVktDataExchange& dx) override;
  BOOL OnInitDialog() override;
  BOOL HandleApply() override;

  // ---- ISprawozdanieFinElementDlg ----
  CWnd* GetPage(int32_t pageId) override;
  VARIANT GetCtrlValue(int32_t pageId, int32_t ctrlId, VARTYPE vt) override;
  void SetCtrlValue(int32_t pageId, int32_t ctrlId, VARIANT value) override;
  _Recordset* GetCtrlRecordset(int32_t pageId, int32_t ctrlId) override;
  void SetCtrlRecordset(int32_t pageId, int32_t ctrlId, _Recordset* recordset) override;

  CEsfXmlDialogAdapter& GetEngine() { return *m_pEngine; }
  const std::vector<std::shared_ptr<CSprawozdanieFinElementPageBase>>& GetPages() const { return m_pages; }
  // The stored XML could not be read: the element is shown, never saved.
  bool IsDamaged() const { return m_pEngine->IsDamaged(); }

 private:
  void CreatePages();
  // The page of the template with a window, or null.
  CSprawozdanieFinElementPageBase* ShownPage(int32_t pageId);
  // The KRS rule of schema 1-2: filing at the KRS needs the KRS number. False with the error record.
  [[nodiscard]] bool CheckKrsNumber(EsfFieldError& error);
  LONG HeaderId();

  CCoSprawozdanieFinElement* m_pElement;  // the object, when it is an element
  std::unique_ptr<CEsfXmlDialogAdapter> m_pEngine;
  std::vector<std::shared_ptr<CSprawozdanieFinElementPageBase>> m_pages;
  bool m_bLoadFailed = false;  // the element's data could not be read: shown, never saved
};
