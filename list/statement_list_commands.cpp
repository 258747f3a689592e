// The statement list's commands: define and compute, the parts' and the statements' commands, printing.
#include <cassert>
#include <cstdio>
#include <functional>

#include "framework/objects/error_info.h"
#include "framework/objects/owner_connection.h"
#include "framework/objects/pel_message.h"
#include "framework/objects/sql_scalar.h"
#include "list/element_type_dlg.h"
#include "list/statement_list.h"
#include "list/statement_list_shared.h"
#include "morfalon/rt_instance.h"
#include "platform/ado/ado_transaction.h"
#include "platform/com/runtime.h"
#include "platform/mfc/app.h"
#include "platform/mfc/dialog.h"
#include "platform/mfc/winuser.h"
#include "sending/sending_dlgs.h"
#include "statement/element.h"
#include "statement/element_lists.h"
#include "statement/header.h"

using namespace statement_list;

namespace {

// Ends an edit the command began. The command's own answer is the caller's: an edit that cannot end leaves
// the object in no edit state, which refuses further edits until it is loaded again.
template <class Item>
void EndEditing(const Item& item) {
  (void)item->EndEdit();
}

// An object of the class, run, as IVktItem; a failure raises.
CComPtr<IVktItem> CreateItem(REFCLSID clsid) {
  CComPtr<IUnknown> unknown;
  HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&unknown.p));
  if (FAILED(hr)) _com_issue_error(hr);
  hr = OleRun(unknown);
  if (FAILED(hr)) _com_issue_error(hr);
  CComPtr<IVktItem> item;
  hr = unknown->QueryInterface(IID_IVktItem, reinterpret_cast<void**>(&item.p));
  if (FAILED(hr)) _com_issue_error(hr);
  return item;
}

template <class T>
CComPtr<T> Ask(IUnknown* object, REFIID iid) {
  CComPtr<T> answer;
  const HRESULT hr = object->QueryInterface(iid, reinterpret_cast<void**>(&answer.p));
  if (FAILED(hr)) _com_issue_error(hr);
  return answer;
}

// The object's edit state; -1 when it cannot say.
[[maybe_unused]] LONG EditState(IVktItem* item) {
  LONG state = -1;
  return item && SUCCEEDED(item->GetEditStateLong(&state)) ? state : -1;
}

// The statement's approval as its object holds it; -1 when it cannot say.
[[maybe_unused]] int Approval(IVktItem* header) {
  VARIANT_BOOL approved = VARIANT_FALSE;
  CComPtr<ISprawozdanieFinHeader> face;
  if (!header || FAILED(header->QueryInterface(IID_ISprawozdanieFinHeader, reinterpret_cast<void**>(&face.p))) ||
      FAILED(face->get_StatusZatwierdzenia(&approved)))
    return -1;
  return approved != VARIANT_FALSE;
}

// Loads the object of the class and takes its lock; editing tells whether EndEdit is owed. prepare, when
// given, sees the object before it is read.
[[nodiscard]] HRESULT LoadForEdit(REFCLSID clsid, IVktInstance* instance, const VARIANT& id, CComPtr<IVktItem>& item,
                                  bool* editing, const std::function<void(IVktItem*)>& prepare = {}) {
  *editing = false;
  item = CreateItem(clsid);
  if (prepare) prepare(item);
  CComPtr<IVktDataFactory> factory = Ask<IVktDataFactory>(instance, IID_IVktDataFactory);
  HRESULT hr = item->Load(factory, id);
  if (SUCCEEDED(hr)) hr = item->BeginEdit();
  *editing = SUCCEEDED(hr);
  return hr;
}

// The notice about the order of signatures, shown before an export; its answer does not matter.
void ShowSignatureOrderNotice(CWnd* parent) {
  CSprawozdanieHelpDlg notice(parent);
  notice.DoModal();
}

}  // namespace

// ---- define and compute ---------------------------------------------------------------------------------

HRESULT CSprawozdaniaFinansoweSvcView::AddObject(UINT id, VARIANT* newId) {
  if (id == ESF_ID_DEFINE) return static_cast<CListCommOps*>(m_pCommOps.get())->DefineObject(id, newId);
  if (id > ESF_ID_DEFINE && id < ESF_ID_DEFINE + 16) {
    if (!CheckRightWithTip(ESF_RIGHT_COMPUTE)) return E_ACCESSDENIED;
    return Compute(id, newId);
  }
  return E_INVALIDARG;
}

