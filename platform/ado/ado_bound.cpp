/*
 * Turns a list of VARIANT values into typed parameters of a text command. AdoBoundCommand takes
 * each parameter's type from AdoTypeOfVariant and appends them in list order; AdoBoundQuery runs
 * such a command and returns its recordset. The values do not become part of the SQL text.
 */
#include "platform/ado/ado_bound.h"

#include <algorithm>

DataTypeEnum AdoTypeOfVariant(const VARIANT& value) {
  switch (value.vt) {
    case VT_I2:
    case VT_I4:
    case VT_INT:
    case VT_UI1:
    case VT_UI2:
    case VT_I1:
      return adInteger;
    // Unsigned 32-bit values go to the wider type because they can exceed a signed 32-bit integer,
    // as 4,000,000,000 does.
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

_CommandPtr AdoBoundCommand(_Connection* connection, const std::wstring& sql, const std::vector<_variant_t>& values) {
  _CommandPtr command;
  AdoCheck(command.CreateInstance(CLSID_AdoCommand), nullptr, IID__Command);
  command->PutRefActiveConnection(connection);
  command->PutCommandText(sql.c_str());
  command->PutCommandType(adCmdText);
  ParametersPtr parameters = command->GetParameters();
  for (const _variant_t& value : values) {
    // A text is sized by its length, at least one; any other value by its type.
    const LONG size =
        value.vt == VT_BSTR ? std::max<LONG>(1, value.bstrVal ? LONG(SysStringLen(value.bstrVal)) : 0) : -1;
    // The parameters are unnamed, which lets the collection accept any number of them, since it
    // refuses repeats of non-empty names. The order of appending is therefore what ties a value to
    // its marker.
    parameters->Append(command->CreateParameter(L"", AdoTypeOfVariant(value), adParamInput, size, value));
  }
  return command;
}

_RecordsetPtr AdoBoundQuery(_Connection* connection, const std::wstring& sql, const std::vector<_variant_t>& values) {
  return AdoBoundCommand(connection, sql, values)->Execute(nullptr, nullptr, adCmdText);
}
