/*
 * Shows the list of attachments in a grid and lets the person add, change, delete and save them.
 * The links, the accelerator keys and the grid's own notifications lead to the same three handlers
 * for add, edit and delete; saving a copy is reached by its link alone. The rows belong to the
 * list handler taken from the engine in OnInitDialog: a change is written there first, then
 * ShowRows gives the container the new state, and last the grid is told which id changed. COM
 * errors raised in these steps are caught and reported here.
 */
#include "editing/attachments_page.h"

#include <iterator>

#include "editing/attach_file_dlg.h"
#include "editing/grid_page.h"
#include "morfalon/vkt_controls.h"
#include "platform/com/variant_util.h"

namespace {
// The list's field names hold dots; "AS" keeps the whole name as the field of the column.
const CPelColInfo kColumns[] = {
    {"Id", "Id", 0, PCI_KEY, nullptr, nullptr, 0, nullptr, 0, nullptr},
    {"dtsf:Opis", "Opis", 120, 0, nullptr, nullptr, 0, nullptr, 0, nullptr},
    {"Nazwa AS dtsf:Plik.dtsf:Nazwa", "Nazwa pliku", 120, 0, nullptr, nullptr, 0, nullptr, 0, nullptr},
    {"Zawartosc AS dtsf:Plik.dtsf:Zawartosc", "dtsf:Plik.dtsf:Zawartosc", 0, PCI_HIDDEN, nullptr, nullptr, 0, nullptr,
     0, nullptr},
    {"Path", "Path", 0, PCI_HIDDEN, nullptr, nullptr, 0, nullptr, 0, nullptr},
};
const CPelListInfo kList = {"Zalaczniki", "Zalaczniki do sprawozdania finansowego"};
const CPelTableInfo kTables[] = {{"Zalaczniki", nullptr, "Id", "Order"}};
}  // namespace

IMPLEMENT_DYNAMIC(CDodatkoweZalacznikiPage, CSprawozdanieFinElementPageBase)

BEGIN_MESSAGE_MAP(CDodatkoweZalacznikiPage, CSprawozdanieFinElementPageBase)
ON_NOTIFY(VKT_NM_HYPERLINKCLICK, ESF_CTRL_ATTACH_ADD, &CDodatkoweZalacznikiPage::OnAddLink)
ON_NOTIFY(VKT_NM_HYPERLINKCLICK, ESF_CTRL_ATTACH_EDIT, &CDodatkoweZalacznikiPage::OnEditLink)
ON_NOTIFY(VKT_NM_HYPERLINKCLICK, ESF_CTRL_ATTACH_DELETE, &CDodatkoweZalacznikiPage::OnDeleteLink)
ON_NOTIFY(VKT_NM_HYPERLINKCLICK, ESF_CTRL_ATTACH_SAVE_AS, &CDodatkoweZalacznikiPage::OnSaveAsLink)
// The keys of the page's table: Insert adds, Enter changes, Delete deletes.
ON_COMMAND(ESF_CMD_ATTACH_ADD, &CDodatkoweZalacznikiPage::OnAddAttachment)
ON_COMMAND(ESF_CMD_ATTACH_EDIT, &CDodatkoweZalacznikiPage::OnEditAttachment)
ON_COMMAND(ESF_CMD_ATTACH_DELETE, &CDodatkoweZalacznikiPage::OnDeleteAttachment)
ON_CONTROL(WORD(ESF_CMD_ATTACH_ADD), ESF_CTRL_GRID, &CDodatkoweZalacznikiPage::OnAddAttachment)
ON_CONTROL(WORD(ESF_CMD_ATTACH_EDIT), ESF_CTRL_GRID, &CDodatkoweZalacznikiPage::OnEditAttachment)
ON_CONTROL(WORD(ESF_CMD_ATTACH_DELETE), ESF_CTRL_GRID, &CDodatkoweZalacznikiPage::OnDeleteAttachment)
END_MESSAGE_MAP()

