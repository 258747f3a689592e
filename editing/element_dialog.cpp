#include "editing/element_dialog.h"

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

#include "framework/objects/error_info.h"
#include "framework/objects/sql_scalar.h"
#include "morfalon/convert_tools.h"
#include "platform/com/variant_util.h"
#include "statement/element.h"
#include "statement/header.h"
#include "statement/stored_xml.h"

namespace {
// The namespace declarations of the root's start tag in text: each name with its span, the blank before it
// included. Empty when the text holds no element.
struct Declaration {
  std::wstring name;
  size_t from, to;
};
std::vector<Declaration> RootDeclarations(const std::wstring& text) {
  std::vector<Declaration> found;
  size_t i = 0;
  // Past the prolog: the XML declaration, comments and processing instructions.
  while ((i = text.find(L'<', i)) != std::wstring::npos && i + 1 < text.size() &&
         (text[i + 1] == L'?' || text[i + 1] == L'!'))
    ++i;
  if (i == std::wstring::npos) return found;
  const auto blank = [&](size_t at) { return at < text.size() && std::wcschr(L" \t\r\n", text[at]) && text[at]; };
  size_t p = text.find_first_of(L" \t\r\n/>", i);
  while (p != std::wstring::npos && blank(p)) {
    const size_t from = p;
    while (blank(p)) ++p;
    const size_t eq = text.find(L'=', p);
    if (eq == std::wstring::npos || p >= text.size() || text[p] == L'/' || text[p] == L'>') break;
    std::wstring name = text.substr(p, eq - p);
    name.erase(name.find_last_not_of(L" \t\r\n") + 1);
    size_t q = eq + 1;
    while (blank(q)) ++q;
    if (q >= text.size() || (text[q] != L'"' && text[q] != L'\'')) break;
    const size_t close = text.find(text[q], q + 1);
    if (close == std::wstring::npos) break;
    if (name == L"xmlns" || name.compare(0, 6, L"xmlns:") == 0) found.push_back({name, from, close + 1});
    p = close + 1;
  }
  return found;
}

// Whether the text the window would store holds what is stored: the same, or the same but for the declarations
// that its root makes and the stored root, written by an older version, leaves to the definition's prefixes,
// which the window read it by.
bool HoldsWhatIsStored(const std::wstring& stored, const std::wstring& text) {
  if (stored == text) return true;
  if (stored.empty()) return false;
  std::vector<std::wstring> made;
  for (const Declaration& d : RootDeclarations(stored)) made.push_back(d.name);
  std::wstring without = text;
  const std::vector<Declaration> declared = RootDeclarations(text);
  for (auto d = declared.rbegin(); d != declared.rend(); ++d)
    if (std::find(made.begin(), made.end(), d->name) == made.end()) without.erase(d->from, d->to - d->from);
  return without == stored;
}

constexpr char kKrsRequired[] = "Dla wybranego miejsca składania e-Sprawozdania należy wypełnić numer KRS";
constexpr LONG kFilingAtKrs = 0;

bool IsDropDownList(HWND control) {
  char cls[32] = {};
  ::GetClassName(control, cls, int(sizeof cls));
  return CString(cls).CompareNoCase("ComboBox") == 0 &&
         (::GetWindowLongPtr(control, GWL_STYLE) & 3) == CBS_DROPDOWNLIST;
}

// A dictionary value without a key of the host's table: an entry of its own (no key) is selected. The list's
// own search is blind to case; an entry spelled otherwise (the dictionary's "podkarpackie" for a filed
// "PODKARPACKIE") is another value, and the stored one is shown as it is spelled.
void SelectOrAddEntry(HWND combo, const CString& text) {
  LRESULT at = CB_ERR;
  const LRESULT count = ::SendMessage(combo, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count && at == CB_ERR; ++i) {
    const LRESULT length = ::SendMessage(combo, CB_GETLBTEXTLEN, WPARAM(i), 0);
    if (length != LRESULT(text.GetLength())) continue;
    std::string item(size_t(length) + 1, '\0');
    ::SendMessage(combo, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(item.data()));
    if (item.compare(0, size_t(length), text.GetString()) == 0) at = i;
  }
  if (at == CB_ERR) {
    at = ::SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.GetString()));
    if (at == CB_ERR) return;
    ::SendMessage(combo, CB_SETITEMDATA, WPARAM(at), LPARAM(-1));
  }
  ::SendMessage(combo, CB_SETCURSEL, WPARAM(at), 0);
}

LONG ElementEditor(CCoSprawozdanieFinElement* element, HWND parent) {
  CSprawozdanieFinElementDlg dlg(element, CWnd::FromHandle(parent));
  return LONG(dlg.DoModal());
}

