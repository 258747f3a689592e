// Operations by name and SQL extensions of a list service.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "framework/module/rt_base.h"
#include "framework/objects/error_info.h"
#include "framework/objects/pel_message.h"
#include "framework/services/service_ui.h"
#include "morfalon/filter_dlg.h"
#include "morfalon/rt_instance.h"
#include "morfalon/vkt_messages.h"
#include "platform/base/parse_number.h"
#include "platform/base/text_util.h"
#include "platform/com/comdef.h"
#include "platform/mfc/cstring.h"

namespace {

// Converts the text to UTF-8, doubles each apostrophe and wraps the result in apostrophes, so that
// a quote in the data cannot end the literal: O'Neil becomes 'O''Neil'. Working byte by byte is
// sound because UTF-8 does not use the apostrophe byte inside a longer sequence.
std::string Quoted(const std::wstring& text) {
  std::string out = "'";
  for (char c : _com_util::ToUtf8(text)) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out + "'";
}

}  // namespace

// Writes a value as SQL text, picking the form by the variant's type. A false result means the
// value has no literal (empty, null, not finite, or not convertible); *text is then left
// untouched, which GetGridColumnValue and GetGridColumnValues rely on.
bool FormatSqlLiteral(const VARIANT& value, std::string* text) {
  char buffer[64];
  switch (value.vt) {
    case VT_EMPTY:
    case VT_NULL:
      return false;
    case VT_I1:
    case VT_I2:
    case VT_I4:
    case VT_INT:
    case VT_I8:
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
    case VT_UINT:
    case VT_UI8: {
      _variant_t wide;
      // Widening to 64 bits lets one branch print the whole integer family. A value the conversion
      // refuses gives no literal.
      if (FAILED(VariantChangeType(&wide, &value, 0, VT_I8))) return false;
      *text = std::to_string(static_cast<long long>(wide.llVal));
      return true;
    }
    // VARIANT_TRUE is -1, so the flag is compared with VARIANT_FALSE and written as 1 or 0 instead
    // of being printed as a number.
    case VT_BOOL:
      *text = value.boolVal != VARIANT_FALSE ? "1" : "0";
      return true;
    case VT_R4:
    case VT_R8: {
      const double d = value.vt == VT_R4 ? double(value.fltVal) : value.dblVal;
      // NaN and the infinities would print as words, which SQL does not read as numbers.
      if (!std::isfinite(d)) return false;
      // Seventeen significant digits are enough to read the same double back. A VT_R4 holding 0.1
      // shows its widened value, 0.10000000149011612.
      std::snprintf(buffer, sizeof buffer, "%.17g", d);
      *text = buffer;
      return true;
    }
    case VT_CY: {
      // Fixed point with four decimals, whatever the locale's separator.
      const long long units = value.cyVal.int64;
      // Negating in unsigned arithmetic also works for the smallest 64-bit value, whose magnitude
      // does not fit a signed one.
      const unsigned long long magnitude = units < 0 ? 0ull - static_cast<unsigned long long>(units) : units;
      // The sign is printed apart from the digits, since the whole part alone can lose it: -5000
      // units give magnitude 5000, whole part 0 and fraction 5000, hence -0.5000.
      std::snprintf(buffer, sizeof buffer, "%s%llu.%04llu", units < 0 ? "-" : "", magnitude / 10000, magnitude % 10000);
      *text = buffer;
      return true;
    }
    case VT_DATE: {
      SYSTEMTIME st{};
      if (!VariantTimeToSystemTime(value.date, &st)) return false;
      // Parts are zero-padded and listed from year down to second; fractions of a second are not
      // written.
      std::snprintf(buffer, sizeof buffer, "'%04d-%02d-%02d %02d:%02d:%02d'", st.wYear, st.wMonth, st.wDay, st.wHour,
                    st.wMinute, st.wSecond);
      *text = buffer;
      return true;
    }
    // The length comes from the BSTR itself, so embedded null characters do not cut the text
    // short. A null BSTR counts as an empty string and yields two apostrophes, not a missing
    // value.
    case VT_BSTR:
      *text = Quoted(value.bstrVal ? std::wstring(value.bstrVal, SysStringLen(value.bstrVal)) : std::wstring());
      return true;
    // Types not listed above, decimals among them, go through their text form and are therefore
    // quoted.
    default: {
      _variant_t converted;
      if (FAILED(VariantChangeType(&converted, &value, 0, VT_BSTR))) return false;
      *text = Quoted(std::wstring(converted.bstrVal, SysStringLen(converted.bstrVal)));
      return true;
    }
  }
}

