/*
 * Supplies a list service with its functions, tools, filters, associated services, context menus
 * and shortcuts, read from the ui_ tables or, without a module id or on request, built from menu
 * resources. Getters of these definitions go through EnsureDefinitions, which loads once into
 * member vectors, so SetModuleId has to come first. Context menus and shortcuts share one run of
 * command ids and are handed to the view while loading. The vectors hold raw BSTRs that
 * ClearDefinitions frees, and item getters return pointers into them. The chosen filter is kept
 * per user and module in ui_FiltrModul.
 */
#include "framework/services/service_ui.h"

#include <iconv.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "framework/module/rt_base.h"
#include "framework/objects/sql_scalar.h"
#include "morfalon/filter_dlg.h"
#include "morfalon/rt_instance.h"
#include "platform/com/comdef.h"
#include "platform/mfc/cstring.h"

namespace {

// The result must fit 2048 wide characters with its terminator. Callers here insert nothing but
// numbers, so no quoting is needed; text values would need it.
std::wstring Format(const wchar_t* format, ...) {
  wchar_t buffer[2048];
  va_list args;
  va_start(args, format);
  std::vswprintf(buffer, sizeof buffer / sizeof buffer[0], format, args);
  va_end(args);
  return buffer;
}

_variant_t Column(_Recordset* rs, const wchar_t* name) { return rs->GetCollect(_variant_t(name)); }

// A 32-bit integer column, or VKT_NO_INT.
LONG IntOrNone(const _variant_t& value) { return value.vt == VT_I4 ? value.lVal : VKT_NO_INT; }
// A column converted to an integer; a value that does not convert raises _com_error.
LONG ToInt(const _variant_t& value) { return LONG(value); }
// A column converted to a boolean; a value that does not convert raises _com_error.
bool ToBool(const _variant_t& value) { return bool(value); }
// Unlike ToBool, this treats null as false instead of raising, which suits optional flag columns.
bool IsTrue(const _variant_t& value) { return value.vt == VT_BOOL && value.boolVal != VARIANT_FALSE; }
// A string column as a new BSTR; null for any other value.
BSTR TextOrNull(const _variant_t& value) {
  return value.vt == VT_BSTR ? SysAllocStringLen(value.bstrVal, SysStringLen(value.bstrVal)) : nullptr;
}

bool AtEnd(_Recordset* rs) { return rs->GetadoEOF() != VARIANT_FALSE; }

// Builds the popup of one level of context items from position p; p ends at the first item of
// another level.
void BuildPopup(HMENU menu, const std::vector<tagErpContextMenuData>& items, size_t& p) {
  // The caller must ensure that p is inside the list. Parent positions 0, 1, 1, 0 show the
  // recursion: the first item opens a popup, the call for level 1 takes the next two and stops at
  // the last, which returns to the outer level.
  const LONG level = items[p].lParentPos;
  while (p < items.size() && items[p].lParentPos == level) {
    const tagErpContextMenuData& item = items[p];
    // An item becomes a popup when its successor has a larger parent position. Its reference is
    // taken before p moves on, so the caption used below is still the parent's.
    if (p + 1 < items.size() && items[p + 1].lParentPos > level) {
      ++p;
      HMENU sub = CreatePopupMenu();
      BuildPopup(sub, items, p);
      // Once appended, the popup belongs to the outer menu and is destroyed along with it.
      AppendMenu(menu, MF_POPUP, UINT_PTR(sub), _com_util::BstrToUtf8(item.bstrCaption).c_str());
    } else {
      // Style 1 marks a separator here, as it does in LoadContextMenus and
      // BuildDefinitionsFromMenus.
      if (item.lStyle == 1)
        AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
      else
        AppendMenu(menu, MF_STRING, UINT_PTR(item.lCommandId), _com_util::BstrToUtf8(item.bstrCaption).c_str());
      ++p;
    }
  }
}

}  // namespace

// The id comes from the host instance's user context. Callers also have to test for an id below 1,
// which they treat as no user.
[[nodiscard]] HRESULT CurrentUserId(IVktInstance* instance, LONG* id) {
  if (!instance) return E_POINTER;
  CComPtr<IVktUserContext> user;
  HRESULT hr = instance->QueryInterface(IID_IVktUserContext, reinterpret_cast<void**>(&user.p));
  if (FAILED(hr)) return hr;
  return user->GetUserId(id);
}

// Multiplies by 33 and adds the next byte, wrapping at 32 bits: "AB" gives 65 * 33 + 66 = 2211.
// Null and empty text both give 0.
LONG HashCommandName(const char* text) {
  if (!text) return 0;
  uint32_t h = 0;
  // The signed char cast makes bytes above 127 count as negative on every platform, so the hash
  // does not depend on whether plain char is signed.
  for (const char* p = text; *p; ++p) h = h * 33u + uint32_t(int32_t(static_cast<signed char>(*p)));
  return LONG(int32_t(h));
}