// The element object opens this dialog from its show-dialog hook.
struct EditorRegistrar {
  EditorRegistrar() { CCoSprawozdanieFinElement::SetDialog(&ElementEditor); }
} editorRegistrar;
}  // namespace

IMPLEMENT_DYNAMIC(CSprawozdanieFinElementDlg, CVktObjectTabListDlg)

CSprawozdanieFinElementDlg::CSprawozdanieFinElementDlg(CComVktObject* object, CWnd* parent)
    : CVktObjectTabListDlg(object, ESF_DLG_ELEMENT, parent, 0, ESF_CTRL_PAGE_FRAME),
      m_pElement(dynamic_cast<CCoSprawozdanieFinElement*>(object)) {
  m_pEngine = std::make_unique<CEsfXmlDialogAdapter>(m_pElement ? m_pElement->ElementType() : nullptr, this,
                                                     ObjectConnection(object));
  CComPtr<IVktSkin> skin;
  if (const CComPtr<IVktInstance> instance = object ? object->GetInstance() : nullptr) {
    const HRESULT hr = instance->QueryInterface(IID_IVktSkin, reinterpret_cast<void**>(&skin));
    if (FAILED(hr) && hr != E_NOINTERFACE) _com_issue_error(hr);
  }
  SetSkin(skin);
  SetColorWindowBkgnd(138);
  std::string profile = "SprawozdanieFinElementDlg";
  if (m_pElement && m_pElement->ElementType()) profile += GetPartName(m_pElement->ElementType()->m_nPart);
  SetFlxProfileSection(profile.c_str());
  SetHelpKey("eSprawozdania_finansowe");
  CreatePages();
}

CSprawozdanieFinElementDlg::~CSprawozdanieFinElementDlg() = default;

void CSprawozdanieFinElementDlg::CreatePages() {
  if (!m_pElement) return;
  for (int32_t id : GetDefPages(m_pElement->ElementType())) {
    std::shared_ptr<CSprawozdanieFinElementPageBase> page = CreateElementPage(m_pObject, m_pEngine.get(), id);
    if (!page) continue;
    page->m_hResource = m_hResource;
    AddPage(page.get());
    m_pages.push_back(std::move(page));
  }
}

BOOL CSprawozdanieFinElementDlg::OnInitDialog() {
  // Pages made before the resource module was set take the dialog's.
  for (auto& page : m_pages) page->m_hResource = m_hResource;
  const BOOL result = CVktObjectTabListDlg::OnInitDialog();
  if (m_bLoadFailed || IsDamaged()) {
    SetReadOnly(TRUE);
    // A failed read was told where it failed.
    if (!m_bLoadFailed) TipMsgBox(m_hWnd, "Błąd", m_pEngine->LastErrorText().c_str(), MB_ICONHAND);
  }
  return result;
}

void CSprawozdanieFinElementDlg::AddFlexConstraints() {
  m_flex.AddFlexConstraint(VKT_IDC_PAGELIST, FLX_HORIZONTALLYFIXED | FLX_EXPANDDOWN);
  for (int id : {ESF_CTRL_PAGE_FRAME, 138, VKT_IDC_PROPERTYTAB})
    m_flex.AddFlexConstraint(id, FLX_EXPANDRIGHT | FLX_EXPANDDOWN);
  for (int id : {IDOK, IDCANCEL, 9}) m_flex.AddFlexConstraint(id, FLX_SHIFTRIGHT | FLX_SHIFTDOWN);
}

LONG CSprawozdanieFinElementDlg::HeaderId() {
  LONG header = 0;
  if (m_pObject && FAILED(m_pObject->GetFieldLong(L"sfe_IdNaglowka", &header))) return 0;
  return header;
}

void CSprawozdanieFinElementDlg::OnLoadData(CVktDataExchange&) {
  if (m_pages.size() == 1) {
    // One page needs no list: the page takes its room.
    CWnd* list = GetDlgItem(VKT_IDC_PAGELIST);
    CWnd* frame = GetDlgItem(ESF_CTRL_PAGE_FRAME);
    if (list && frame) {
      CRect listRect, frameRect;
      list->GetWindowRect(&listRect);
      frame->GetWindowRect(&frameRect);
      ScreenToClient(&listRect);
      ScreenToClient(&frameRect);
      list->ShowWindow(SW_HIDE);
      frameRect.left = listRect.left;
      frame->MoveWindow(&frameRect);
      m_flex.GetConstraintList().InitConstraint(m_hWnd, ESF_CTRL_PAGE_FRAME);
    }
  }
  try {
    if (!m_pElement) return;
    const XmlDefSprawozdanie* definition = CCoSprawozdanieFinHeader::GetTypeAndVersion(HeaderId());
    m_pEngine->SetDefinition(definition);
    const XmlDefPrefiksy none;
    if (m_pObject->GetEditState() == VKT_EDIT_NEW) {
      // A part made now declares its namespaces as one stored declares them when confirmed again, so that
      // confirming it unchanged later writes the very bytes it holds.
      if (!m_pEngine->LoadXml(std::wstring(), definition ? definition->Prefiksy() : none)) return;
      m_pEngine->SetSourceRecordset(m_pElement->Source());
      return;
    }
    // XML that cannot be read marks the element damaged: OnInitDialog then shows why and keeps the dialog
    // read-only, so that nothing overwrites what is stored.
    if (!m_pEngine->LoadStoredXml(m_pObject->GetRecordset(0), definition ? definition->Prefiksy() : none)) return;
  } catch (const _com_error& e) {
    m_bLoadFailed = true;
    TipMsgBox(m_hWnd, "Błąd", _com_util::ToUtf8(ComErrorText(e)).c_str(), MB_ICONHAND);
  }
}