void CVktServiceUi::ShowError(const char* text, const char* detail) {
  TipMsgBox(GetViewWindow(), text, detail, MB_ICONERROR);
}

// ---- operations by name ----------------------------------------------------------------------------------

bool CVktServiceUi::ResolveOperationCommand(LONG type, LONG, BSTR name, LONG* commandId) {
  // Other operation types have no view command; ExecuteOperation passes those to the host frame
  // instead.
  if (type != VKT_OPERATION_COMMAND && type != VKT_OPERATION_EXTENSION) return false;
  const std::string text = _com_util::BstrToUtf8(name);
  if (text.empty()) return false;
  // For an extension the name itself must be the number, with no leading mark.
  if (type == VKT_OPERATION_EXTENSION) return ParseWholeNumber<LONG>(text, commandId);
  // "#123" gives command 123 directly, without the command table. BuildDefinitionsFromMenus writes
  // its names in this form.
  if (text[0] == '#') return ParseWholeNumber<LONG>(std::string_view(text).substr(1), commandId);
  LONG count = 0;
  const SCommandTableEntry* table = GetCommandTable(&count);
  // The key has to be made the same way PrepareCommandTable made the table's names, so a table
  // that was not prepared would not match.
  const std::string key = CommandNameKey(text);
  const LONG hash = HashCommandName(key.c_str());
  for (LONG i = 0; table && i < count; ++i) {
    // The hash rejects most entries cheaply; the string comparison settles names that share a
    // hash. The first matching entry wins.
    if (table[i].m_nHash == hash && table[i].m_strName == key) {
      *commandId = table[i].m_nId;
      return true;
    }
  }
  return false;
}

// Routes by type: extensions run here, commands go to the view, and the rest go to the host frame.
// A raised _com_error is turned into its HRESULT so that it does not cross the interface boundary.
HRESULT CVktServiceUi::ExecuteOperation(LONG type, LONG id, BSTR name, BSTR param) {
  AFX_MANAGE_STATE(VktModuleState());
  try {
    if (type == VKT_OPERATION_EXTENSION) {
      // Whatever error the extension returns, the caller sees VKT_E_OPERATIONBLOCKED.
      if (SUCCEEDED(ExecuteExtension(id))) return S_OK;
      // The framework's own message, not whatever the extension left on the thread.
      ReportErrorText(CLSID_NULL, GUID_NULL, VKT_E_OPERATIONBLOCKED,
                      _com_util::FromUtf8(CPelSmartMessage::FormatMessage(VKT_E_OPERATIONBLOCKED, 0, 0, {})));
      if (IVktInstance* instance = GetHostInstance())
        ReportComError(instance, GetViewWindow(), VKT_E_OPERATIONBLOCKED, nullptr, GUID_NULL);
      return VKT_E_OPERATIONBLOCKED;
    }
    if (type == VKT_OPERATION_COMMAND) {
      if (!name) return E_INVALIDARG;
      LONG command = 0;
      if (!ResolveOperationCommand(type, id, name, &command)) return E_FAIL;
      // With no view nothing is sent, yet the result is still S_OK once the name has resolved.
      if (HasView()) ViewSendCommand(UINT(command));
      return S_OK;
    }
    CComPtr<IErpFrame> frame = HostErpFrame();
    if (!frame) return E_FAIL;
    return frame->ExecuteOperation(type, id, name, param);
  } catch (const _com_error& e) {
    return e.Error();
  }
}