// Builds the form in which command names are compared: upper case, one CP1250 byte per character.
// The result is no longer UTF-8.
std::string CommandNameKey(const std::string& utf8) {
  CString upper(utf8.c_str());
  upper.MakeUpper();
  const std::wstring wide = _com_util::FromUtf8(upper.GetString());
  std::string out;
  iconv_t cd = iconv_open("CP1250", "WCHAR_T");
  if (cd == reinterpret_cast<iconv_t>(-1)) _com_issue_error(E_FAIL);
  // Converting one character at a time confines a failure to that character, which becomes a
  // question mark. Names that differ solely in such characters therefore get the same key.
  for (wchar_t c : wide) {
    char* in = reinterpret_cast<char*>(&c);
    size_t inLeft = sizeof c;
    char byte = 0;
    char* outPtr = &byte;
    size_t outLeft = 1;
    out += iconv(cd, &in, &inLeft, &outPtr, &outLeft) == size_t(-1) ? '?' : byte;
  }
  iconv_close(cd);
  return out;
}

// Rewrites the names in place and must run once, before the first lookup. A second run would read
// CP1250 bytes as UTF-8 and could change names with letters outside ASCII.
void PrepareCommandTable(SCommandTableEntry* table, LONG count) {
  for (LONG i = 0; table && i < count; ++i) {
    table[i].m_strName = CommandNameKey(table[i].m_strName);
    table[i].m_nHash = HashCommandName(table[i].m_strName.c_str());
  }
}

CVktServiceUi::~CVktServiceUi() { ClearDefinitions(); }

// ---- getters ---------------------------------------------------------------------------------------

template <class T>
HRESULT CVktServiceUi::Count(const std::vector<T>& items, LONG* count) {
  if (!count) return E_INVALIDARG;
  AFX_MANAGE_STATE(VktModuleState());
  // The size is read after loading, since the vectors are empty before it. A load that fails
  // reports its error to this first caller; later callers get whatever was loaded.
  HRESULT hr = EnsureDefinitions();
  if (FAILED(hr)) return hr;
  *count = LONG(items.size());
  return S_OK;
}

// Hands out a pointer into the vector, not a copy. It stays valid until the definitions are
// cleared, and its strings must not be freed by the caller.
template <class T>
HRESULT CVktServiceUi::Item(std::vector<T>& items, LONG index, T** item) {
  if (!item) return E_INVALIDARG;
  AFX_MANAGE_STATE(VktModuleState());
  HRESULT hr = EnsureDefinitions();
  if (FAILED(hr)) return hr;
  if (index < 0 || size_t(index) >= items.size()) return E_FAIL;
  *item = &items[size_t(index)];
  return S_OK;
}