HRESULT CSprawozdaniaFinansoweSvcView::Compute(UINT id, VARIANT* newId) {
  CWaitCursor wait;
  try {
    const LONG part = LONG(id) - LONG(ESF_ID_COMPUTE_FIRST);
    if (part < 0 || part > 5) return E_INVALIDARG;
    const _variant_t headerId = HeaderValue(L"sfn_Id"), kind = HeaderValue(L"sfn_Typ"),
                     version = HeaderValue(L"sfn_WersjaTechniczna"), year = HeaderValue(L"sfn_IdRoku");
    if (!IsInt(headerId) || !IsInt(kind) || !IsInt(version) || !IsInt(year)) return S_FALSE;
    CComPtr<IHostFiscalYear> fiscalYear;
    if (!m_pInstance ||
        FAILED(m_pInstance->QueryInterface(IID_IHostFiscalYear, reinterpret_cast<void**>(&fiscalYear.p))))
      return E_FAIL;
    LONG currentYear = 0;
    if (FAILED(fiscalYear->GetCurrentYearId(&currentYear)) || currentYear != LONG(year)) {
      Info("Dodanie elementu sprawozdania wymaga wybrania właściwego kontekstu roku obrotowego.");
      return E_FAIL;
    }
    bool computed = false;
    HRESULT hr = CCoSprawozdanieFinHeader::HasElementOfPart(LONG(headerId), part, &computed);
    if (FAILED(hr)) {
      m_pCommOps->ReportError(HeaderGridWindow(), hr, nullptr, IID_NULL);
      return hr;
    }
    if (computed) {
      Info("Element sprawozdania już został wyliczony.");
      return E_FAIL;
    }
    CElementTypeChoiceDlg choice(LONG(kind), LONG(version), part);
    if (choice.DoModal() != IDOK) return S_FALSE;

    CComPtr<IVktItem> element;
    try {
      element = CreateItem(CLSID_CoSprawozdanieFinElement);
    } catch (const _com_error& e) {
      // The class's own words, as every other failure of the command is reported.
      m_pCommOps->ReportError(HeaderGridWindow(), e);
      return e.Error();
    }
    CComPtr<IUnknown> paramObject;
    hr = CoCreateInstance(CLSID_CoSprawozdanieFinElementParam, nullptr, CLSCTX_ALL, IID_IUnknown,
                          reinterpret_cast<void**>(&paramObject.p));
    if (FAILED(hr)) _com_issue_error(hr);
    CComPtr<ISprawozdanieFinElementParam> param =
        Ask<ISprawozdanieFinElementParam>(paramObject, IID_ISprawozdanieFinElementParam);
    hr = param->put_IdNaglowka(LONG(headerId));
    if (SUCCEEDED(hr)) hr = param->put_IdWersja(choice.GetChosenType());
    if (FAILED(hr)) _com_issue_error(hr);
    if (const LONG sourceId = choice.GetChosenSource(); sourceId != 0) {
      CComPtr<ISprawozdanieZrodlo> source;
      hr = CoCreateInstance(CLSID_CoSprawozdanieZrodlo, nullptr, CLSCTX_ALL, IID_ISprawozdanieZrodlo,
                            reinterpret_cast<void**>(&source.p));
      if (FAILED(hr)) _com_issue_error(hr);
      _RecordsetPtr recordset;
      hr = source->Wylicz(sourceId, &recordset);
      // A failure of the books is the user's to see, with the host's text.
      if (FAILED(hr)) m_pCommOps->ReportError(HeaderGridWindow(), hr, source, IID_ISprawozdanieZrodlo);
      if (hr != S_OK) return hr;
      hr = param->put_IdZrodla(_variant_t(sourceId));
      if (SUCCEEDED(hr)) hr = param->put_Zrodlo(recordset);
      if (FAILED(hr)) _com_issue_error(hr);
    }
    CComPtr<IVktDataFactory> factory = Ask<IVktDataFactory>(m_pInstance, IID_IVktDataFactory);
    _variant_t context(static_cast<IUnknown*>(param.p));
    hr = element->New(factory, context);
    if (FAILED(hr)) {
      m_pCommOps->ReportError(HeaderGridWindow(), hr, element, IID_IVktItem);
      return hr;
    }
    CComPtr<IVktItemView> view = Ask<IVktItemView>(element, IID_IVktItemView);
    hr = view->EditInDialog(static_cast<IVktServiceView*>(m_pService), m_pInstance);
    if (SUCCEEDED(hr) && newId) {
      CComPtr<IVktData> data;
      if (SUCCEEDED(element->QueryInterface(IID_IVktData, reinterpret_cast<void**>(&data.p)))) {
        VariantClear(newId);
        // An element that cannot tell its id leaves newId empty: the list then has no new row to go to.
        (void)data->GetId(newId);
      }
    }
    return hr;
  } catch (const _com_error& e) {
    return VktComErrorResult(e);  // its information back on the thread, for the caller's report
  }
}

