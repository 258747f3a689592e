/*
 * Runs parameterised SQL over ADO and converts values and errors for callers. Reads go through
 * QueryRecords, on which QueryValue builds; both writing functions bind a command and pass it to
 * the local Execute. Nothing is kept between calls.
 */
#include "host/data/sql_util.h"

#include "platform/com/variant_util.h"

namespace esf::host {

_RecordsetPtr QueryRecords(_Connection* connection, const std::wstring& sql, const std::vector<_variant_t>& values) {
  return AdoBoundQuery(connection, sql, values);
}

namespace {
LONG Execute(_Command* command) {
  _variant_t affected;
  command->Execute(&affected, nullptr, LONG(adCmdText) | LONG(adExecuteNoRecords));
  // A count that does not come back as VT_I4 is reported as 0, so 0 does not prove that no row
  // changed.
  return affected.vt == VT_I4 ? affected.lVal : 0;
}
}  // namespace

LONG ExecuteSql(_Connection* connection, const std::wstring& sql, const std::vector<_variant_t>& values) {
  return Execute(AdoBoundCommand(connection, sql, values));
}

LONG ExecuteSqlTaking(_Connection* connection, const std::wstring& sql, std::vector<_variant_t>&& values) {
  _CommandPtr command = AdoBoundCommand(connection, sql, values);
  std::vector<_variant_t>().swap(values);
  return Execute(command);
}

_variant_t QueryValue(_Connection* connection, const std::wstring& sql, const std::vector<_variant_t>& values) {
  _RecordsetPtr rs = QueryRecords(connection, sql, values);
  // The state is tested before EOF because ADO raises an error when EOF is read on a closed
  // recordset.
  if (!rs || rs->GetState() != adStateOpen || rs->GetadoEOF()) return _variant_t();
  return rs->GetCollect(_variant_t(0));
}

std::wstring VariantText(const VARIANT& value) {
  // The BSTR's own length keeps any embedded null characters.
  return value.vt == VT_BSTR && value.bstrVal ? std::wstring(value.bstrVal, SysStringLen(value.bstrVal))
                                              : std::wstring();
}

[[nodiscard]] HRESULT KeepErrorInfo(const _com_error& e) {
  IErrorInfo* info = e.ErrorInfo();
  if (info) {
    SetErrorInfo(0, info);
    // ErrorInfo() returned an added reference, and SetErrorInfo holds its own.
    info->Release();
  }
  return e.Error();
}

bool VariantIsNullOrEmpty(const VARIANT& value) { return ::VariantIsNull(value); }

LONG VariantToLong(const VARIANT& value) { return VariantToLongOr(value, 0); }

}  // namespace esf::host
