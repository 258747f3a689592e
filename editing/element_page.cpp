/*
 * Creates the page for a dialog template id and gives the element dialog's pages their shared
 * behaviour: change tracking, loading, error display and resizing. A page is built around the
 * dialog's binding engine and at once registers the controls that the element type's definition
 * nodes bind on its template. On loading, the page has the engine fill its controls and then shows
 * the load problems that belong to it. Saving is run by the dialog, which hands each problem back
 * through AddError. The template id ties these steps together: it selects the class, the
 * definition nodes and the problems.
 */
#include "editing/element_page.h"

#include "editing/attachments_page.h"
#include "editing/grid_page.h"
#include "editing/intro_pages.h"
#include "editing/pkd_page.h"
#include "editing/xml_adapter_internal.h"
#include "framework/objects/error_info.h"
#include "morfalon/convert_tools.h"
#include "morfalon/rt_instance.h"
#include "morfalon/vkt_messages.h"
#include "platform/com/variant_util.h"

// ---- CSprawozdanieFinElementPageBase ---------------------------------------------------------------
IMPLEMENT_DYNAMIC(CSprawozdanieFinElementPageBase, CVktObjectPropertyPage)

CSprawozdanieFinElementPageBase::CSprawozdanieFinElementPageBase(CComVktObject* object, CEsfXmlDialogAdapter* engine,
                                                                 UINT templateId)
    : CVktObjectPropertyPage(object, templateId), m_pEngine(engine) {
  // The page borrows the engine and never deletes it. The dialog owns it and declares it before
  // its list of pages, so that list is destroyed first.
  RegisterModifiedControls();
}

// Walks the root nodes of the element type and picks those of this page's template. Without an
// engine or an element type nothing is registered.
void CSprawozdanieFinElementPageBase::RegisterModifiedControls() {
  const XmlDefTypElementu* type = m_pEngine ? m_pEngine->ElementType() : nullptr;
  if (!type) return;
  for (const XmlDef& node : type->Root()) {
    if (node.m_nPageId != int32_t(GetTemplateID())) continue;
    // The framework marks the dialog modified on the change notices of a registered control: an edit's
    // EN_CHANGE, a combo's CBN_SELCHANGE, a button's BN_CLICKED.
    if (node.m_nCondControlId) AddCtrlIdForModified(node.m_nCondControlId);
    // The condition control is registered above this test, so a node that has only a condition
    // control still counts as a change.
    if (!node.m_nControlId) continue;
    switch (node.m_nSource) {
      case ESF_SRC_TYPED:
        // Typed nodes of other kinds are not registered here.
        if (node.m_vt == VT_DATE || node.m_vt == VT_BSTR || node.m_vt == VT_BOOL)
          AddCtrlIdForModified(node.m_nControlId);
        break;
      case ESF_SRC_LIST:
      case ESF_SRC_DICT:
      case ESF_SRC_LONGTEXT:
        AddCtrlIdForModified(node.m_nControlId);
        break;
      default:
        break;
    }
  }
}

// A plain page has no list or grid: it answers null and ignores a recordset given to it. Pages
// with one override both methods.
_RecordsetPtr CSprawozdanieFinElementPageBase::GetCtrlRecordset(int) { return nullptr; }
void CSprawozdanieFinElementPageBase::SetCtrlRecordset(int, _Recordset*) {}

void CSprawozdanieFinElementPageBase::ReportFailure(const _com_error& error) {
  TipMsgBox(m_hWnd, "Błąd", _com_util::ToUtf8(ComErrorText(error)).c_str(), MB_ICONHAND);
}

// Records the problem in the page's error list first, so it is kept even while the page has no
// window, and then marks the control. The row and column of a cell problem are not used here.
void CSprawozdanieFinElementPageBase::AddError(const EsfFieldError& error) {
  CVktDataExchange dx(GetErrorList(), this, UINT(error.m_nPage), TRUE);
  dx.AddError(error.m_nControl, error.m_strText.c_str());
  if (!m_hWnd) return;  // the dialog shows it once the page has a window
  CVktErrorEntry shown;
  shown.nCtrlId = error.m_nControl;
  shown.nTemplateId = UINT(error.m_nPage);
  shown.strText = error.m_strText;
  shown.hWnd = m_hWnd;
  shown.bMark = 1;
  if (error.m_bWarning) shown.nIcon = 32515;
  CVktDialog::SendErrorMsgToCtrl(shown);
}

bool CSprawozdanieFinElementPageBase::IsViewing() const {
  return m_pObject && m_pObject->GetEditState() == VKT_EDIT_EXISTING;
}