void CSprawozdaniaFinansoweSvcView::OnComputeCurrent() {
  if (!HasElementGrid()) return;
  if (IsInt(PartValue(L"IdElementu"))) {
    m_pCommOps->ShowNotice(ElementGridWindow(), "Element sprawozdania już został wyliczony.");
    return;
  }
  const _variant_t part = PartValue(L"Rodzaj");
  if (!IsInt(part)) return;
  _variant_t newId;
  (void)AddObject(ESF_ID_COMPUTE_FIRST + UINT(LONG(part)), &newId);  // as OnAddCommand
}

// ---- elements -------------------------------------------------------------------------------------------

void CSprawozdaniaFinansoweSvcView::OnElementEdit() {
  if (!CheckRightWithTip(ESF_RIGHT_ELEMENT_EDIT) || !HasElementGrid()) return;
  const _variant_t part = PartValue(L"Rodzaj"), element = PartValue(L"IdElementu");
  if (!IsInt(part)) return;
  if (!IsInt(element)) {
    _variant_t newId;
    (void)AddObject(ESF_ID_COMPUTE_FIRST + UINT(LONG(part)), &newId);  // as OnAddCommand
    return;
  }
  // An approved part opens to be looked at only: the person is told why, and what undoes it (a statement
  // approved keeps its parts' approval until its own is withdrawn, a signed one its approval until its
  // signatures are removed, a sent or rejected one its signatures until its sending data are removed).
  if (IsTrue(PartValue(L"Zatwierdzony"))) {
    const _variant_t dispatch = HeaderValue(L"sfw_Status");
    const LONG status = IsInt(dispatch) ? LONG(dispatch) : 0;
    const std::string notice =
        status >= 2
            ? std::string(status == 4 ? "Element jest zatwierdzony, a wysłane e-Sprawozdanie zostało odrzucone, więc "
                                        "element można tylko obejrzeć."
                                      : "Element jest zatwierdzony, a e-Sprawozdanie zostało wysłane, więc element "
                                        "można tylko obejrzeć.") +
                  " Aby go poprawić, usuń dane wysyłki („Usuń dane wysyłki” w oknie wysyłki), potem podpisy "
                  "e-Sprawozdania („Usuń wszystkie podpisy” w oknie podpisów), wycofaj zatwierdzenie e-Sprawozdania "
                  "(„Wycofaj zatwierdzenie”), a potem zatwierdzenie elementu („Wycofaj zatwierdzenie elementu”)."
        : status == 1
            ? "Element jest zatwierdzony, więc można go tylko obejrzeć. Aby go poprawić, usuń podpisy e-Sprawozdania "
              "(„Usuń wszystkie podpisy” w oknie podpisów), wycofaj zatwierdzenie e-Sprawozdania („Wycofaj "
              "zatwierdzenie”), a potem zatwierdzenie elementu („Wycofaj zatwierdzenie elementu”)."
        : StatementApproved() != 0
            ? "Element jest zatwierdzony, więc można go tylko obejrzeć. Aby go poprawić, wycofaj zatwierdzenie "
              "e-Sprawozdania („Wycofaj zatwierdzenie”), a potem zatwierdzenie elementu („Wycofaj zatwierdzenie "
              "elementu”)."
            : "Element jest zatwierdzony, więc można go tylko obejrzeć. Aby go poprawić, wycofaj jego zatwierdzenie "
              "(„Wycofaj zatwierdzenie elementu”).";
    m_pCommOps->ShowNotice(ElementGridWindow(), notice.c_str());
  }
  // The helper tells the person of every failure the part, its dialog or its class meets, where it meets it.
  (void)m_pCommOps->EditObject(element, VKT_ID_EDIT + 1);
}

bool CSprawozdaniaFinansoweSvcView::CurrentComputedPart(_variant_t* element) {
  if (!IsInt(PartValue(L"Rodzaj"))) return false;
  *element = PartValue(L"IdElementu");
  if (IsInt(*element)) return true;
  m_pCommOps->ShowNotice(ElementGridWindow(), "Wybrany element jeszcze nie został wyliczony.");
  return false;
}

void CSprawozdaniaFinansoweSvcView::OnElementShow() {
  _variant_t element;
  if (CheckRightWithTip(ESF_RIGHT_ELEMENT_SHOW) && CurrentComputedPart(&element))
    // The helper tells the person of every failure the part, its dialog or its class meets, where it meets it.
    (void)m_pCommOps->ShowObject(element, VKT_ID_SHOW + 1);
}

void CSprawozdaniaFinansoweSvcView::OnElementDelete() {
  if (!CheckRightWithTip(ESF_RIGHT_ELEMENT_DELETE)) return;
  if (IsInt(PartValue(L"Rodzaj")) && IsTrue(PartValue(L"Zatwierdzony"))) {
    m_pCommOps->ReportError(ElementGridWindow(), ESF_E_ELEMENT_APPROVED_REFUSAL, nullptr, IID_IVktItem);
    return;
  }
  _variant_t element;
  // The helper tells the person of every failure the part, its dialog or its class meets, where it meets it.
  if (CurrentComputedPart(&element)) (void)m_pCommOps->DeleteObject(element, VKT_ID_DELETE + 1);
}