HRESULT CVktServiceUi::ExecuteOperationEx(LONG type, LONG id, BSTR name, BSTR param) {
  return ExecuteOperation(type, id, name, param);
}

// S_OK means the view decided the state; S_FALSE means nobody did and the command is reported as
// enabled. On an error *enabled is not written.
HRESULT CVktServiceUi::UpdateOperationUI(LONG type, LONG id, BSTR name, LONG* enabled) {
  AFX_MANAGE_STATE(VktModuleState());
  if (!enabled) return E_INVALIDARG;
  LONG command = 0;
  if (!ResolveOperationCommand(type, id, name, &command)) return E_FAIL;
  try {
    CVktDummyCmdUI state{UINT(command)};
    // Handling the update message is not enough: unless the handler also set the enabled state,
    // the default below applies.
    if (HasView() && ViewOnCmdMsg(UINT(command), CN_UPDATE_COMMAND_UI, &state, nullptr) && state.m_bEnableCalled) {
      *enabled = state.m_bEnabled ? 1 : 0;
      return S_OK;
    }
    *enabled = 1;
    return S_FALSE;
  } catch (const _com_error& e) {
    return e.Error();
  }
}

HRESULT CVktServiceUi::UpdateOperationUIEx(LONG type, LONG id, BSTR name, LONG* enabled) {
  return UpdateOperationUI(type, id, name, enabled);
}

// Takes a command id handed out by LoadContextMenus or LoadShortcuts and replaces it, in place,
// with the id of the view's own command. Both loaders draw from one counter, so a shortcut and a
// menu command do not share an id.
bool CVktServiceUi::ResolveCommand(LONG* id) {
  for (const tagErpAcceleratorData& s : m_shortcuts)
    if (s.lCommandId == *id) return ResolveOperationCommand(s.lOperationType, s.lOperationId, s.bstrStrId, id);
  for (const SContextMenuData& menu : m_contextMenus)
    for (const tagErpContextMenuData& c : menu.m_items)
      if (c.lCommandId == *id) return ResolveOperationCommand(c.lOperationType, c.lOperationId, c.bstrStrId, id);
  return false;
}

// S_FALSE tells the caller that the id belongs to neither list. Shortcuts run without a parameter,
// while context menu items pass their own.
HRESULT CVktServiceUi::ExecuteCommand(LONG id) {
  for (const tagErpAcceleratorData& s : m_shortcuts)
    if (s.lCommandId == id) return ExecuteOperation(s.lOperationType, s.lOperationId, s.bstrStrId, nullptr);
  for (const SContextMenuData& menu : m_contextMenus)
    for (const tagErpContextMenuData& c : menu.m_items)
      if (c.lCommandId == id) return ExecuteOperation(c.lOperationType, c.lOperationId, c.bstrStrId, c.bstrParam);
  return S_FALSE;
}

// ---- SQL extensions --------------------------------------------------------------------------------------