CDodatkoweZalacznikiPage::CDodatkoweZalacznikiPage(CComVktObject* object, CEsfXmlDialogAdapter* engine)
    : CSprawozdanieFinElementPageBase(object, engine, ESF_PAGE_ATTACHMENTS) {
  m_cnt.SetConfig(&kList, kColumns, int(std::size(kColumns)), kTables, 1, object ? object->GetInstance() : nullptr,
                  "Esf.InformacjeDodatkowe.Zalaczniki");
  m_cnt.SetTitle(kList.szTitle);
  m_cnt.SetViewAppendMenu(0, 0, int(ESF_CMD_ATTACH_EDIT));
  // When the table cannot be loaded the handle is null: keys then go straight to the base class
  // and the destructor has nothing to destroy.
  m_hAccel = LoadAccelerators(AfxGetResourceHandle(), ESF_ACCEL_ATTACHMENTS);
}

CDodatkoweZalacznikiPage::~CDodatkoweZalacznikiPage() {
  if (m_hAccel) DestroyAcceleratorTable(m_hAccel);
}

BOOL CDodatkoweZalacznikiPage::PreTranslateMessage(MSG* pMsg) {
  // The page's keys are tried before the base class sees the message; a translated key arrives as
  // a command of this window, so the window must exist.
  if (m_hAccel && m_hWnd && TranslateAccelerator(m_hWnd, m_hAccel, pMsg)) return TRUE;
  return CSprawozdanieFinElementPageBase::PreTranslateMessage(pMsg);
}

BOOL CDodatkoweZalacznikiPage::OnInitDialog() {
  try {
    // Until this succeeds m_pHandler is null, which is why the other methods test it. Without an
    // engine or a handler the method ends here, before the base class's initialisation.
    m_pHandler = m_pEngine ? m_pEngine->CreateListHandler(ESF_PAGE_ATTACHMENTS) : nullptr;
    if (!m_pHandler) return FALSE;
    m_cnt.SetMainRecordset(m_pHandler->GetRecordset());
    // The grid's key is the list's Id, the number CurrentRow passes on to the handler to find the
    // row.
    if (m_cnt.Init(GetDlgItem(ESF_CTRL_GRID)) && m_cnt.GetGrid()) m_cnt.GetGrid()->SetKeyField("Id");
  } catch (const _com_error& e) {
    ReportFailure(e);
  }
  // Also reached after a reported COM error, so the base class still initialises the page.
  return CSprawozdanieFinElementPageBase::OnInitDialog();
}

void CDodatkoweZalacznikiPage::AddFlexConstraints() {
  m_flex.AddFlexConstraint(ESF_CTRL_GRID, FLX_EXPANDRIGHT | FLX_EXPANDDOWN);
  // The links keep their size and only move down as the grid above takes the added height.
  for (int id : {ESF_CTRL_ATTACH_ADD, ESF_CTRL_ATTACH_EDIT, ESF_CTRL_ATTACH_DELETE, ESF_CTRL_ATTACH_SAVE_AS})
    m_flex.AddFlexConstraint(id, FLX_SHIFTDOWN);
}

_RecordsetPtr CDodatkoweZalacznikiPage::GetCtrlRecordset(int) {
  // The page has one list, so the control's id is ignored.
  return m_pHandler ? m_pHandler->GetRecordset() : nullptr;
}

void CDodatkoweZalacznikiPage::SetCtrlRecordset(int, _Recordset* recordset) {
  if (!m_pHandler || !recordset) return;
  m_pHandler->ReplaceRecordset(recordset);
  // The container gets the handler's recordset, not the argument, so both work on the same list.
  // Before the window exists there is nothing to refresh. Unlike ShowRows, this does not mark the
  // page as modified.
  if (m_cnt.m_hWnd) m_cnt.ReplaceMainRecordset(m_pHandler->GetRecordset(), TRUE);
}

void CDodatkoweZalacznikiPage::OnAddLink(NMHDR*, LRESULT* result) {
  *result = 0;
  OnAddAttachment();
}
void CDodatkoweZalacznikiPage::OnEditLink(NMHDR*, LRESULT* result) {
  *result = 0;
  OnEditAttachment();
}
void CDodatkoweZalacznikiPage::OnDeleteLink(NMHDR*, LRESULT* result) {
  *result = 0;
  OnDeleteAttachment();
}