HRESULT CSprawozdaniaFinansoweSvcView::ElementApproval(bool approve, bool messages, const VARIANT& elementId) {
  _variant_t id(elementId);
  if (!IsInt(id)) id = PartValue(L"IdElementu");
  if (!IsInt(id)) return S_FALSE;
  CComPtr<IVktItem> element;
  HRESULT hr = S_OK;
  bool committed = false;
  try {
    bool editing = false;
    // Only the flag changes: the part stays where it is.
    hr = LoadForEdit(CLSID_CoSprawozdanieFinElement, m_pInstance, id, element, &editing, [&](IVktItem* item) {
      if (auto* object = dynamic_cast<CCoSprawozdanieFinElement*>(item)) object->LeaveXmlUnread(m_pInstance);
    });
    if (editing) {
      CComPtr<ISprawozdanieFinElement> face = Ask<ISprawozdanieFinElement>(element, IID_ISprawozdanieFinElement);
      VARIANT_BOOL stored = 0;
      hr = face->get_StatusZatwierdzenia(&stored);
      // The person's command acts on the part as the list showed it: one changed since (by a command of
      // another) is not done twice.
      if (SUCCEEDED(hr) && messages && (stored != 0) == approve)
        hr = ReportError(CLSID_CoSprawozdanieFinElement, IID_IVktItem, VKT_E_DBCONCURRENCY,
                         approve ? "Nie zatwierdzono elementu." : "Nie wycofano zatwierdzenia elementu.");
      if (SUCCEEDED(hr)) hr = face->put_StatusZatwierdzenia(approve ? VARIANT_BOOL(1) : VARIANT_BOOL(0));
      if (SUCCEEDED(hr)) hr = element->Validate();
      assert(EditState(element) == VKT_EDIT_EDITING);  // saved under the lock its editing took
      if (SUCCEEDED(hr) && approve) {
        hr = element->Save();
      } else if (SUCCEEDED(hr)) {
        // A part's approval is withdrawn only while its statement is not approved, as the database holds
        // it when the withdrawal is stored, not as the list read it.
        // A setter of the object's own flag, which takes any value.
        (void)element->SuppressRefresh();
        hr = SaveInOneTransaction(CLSID_CoSprawozdanieFinElement, [&] {
          HRESULT saved = element->Save();
          if (SUCCEEDED(saved) &&
              StoredCount(L"SELECT ?=COUNT(*) FROM es_SprawozdanieFinNaglowek WHERE sfn_Zatwierdzony <> 0 AND "
                          L"sfn_Id = (SELECT sfe_IdNaglowka FROM es_SprawozdanieFinElement "
                          L"WHERE sfe_Id = ?)",
                          id) != 0)
            saved = ReportError(CLSID_CoSprawozdanieFinElement, IID_IVktItem, VKT_E_DBCONCURRENCY,
                                "Nie można wycofać zatwierdzenia elementu, jeżeli zatwierdzono e-Sprawozdanie.");
          return saved;
        });
        committed = SUCCEEDED(hr);
      }
      EndEditing(element);
    }
  } catch (const _com_error& e) {
    hr = VktComErrorResult(e);  // its information back on the thread, for the report below
  }
  // The change is committed; a view that misses the notice shows it at its next refresh.
  if (committed) (void)m_pInstance->RefreshAllServices(CLSID_CoSprawozdanieFinElement, rhtPostEdit, id);
  if (messages) {
    if (FAILED(hr))
      m_pCommOps->ReportError(ElementGridWindow(), hr, element, IID_IVktItem);
    else
      m_pCommOps->ShowNotice(ElementGridWindow(),
                             approve ? "Element został zatwierdzony." : "Zatwierdzenie elementu zostało wycofane.");
  }
  return hr;
}

long CSprawozdaniaFinansoweSvcView::StoredCount(const wchar_t* sql, const _variant_t& id) {
  const _ConnectionPtr connection = VktOwnerConnection(Ask<IVktDataFactory>(m_pInstance, IID_IVktDataFactory));
  if (!connection) _com_issue_error(E_POINTER);
  CSqlScalarCommand query;
  query.Init(connection, adInteger, -1);
  query.AddInputParameter(adInteger, -1, id);
  const _variant_t count = query.Execute(sql);
  return IsInt(count) ? long(LONG(count)) : 0;
}