HRESULT CVktServiceUi::RunSqlExtension(LONG extensionId) {
  // S_OK covers success and also an extension id without a row. S_FALSE means the user was already
  // told or cancelled: parameters were not completed, or the server refused the statement. Other
  // failures come back as their HRESULT.
  AFX_MANAGE_STATE(VktModuleState());
  try {
    CComPtr<IUnknown> connection = CRtInstance::GetConnectionSelect();
    _RecordsetPtr rs;
    wchar_t query[256];
    // The fixed text is about 140 characters, so 256 leaves ample room for the id.
    std::swprintf(query, 256,
                  L"SELECT rozs_Polecenie, rozs_Multiwybor, rozs_Komunikat, rozs_Odswiezanie, rozs_TytulOknaParametrow "
                  L"FROM roz_RozszerzenieSql WHERE rozs_Id=%ld",
                  extensionId);
    HRESULT hr = OpenRS(&rs, connection, query);
    if (FAILED(hr)) return hr;
    if (rs->GetadoEOF() != VARIANT_FALSE) return S_OK;
    // A null column reads as empty text, and in the next helper as false, so optional columns need
    // no separate test.
    auto text = [&](const wchar_t* column) {
      const _variant_t v = rs->GetCollect(_variant_t(column));
      return v.vt == VT_BSTR ? _com_util::BstrToUtf8(v.bstrVal) : std::string();
    };
    auto flag = [&](const wchar_t* column) {
      const _variant_t v = rs->GetCollect(_variant_t(column));
      return v.vt == VT_BOOL && v.boolVal != VARIANT_FALSE;
    };
    std::string sql = text(L"rozs_Polecenie");
    const bool multiSelect = flag(L"rozs_Multiwybor");
    const std::string message = text(L"rozs_Komunikat");
    const bool refresh = flag(L"rozs_Odswiezanie");
    const std::string title = text(L"rozs_TytulOknaParametrow");
    // The columns are copied out by now, so the recordset can be let go before the same connection
    // runs the statement.
    rs = nullptr;

    if (!BuildSqlExtensionParams(multiSelect, title, &sql)) return S_FALSE;

    // This inner handler shows the server's message and ends with S_FALSE; errors raised outside
    // it go to the outer handler, which shows nothing.
    try {
      _CommandPtr command;
      AdoCheck(command.CreateInstance(CLSID_AdoCommand), nullptr, IID__Command);
      _ConnectionPtr select;
      AdoCheck(connection ? connection->QueryInterface(IID__Connection, reinterpret_cast<void**>(&select)) : E_POINTER,
               nullptr, IID__Connection);
      command->PutRefActiveConnection(select);
      command->PutCommandText(_bstr_t(_com_util::FromUtf8(sql).c_str()));
      command->PutCommandType(adCmdText);
      _RecordsetPtr ignored = command->Execute(nullptr, nullptr, adCmdText);
    } catch (const _com_error& e) {
      const _bstr_t description = e.Description();
      ShowError("Serwer SQL zwrócił błąd:",
                description.length() ? _com_util::ToUtf8(static_cast<const wchar_t*>(description)).c_str() : "");
      return S_FALSE;
    }

    if (!message.empty()) {
      CComPtr<IVktInstance> instance = GetHostInstance();
      if (!instance) instance = CRtInstance::GetInstanceNoAssert();
      if (instance) {
        CComBSTR caption(L"Polecenie SQL");
        CComBSTR body(_com_util::FromUtf8(message).c_str());
        // The tip is itself the report: one the host cannot show has nowhere further to go.
        (void)instance->ShowInfoTip(caption, body, GetViewWindow());
      }
    }
    // Reached after the statement succeeded, so a failed one does not refresh the list.
    if (refresh && HasView()) ViewOnObjectChanged(CLSID_NULL, rhtRefresh, _variant_t());
    return S_OK;
  } catch (const _com_error& e) {
    return e.Error();
  }
}