void CDodatkoweZalacznikiPage::OnSaveAsLink(NMHDR*, LRESULT* result) {
  *result = 0;
  // Saving a copy only reads the row, so there is no IsLocked test as in the handlers that change
  // the list.
  try {
    LONG id = 0;
    // The save tells the person itself what it could not write, or that there was nothing to write.
    if (_RecordsetPtr row = CurrentRow(id)) (void)SaveAttachmentAs(::GetDlgItem(m_hWnd, ESF_CTRL_ATTACH_SAVE_AS), row);
  } catch (const _com_error& e) {
    ReportFailure(e);
  }
}

_RecordsetPtr CDodatkoweZalacznikiPage::CurrentRow(LONG& id) {
  CBaseGrid* grid = m_cnt.GetGrid();
  if (!m_pHandler || !grid || !grid->m_hWnd) return nullptr;
  const _variant_t current = grid->GetID();
  // Anything but a 32-bit integer is taken as no current row; the caller's id then keeps its
  // value.
  if (current.vt != VT_I4) return nullptr;
  id = current.lVal;
  _RecordsetPtr row = m_pHandler->GetRecordsetAtRow(id);
  // End of file means that the list holds no row with this id, so callers have a single null test
  // for every case of no row.
  return row->GetadoEOF() ? nullptr : row;
}

// Called after each change of the list. The handler must be set, which the callers have checked
// directly or through CurrentRow.
void CDodatkoweZalacznikiPage::ShowRows() {
  // The container shows a clone: it is handed the list as it is now.
  if (m_cnt.m_hWnd) m_cnt.ReplaceMainRecordset(m_pHandler->GetRecordset(), TRUE);
  SetModified();
}

void CDodatkoweZalacznikiPage::OnAddAttachment() {
  if (IsLocked() || !m_pHandler) return;
  try {
    CAttachFileDlg dialog;
    if (dialog.DoModal() != IDOK) return;
    // The row is appended only after OK, so a cancelled dialog leaves no empty row behind.
    const int32_t id = m_pHandler->AppendRow();
    StoreAttachment(m_pHandler->GetRecordsetAtRow(id), dialog, true);
    ShowRows();
    // Posted after ShowRows, when the container already has the list with the new row in it.
    if (CBaseGrid* grid = m_cnt.GetGrid(); grid && grid->m_hWnd) grid->PostAdd(_variant_t(LONG(id)));
  } catch (const _com_error& e) {
    ReportFailure(e);
  }
}

void CDodatkoweZalacznikiPage::OnEditAttachment() {
  if (IsLocked()) return;
  try {
    LONG id = 0;
    _RecordsetPtr row = CurrentRow(id);
    if (!row) return;
    CAttachFileDlg dialog;
    const _variant_t opis = row->GetCollect(kAttachOpis), path = row->GetCollect(kAttachPath);
    // A null field is not a VT_BSTR and leaves the dialog's text empty.
    if (opis.vt == VT_BSTR) dialog.m_strOpis = _com_util::ToUtf8(opis.bstrVal).c_str();
    if (path.vt == VT_BSTR) dialog.m_strPath = _com_util::ToUtf8(path.bstrVal).c_str();
    if (dialog.DoModal() != IDOK) return;
    // With adding false, the stored name, path and content are replaced only if the path was
    // changed in the dialog; editing the description alone keeps the file.
    StoreAttachment(row, dialog, false);
    ShowRows();
    if (CBaseGrid* grid = m_cnt.GetGrid(); grid && grid->m_hWnd) grid->PostEdit(_variant_t(id));
  } catch (const _com_error& e) {
    ReportFailure(e);
  }
}

void CDodatkoweZalacznikiPage::OnDeleteAttachment() {
  if (IsLocked() || !m_pHandler) return;
  try {
    if (AfxMessageBox("Czy na pewno usunąć wybraną pozycję?", MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    LONG id = 0;
    // The order matters: CurrentRow fills in the id that DeleteRow takes. With no current row, or
    // when nothing was deleted, the page is not marked as modified.
    if (!CurrentRow(id) || !m_pHandler->DeleteRow(id)) return;
    ShowRows();
    if (CBaseGrid* grid = m_cnt.GetGrid(); grid && grid->m_hWnd) grid->PostDel(_variant_t(id));
  } catch (const _com_error& e) {
    ReportFailure(e);
  }
}