HRESULT CSprawozdaniaFinansoweSvcView::SaveInOneTransaction(REFCLSID clsid, const std::function<HRESULT()>& save) {
  const _ConnectionPtr connection = VktOwnerConnection(Ask<IVktDataFactory>(m_pInstance, IID_IVktDataFactory));
  if (!connection) return E_POINTER;
  LONG level = 0;
  HRESULT hr = connection->raw_BeginTrans(&level);
  if (FAILED(hr)) return ReportDbError(clsid, IID_IVktItem, hr, "Błąd zapisu do bazy danych.");
  try {
    hr = save();
  } catch (const _com_error& e) {
    hr = VktComErrorResult(e);
  }
  if (SUCCEEDED(hr)) {
    hr = connection->raw_CommitTrans();
    if (SUCCEEDED(hr)) return S_OK;
    ReportDbError(clsid, IID_IVktItem, hr, "Błąd zapisu do bazy danych.");
  }
  AdoRollbackKeepingError(connection);
  return hr;
}

void CSprawozdaniaFinansoweSvcView::OnElementApprove() {
  if (!CheckRightWithTip(ESF_RIGHT_ELEMENT_APPROVE)) return;
  (void)ElementApproval(true, true, _variant_t());  // with its messages: a failure is told there
}

void CSprawozdaniaFinansoweSvcView::OnElementWithdraw() {
  if (!CheckRightWithTip(ESF_RIGHT_ELEMENT_WITHDRAW)) return;
  // A statement whose approval flag cannot be read may be approved: the withdrawal is refused.
  if (StatementApproved() != 0) {
    m_pCommOps->ShowNotice(ElementGridWindow(),
                           "Nie można wycofać zatwierdzenia elementu, jeżeli zatwierdzono e-Sprawozdanie.");
    return;
  }
  (void)ElementApproval(false, true, _variant_t());  // as OnElementApprove
}

// ---- statements -----------------------------------------------------------------------------------------

void CSprawozdaniaFinansoweSvcView::OnDeleteCommand(UINT id) {
  if (id != VKT_ID_DELETE) {
    CVktSplitGridView::OnDeleteCommand(id);
    return;
  }
  if (IsTrue(HeaderValue(L"sfn_Zatwierdzony"))) {
    m_pCommOps->ReportError(HeaderGridWindow(), ESF_E_HEADER_APPROVED_REFUSAL, nullptr, IID_IVktItem);
    return;
  }
  bool approvedElement = false;
  if (m_parts && m_parts->GetState() == adStateOpen) {
    _RecordsetPtr walk = m_parts->Clone(adLockReadOnly);
    walk->PutFilter(m_parts->GetFilter());
    for (; !approvedElement && !walk->GetadoEOF(); walk->MoveNext())
      approvedElement = IsTrue(walk->GetCollect(kKindZatwierdzony)) && IsInt(walk->GetCollect(kKindIdElementu));
  }
  if (approvedElement &&
      AfxMessageBox("Co najmiej jeden element e-sprawozdania finansowego został zatwierdzony. Czy chcesz usunąć mimo "
                    "to?",
                    MB_YESNO | MB_ICONQUESTION) != IDYES) {
    m_pCommOps->ShowNotice(HeaderGridWindow(),
                           "Nie można usunąć e-sprawozdania, jeżeli jego elementy są zatwierdzone.");
    return;
  }
  CVktSplitGridView::OnDeleteCommand(id);
}

// A statement is approved with all its parts or not at all, in one transaction: one reported approved
// while a part stayed unapproved, or parts approved for a statement that was not, would be a promise the
// database does not keep, also when the process ends half way. Its parts are checked as the database
// holds them when the approval is stored: a part's approval withdrawn since the list read them stops it.
HRESULT CSprawozdaniaFinansoweSvcView::SaveWithParts(IVktItem* header, const std::vector<_variant_t>& parts,
                                                     bool approve) {
  assert(EditState(header) == VKT_EDIT_EDITING);  // saved under the lock its editing took
  assert(Approval(header) == int(approve));       // the parts follow the statement's new state, never lead it
  // The lists read the statement again when they hear of it: after the commit, not before.
  // A setter of the object's own flag, which takes any value.
  (void)header->SuppressRefresh();
  const HRESULT hr = SaveInOneTransaction(CLSID_CoSprawozdanieFinHeader, [&] {
    HRESULT saved = S_OK;
    for (const _variant_t& part : parts) {
      saved = ElementApproval(true, false, part);
      if (FAILED(saved)) return saved;
    }
    saved = header->Save();
    if (SUCCEEDED(saved) && approve) {
      _variant_t id;
      saved = Ask<IVktDataSet>(header, IID_IVktDataSet)->GetId(&id);
      if (SUCCEEDED(saved) && StoredCount(L"SELECT ?=COUNT(*) FROM es_SprawozdanieFinElement WHERE sfe_IdNaglowka = ? "
                                          L"AND COALESCE(sfe_Zatwierdzony, 0) = 0",
                                          id) != 0)
        saved = ReportError(CLSID_CoSprawozdanieFinHeader, IID_IVktItem, VKT_E_DBCONCURRENCY,
                            "Nie można zatwierdzić e-Sprawozdania, jeżeli jego elementy są niezatwierdzone.");
    }
    return saved;
  });
  if (FAILED(hr)) return hr;
  _variant_t id;
  if (SUCCEEDED(Ask<IVktDataSet>(header, IID_IVktDataSet)->GetId(&id)))
    // The change is committed; a view that misses the notice shows it at its next refresh.
    (void)m_pInstance->RefreshAllServices(CLSID_CoSprawozdanieFinHeader, rhtPostEdit, id);
  for (const _variant_t& part : parts)
    (void)m_pInstance->RefreshAllServices(CLSID_CoSprawozdanieFinElement, rhtPostEdit, part);
  return S_OK;
}