bool CSprawozdanieFinElementDlg::CheckKrsNumber(EsfFieldError& error) {
  if (!GetPage(ESF_PAGE_IDENT_V12)) return true;
  VARIANT value = GetCtrlValue(ESF_PAGE_IDENT_V12, ESF_CTRL_KRS, VT_BSTR);
  _variant_t krs;
  krs.Attach(value);
  LONG place = -1;
  try {
    CSqlScalarCommand query;
    query.Init(ObjectConnection(m_pObject), adInteger, -1);
    query.AddInputParameter(adInteger, 4, _variant_t(HeaderId()));
    place = VariantToLongOr(
        query.Execute(L"SELECT ?=sfn_MiejsceSkladania FROM es_SprawozdanieFinNaglowek WHERE sfn_Id = ?"), -1);
  } catch (const _com_error&) {
    place = -1;
  }
  // Blanks are no number (the save keeps them as typed, and the number's form is said at the field).
  if (place != kFilingAtKrs || !ConvertTools::HasDefaultValue(krs)) return true;
  error = MakeFieldError(kKrsRequired, ESF_PAGE_IDENT_V12, ESF_CTRL_KRS);
  return false;
}

void CSprawozdanieFinElementDlg::OnSaveData(CVktDataExchange&) {
  bool refused = false;
  try {
    EsfFieldError krsError;
    const bool krsOk = CheckKrsNumber(krsError);
    for (auto& page : m_pages) page->ClearErrors();
    EsfFieldErrors errors;
    std::wstring text;
    const bool built = m_pEngine->SaveXml(errors, text);
    if (!built)
      _com_issue_error(VktExceptionResult(FAILED(m_pEngine->LastError()) ? m_pEngine->LastError() : E_FAIL,
                                          m_pEngine->LastErrorText().c_str()));
    refused = !m_pEngine->Refusals().empty();
    if (!krsOk) errors.push_back(krsError);
    // What was not refused is a report: the value stands as it is stored.
    for (EsfFieldError& e : errors)
      e.m_bWarning =
          std::find(m_pEngine->Refusals().begin(), m_pEngine->Refusals().end(), e) == m_pEngine->Refusals().end();
    // A part confirmed as it was keeps the bytes it was stored in: nobody changed it.
    std::wstring stored;
    if (!refused && !(m_pObject->GetEditState() != VKT_EDIT_NEW &&
                      SUCCEEDED(ReadStoredXml(m_pObject->GetRecordset(0), kStoredXmlColumn, stored)) &&
                      HoldsWhatIsStored(stored, text))) {
      const HRESULT hr = WriteStoredXml(m_pObject->GetRecordset(0), kStoredXmlColumn, text);
      if (FAILED(hr)) _com_issue_error(hr);
    }
    for (const EsfFieldError& e : errors) {
      auto* page = static_cast<CSprawozdanieFinElementPageBase*>(GetPage(e.m_nPage));
      // A record for a page this dialog does not hold cannot be shown; the others still are.
      if (!page) continue;
      page->AddError(e);
      if (!page->m_hWnd) {
        CVktErrorEntry entry;
        entry.nCtrlId = e.m_nControl;
        entry.nTemplateId = UINT(e.m_nPage);
        entry.strText = e.m_strText;
        entry.bMark = 1;
        if (e.m_bWarning) entry.nIcon = 32515;
        SendErrorMsgToCtrl(entry);
      }
    }
    // A value refused at its field or cell stores nothing of the window: it stays open, each refusal said
    // where it was typed.
    if (refused) _com_issue_error(VktExceptionResult(E_INVALIDARG, m_pEngine->Refusals().front().m_strText.c_str()));
  } catch (const _com_error& e) {
    // The XML was not stored: the person is told, and the apply that called this stops here.
    if (!refused) TipMsgBox(m_hWnd, "Błąd", _com_util::ToUtf8(ComErrorText(e)).c_str(), MB_ICONHAND);
    throw;
  }
}

