/*
 * Runs an extension's SELECT for a tab of a property page and keeps the tab's filters in step with
 * the host. The constructor only prepares texts, the user id and the filter pairs; database work
 * starts in InitGrid, once the page has its window. Two connections are in play: the host's own
 * one reads and writes the saved-filter row, while the cached m_readOnly runs the query and checks
 * the named filters. SyncFilterGroup sorts those filters and fills m_refused, which
 * ShowRefusedFilters later reads, so the group must be registered before the notice is shown.
 * SaveActiveFilter is the way back, called from the page's SaveSettings.
 */
#include "framework/extensions/grid_tab_page.h"

#include "framework/objects/error_info.h"
#include "framework/services/service_view.h"
#include "morfalon/rt_instance.h"
#include "morfalon/vkt_messages.h"
#include "platform/ado/ado_bound.h"
#include "platform/com/comdef.h"
#include "platform/com/runtime.h"

IMPLEMENT_DYNAMIC(CCustomGridObjectPropPage, CVktObjectPropertyPage)

namespace {

// The list and table descriptions of every SQL grid tab: one data set, shown from its own recordset.
const CPelListInfo kCustomGridList{"CustomGrid", nullptr};
const CPelTableInfo kCustomGridTable{"CustomGrid", nullptr, nullptr, nullptr};

// The text to look for must not be empty: an empty one is found at every position and the loop
// would not end.
void ReplaceAll(std::string& text, const std::string& what, const std::string& with) {
  // The search resumes behind the inserted text, so a replacement that itself contains the
  // searched text is not expanded again.
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
}

// Why sql is no read-only SELECT on connection; empty when it is one.
std::wstring ReadOnlyRefusal(_Connection* connection, const std::wstring& sql) {
  // With no connection nothing can be checked, so all named filters end up refused with this
  // reason instead of being stored unchecked.
  if (!connection) return L"brak połączenia tylko do odczytu";
  const HRESULT hr = AdoCheckReadOnlySelect(connection, sql);
  if (hr == S_OK) return {};
  const std::wstring text = TakeErrorDescription();
  // The reason must never come back empty for a refused text, because the caller takes an empty
  // reason as approval.
  return text.empty() ? L"to nie jest jedno zapytanie SELECT tylko do odczytu" : text;
}

}  // namespace

// Copies the pairs into strings of its own, so the caller's array is not needed afterwards. A null
// array, one with several dimensions or one of other elements than records gives an empty list,
// the same as a tab without filters.
CCustomGridBase::NamedFilters CCustomGridBase::ReadNamedFilters(SAFEARRAY** filters) {
  NamedFilters out;
  SAFEARRAY* array = filters ? *filters : nullptr;
  VARTYPE vt = VT_EMPTY;
  if (!array || SafeArrayGetDim(array) != 1 || FAILED(SafeArrayGetVartype(array, &vt)) || vt != VT_RECORD) return out;
  // Mirrors the layout of one array element: two BSTR pointers, 8 bytes on a 32-bit build and 16
  // on a 64-bit one. An array whose elements have another size is not read at all.
  struct Record {
    BSTR name;
    BSTR sql;
  };
  void* data = nullptr;
  if (array->cbElements != sizeof(Record) || FAILED(SafeArrayAccessData(array, &data))) return out;
  const auto* records = static_cast<const Record*>(data);
  // The data pointer stands at the first element whatever the array's lower bound is, so an array
  // numbered 1 to 3 is read here as 0 to 2.
  for (ULONG i = 0; i < array->rgsabound[0].cElements; ++i)
    out.emplace_back(records[i].name ? records[i].name : L"", records[i].sql ? records[i].sql : L"");
  SafeArrayUnaccessData(array);
  return out;
}

// The saved filter cannot be loaded here: RestoreFilter is pure virtual and the derived page does
// not exist yet.
CCustomGridBase::CCustomGridBase(BSTR caption, BSTR sql, SAFEARRAY** filters, BSTR name)
    : m_strCaption(caption ? caption : L""), m_strName(name ? name : L"") {
  std::string query = _com_util::ToUtf8(sql ? sql : L"");
  // The placeholder becomes a condition that is always true, so "SELECT x FROM t WHERE {filtr}"
  // stays valid SQL and loses no rows to it.
  ReplaceAll(query, "{filtr}", "(1 = 1 AND 0 = 0)");
  m_strSql = query.c_str();
  // Loading and saving both find the configuration row by this key; a tab named "Oferty" uses
  // "Zakladka.Oferty".
  m_strSection = CString("Zakladka.") + m_strName;
  try {
    CComPtr<IVktInstance> instance = CRtInstance::GetInstanceNoAssert();
    CComQIPtr<IVktUserContext> user(instance.p);
    if (user) {
      if (const HRESULT hr = user->GetUserId(&m_nUserId); FAILED(hr)) _com_issue_error(hr);
    }
  } catch (_com_error&) {
    // Without the user the filters are kept as everybody's (user 0).
  }
  m_filters = ReadNamedFilters(filters);
  m_container.SetUseTimer(FALSE);
}