void CSprawozdaniaFinansoweSvcView::ApproveStatement(bool approve) {
  if (!CheckRightWithTip(approve ? ESF_RIGHT_APPROVE : ESF_RIGHT_WITHDRAW)) return;
  _variant_t id;
  if (!CurrentId(&id)) return;
  CComPtr<IVktItem> header;
  HRESULT hr = S_OK;
  bool editing = false;
  std::vector<_variant_t> unapproved;
  try {
    hr = LoadForEdit(CLSID_CoSprawozdanieFinHeader, m_pInstance, id, header, &editing);
    if (editing) {
      // The command acts on the statement as the list showed it: one approved or withdrawn since (by a
      // command of another) is not done twice.
      VARIANT_BOOL stored = 0;
      hr = Ask<ISprawozdanieFinHeader>(header, IID_ISprawozdanieFinHeader)->get_StatusZatwierdzenia(&stored);
      if (SUCCEEDED(hr) && (stored != 0) == approve) {
        hr = ReportError(CLSID_CoSprawozdanieFinHeader, IID_IVktItem, VKT_E_DBCONCURRENCY,
                         approve ? "Nie zatwierdzono e-Sprawozdania." : "Nie wycofano zatwierdzenia e-Sprawozdania.");
        m_pCommOps->ReportError(HeaderGridWindow(), hr, header, IID_IVktItem);
        EndEditing(header);
        return;
      }
    }
    // The parts that go with the approval are the list's: parts it could not read are no reason to approve
    // the statement without them.
    if (editing && approve &&
        (!m_parts || m_parts->GetState() != adStateOpen || !IsInt(m_partsHeader) || LONG(m_partsHeader) != LONG(id))) {
      hr = ReportErrorText(CLSID_CoSprawozdanieFinHeader, IID_IVktItem, E_FAIL, L"Błąd odczytu z bazy danych.");
      m_pCommOps->ReportError(HeaderGridWindow(), hr, header, IID_IVktItem);
      EndEditing(header);
      return;
    }
    if (editing && approve && m_parts && m_parts->GetState() == adStateOpen) {
      // The parts as the list shows them: the chosen ones, in part order.
      _RecordsetPtr walk = m_parts->Clone(adLockReadOnly);
      walk->PutFilter(m_parts->GetFilter());
      for (; !walk->GetadoEOF(); walk->MoveNext()) {
        const _variant_t chosen = walk->GetCollect(kKindWybrany), computed = walk->GetCollect(kKindWyliczony);
        if (IsTrue(chosen) && !IsTrue(computed)) {
          const _variant_t part = walk->GetCollect(kKindRodzaj);
          char text[256];
          std::snprintf(text, sizeof text,
                        "Nie można zatwierdzić e-Sprawozdania, ponieważ element %s nie został wyliczony.",
                        GetPartName(IsInt(part) ? LONG(part) : -1).c_str());
          m_pCommOps->ShowNotice(HeaderGridWindow(), text);
          EndEditing(header);
          return;
        }
        if (IsTrue(computed) && !IsTrue(walk->GetCollect(kKindZatwierdzony)))
          unapproved.push_back(walk->GetCollect(kKindIdElementu));
      }
      if (!unapproved.empty()) {
        if (AfxMessageBox("Czy chcesz zatwierdzić wszystkie niezatwierdzone elementy sprawozdania?",
                          MB_YESNO | MB_ICONQUESTION) != IDYES) {
          m_pCommOps->ShowNotice(HeaderGridWindow(),
                                 "Nie można zatwierdzić e-Sprawozdania, jeżeli jego elementy są niezatwierdzone.");
          EndEditing(header);
          return;
        }
      }
    }
    if (editing) {
      CComPtr<ISprawozdanieFinHeader> face = Ask<ISprawozdanieFinHeader>(header, IID_ISprawozdanieFinHeader);
      hr = face->put_StatusZatwierdzenia(approve ? VARIANT_TRUE : VARIANT_BOOL(0));
      if (SUCCEEDED(hr)) hr = header->Validate();
      if (SUCCEEDED(hr)) hr = SaveWithParts(header, unapproved, approve);
      EndEditing(header);
    }
  } catch (const _com_error& e) {
    hr = VktComErrorResult(e);  // its information back on the thread, for the report below
    if (editing && header) EndEditing(header);
  }
  if (FAILED(hr))
    m_pCommOps->ReportError(HeaderGridWindow(), hr, header, IID_IVktItem);
  else if (hr == S_OK)
    m_pCommOps->ShowNotice(HeaderGridWindow(), approve ? "e-Sprawozdanie zostało zatwierdzone."
                                                       : "Zatwierdzenie e-Sprawozdania zostało wycofane.");
}

