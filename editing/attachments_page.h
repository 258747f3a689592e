// The attachments page of the additional information (template 26243): the attached files in a list,
// added, changed, deleted and saved to disk through the attachment dialog.
#pragma once

#include <memory>

#include "definitions/kontrolki.h"
#include "editing/element_page.h"
#include "editing/recordset_handler.h"
#include "morfalon/grid_cnt.h"

constexpr int ESF_CTRL_ATTACH_ADD = 7019;
constexpr int ESF_CTRL_ATTACH_EDIT = 7023;
constexpr int ESF_CTRL_ATTACH_DELETE = 7021;
constexpr int ESF_CTRL_ATTACH_SAVE_AS = 7020;
constexpr UINT ESF_ACCEL_ATTACHMENTS = 26235;
constexpr UINT ESF_CMD_ATTACH_ADD = 13312;
constexpr UINT ESF_CMD_ATTACH_EDIT = 13328;
constexpr UINT ESF_CMD_ATTACH_DELETE = 13344;

class CDodatkoweZalacznikiPage : public CSprawozdanieFinElementPageBase {
  DECLARE_DYNAMIC(CDodatkoweZalacznikiPage)
 public:
  CDodatkoweZalacznikiPage(CComVktObject* object, CEsfXmlDialogAdapter* engine);
  ~CDodatkoweZalacznikiPage() override;

  BOOL PreTranslateMessage(MSG* pMsg) override;
  BOOL OnInitDialog() override;
  void AddFlexConstraints() override;
  _RecordsetPtr GetCtrlRecordset(int ctrlId) override;
  void SetCtrlRecordset(int ctrlId, _Recordset* recordset) override;

  CListCnt& GetContainer() { return m_cnt; }

 protected:
  afx_msg void OnAddLink(NMHDR* nmhdr, LRESULT* result);
  afx_msg void OnEditLink(NMHDR* nmhdr, LRESULT* result);
  afx_msg void OnDeleteLink(NMHDR* nmhdr, LRESULT* result);
  afx_msg void OnSaveAsLink(NMHDR* nmhdr, LRESULT* result);
  afx_msg void OnAddAttachment();
  afx_msg void OnEditAttachment();
  afx_msg void OnDeleteAttachment();
  DECLARE_MESSAGE_MAP()

 private:
  // Nothing may change: the element is only shown, or the dialog is read-only.
  bool IsLocked() const { return IsViewing() || IsReadOnly(); }
  // The list positioned on the grid's current row; null without one.
  _RecordsetPtr CurrentRow(LONG& id);
  void ShowRows();

  CListCnt m_cnt;
  std::unique_ptr<CListHandler> m_pHandler;
  HACCEL m_hAccel = nullptr;
};