// Opens the connection on first use and keeps it. A failed attempt is not remembered, so the next
// call tries again.
_ConnectionPtr CCustomGridBase::OpenReadOnlyConnection() {
  if (m_readOnly) return m_readOnly;
  _ConnectionPtr host(CRtInstance::GetConnection().p);
  if (!host) return nullptr;
  BSTR where = nullptr;
  if (FAILED(host->get_ConnectionString(&where))) return nullptr;
  // Takes over the BSTR without copying it; it is freed when this variable goes out of scope.
  _bstr_t connectionString(where, false);
  _ConnectionPtr connection;
  // The mode has to be set before opening, since ADO accepts it only on a closed connection.
  if (FAILED(connection.CreateInstance(CLSID_AdoConnection)) || FAILED(connection->put_Mode(adModeRead)) ||
      FAILED(connection->raw_Open(connectionString, nullptr, nullptr, -1)) ||
      FAILED(AdoSetQueryLimits(connection, m_limits)))
    return nullptr;
  // Kept only after the limits were accepted, so no query runs on a connection that failed to take
  // them.
  m_readOnly = connection;
  return m_readOnly;
}

// Works before and after the connection is opened: the stored limits are applied at opening, and
// an open connection gets them at once.
void CCustomGridBase::SetQueryLimits(const AdoQueryLimits& limits) {
  m_limits = limits;
  // Fails only for a connection of another layer, which has no bounds to set.
  if (m_readOnly) (void)AdoSetQueryLimits(m_readOnly, m_limits);
}

// Asks the connection about its last query, so call it right after the failed OpenRecordset,
// before anything else runs there.
std::string CCustomGridBase::StoppedQueryText() {
  const std::string why = AdoLimitMetReason(m_readOnly ? AdoLastLimitMet(m_readOnly) : AdoLimitMet::none, m_limits);
  if (why.empty()) return {};
  return "Zapytanie zakładki \"" + std::string(static_cast<const char*>(m_strCaption)) +
         "\" zostało przerwane, ponieważ " + why + ".";
}

// On success the caller owns the recordset; on any failure the out pointer stays null and the
// error code is returned instead of thrown.
HRESULT CCustomGridBase::OpenRecordset(_Recordset** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  try {
    _ConnectionPtr connection = OpenReadOnlyConnection();
    if (!connection) return E_FAIL;
    const std::wstring sql = _com_util::FromUtf8(static_cast<const char*>(m_strSql));
    // Checked on every call and before execution, because the text comes from the extension.
    HRESULT hr = AdoCheckReadOnlySelect(connection, sql);
    if (FAILED(hr)) return hr;
    _RecordsetPtr rs;
    hr = rs.CreateInstance(CLSID_AdoRecordset);
    if (FAILED(hr)) return hr;
    // A client-side cursor holds the rows in memory, and ADO supports only static cursors there,
    // hence adOpenStatic below.
    rs->PutCursorLocation(adUseClient);
    // The connection is passed as an object, not as a string: a string would make ADO open another
    // connection, without the read mode and the limits.
    hr = rs->raw_Open(_variant_t(sql.c_str()), _variant_t(static_cast<IDispatch*>(connection.GetInterfacePtr())),
                      adOpenStatic, adLockReadOnly, adCmdUnspecified);
    if (FAILED(hr)) return hr;
    *out = rs.Detach();
    return S_OK;
  } catch (_com_error& e) {
    return e.Error();
  }
}