void CSprawozdaniaFinansoweSvcView::OnImport() {
  if (!CheckRightWithTip(ESF_RIGHT_IMPORT)) return;
  CComPtr<IVktItem> header;
  HRESULT hr = S_OK;
  try {
    header = CreateItem(CLSID_CoSprawozdanieFinHeader);
    CComPtr<IVktDataFactory> factory = Ask<IVktDataFactory>(m_pInstance, IID_IVktDataFactory);
    VARIANT none;
    VariantInit(&none);
    none.vt = VT_NULL;
    hr = header->New(factory, none);
    if (SUCCEEDED(hr)) hr = Ask<ISprawozdanieFinHeader>(header, IID_ISprawozdanieFinHeader)->Importuj();
    if (hr == S_OK)
      hr = Ask<IVktItemView>(header, IID_IVktItemView)
               ->EditInDialog(static_cast<IVktServiceView*>(m_pService), m_pInstance);
  } catch (const _com_error& e) {
    hr = VktComErrorResult(e);  // its information back on the thread, for the report below
  }
  if (FAILED(hr))
    m_pCommOps->ReportError(HeaderGridWindow(), hr, header, IID_IVktItem);
  else if (hr == S_OK)
    Info("Plik został poprawnie zaimportowany.");
}

void CSprawozdaniaFinansoweSvcView::OnExport() {
  if (!CheckRightWithTip(ESF_RIGHT_EXPORT) || !HasHeaderGrid()) return;
  const _variant_t id = HeaderValue(L"sfn_Id");
  if (!IsInt(id) || !IsTrue(HeaderValue(L"sfn_Zatwierdzony"))) {
    Info("Plik nie jest zatwierdzony.");
    return;
  }
  ShowSignatureOrderNotice(this);
  CComPtr<IVktItem> header;
  HRESULT hr = S_OK;
  bool editing = false;
  try {
    hr = LoadForEdit(CLSID_CoSprawozdanieFinHeader, m_pInstance, id, header, &editing);
    if (editing) hr = Ask<ISprawozdanieFinHeader>(header, IID_ISprawozdanieFinHeader)->Eksportuj();
    if (hr == S_OK) hr = header->Validate();
    assert(hr != S_OK || EditState(header) == VKT_EDIT_EDITING);  // saved under the lock its editing took
    if (hr == S_OK) hr = header->Save();
  } catch (const _com_error& e) {
    hr = VktComErrorResult(e);  // its information back on the thread, for the report below
  }
  if (editing) EndEditing(header);
  if (FAILED(hr)) m_pCommOps->ReportError(HeaderGridWindow(), hr, header, IID_IVktItem);
}

void CSprawozdaniaFinansoweSvcView::OnExportSigned() {
  if (!CheckRightWithTip(ESF_RIGHT_EXPORT) || !HasHeaderGrid()) return;
  const _variant_t sending = HeaderValue(L"sfw_Id");
  if (!IsTrue(HeaderValue(L"sfn_Zatwierdzony"))) {
    Info("Plik nie jest zatwierdzony.");
    return;
  }
  if (!IsInt(sending)) {
    Info("Nie ma podpisanych danych sprawozdania.");
    return;
  }
  ShowSignatureOrderNotice(this);
  CComPtr<IVktItem> item;
  HRESULT hr = S_OK;
  try {
    // The export only reads: the signed data as loaded is written out, whoever holds the sending's lock (another
    // computer at its sending window) or whether anybody may write the database at all.
    item = CreateItem(CLSID_CoSprawozdanieWysylka);
    hr = item->Load(Ask<IVktDataFactory>(m_pInstance, IID_IVktDataFactory), sending);
    if (SUCCEEDED(hr)) hr = Ask<ISprawozdanieWysylka>(item, IID_ISprawozdanieWysylka)->Eksportuj();
  } catch (const _com_error& e) {
    hr = VktComErrorResult(e);  // its information back on the thread, for the report below
  }
  if (FAILED(hr)) m_pCommOps->ReportError(HeaderGridWindow(), hr, item, IID_IVktItem);
}

