#include "morfalon/pel_sense.h"

#include <cassert>

#include "morfalon/rt_instance.h"
#include "morfalon/vkt_messages.h"
#include "morfalon/vkt_view.h"
#include "platform/mfc/ui_driver.h"

namespace {

std::string Utf8(const _variant_t& value) {
  if (value.vt == VT_NULL || value.vt == VT_EMPTY) return std::string();
  _variant_t text;
  text.ChangeType(VT_BSTR, &value);
  return text.bstrVal ? _com_util::ToUtf8(text.bstrVal) : std::string();
}

void ShowLookupError(HRESULT hr, IUnknown* source) {
  CGetErrorInfo info(hr, source, IID_IVktLookup);
  UiMessageBox(info.Description().str(), "Błąd", MB_OK | MB_ICONHAND);
}

bool IsEmptyId(const _variant_t& id) { return id.vt == VT_EMPTY || id.vt == VT_NULL; }

}  // namespace

CPelSenseSub::CPelSenseSub() { m_list.owner = this; }

CPelSenseSub::~CPelSenseSub() {
  if (m_list.m_hWnd && ::IsWindow(m_list.m_hWnd)) m_list.DestroyWindow();
  if (m_hWnd && ::IsWindow(m_hWnd)) UnsubclassWindow();
}

void CPelSenseSub::Init(IVktDataFactory* factory, REFCLSID trafnik, long maxRows, const _variant_t& source,
                        ITrafnikCtxCtrls* contextControls) {
  m_pFactory = factory;
  m_pContextControls = contextControls;
  m_pTrafnik.Release();
  CComPtr<IUnknown> object;
  if (trafnik == GUID_NULL ||
      FAILED(CoCreateInstance(trafnik, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&object))))
    return;
  // A class that does not search leaves a plain edit.
  CComPtr<IVktTrafnik> search;
  if (FAILED(object->QueryInterface(IID_IVktTrafnik, reinterpret_cast<void**>(&search))) || !search) return;
  if (SUCCEEDED(search->Init(factory, source, maxRows, contextControls))) m_pTrafnik = search;
}

void CPelSenseSub::Init(REFCLSID, REFCLSID, const _variant_t&, REFCLSID lookup, const _variant_t& lookupContext,
                        REFCLSID, REFCLSID) {
  m_lookupClass = lookup;
  m_lookupContext = lookupContext;
}

BOOL CPelSenseSub::Install(CWnd* edit) {
  if (!edit || !edit->m_hWnd || !SubclassWindow(edit->m_hWnd)) return FALSE;
  if (CWnd* parent = GetParent()) {
    CRect box;
    GetWindowRect(&box);
    parent->ScreenToClient(&box);
    const RECT below{box.left, box.bottom, box.right, box.bottom + 6 * box.Height()};
    // A list that cannot be made leaves the box without its drop-down: every use of the list checks its window.
    (void)m_list.Create(WS_CHILD | WS_BORDER | WS_VSCROLL | LBS_NOTIFY, below, parent, IDC_DROPLIST);
  }
  return TRUE;
}

void CPelSenseSub::ShowChoiceText(const std::string& text) {
  m_strText = text;
  if (!m_hWnd) return;
  assert(!m_bShowing);  // the flag tells the program's own text from typing: one text at a time
  m_bShowing = true;
  SetWindowText(text.c_str());
  m_bShowing = false;
}

std::string CPelSenseSub::RecordText(const _variant_t& id) {
  std::string text;
  if (!IsEmptyId(id) && m_pTrafnik) {
    BSTR found = nullptr;
    if (m_pTrafnik->GetText(id, &found) == S_OK && found) text = _com_util::ToUtf8(found);
    SysFreeString(found);
  }
  return text;
}

bool CPelSenseSub::FindWholeText(const std::string& text, _variant_t* id) {
  if (text.empty() || !m_pTrafnik) return false;
  // The records found begin with the text in any case, those whose whole text it is first: one of them must
  // be spelt as typed, and no other.
  CComPtr<IDispatch> dispatch;
  _RecordsetPtr rows;
  if (FAILED(m_pTrafnik->Find(_bstr_t(text.c_str()), &dispatch)) || !dispatch ||
      FAILED(dispatch->QueryInterface(IID__Recordset, reinterpret_cast<void**>(&rows))))
    return false;
  _variant_t found;
  int exact = 0;
  for (; !rows->GetadoEOF(); rows->MoveNext()) {
    if (Utf8(rows->GetCollect(_variant_t(1L))) != text) continue;
    const _variant_t record = rows->GetCollect(_variant_t(0L));
    found.ChangeType(VT_I4, &record);
    ++exact;
  }
  if (exact != 1) return false;
  *id = found;
  return true;
}

void CPelSenseSub::SetText(const _variant_t& id) {
  HideList();
  const std::string text = RecordText(id);
  m_id = id;
  ShowChoiceText(text);
}