void CCustomGridBase::InitGrid(HWND window) {
  LoadSavedFilter();
  _RecordsetPtr rs;
  if (FAILED(OpenRecordset(&rs))) {
    // A query stopped at a bound is no fault of the tab: the person learns why it stays empty.
    const std::string stopped = StoppedQueryText();
    if (!stopped.empty())
      TipMsgBox(window, static_cast<const char*>(m_strCaption), stopped.c_str(), MB_ICONINFORMATION);
    // Leaving here also skips the filter group, so filters stored for this tab earlier stay as
    // they are.
    return;
  }
  m_container.SetMainRecordset(rs);
  m_container.SetConfig(&kCustomGridList, nullptr, 0, &kCustomGridTable, 1, CRtInstance::GetInstanceNoAssert(),
                        m_strName);
  // The query's columns as the grid will show them; the first that carries the summary marker turns the
  // summary row on.
  CMapCustGridCfg& description = m_container.GetGridCfg();
  description.sql = static_cast<const char*>(m_strSql);
  CMapCustGridCfg::GenerateDefaultColumnsInfo(rs, description);
  for (const CCustColCfg& column : description.columns) {
    if (!column.summary) continue;
    description.summaryRow = true;
    m_container.SetSummaryGrid(TRUE);
    break;
  }
  RegisterFilterGroup();
  m_container.Init(window);
  // Comes last: m_refused is filled while the group is registered, and the tip is placed at the
  // grid's window.
  ShowRefusedFilters();
}

void CCustomGridBase::ShowRefusedFilters() {
  if (m_refused.empty()) return;
  std::wstring text;
  for (const auto& f : m_refused)
    text += (text.empty() ? L"" : L"\n") + (L"Filtr \u201e" + f.name + L"\u201d odrzucony: " + f.reason);
  CComPtr<IVktInstance> instance = CRtInstance::GetInstanceNoAssert();
  CBaseGrid* grid = m_container.GetGrid();
  // A notice the tab cannot show changes nothing else: the filters stay out of the group all the same.
  // The tip is itself the report: one the host cannot show has nowhere further to go.
  if (instance)
    (void)instance->ShowInfoTip(_bstr_t(m_strCaption), _bstr_t(text.c_str()), grid ? grid->m_hWnd : nullptr);
}

void CCustomGridBase::LoadSavedFilter() {
  try {
    _ConnectionPtr connection(CRtInstance::GetConnection().p);
    // Tabs without a name would all share the section "Zakladka.", so for them nothing is loaded,
    // and nothing is saved either.
    if (!connection || m_strName.IsEmpty()) return;
    _RecordsetPtr rs = AdoBoundQuery(connection,
                                     L"SELECT vwcg_FiltersData FROM vwcg_KonfiguracjaWidoku WHERE vwcg_Section = ? AND "
                                     L"vwcg_User = ? AND vwcg_Service = ?",
                                     {_variant_t(_com_util::FromUtf8(static_cast<const char*>(m_strSection)).c_str()),
                                      _variant_t(m_nUserId), _variant_t(LONG(0))});
    CComPtr<IStream> stream;
    // EOF and BOF are both true only for an empty recordset. The stream then stays null and
    // RestoreFilter is still called with it.
    if (rs && !(rs->GetadoEOF() && rs->GetBOF())) stream = StreamFromRs(rs, L"vwcg_FiltersData");
    if (const HRESULT hr = RestoreFilter(stream); FAILED(hr)) _com_issue_error(hr);
  } catch (_com_error&) {
    // Without the stored filter the tab shows its rows unfiltered.
  }
}