// The caller owns the returned BSTR. A text that is not set succeeds with a null result, which
// keeps it apart from running out of memory.
HRESULT CVktServiceUi::Text(const CComBSTR& text, BSTR* out) {
  if (!out) return E_INVALIDARG;
  AFX_MANAGE_STATE(VktModuleState());
  *out = nullptr;
  HRESULT hr = EnsureDefinitions();
  if (FAILED(hr)) return hr;
  if (!text.m_str) return S_OK;
  *out = SysAllocStringLen(text.m_str, SysStringLen(text.m_str));
  return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT CVktServiceUi::GetModuleId(LONG* id) {
  if (!id) return E_INVALIDARG;
  *id = m_nModuleId;
  return S_OK;
}

// Does not trigger loading, although loading can change the answer: LoadUserFilter may select a
// filter. The same holds for GetFilterRequired.
HRESULT CVktServiceUi::GetSelectedFilter(LONG* filterId) {
  if (!filterId) return E_INVALIDARG;
  *filterId = m_nSelectedFilter;
  return S_OK;
}

HRESULT CVktServiceUi::GetFilterRequired(LONG* flag) {
  if (!flag) return E_INVALIDARG;
  *flag = m_nFilterRequired;
  return S_OK;
}

// Loads first, because the definitions set the scheme again and may replace the value SetModuleId
// obtained.
HRESULT CVktServiceUi::GetColorScheme(LONG* scheme) {
  if (!scheme) return E_INVALIDARG;
  AFX_MANAGE_STATE(VktModuleState());
  HRESULT hr = EnsureDefinitions();
  if (FAILED(hr)) return hr;
  *scheme = m_nColorScheme;
  return S_OK;
}

HRESULT CVktServiceUi::GetTitle(BSTR* text) { return Text(m_title, text); }
HRESULT CVktServiceUi::GetSubtitle(BSTR* text) { return Text(m_subtitle, text); }
HRESULT CVktServiceUi::GetExtraText(BSTR* text) { return Text(m_extraText, text); }
HRESULT CVktServiceUi::GetFunctionCount(LONG* count) { return Count(m_functions, count); }
HRESULT CVktServiceUi::GetToolCount(LONG* count) { return Count(m_tools, count); }
HRESULT CVktServiceUi::GetAssocSvcCount(LONG* count) { return Count(m_assocSvcs, count); }
HRESULT CVktServiceUi::GetFilterCount(LONG* count) { return Count(m_filters, count); }
HRESULT CVktServiceUi::GetFunction(LONG index, tagErpFunctionData** item) { return Item(m_functions, index, item); }
HRESULT CVktServiceUi::GetTool(LONG index, tagErpToolData** item) { return Item(m_tools, index, item); }
HRESULT CVktServiceUi::GetAssocSvc(LONG index, tagErpAssocSvcData** item) { return Item(m_assocSvcs, index, item); }
HRESULT CVktServiceUi::GetFilter(LONG index, tagErpSvcFilterData** item) { return Item(m_filters, index, item); }

// ---- module id, colour scheme, filters ---------------------------------------------------------------

HRESULT CVktServiceUi::SetModuleId(LONG moduleId) {
  const LONG previous = m_nModuleId;
  m_nModuleId = moduleId;
  // The new id has to be stored before this point, as LoadColorScheme reads the member. The
  // application's schema is changed when the module really changed and its scheme could be read.
  if (moduleId != previous && SUCCEEDED(LoadColorScheme())) CRtInstance::SetColorSchema(m_nColorScheme);
  if (moduleId <= 0) return S_OK;
  try {
    _ConnectionPtr second = GetSecondConnection();
    CSqlScalarCommand command;
    command.Init(second, adInteger, -1);
    // The question mark is an integer output parameter that receives the column, so no recordset
    // is opened.
    const _variant_t program =
        command.ExecuteFormat(L"select ? = uim_Program from ui_Modul where uim_Id = %ld", moduleId);
    // Program 2 sets the flag to 1; another number or null sets it to 0.
    m_nProgram = program.vt == VT_I4 && program.lVal == 2 ? 1 : 0;
  } catch (const _com_error&) {
    // The program flag stays as it was.
  }
  return S_OK;
}

// The returned smart pointer owns the reference obtained by the query, so callers need not release
// it.
CComPtr<IErpFrame> CVktServiceUi::HostErpFrame() {
  CComPtr<IErpFrame> frame;
  if (IUnknown* window = GetHostWindowObject())
    // A host window that is no frame leaves frame null, which the callers test.
    (void)window->QueryInterface(IID_IErpFrame, reinterpret_cast<void**>(&frame.p));
  return frame;
}

// Leaves -1 when no scheme applies and -2 when the frame supplies an override; otherwise the
// module's own number. Starting from -1 means that a failure does not keep the previous module's
// scheme.
HRESULT CVktServiceUi::LoadColorScheme() {
  m_nColorScheme = -1;
  if (m_nModuleId == 0 || m_nModuleId == 500000 || m_nModuleId == 500001) return S_OK;
  _RecordsetPtr rs;
  HRESULT hr =
      OpenRS(&rs, GetConnection(), Format(L"SELECT uim_SchematKolorow FROM ui_Modul WHERE uim_Id=%ld", m_nModuleId));
  if (FAILED(hr)) return hr;
  try {
    if (AtEnd(rs)) return S_OK;
    // Without a host window there is nothing to override the scheme and the column is used. A host
    // window that is not a frame is an error.
    if (GetHostWindowObject()) {
      CComPtr<IErpFrame> frame = HostErpFrame();
      if (!frame) return E_POINTER;
      CComPtr<IUnknown> override;
      if (SUCCEEDED(frame->GetSchemeOverride(&override.p)) && override) {
        m_nColorScheme = -2;
        return S_OK;
      }
    }
    m_nColorScheme = ToInt(Column(rs, L"uim_SchematKolorow"));
    return S_OK;
  } catch (const _com_error& e) {
    return e.Error();
  }
}

// S_FALSE means there was nothing to ask, without a module or a connection, and the flag keeps its
// value. A missing row or a value that is not boolean is a failure.
HRESULT CVktServiceUi::IsFilterRequired() {
  _ConnectionPtr connection = GetConnection();
  if (m_nModuleId < 1 || !connection) return S_FALSE;
  _RecordsetPtr rs;
  HRESULT hr = OpenRS(&rs, connection, Format(L"SELECT uim_FiltrWymagany FROM ui_Modul WHERE uim_Id=%ld", m_nModuleId));
  if (FAILED(hr)) return hr;
  if (AtEnd(rs)) return E_FAIL;
  const _variant_t value = Column(rs, L"uim_FiltrWymagany");
  if (value.vt != VT_BOOL) return E_FAIL;
  m_nFilterRequired = value.boolVal != VARIANT_FALSE ? 1 : 0;
  return S_OK;
}

// Id 0 removes the filter by sending empty SQL to the view. An id missing from m_filters gives
// E_INVALIDARG and the view's filter stays as it was.
HRESULT CVktServiceUi::SelectFilter(LONG filterId) {
  AFX_MANAGE_STATE(VktModuleState());
  m_nSelectedFilter = filterId;
  if (filterId == 0) {
    ViewSetFilterSql(std::string());
    return S_OK;
  }
  // Searches the filters already in memory without calling EnsureDefinitions. LoadUserFilter gets
  // here during loading, when such a call would start the load over.
  for (const tagErpSvcFilterData& filter : m_filters) {
    if (filter.lFilterId != filterId) continue;
    ViewSetFilterSql(_com_util::BstrToUtf8(filter.bstrSql));
    return S_OK;
  }
  return E_INVALIDARG;
}

HRESULT CVktServiceUi::LoadUserFilter() {
  _ConnectionPtr connection = GetConnection();
  if (m_nModuleId <= 0 || !connection) return S_FALSE;
  // Sets m_nFilterRequired, which the fallback at the end depends on.
  HRESULT hr = IsFilterRequired();
  if (FAILED(hr)) return hr;
  LONG user = 0;
  hr = CurrentUserId(GetHostInstance(), &user);
  if (FAILED(hr)) return hr;
  if (user < 1) return S_FALSE;
  _RecordsetPtr rs;
  hr = OpenRS(
      &rs, connection,
      Format(L"SELECT uiu_FilterId FROM ui_FiltrModul WHERE uiu_UserId=%ld AND uiu_ServiceId=%ld", user, m_nModuleId));
  if (FAILED(hr)) return hr;
  const _variant_t chosen = AtEnd(rs) ? _variant_t() : Column(rs, L"uiu_FilterId");
  // A stored 0 counts as no choice. With filters 7 and 9 and a stored 8, the selection fails and a
  // module that requires a filter gets 7, the first one.
  if (chosen.vt == VT_I4 && chosen.lVal > 0 && SUCCEEDED(SelectFilter(chosen.lVal))) return S_OK;
  // A stored choice whose filter is gone falls back as no stored choice does.
  if (m_nFilterRequired && !m_filters.empty()) return SelectFilter(m_filters.front().lFilterId);
  return S_OK;
}

// Keeps one row per user and module, updating it when found and inserting it otherwise. S_FALSE
// means there was nothing to save or nobody to save it for. A selection of 0 is saved too, as a
// deliberate choice of no filter.
HRESULT CVktServiceUi::SaveUserFilter() {
  if (m_nModuleId <= 0 || m_nSelectedFilter == VKT_NO_INT) return S_FALSE;
  _ConnectionPtr connection = GetConnection();
  if (!connection) return S_FALSE;
  LONG user = 0;
  HRESULT hr = CurrentUserId(GetHostInstance(), &user);
  if (FAILED(hr)) return hr;
  if (user < 1) return S_FALSE;
  _RecordsetPtr rs;
  hr =
      OpenRS(&rs, connection,
             Format(L"SELECT uiu_Id FROM ui_FiltrModul WHERE uiu_UserId=%ld AND uiu_ServiceId=%ld", user, m_nModuleId));
  if (FAILED(hr)) return hr;
  std::wstring statement;
  if (AtEnd(rs)) {
    statement = Format(L"INSERT INTO ui_FiltrModul (uiu_UserId, uiu_ServiceId, uiu_FilterId) VALUES (%ld, %ld, %ld)",
                       user, m_nModuleId, m_nSelectedFilter);
  } else {
    const _variant_t id = Column(rs, L"uiu_Id");
    if (id.vt != VT_I4) return E_UNEXPECTED;
    statement = Format(L"UPDATE ui_FiltrModul SET uiu_FilterId=%ld WHERE uiu_Id=%ld", m_nSelectedFilter, id.lVal);
  }
  // Closes the query before the same connection runs the update.
  rs = nullptr;
  return ExecuteSql(connection, statement);
}

// Runs a statement whose rows, if there are some, are dropped. ADO errors are returned as a
// HRESULT, so callers need no handler of their own.
HRESULT CVktServiceUi::ExecuteSql(_Connection* connection, const std::wstring& statement) {
  try {
    _CommandPtr command;
    AdoCheck(command.CreateInstance(CLSID_AdoCommand), nullptr, IID__Command);
    command->PutRefActiveConnection(connection);
    command->PutCommandText(_bstr_t(statement.c_str()));
    command->PutCommandType(adCmdText);
    _RecordsetPtr ignored = command->Execute(nullptr, nullptr, adCmdText);
    return S_OK;
  } catch (const _com_error& e) {
    return e.Error();
  }
}

// ---- loading ---------------------------------------------------------------------------------------------

HRESULT CVktServiceUi::EnsureDefinitions() {
  // The flag is set after loading ends, so code that runs during the load must not use the loading
  // getters: they would clear the half-filled vectors and begin again.
  if (m_bDefinitionsLoaded) return S_OK;
  ClearDefinitions();
  HRESULT hr;
  try {
    // Module 0 has no rows of its own, so its definitions come from resources.
    hr = m_nModuleId == 0 || UsesResourceMenus() ? BuildDefinitionsFromMenus() : LoadDefinitions();
  } catch (const _com_error& e) {
    hr = e.Error();
  }
  // Attempted once per service object: later calls answer from whatever was loaded.
  m_bDefinitionsLoaded = true;
  return hr;
}

// Loads part after part and keeps going when one returns a failure, so a missing table costs its
// own part alone. A raised _com_error is different: it ends the load and is caught in
// EnsureDefinitions.
HRESULT CVktServiceUi::LoadDefinitions() {
  HRESULT hr = LoadMenuItems();
  // Keeps the first failure. The argument is evaluated before the call, so each loader runs even
  // if an earlier one failed.
  auto step = [&hr](HRESULT next) {
    if (SUCCEEDED(hr)) hr = next;
  };
  step(LoadToolItems());
  step(LoadFilters());
  // Must follow LoadFilters, because selecting the stored filter looks it up in m_filters.
  step(LoadUserFilter());
  step(LoadAssocSvcs());
  // One counter serves both loaders. If the menus use the first two ids, the shortcuts start at
  // the third, which lets ExecuteCommand tell them apart.
  LONG counter = VKT_FIRST_SERVICE_COMMAND;
  HRESULT r = LoadContextMenus(&counter);
  if (SUCCEEDED(r)) InstallContextMenus();
  step(r);
  // Comes after the context menus, because InstallShortcuts binds Enter to the default command
  // found there.
  r = LoadShortcuts(&counter);
  if (SUCCEEDED(r)) InstallShortcuts();
  step(r);

  _RecordsetPtr rs;
  r = OpenRS(&rs, GetConnection(),
             Format(L"SELECT uim_Tytul, uim_Podtytul, uim_SchematKolorow FROM ui_Modul WHERE uim_Id=%ld", m_nModuleId));
  step(r);
  if (SUCCEEDED(r) && !AtEnd(rs)) {
    // Attach takes over the new BSTR without copying it, so nothing is freed here.
    m_title.Attach(TextOrNull(Column(rs, L"uim_Tytul")));
    m_subtitle.Attach(TextOrNull(Column(rs, L"uim_Podtytul")));
    CComPtr<IErpFrame> frame = HostErpFrame();
    if (!frame) {
      step(E_POINTER);
    } else {
      CComPtr<IUnknown> override;
      // An override gives -1 here, whereas LoadColorScheme marks it with -2.
      if (SUCCEEDED(frame->GetSchemeOverride(&override.p)) && override)
        m_nColorScheme = -1;
      else
        m_nColorScheme = ToInt(Column(rs, L"uim_SchematKolorow"));
    }
  }
  return hr;
}

// Reads one group of ui_Funkcja rows: 0 fills m_functions, another value fills m_tools. Rows
// arrive ordered by uif_Pozycja, and the vectors keep that order.
HRESULT CVktServiceUi::LoadItems(LONG worek) {
  if (!HostErpFrame()) return E_POINTER;
  _RecordsetPtr rs;
  HRESULT hr = OpenRS(
      &rs, GetConnection(),
      Format(L"SELECT uim_IdWzorca, uif_Pozycja, uif_PozycjaOjca, uif_Styl, uif_Napis, uio_StrId, uif_TypOperacji, "
             L"uif_IdOperacji, uif_Rozwijaj, uif_OdRazuMenu, uif_Parametr, uik_URL, uik_Ikona\n FROM ui_Funkcja  INNER "
             L"JOIN ui_Modul ON uif_IdModulu = uim_Id LEFT OUTER JOIN ui_Ikona \n ON uik_TypPolecenia=uif_TypOperacji "
             L"AND uik_IdPolecenia=uif_IdOperacji AND uim_IdWzorca=uik_IdSerwisu \n LEFT JOIN ui_Operacja ON "
             L"uif_IdOperacji = uio_Id AND (uif_TypOperacji IN (%ld,%ld))  \n WHERE uif_Worek=%ld AND "
             L"uif_IdModulu=%ld \n ORDER BY uif_Pozycja ",
             VKT_OPERATION_COMMAND, VKT_OPERATION_EXTENSION, worek, m_nModuleId));
  if (FAILED(hr)) return hr;
  for (; !AtEnd(rs); rs->MoveNext()) {
    tagErpFunctionData item{};
    // Missing operation and parent numbers become VKT_NO_INT, but the style has to convert: a null
    // there raises and ends the load.
    item.lOperationId = IntOrNone(Column(rs, L"uif_IdOperacji"));
    item.lOperationType = IntOrNone(Column(rs, L"uif_TypOperacji"));
    item.lParentPos = IntOrNone(Column(rs, L"uif_PozycjaOjca"));
    item.lStyle = ToInt(Column(rs, L"uif_Styl"));
    item.bDropDown = IsTrue(Column(rs, L"uif_Rozwijaj")) ? 1 : 0;
    // The column is stored inverted: true gives 0, while false or null gives 1.
    item.bNoImmediateMenu = IsTrue(Column(rs, L"uif_OdRazuMenu")) ? 0 : 1;
    // The join to ui_Operacja is limited to command and extension operations, so other types have
    // no name here.
    item.bstrStrId = TextOrNull(Column(rs, L"uio_StrId"));
    item.bstrCaption = TextOrNull(Column(rs, L"uif_Napis"));
    item.bstrIconUrl = TextOrNull(Column(rs, L"uik_URL"));
    item.bstrParam = TextOrNull(Column(rs, L"uif_Parametr"));
    if (worek == 0) {
      m_functions.push_back(item);
    } else {
      // The strings pass to the tool record and the temporary item is dropped without freeing
      // them, so each string still has one owner. The two drop-down flags are not carried over.
      m_tools.push_back({item.lOperationId, item.lOperationType, item.bstrStrId, item.lParentPos, item.lStyle,
                         item.bstrCaption, item.bstrIconUrl, item.bstrParam});
    }
  }
  return S_OK;
}

HRESULT CVktServiceUi::LoadMenuItems() { return LoadItems(0); }
HRESULT CVktServiceUi::LoadToolItems() { return LoadItems(1); }

HRESULT CVktServiceUi::LoadFilters() {
  _RecordsetPtr rs;
  HRESULT hr = OpenRS(&rs, GetConnection(), Format(L"SELECT * FROM ui_Filtr WHERE uil_IdModulu=%ld", m_nModuleId));
  if (FAILED(hr)) return hr;
  for (; !AtEnd(rs); rs->MoveNext())
    m_filters.push_back(
        {IntOrNone(Column(rs, L"uil_Id")), TextOrNull(Column(rs, L"uil_Nazwa")), TextOrNull(Column(rs, L"uil_Sql"))});
  return S_OK;
}

// Number columns are converted strictly, so a null raises and ends the load; a missing caption is
// allowed.
HRESULT CVktServiceUi::LoadAssocSvcs() {
  _RecordsetPtr rs;
  HRESULT hr = OpenRS(&rs, GetConnection(),
                      Format(L"SELECT uimp_IdObiektu, uimp_Typ, uimp_Styl, uimp_Napis FROM ui_ModulPowiazany WHERE "
                             L"uimp_IdModulu=%ld ORDER BY uimp_Pozycja",
                             m_nModuleId));
  if (FAILED(hr)) return hr;
  for (; !AtEnd(rs); rs->MoveNext()) {
    tagErpAssocSvcData item{};
    item.lObjectId = ToInt(Column(rs, L"uimp_IdObiektu"));
    item.lType = ToInt(Column(rs, L"uimp_Typ"));
    item.lStyle = ToInt(Column(rs, L"uimp_Styl"));
    item.bstrCaption = TextOrNull(Column(rs, L"uimp_Napis"));
    m_assocSvcs.push_back(item);
  }
  return S_OK;
}

// Sorts the rows into one menu per sub-view and hands out command ids from the shared counter,
// leaving it at the next free id for LoadShortcuts.
HRESULT CVktServiceUi::LoadContextMenus(LONG* counter) {
  _RecordsetPtr rs;
  HRESULT hr = OpenRS(
      &rs, GetConnection(),
      Format(L"SELECT uif_Podwidok, uif_Pozycja, uif_PozycjaOjca, uif_Styl, uif_Napis, uif_TypOperacji, "
             L"uif_IdOperacji, uio_StrId, uif_Domyslna, uif_Parametr FROM ui_Funkcja LEFT OUTER JOIN ui_Operacja ON "
             L"uio_Id=uif_IdOperacji AND (uif_TypOperacji IN (%ld,%ld)) WHERE uif_Worek=2 AND uif_IdModulu=%ld ORDER "
             L"BY uif_Pozycja",
             VKT_OPERATION_COMMAND, VKT_OPERATION_EXTENSION, m_nModuleId));
  if (FAILED(hr)) return hr;
  for (; !AtEnd(rs); rs->MoveNext()) {
    const LONG subView = ToInt(Column(rs, L"uif_Podwidok"));
    const bool isDefault = ToBool(Column(rs, L"uif_Domyslna"));
    tagErpContextMenuData item{};
    item.lOperationId = IntOrNone(Column(rs, L"uif_IdOperacji"));
    item.lOperationType = IntOrNone(Column(rs, L"uif_TypOperacji"));
    item.lParentPos = IntOrNone(Column(rs, L"uif_PozycjaOjca"));
    item.lStyle = ToInt(Column(rs, L"uif_Styl"));
    const _variant_t caption = Column(rs, L"uif_Napis");
    // The tab puts the key name in the menu's shortcut column. It is display text;
    // InstallShortcuts creates the actual key binding.
    if (isDefault && caption.vt == VT_BSTR)
      item.bstrCaption = SysAllocString((std::wstring(caption.bstrVal) + L"\tEnter").c_str());
    else
      item.bstrCaption = TextOrNull(caption);
    item.bstrStrId = TextOrNull(Column(rs, L"uio_StrId"));
    item.bstrParam = TextOrNull(Column(rs, L"uif_Parametr"));

    auto menu = std::find_if(m_contextMenus.rbegin(), m_contextMenus.rend(),
                             [&](const SContextMenuData& m) { return m.m_nSubViewId == subView; });
    SContextMenuData* target;
    if (menu == m_contextMenus.rend()) {
      m_contextMenus.push_back(SContextMenuData{subView, -1, {}});
      target = &m_contextMenus.back();
    } else {
      target = &*menu;
    }
    // Separators cannot be chosen, so they take no id and keep 0.
    if (item.lStyle != 1) {
      item.lCommandId = (*counter)++;
      // The first default in a sub-view wins. The member shared by the whole service is
      // overwritten by each sub-view's default, so the last one found is the one that Enter runs.
      if (isDefault && target->m_nDefaultCommand < 0) {
        target->m_nDefaultCommand = item.lCommandId;
        m_nDefaultContextCommand = item.lCommandId;
      }
    }
    target->m_items.push_back(item);
  }
  return S_OK;
}

HRESULT CVktServiceUi::LoadShortcuts(LONG* counter) {
  _RecordsetPtr rs;
  HRESULT hr = OpenRS(&rs, GetConnection(),
                      Format(L"SELECT uis_IdOperacji, uis_TypOperacji, uis_Klawisz, uis_Alt, uis_Ctrl, uis_Shift, "
                             L"uio_StrId FROM ui_SkrotModul LEFT JOIN ui_Operacja ON uis_IdOperacji=uio_Id AND "
                             L"(uis_TypOperacji IN (%ld,%ld)) WHERE uis_IdModulu=%ld",
                             VKT_OPERATION_COMMAND, VKT_OPERATION_EXTENSION, m_nModuleId));
  if (FAILED(hr)) return hr;
  for (; !AtEnd(rs); rs->MoveNext()) {
    tagErpAcceleratorData item{};
    item.lOperationId = IntOrNone(Column(rs, L"uis_IdOperacji"));
    item.lOperationType = IntOrNone(Column(rs, L"uis_TypOperacji"));
    item.lKey = ToInt(Column(rs, L"uis_Klawisz"));
    // The key is a virtual key code, not a character; the modifier flags are added to that.
    item.lFlags = FVIRTKEY;
    if (ToBool(Column(rs, L"uis_Shift"))) item.lFlags |= FSHIFT;
    if (ToBool(Column(rs, L"uis_Ctrl"))) item.lFlags |= FCONTROL;
    if (ToBool(Column(rs, L"uis_Alt"))) item.lFlags |= FALT;
    item.bstrStrId = TextOrNull(Column(rs, L"uio_StrId"));
    item.lCommandId = (*counter)++;
    m_shortcuts.push_back(item);
  }
  return S_OK;
}

// Builds a temporary popup for each sub-view and passes it to the view together with the default
// command, which is -1 when there is none.
void CVktServiceUi::InstallContextMenus() {
  for (auto menu = m_contextMenus.rbegin(); menu != m_contextMenus.rend(); ++menu) {
    HMENU popup = CreatePopupMenu();
    size_t p = 0;
    // BuildPopup reads its first item without a check, so an empty menu must not reach it.
    if (!menu->m_items.empty()) BuildPopup(popup, menu->m_items, p);
    ViewAppendContextMenu(menu->m_nSubViewId, popup, menu->m_nDefaultCommand);
    // Destroys nested popups as well, so the view must take what it needs during the call above.
    DestroyMenu(popup);
  }
}

void CVktServiceUi::InstallShortcuts() {
  std::vector<ACCEL> entries;
  // An accelerator entry has 16 bits for the command, so the ids from the counter must stay within
  // 65535.
  for (const tagErpAcceleratorData& s : m_shortcuts)
    entries.push_back({BYTE(s.lFlags), WORD(s.lKey), WORD(s.lCommandId)});
  // Enter is bound to the default command unless the view uses Enter for editing.
  if (m_nDefaultContextCommand != 0 && !ViewEnterEdits())
    entries.push_back({BYTE(FVIRTKEY), WORD(VK_RETURN), WORD(m_nDefaultContextCommand)});
  ViewSetServiceAccelerators(CreateAcceleratorTable(entries.data(), int(entries.size())));
}

// Fills functions, tools and title from the program's own resources. Filters, associated services,
// context menus and shortcuts stay empty on this path.
HRESULT CVktServiceUi::BuildDefinitionsFromMenus() {
  // The lambda receives itself as an argument, because it has no name by which it could call
  // itself for submenus.
  auto addMenuItems = [this](auto&& self, HMENU menu, LONG parent, bool tools) -> void {
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
      const UINT state = GetMenuState(menu, UINT(i), MF_BYPOSITION);
      if (state == UINT(-1)) continue;
      const bool separator = (state & MF_SEPARATOR) != 0;
      HMENU sub = GetSubMenu(menu, i);
      // An entry that opens a submenu has no id of its own and yields -1, which gives the name
      // "#-1" below.
      const UINT id = GetMenuItemID(menu, i);
      char text[257] = {};
      GetMenuString(menu, UINT(i), text, 256, MF_BYPOSITION);
      std::string caption(text);
      // Cuts the shortcut text and then drops the ampersands: "&Open\tCtrl+O" becomes "Open".
      // Without a tab the whole caption is kept.
      caption = caption.substr(0, caption.find('\t'));
      caption.erase(std::remove(caption.begin(), caption.end(), '&'), caption.end());
      BSTR strId = separator ? nullptr : SysAllocString(Format(L"#%d", int(id)).c_str());
      BSTR captionText = caption.empty() ? nullptr : SysAllocString(_com_util::FromUtf8(caption).c_str());
      const LONG type = strId ? VKT_OPERATION_COMMAND : VKT_NO_INT;
      const LONG style = separator ? 1 : 0;
      LONG index;
      if (tools) {
        m_tools.push_back({0, type, strId, parent, style, captionText, nullptr, nullptr});
        // Children refer to their parent by its index in the same vector. A menu stored at index 0
        // has entries with parent 0, and a submenu at index 2 has entries with parent 2.
        index = LONG(m_tools.size() - 1);
      } else {
        m_functions.push_back({0, type, strId, parent, style, captionText, nullptr, 0, 1, nullptr});
        index = LONG(m_functions.size() - 1);
      }
      if (sub) self(self, sub, index, tools);
    }
  };
  if (HMENU menu = GetMenuForDefinitions()) {
    addMenuItems(addMenuItems, menu, VKT_NO_INT, false);
    // The captions were copied into new BSTRs, so the menu and its submenus can go.
    DestroyMenu(menu);
  }
  LONG count = 0;
  const SVktToolItem* items = GetViewToolItems(&count);
  for (LONG i = 0; items && i < count; ++i) {
    const SVktToolItem& item = items[i];
    m_tools.push_back({0, VKT_OPERATION_COMMAND, SysAllocString(Format(L"#%d", int(item.m_nId)).c_str()), VKT_NO_INT, 0,
                       item.m_pszCaption ? SysAllocString(_com_util::FromUtf8(item.m_pszCaption).c_str()) : nullptr,
                       SysAllocString(Format(L"skin://#%d", int(item.m_nBitmapId)).c_str()), nullptr});
    // Taken before the drop-down entries are added, since these need the tool's own index as
    // parent.
    const LONG index = LONG(m_tools.size() - 1);
    // Bit 1 marks a tool with a drop-down menu, whose entries are placed in m_tools right after
    // it.
    if (item.m_nFlags & 1) {
      if (HMENU dropDown = LoadMenu(GetResourceModule(), UINT(item.m_nDropDownMenuId))) {
        if (HMENU sub = GetSubMenu(dropDown, item.m_nSubMenuPos)) addMenuItems(addMenuItems, sub, index, true);
        DestroyMenu(dropDown);
      }
    }
    // Bit 4 asks for a separator, which comes after the tool and its drop-down entries.
    if (item.m_nFlags & 4) m_tools.push_back({0, VKT_NO_INT, nullptr, VKT_NO_INT, 1, nullptr, nullptr, nullptr});
  }
  m_title.Attach(SysAllocString(_com_util::FromUtf8(GetViewCaption(0)).c_str()));
  m_subtitle.Empty();
  m_extraText.Empty();
  m_nColorScheme = -1;
  return S_OK;
}