// Replaces placeholders such as {2.Id} with values from grid 2, column Id, then lets the user
// confirm the statement in CFilterDlg. With a value of 15, "WHERE x={2.Id}" becomes "WHERE x=15".
// False means the statement must not be run.
bool CVktServiceUi::BuildSqlExtensionParams(bool multiSelect, const std::string& title, std::string* sql) {
  // One pass over the extension's own text: a value put in is never scanned again, so a value that spells
  // a placeholder stays the value it is.
  const std::string& source = *sql;
  std::string built;
  std::map<std::string, std::string> values;  // every copy of a placeholder gets the value of its first
  size_t from = 0;
  for (;;) {
    const size_t open = source.find('{', from);
    if (open == std::string::npos) break;
    const size_t close = source.find('}', open + 1);
    // An opening brace without a partner ends the search; the text from there on is copied as it
    // stands after the loop.
    if (close == std::string::npos) break;
    const std::string placeholder = source.substr(open, close - open + 1);
    built.append(source, from, open - from);
    from = close + 1;
    // The lookup uses the exact spelling, so "{1.Id}" and "{ 1.Id }" are read from the grid
    // separately.
    if (auto known = values.find(placeholder); known != values.end()) {
      built += known->second;
      continue;
    }
    std::string content = placeholder;
    // The closing brace is the first one after the opening brace, so the piece may hold further
    // opening ones: "{{1.Id}" also reduces to 1.Id.
    content.erase(std::remove_if(content.begin(), content.end(), [](char c) { return c == '{' || c == '}'; }),
                  content.end());
    content = Trim(content);
    const size_t dot = content.find('.');
    LONG gridNo = 0;
    // A placeholder needs a whole number before its first dot. "{name}" and "{a.b}" fail this and
    // stay in the statement unchanged.
    if (content.empty() || dot == std::string::npos || dot == 0 || !(content[0] >= '0' && content[0] <= '9') ||
        !ParseWholeNumber<LONG>(content.substr(0, dot), &gridNo)) {
      built += placeholder;
      continue;
    }
    // Splitting at the first dot lets the column name contain dots itself.
    const std::string column = content.substr(dot + 1);
    IServiceGridValues* grid = nullptr;
    if (FAILED(FindGrid(gridNo, &grid))) return false;
    // Rows count from 1. The test applies to multiple selection as well, which therefore also
    // needs a current row.
    if (grid->CurrentRow() < 1) {
      char text[160];
      std::snprintf(text, sizeof text, "Nie zaznczono wiersza na liście numer %ld. Nie można wykonac polecenia!",
                    long(gridNo));
      ShowError(text, "");
      return false;
    }
    std::string value;
    const HRESULT hr =
        multiSelect ? GetGridColumnValues(grid, column, &value) : GetGridColumnValue(grid, column, &value);
    // Raised so that RunSqlExtension returns the grid's own error code, which a plain false would
    // hide.
    if (FAILED(hr)) _com_issue_error(hr);
    built += value;
    values.emplace(placeholder, std::move(value));
  }
  built.append(source, from, std::string::npos);
  *sql = std::move(built);

  CFilterDlg dialog(*sql, 3, nullptr, title);
  // On cancel *sql already holds the substituted text, but the false result keeps the caller from
  // using it.
  if (dialog.DoModal() != IDOK) return false;
  *sql = dialog.GetSql();
  CFilterDlg::UpdateDateRangeIfPresent(*sql);
  return true;
}

// Reports an unknown grid to the user itself, so a caller just gives up on failure. *grid is null
// in that case.
HRESULT CVktServiceUi::FindGrid(LONG gridNo, IServiceGridValues** grid) {
  *grid = GetServiceGrid(gridNo);
  if (*grid) return S_OK;
  ShowError("Nie znaleziono grida o podanym identyfikatorze.", "");
  return E_FAIL;
}

HRESULT CVktServiceUi::GetGridColumnValue(IServiceGridValues* grid, const std::string& column, std::string* text) {
  _variant_t value;
  HRESULT hr = grid->GetValue(grid->CurrentRow(), _com_util::FromUtf8(column), &value);
  if (FAILED(hr)) return hr;
  std::string literal;
  if (FormatSqlLiteral(value, &literal)) *text = literal;
  return S_OK;
}

// Joins the selected rows' values into a list that fits inside IN (...). Rows holding 10, null and
// 12 give "10, 12". The caller must pass an empty string, because the separator depends on whether
// text is already there.
HRESULT CVktServiceUi::GetGridColumnValues(IServiceGridValues* grid, const std::string& column, std::string* text) {
  const std::wstring name = _com_util::FromUtf8(column);
  for (LONG row : grid->SelectedRows()) {
    _variant_t value;
    HRESULT hr = grid->GetValue(row, name, &value);
    if (FAILED(hr)) return hr;
    std::string literal;
    if (!FormatSqlLiteral(value, &literal)) continue;
    if (!text->empty()) *text += ", ";
    *text += literal;
  }
  return S_OK;
}