// Serialises the filter first, then looks for the row of this section, user and service 0: its id
// decides between UPDATE and INSERT.
void CCustomGridBase::SaveActiveFilter() {
  try {
    CComPtr<IStream> stream;
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream.p))) return;
    if (const HRESULT hr = StoreFilter(stream); FAILED(hr)) _com_issue_error(hr);
    _ConnectionPtr connection(CRtInstance::GetConnection().p);
    if (!connection || m_strName.IsEmpty()) return;
    const _variant_t section(_com_util::FromUtf8(static_cast<const char*>(m_strSection)).c_str());
    _RecordsetPtr found = AdoBoundQuery(connection,
                                        L"SELECT vwcg_Id FROM vwcg_KonfiguracjaWidoku WHERE vwcg_Section = ? AND "
                                        L"vwcg_User = ? AND vwcg_Service = ?",
                                        {section, _variant_t(m_nUserId), _variant_t(LONG(0))});
    const std::vector<BYTE> bytes = [&] {
      std::vector<BYTE> out;
      LARGE_INTEGER zero{};
      // StoreFilter leaves the position behind what it wrote; without going back to the start the
      // loop would read nothing.
      if (const HRESULT hr = stream->Seek(zero, STREAM_SEEK_SET, nullptr); FAILED(hr)) _com_issue_error(hr);
      BYTE buffer[4096];
      ULONG read = 0;
      // Ends on the first read that brings no bytes: 10000 bytes come as 4096, 4096 and 1808, then
      // 0.
      while (SUCCEEDED(stream->Read(buffer, sizeof buffer, &read)) && read > 0)
        out.insert(out.end(), buffer, buffer + read);
      return out;
    }();
    _variant_t data;
    if (FAILED(MakeByteArrayVariant(bytes.data(), bytes.size(), &data))) return;
    // The row is written with its service (0), so that the next reading finds it again.
    if (found && !(found->GetadoEOF() && found->GetBOF()))
      AdoBoundQuery(connection, L"UPDATE vwcg_KonfiguracjaWidoku SET vwcg_FiltersData = ? WHERE vwcg_Id = ?",
                    {data, found->GetFields()->GetItem(L"vwcg_Id")->GetValue()});
    else
      AdoBoundQuery(connection,
                    L"INSERT INTO vwcg_KonfiguracjaWidoku (vwcg_Section, vwcg_User, vwcg_Service, vwcg_FiltersData) "
                    L"VALUES (?, ?, ?, ?)",
                    {section, _variant_t(m_nUserId), _variant_t(LONG(0)), data});
  } catch (_com_error&) {
    // The filter is not remembered: the tab is left with it all the same.
  }
}

// Finds the host's group by the tab's name or creates it, then lets SyncFilterGroup adjust its
// filters.
void CCustomGridBase::RegisterFilterGroup() {
  try {
    CComPtr<IUnknown> unknown;
    if (FAILED(CoCreateInstance(CLSID_VktFilterGroup, nullptr, CLSCTX_ALL, IID_IUnknown,
                                reinterpret_cast<void**>(&unknown))) ||
        FAILED(OleRun(unknown)))
      return;
    CComQIPtr<IVktFilterGroup> group(unknown.p);
    CComQIPtr<IVktItem> item(group.p);
    if (!group || !item) return;
    CComPtr<IVktDataFactory> factory = CRtInstance::GetDataFactory();
    // The load key is passed by address inside a bare VT_BYREF variant, so nothing describes its
    // layout to the receiver: the order and types of the fields must not change.
    struct Key {
      LONG a;
      LONG b;
      BSTR name;
    } key{0, 0, CString(m_strName).AllocSysString()};
    VARIANT byName;
    VariantInit(&byName);
    byName.vt = VT_BYREF;
    byName.byref = &key;
    HRESULT hr = item->Load(factory, byName);
    SysFreeString(key.name);
    // Any failed load is treated as a missing group, and a new one is saved before filters are
    // added to it.
    if (FAILED(hr)) {
      VARIANT none;
      VariantInit(&none);
      none.vt = VT_NULL;
      _bstr_t name(CString(m_strName).AllocSysString(), false), caption(CString(m_strCaption).AllocSysString(), false);
      if (FAILED(item->New(factory, none)) || FAILED(group->PutName(name)) || FAILED(group->PutOwner(0)) ||
          FAILED(group->PutCaption(caption)) || FAILED(group->PutKind(_bstr_t(L"Zakładka"))) || FAILED(item->Save()))
        return;
    }
    bool changed = false;
    // A tab reopened with the same filters stops here and saves nothing.
    if (FAILED(SyncFilterGroup(group, &changed)) || !changed) return;
    // The group is saved by then; an edit that cannot end leaves the object in no edit state, and the object
    // goes with this function.
    if (SUCCEEDED(item->BeginEdit()) && SUCCEEDED(item->Save())) (void)item->EndEdit();
  } catch (_com_error&) {
    // The tab's filter group is not kept in step: the tab works with its filter all the same.
  }
}