// The statement stays locked while the person works in the signatures or sending window.
void CSprawozdaniaFinansoweSvcView::RunSending(UINT id) {
  // A statement whose approval flag cannot be read counts as not approved.
  if (StatementApproved() != 1) {
    m_pCommOps->ShowNotice(HeaderGridWindow(), "e-Sprawozdanie nie zostało jeszcze zatwierdzone.");
    return;
  }
  const _variant_t statement = HeaderValue(L"sfn_Id"), sending = HeaderValue(L"sfw_Id");
  if (!IsInt(statement)) return;
  CComPtr<IVktItem> header;
  bool editing = false;
  try {
    HRESULT hr = LoadForEdit(CLSID_CoSprawozdanieFinHeader, m_pInstance, statement, header, &editing);
    if (!editing) {
      m_pCommOps->ReportError(HeaderGridWindow(), hr, header, IID_IVktItem);
      return;
    }
    CComPtr<IVktItem> item;
    try {
      item = CreateItem(CLSID_CoSprawozdanieWysylka);
      CComPtr<IVktDataFactory> factory = Ask<IVktDataFactory>(m_pInstance, IID_IVktDataFactory);
      if (IsInt(sending)) {
        hr = item->Load(factory, sending);
      } else {
        const _variant_t context(LONG(statement), VT_I4);
        hr = item->New(factory, context);
      }
      if (SUCCEEDED(hr)) {
        IVktWnd* window = static_cast<IVktServiceView*>(m_pService);
        hr = id == ESF_ID_SIGNATURES
                 ? Ask<ISprawozdanieWysylka>(item, IID_ISprawozdanieWysylka)->Podpis(window, m_pInstance)
                 : Ask<IVktItemView>(item, IID_IVktItemView)->EditInDialog(window, m_pInstance);
      }
      if (FAILED(hr)) m_pCommOps->ReportError(HeaderGridWindow(), hr, item, IID_IVktItem);
      // The sending object's lock goes with the command, not whenever the object does; one that could not
      // be released is said so.
      if (item && FAILED(hr = item->EndEdit())) m_pCommOps->ReportError(HeaderGridWindow(), hr, item, IID_IVktItem);
    } catch (const _com_error& e) {
      m_pCommOps->ReportError(HeaderGridWindow(), e);
    }
    if (CBaseGrid* grid = m_upper.GetGrid(); grid && grid->m_hWnd) grid->PostEdit(statement);
  } catch (const _com_error& e) {
    m_pCommOps->ReportError(HeaderGridWindow(), e);
  }
  if (editing) EndEditing(header);
}

// ---- printing ---------------------------------------------------------------------------------------------

void CSprawozdaniaFinansoweSvcView::OnPrint() {
  if (!CheckRightWithTip(ESF_RIGHT_PRINT) || !HasHeaderGrid()) return;
  Print(_variant_t(), -1);
}

void CSprawozdaniaFinansoweSvcView::OnElementPrint() {
  if (!CheckRightWithTip(ESF_RIGHT_PRINT) || !HasElementGrid()) return;
  const _variant_t part = PartValue(L"Rodzaj"), element = PartValue(L"IdElementu");
  if (IsInt(part) && IsInt(element)) Print(element, LONG(part));
}

void CSprawozdaniaFinansoweSvcView::Print(const VARIANT&, LONG part) {
  try {
    const _variant_t id = HeaderValue(L"sfn_Id");
    CComPtr<IVktItem> header = CreateItem(CLSID_CoSprawozdanieFinHeader);
    CComPtr<IVktDataFactory> factory = Ask<IVktDataFactory>(m_pInstance, IID_IVktDataFactory);
    // A header that did not load is reported, never printed empty.
    const HRESULT hr = header->Load(factory, id);
    if (hr != S_OK) {
      if (FAILED(hr)) m_pCommOps->ReportError(HeaderGridWindow(), hr, header, IID_IVktItem);
      return;
    }
    CComPtr<ISprawozdanieFinHeader> face = Ask<ISprawozdanieFinHeader>(header, IID_ISprawozdanieFinHeader);
    // The print methods show nothing of their own: a failed print is shown here, from their error
    // information.
    const HRESULT printed =
        part == -1 ? face->DrukujNaglowek() : face->DrukujElement(part, 0, 1, 0, 0, CComBSTR(L""), 0);
    if (FAILED(printed)) m_pCommOps->ReportError(HeaderGridWindow(), printed, header, IID_ISprawozdanieFinHeader);
  } catch (const _com_error& e) {
    m_pCommOps->ReportError(HeaderGridWindow(), e);
  }
}
