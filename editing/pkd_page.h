// The PKD codes page (template 26245): the entity's activity codes in a list, added through the PKD
// pick list and removed again. The rows are sl_KodPKD rows; the engine writes their codes.
#pragma once

#include "editing/element_page.h"
#include "morfalon/grid_cnt.h"

constexpr int ESF_CTRL_PKD_ADD = 16664;
constexpr int ESF_CTRL_PKD_REMOVE = 16666;

class CWprowadzeniePPKodyPkd : public CSprawozdanieFinElementPageBase {
  DECLARE_DYNAMIC(CWprowadzeniePPKodyPkd)
 public:
  CWprowadzeniePPKodyPkd(CComVktObject* object, CEsfXmlDialogAdapter* engine);

  BOOL OnInitDialog() override;
  void AddFlexConstraints() override;
  _RecordsetPtr GetCtrlRecordset(int ctrlId) override;
  void SetCtrlRecordset(int ctrlId, _Recordset* recordset) override;

  // The list holds the code of that dictionary row.
  bool IsCodeListed(LONG pkdId);
  CListCnt& GetContainer() { return m_cnt; }

 protected:
  afx_msg void OnAdd(NMHDR* nmhdr, LRESULT* result);
  afx_msg void OnRemove(NMHDR* nmhdr, LRESULT* result);
  DECLARE_MESSAGE_MAP()

 private:
  CListCnt m_cnt;
  _RecordsetPtr m_rs;
};