CPelSenseSub::Typed CPelSenseSub::TakeTypedText() {
  if (!m_hWnd) return Typed::kChosen;
  CString shown;
  GetWindowText(shown);
  const std::string text = shown.str();
  if (text.empty() || text == m_strText) return Typed::kChosen;
  _variant_t found;
  if (!FindWholeText(text, &found)) return Typed::kUnknown;
  HideList();
  ShowChoiceText(text);
  SetIDInternal(found);
  return Typed::kTaken;
}

void CPelSenseSub::SetLookupExternalFilter(const char* sql) { m_strExternalFilter = sql ? sql : ""; }

void CPelSenseSub::SetIDInternal(const _variant_t& id) {
  if (m_id == id) return;
  m_id = id;
  if (HWND parent = m_hWnd ? ::GetParent(m_hWnd) : nullptr)
    ::SendMessage(parent, WM_COMMAND, MAKEWPARAM(WORD(::GetDlgCtrlID(m_hWnd)), PEL_SENSE_CHOSEN),
                  reinterpret_cast<LPARAM>(m_hWnd));
}

long CPelSenseSub::ShowDictWnd() { return ShowDictWnd(m_lookupContext, m_strLookupTitle); }

HRESULT CPelSenseSub::ShowDictWnd(const _variant_t& context, const std::string& title) {
  return ShowLookup(m_lookupClass, context, title);
}

HRESULT CPelSenseSub::ShowLookup(REFCLSID lookupClass, const _variant_t& context, const std::string& title) {
  HideList();
  CComPtr<IVktLookup> lookup;
  CComPtr<IVktLookupCache> cache;
  HRESULT hr = S_OK;
  // What the cache handed out goes back to it, however the window ends.
  struct GiveBack {
    CComPtr<IVktLookupCache>& cache;
    CComPtr<IVktLookup>& lookup;
    const CLSID& id;
    ~GiveBack() {
      // A cache that will not take it back lets it go: the next lookup is made anew.
      if (cache && lookup) (void)cache->PutLookup(id, lookup);
    }
  } giveBack{cache, lookup, lookupClass};
  try {
    CWaitCursor wait;
    HWND focus = ::GetFocus();
    if (m_pFactory && !CRtInstance::IsRemoteAppSession() &&
        SUCCEEDED(m_pFactory->QueryInterface(IID_IVktLookupCache, reinterpret_cast<void**>(&cache))) && cache &&
        (FAILED(cache->GetLookup(lookupClass, &lookup)) || !lookup)) {
      lookup.Release();
      cache.Release();  // it has none to give: nothing goes back to it
    }
    if (!lookup) {
      hr = CoCreateInstance(lookupClass, nullptr, CLSCTX_ALL, IID_IVktLookup, reinterpret_cast<void**>(&lookup));
      if (FAILED(hr)) {
        ShowLookupError(hr, nullptr);
        return hr;
      }
    }
    hr = lookup->SetLookupOption(m_nLookupOption);
    if (SUCCEEDED(hr)) hr = lookup->Init(m_pFactory, context);
    if (SUCCEEDED(hr)) hr = lookup->SetSelection(m_id);
    if (FAILED(hr)) {
      ShowLookupError(hr, lookup);
      return hr;
    }
    hr = InitLookup(lookup);
    if (FAILED(hr)) {
      ShowLookupError(hr, lookup);
      return hr;
    }
    hr = lookup->SetHandler(m_pLookupHandler);
    if (SUCCEEDED(hr) && !m_strExternalFilter.empty()) hr = lookup->SetFilterText(_bstr_t(m_strExternalFilter.c_str()));
    if (SUCCEEDED(hr)) hr = lookup->SetTitle(_bstr_t(title.c_str()));
    if (SUCCEEDED(hr) && CRtInstance::IsERP()) {
      hr = lookup->SetCaption2(_bstr_t(m_strCaption2.c_str()));
      if (SUCCEEDED(hr)) hr = lookup->SetFlag2(m_bFlag2 ? VARIANT_TRUE : VARIANT_FALSE);
    }
    // A lookup from the host's cache may still carry the owner of its last use.
    if (SUCCEEDED(hr)) hr = lookup->SetOwner(m_pLookupOwner, m_nLookupOwnerValue);
    if (FAILED(hr)) {
      ShowLookupError(hr, lookup);
      return hr;
    }
    CComQIPtr<IVktView> view(lookup);
    hr = view ? view->Show(m_pFactory) : E_NOINTERFACE;
    // The lookup is done with its owner: one that keeps it goes back to the cache with it, and the next use
    // sets its own above.
    (void)lookup->SetOwner(nullptr, -1);
    for (HWND h = focus; h; h = ::GetParent(h))
      if (::IsWindowVisible(h)) {
        ::SetFocus(h);
        break;
      }
    if (hr == S_OK) {
      CComPtr<IDispatch> dispatch;
      _RecordsetPtr chosen;
      if (SUCCEEDED(lookup->GetRecordset(&dispatch)) && dispatch)
        (void)dispatch->QueryInterface(IID__Recordset, reinterpret_cast<void**>(&chosen));  // none chosen then
      if (chosen && !chosen->GetadoEOF()) OnLookupChosen(chosen->GetFields());
    } else if (FAILED(hr)) {
      ShowLookupError(hr, lookup);
    }
  } catch (const _com_error& e) {
    return e.Error();
  }
  return hr;
}