BOOL CSprawozdanieFinElementDlg::HandleApply() {
  // The pages hold what could be read of damaged XML, or of a failed read: storing them would lose the rest.
  if (IsDamaged() || m_bLoadFailed) return TRUE;
  // A typed value a page refused is neither stored nor dropped: the window stays open and says where.
  for (auto& page : m_pages) {
    EsfFieldError problem{};
    if (!page->m_hWnd || page->CommitPendingEdit(problem)) continue;
    page->AddError(problem);
    return FALSE;
  }
  return CVktObjectTabListDlg::HandleApply();
}

// ---- ISprawozdanieFinElementDlg ----------------------------------------------------------------------
CWnd* CSprawozdanieFinElementDlg::GetPage(int32_t pageId) {
  for (auto& page : m_pages)
    if (int32_t(page->GetTemplateID()) == pageId) return page.get();
  return nullptr;
}

CSprawozdanieFinElementPageBase* CSprawozdanieFinElementDlg::ShownPage(int32_t pageId) {
  auto* page = static_cast<CSprawozdanieFinElementPageBase*>(GetPage(pageId));
  return page && page->m_hWnd ? page : nullptr;
}

VARIANT CSprawozdanieFinElementDlg::GetCtrlValue(int32_t pageId, int32_t ctrlId, VARTYPE vt) {
  _variant_t out;
  CSprawozdanieFinElementPageBase* page = ShownPage(pageId);
  if (!page) {
    out.vt = VT_NULL;
    return out.Detach();
  }
  CVktDataExchange dx(page->GetErrorList(), page, UINT(pageId), TRUE);
  try {
    switch (vt) {
      case VT_I4: {
        LONG data = -1;
        DSX_CBIdent(dx, ctrlId, data);
        out = _variant_t(data);
        break;
      }
      case VT_DATE:
      case VT_BSTR: {
        std::wstring text;
        DSX_Text(dx, ctrlId, text);
        // A number is no date, although the conversion would count days from 1899-12-30.
        wchar_t* end = nullptr;
        if (vt == VT_DATE && !text.empty() && (std::wcstod(text.c_str(), &end), end && *end == 0))
          _com_issue_error(DISP_E_TYPEMISMATCH);
        out = ConvertTools::CS2V(text, vt);
        break;
      }
      case VT_BOOL: {
        BOOL on = FALSE;
        DSX_Check(dx, ctrlId, on);
        out = _variant_t(on != FALSE);
        break;
      }
      default:
        break;
    }
  } catch (const _com_error&) {
    // A text that is no value of the type: told apart from an empty control, so that it is refused, not
    // taken for a missing value.
    out.Clear();
    out.vt = VT_ERROR;
    out.scode = DISP_E_TYPEMISMATCH;
  }
  return out.Detach();
}

void CSprawozdanieFinElementDlg::SetCtrlValue(int32_t pageId, int32_t ctrlId, VARIANT value) {
  _variant_t owned;
  owned.Attach(value);
  CSprawozdanieFinElementPageBase* page = ShownPage(pageId);
  if (!page) return;
  CVktDataExchange dx(page->GetErrorList(), page, UINT(pageId), FALSE);
  switch (owned.vt) {
    case VT_I4:
      DLX_CBIdent(dx, ctrlId, owned.lVal);
      break;
    case VT_DATE:
    case VT_BSTR:
      if (HWND control = ::GetDlgItem(page->m_hWnd, ctrlId); control && IsDropDownList(control))
        SelectOrAddEntry(control, CString(ConvertTools::CV2S(owned)));
      else
        DLX_Text(dx, ctrlId, ConvertTools::CV2S(owned));
      break;
    case VT_BOOL:
      DLX_Check(dx, ctrlId, owned.boolVal != VARIANT_FALSE);
      // The page reacts as to a click: the controls that depend on the box follow it.
      if (HWND control = ::GetDlgItem(page->m_hWnd, ctrlId))
        page->SendMessage(WM_COMMAND, MAKEWPARAM(WORD(ctrlId), BN_CLICKED), reinterpret_cast<LPARAM>(control));
      break;
    default:
      break;
  }
}

_Recordset* CSprawozdanieFinElementDlg::GetCtrlRecordset(int32_t pageId, int32_t ctrlId) {
  CSprawozdanieFinElementPageBase* page = ShownPage(pageId);
  return page ? page->GetCtrlRecordset(ctrlId).Detach() : nullptr;
}

void CSprawozdanieFinElementDlg::SetCtrlRecordset(int32_t pageId, int32_t ctrlId, _Recordset* recordset) {
  if (CSprawozdanieFinElementPageBase* page = ShownPage(pageId)) page->SetCtrlRecordset(ctrlId, recordset);
}