// Frees the strings and then empties the vectors; the records are plain structures that do not
// free their own. Pointers obtained from the item getters become invalid. Title, subtitle and
// extra text are CComBSTR members that look after themselves and are kept.
void CVktServiceUi::ClearDefinitions() {
  for (tagErpFunctionData& f : m_functions) {
    SysFreeString(f.bstrStrId);
    SysFreeString(f.bstrCaption);
    SysFreeString(f.bstrIconUrl);
    SysFreeString(f.bstrParam);
  }
  for (tagErpToolData& t : m_tools) {
    SysFreeString(t.bstrStrId);
    SysFreeString(t.bstrCaption);
    SysFreeString(t.bstrIconUrl);
    SysFreeString(t.bstrParam);
  }
  for (tagErpSvcFilterData& f : m_filters) {
    SysFreeString(f.bstrName);
    SysFreeString(f.bstrSql);
  }
  for (tagErpAssocSvcData& a : m_assocSvcs) SysFreeString(a.bstrCaption);
  for (SContextMenuData& menu : m_contextMenus)
    for (tagErpContextMenuData& c : menu.m_items) {
      SysFreeString(c.bstrStrId);
      SysFreeString(c.bstrCaption);
      SysFreeString(c.bstrParam);
    }
  for (tagErpAcceleratorData& s : m_shortcuts) SysFreeString(s.bstrStrId);
  m_functions.clear();
  m_tools.clear();
  m_filters.clear();
  m_assocSvcs.clear();
  m_contextMenus.clear();
  m_shortcuts.clear();
  // Lets the next getter load the definitions again.
  m_bDefinitionsLoaded = false;
}