// Works in three passes: sort the tab's filters into allowed and refused, delete the group's
// filters whose names the tab no longer has, then add or replace the allowed ones.
HRESULT CCustomGridBase::SyncFilterGroup(IVktFilterGroup* group, bool* changed) {
  if (!group || !changed) return E_POINTER;
  *changed = false;
  try {
    // A filter is stored only when, as a condition on the tab's rows, it is one read-only SELECT.
    _ConnectionPtr connection = OpenReadOnlyConnection();
    // Each filter is judged as it would be applied to the rows: "x > 5" on "SELECT x FROM t" is
    // checked as "SELECT * FROM (SELECT x FROM t) WHERE x > 5".
    const std::wstring rows =
        L"SELECT * FROM (" + _com_util::FromUtf8(static_cast<const char*>(m_strSql)) + L") WHERE ";
    NamedFilters allowed;
    // Starts afresh, so a repeated run does not report a refusal twice.
    m_refused.clear();
    for (const auto& f : m_filters) {
      std::wstring reason = ReadOnlyRefusal(connection, rows + f.second);
      if (reason.empty())
        allowed.push_back(f);
      else
        m_refused.push_back({f.first, std::move(reason)});
    }
    CComPtr<IUnknown> unknown;
    HRESULT hr = group->GetFilters(&unknown);
    if (FAILED(hr)) return hr;
    _RecordsetPtr rs(unknown.p);
    if (!rs) return E_FAIL;
    // The ids are collected first and deleted after the walk, so the recordset is not changed
    // while it is being read.
    std::vector<LONG> gone;
    // MoveFirst raises an error on an empty recordset.
    if (rs->GetRecordCount() > 0) {
      for (rs->MoveFirst(); !rs->GetadoEOF(); rs->MoveNext()) {
        const LONG id = LONG(rs->GetFields()->GetItem(L"grf_Id")->GetValue());
        const _bstr_t name(rs->GetFields()->GetItem(L"grf_Nazwa")->GetValue());
        // An empty _bstr_t can yield a null pointer, from which a wstring must not be built.
        const std::wstring text = name.length() ? static_cast<const wchar_t*>(name) : L"";
        // A filter the group holds under a refused name is the person's: it stays as it is.
        bool named = false;
        for (const auto& f : allowed) named = named || f.first == text;
        for (const auto& f : m_refused) named = named || f.name == text;
        // With A, B and C in the group, A allowed and B refused, only C is deleted.
        if (!named) gone.push_back(id);
      }
    }
    for (LONG id : gone) {
      if (FAILED(hr = group->DeleteFilter(id))) return hr;
      *changed = true;
    }
    for (const auto& f : allowed) {
      _bstr_t name(f.first.c_str()), sql(f.second.c_str());
      LONG id = -1;
      BSTR stored = nullptr;
      if (FAILED(hr = group->FindFilter(name, &id, &stored))) return hr;
      const std::wstring storedSql = stored ? stored : L"";
      SysFreeString(stored);
      // An identical filter is left alone, which keeps changed false. One with other SQL, say "x >
      // 5" stored and "x > 7" given, is deleted and added anew.
      if (id != -1 && storedSql == f.second) continue;
      if (id != -1 && FAILED(hr = group->DeleteFilter(id))) return hr;
      if (FAILED(hr = group->AddFilter(name, sql))) return hr;
      *changed = true;
    }
    return S_OK;
  } catch (_com_error& e) {
    return e.Error();
  }
}

// The helper may take the container's address because CCustomGridBase is the first base in the
// class declaration, so m_container is already constructed.
CCustomGridObjectPropPage::CCustomGridObjectPropPage(CComVktObject* object, BSTR caption, BSTR sql, SAFEARRAY** filters,
                                                     BSTR name)
    : CCustomGridBase(caption, sql, filters, name),
      CVktObjectPropertyPage(object, VKT_IDD_INF_ZAKLADKA),
      CErpSingleGridHelper(&m_container) {
  SetForAllGrids(0);
}

// The returned pointer is borrowed: the page's member holds the reference, so the caller must not
// release it.
IVktInstance* CCustomGridObjectPropPage::GetHelperInstance() {
  if (!m_pInstance) m_pInstance = CRtInstance::GetInstanceNoAssert();
  return m_pInstance;
}

BOOL CCustomGridObjectPropPage::OnInitDialog() {
  BOOL result = CVktObjectPropertyPage::OnInitDialog();
  // The query runs only if the template has the grid control; without it the page opens with no
  // grid and no database work.
  if (HWND grid = ::GetDlgItem(m_hWnd, VKT_IDC_CUSTOMGRID)) InitGrid(grid);
  return result;
}

void CCustomGridObjectPropPage::AddFlexConstraints() {
  m_flex.AddFlexConstraint(VKT_IDC_CUSTOMGRID, FLX_EXPANDRIGHT | FLX_EXPANDDOWN);
}
