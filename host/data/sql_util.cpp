#include "host/data/sql_util.h"

#include "platform/com/variant_util.h"

namespace esf::host {

DataTypeEnum AdoTypeOfVariant(const VARIANT& value) {
  switch (value.vt) {
    case VT_I2:
    case VT_I4:
    case VT_INT:
    case VT_UI1:
    case VT_UI2:
    case VT_I1:
      return adInteger;
    case VT_UI4:
    case VT_UINT:
    case VT_I8:
    case VT_UI8:
      return adBigInt;
    case VT_R4:
    case VT_R8:
      return adDouble;
    case VT_CY:
      return adCurrency;
    case VT_DATE:
      return adDate;
    case VT_BOOL:
      return adBoolean;
    case VT_BSTR:
      return adVarWChar;
    case VT_ARRAY | VT_UI1:
      return adVarBinary;
    default:
      return adInteger;
  }
}

_CommandPtr MakeCommand(_Connection* connection, const std::wstring& sql, const std::vector<_variant_t>& values) {
  _CommandPtr command;
  AdoCheck(command.CreateInstance(CLSID_AdoCommand), nullptr, IID__Command);
  command->PutRefActiveConnection(connection);
  command->PutCommandText(sql.c_str());
  command->PutCommandType(adCmdText);
  ParametersPtr parameters = command->GetParameters();
  for (const _variant_t& value : values) {
    LONG size = -1;
    if (value.vt == VT_BSTR) size = value.bstrVal ? LONG(SysStringLen(value.bstrVal)) + 1 : 1;
    parameters->Append(command->CreateParameter(L"", AdoTypeOfVariant(value), adParamInput, size, value));
  }
  return command;
}

_RecordsetPtr QueryRecords(_Connection* connection, const std::wstring& sql, const std::vector<_variant_t>& values) {
  return MakeCommand(connection, sql, values)->Execute(nullptr, nullptr, adCmdText);
}

namespace {
LONG Execute(_Command* command) {
  _variant_t affected;
  command->Execute(&affected, nullptr, LONG(adCmdText) | LONG(adExecuteNoRecords));
  return affected.vt == VT_I4 ? affected.lVal : 0;
}
}  // namespace

LONG ExecuteSql(_Connection* connection, const std::wstring& sql, const std::vector<_variant_t>& values) {
  return Execute(MakeCommand(connection, sql, values));
}

LONG ExecuteSqlTaking(_Connection* connection, const std::wstring& sql, std::vector<_variant_t>&& values) {
  _CommandPtr command = MakeCommand(connection, sql, values);
  std::vector<_variant_t>().swap(values);
  return Execute(command);
}

_variant_t QueryValue(_Connection* connection, const std::wstring& sql, const std::vector<_variant_t>& values) {
  _RecordsetPtr rs = QueryRecords(connection, sql, values);
  if (!rs || rs->GetState() != adStateOpen || rs->GetadoEOF()) return _variant_t();
  return rs->GetCollect(_variant_t(0));
}

std::wstring VariantText(const VARIANT& value) {
  return value.vt == VT_BSTR && value.bstrVal ? std::wstring(value.bstrVal, SysStringLen(value.bstrVal))
                                              : std::wstring();
}

[[nodiscard]] HRESULT KeepErrorInfo(const _com_error& e) {
  IErrorInfo* info = e.ErrorInfo();
  if (info) {
    SetErrorInfo(0, info);
    info->Release();
  }
  return e.Error();
}

bool VariantIsNullOrEmpty(const VARIANT& value) { return ::VariantIsNull(value); }

LONG VariantToLong(const VARIANT& value) { return VariantToLongOr(value, 0); }

}  // namespace esf::host