void CSprawozdanieFinElementPageBase::OnLoadData(CVktDataExchange&) {
  if (!m_pEngine) return;
  // A page the walk left half filled says so: its controls would otherwise pass for what is stored.
  if (!m_pEngine->LoadPage(int32_t(GetTemplateID())))
    TipMsgBox(m_hWnd, "Błąd", m_pEngine->LastErrorText().c_str(), MB_ICONHAND);
  // The engine's problems can concern other pages too, so they are filtered by template id.
  for (const EsfFieldError& problem : m_pEngine->LoadProblems())
    if (problem.m_nPage == int32_t(GetTemplateID())) AddError(problem);
}

void CSprawozdanieFinElementPageBase::AddFlexConstraints() {
  // The multi-line edits share the page's extra height; each keeps its left edge and follows the right.
  auto edit = [this](int id, double top, double bottom) { m_flex.AddFlexConstraint(id, 0, 1, top, bottom - top); };
  auto label = [this](int id, double top) { m_flex.AddFlexConstraint(id, 0, 0, top, 0); };
  auto has = [this](int id) { return m_hWnd && ::GetDlgItem(m_hWnd, id); };
  // Control 7020 tells the two layouts apart: with it, four edits from 7017 to 7020 take a quarter
  // of the extra height each.
  if (has(7020)) {
    edit(7017, 0, 0.25);
    edit(7018, 0.25, 0.5);
    edit(7019, 0.5, 0.75);
    edit(7020, 0.75, 1);
    label(7051, 0);
    label(7052, 0.25);
    label(7053, 0.5);
    label(7055, 0.75);
    return;
  }
  // Where 7034 exists it takes the first quarter and moves 7016 to 7018 one quarter down: 7016
  // then spans 0.25 to 0.5 instead of 0 to 0.25.
  const double o = has(7034) ? 0.25 : 0;
  edit(7034, 0, 0.25);
  edit(7016, o, o + 0.25);
  edit(7017, o + 0.25, o + 0.5);
  edit(7018, o + 0.5, o + 0.75);
  edit(7019, 0.75, 1);
  label(7050, 0);
  label(7051, 0.25);
  label(7052, 0.5);
  label(7053, 0.75);
}

// Gives null for a null object or one without a connection.
_ConnectionPtr ObjectConnection(CComVktObject* object) {
  _ConnectionPtr connection;
  if (CComPtr<IUnknown> unknown = object ? object->GetConnection() : nullptr)
    // A connection that is no ADO one leaves connection null, which the callers test.
    (void)unknown->QueryInterface(IID__Connection, reinterpret_cast<void**>(&connection));
  return connection;
}

// ---- the factory -----------------------------------------------------------------------------------
std::shared_ptr<CSprawozdanieFinElementPageBase> CreateElementPage(CComVktObject* object, CEsfXmlDialogAdapter* engine,
                                                                   int templateId) {
  switch (templateId) {
    case ESF_PAGE_GRID:
      return std::make_shared<CSprawozdanieFinElementGridPage>(object, engine);
    // Accounting policies and "Inne": text fields only, which the engine fills by itself.
    case 26242:
    case 26249:
    case 26256:
    case 26257:
    case 26261:
    case 26266:
    case 26270:
    case 26271:
    case 26250:
      return std::make_shared<CSprawozdanieFinElementPageBase>(object, engine, UINT(templateId));
    case 16548:
      return std::make_shared<CWprowadzeniePPDaneIdentyfikujace>(object, engine);
    case 26260:
      return std::make_shared<CWprowadzeniePPDaneIdentyfikujace_v1_2>(object, engine);
    case 26238:
    case 26248:
    case 26251:
      // One class serves several templates here, so the id is passed on; the page later finds its
      // nodes and problems by it.
      return std::make_shared<CWprowadzeniePPDaty>(object, engine, UINT(templateId));
    case 26239:
      return std::make_shared<CWprowadzeniePPKontynuacjaDzialalnosci>(object, engine);
    case 26241:
      return std::make_shared<CWprowadzeniePPPolSpolek>(object, engine);
    case 26268:
    case 26269:
      return std::make_shared<CWprowadzeniePPUproszczenia>(object, engine, UINT(templateId));
    case 26252:
      return std::make_shared<CWprowadzeniePozUzytkownikaPage>(object, engine);
    case ESF_PAGE_PKD:
      return std::make_shared<CWprowadzeniePPKodyPkd>(object, engine);
    case ESF_PAGE_ATTACHMENTS:
      return std::make_shared<CDodatkoweZalacznikiPage>(object, engine);
    default:
      // An unknown template yields no page, and the dialog's CreatePages skips it.
      return nullptr;
  }
}