void CPelSenseSub::OnLookupChosen(Fields* fields) {
  const _variant_t id = fields->GetItem(0L)->GetValue();
  if (fields->GetCount() > 1) ShowChoiceText(Utf8(fields->GetItem(1L)->GetValue()));
  SetExtraData(fields);
  SetIDInternal(id);
}

void CPelSenseSub::SetExtraData(Fields* fields) {
  m_extra.clear();
  for (LONG i = 0; fields && i < fields->GetCount(); ++i) {
    FieldPtr f = fields->GetItem(i);
    m_extra.emplace_back(_com_util::ToUtf8(static_cast<const wchar_t*>(f->GetName())), f->GetValue());
  }
}

void CPelSenseSub::HideList() {
  if (m_list.m_hWnd && m_list.IsWindowVisible()) m_list.ShowWindow(SW_HIDE);
}

void CPelSenseSub::OnTyped() {
  CString typed;
  GetWindowText(typed);
  const std::string text = typed.str();
  if (text.empty()) {
    HideList();
    if (m_bClearOnEmpty && !IsEmptyId(m_id)) {
      m_strText.clear();
      SetIDInternal(_variant_t());
    }
    return;
  }
  if (!m_pTrafnik || !m_list.m_hWnd) return;
  m_list.ResetContent();
  try {
    CComPtr<IDispatch> dispatch;
    _RecordsetPtr rows;
    const HRESULT found = m_pTrafnik->Find(_bstr_t(text.c_str()), &dispatch);
    if (SUCCEEDED(found) && dispatch) {
      (void)dispatch->QueryInterface(IID__Recordset, reinterpret_cast<void**>(&rows));  // no rows then
    } else if (FAILED(found)) {
      // Nothing is offered; a search that says why (its query stopped at a bound) is heard.
      const CGetErrorInfo info(found, nullptr, IID_NULL);
      if (info.HasErrorInfo() && !info.Description().IsEmpty())
        TipMsgBox(this, "Wyszukiwanie", info.Description(), MB_ICONINFORMATION);
    }
    for (; rows && !rows->GetadoEOF(); rows->MoveNext()) {
      _variant_t id = rows->GetCollect(_variant_t(0L));
      _variant_t id4;
      id4.ChangeType(VT_I4, &id);
      const int at = m_list.AddString(Utf8(rows->GetCollect(_variant_t(1L))).c_str());
      m_list.SetItemData(at, DWORD_PTR(id4.lVal));
    }
  } catch (const _com_error&) {
    // A search that fails offers nothing; the typed text stays.
    m_list.ResetContent();
  }
  m_list.ShowWindow(m_list.GetCount() > 0 ? SW_SHOWNA : SW_HIDE);
}

void CPelSenseSub::PickFromList(int index) {
  if (index < 0 || index >= m_list.GetCount()) return;
  CString text;
  m_list.GetText(index, text);
  const _variant_t id(LONG(m_list.GetItemData(index)));
  HideList();
  ShowChoiceText(text.str());
  SetIDInternal(id);
}

BOOL CPelSenseSub::CDropList::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == WM_COMMAND && (HIWORD(wParam) == LBN_SELCHANGE || HIWORD(wParam) == LBN_DBLCLK)) {
    owner->PickFromList(GetCurSel());
    return TRUE;
  }
  return CListBox::OnChildNotify(message, wParam, lParam, result);
}

LRESULT CPelSenseSub::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_KEYDOWN || message == WM_SYSKEYDOWN) {
    const bool opens = (message == WM_KEYDOWN && (wParam == VK_F2 || wParam == VK_F4)) ||
                       (message == WM_SYSKEYDOWN && wParam == VK_DOWN);
    if (opens && IsWindowEnabled() && !(GetStyle() & ES_READONLY)) {
      ShowDictWnd();
      return 0;
    }
    if (message == WM_KEYDOWN && wParam == VK_ESCAPE && m_list.m_hWnd && m_list.IsWindowVisible()) {
      HideList();
      return 0;
    }
  }
  if (message == WM_KILLFOCUS && reinterpret_cast<HWND>(wParam) != m_list.m_hWnd) {
    HideList();
    CString shown;
    GetWindowText(shown);
    // A text typed and not picked is the record it names, or stays as typed for its field to refuse: the
    // record chosen before is not shown in its place.
    if (!m_bFreeText && shown.str() != m_strText) (void)TakeTypedText();
  }
  const LRESULT result = CWnd::WindowProc(message, wParam, lParam);
  if (message == WM_SETTEXT && !m_bShowing) OnTyped();
  return result;
}
