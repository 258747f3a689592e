// The fields of a recordset's current row by column name, as the statement code reads and writes them:
// every failure of the recordset or of a conversion is answered as its HRESULT.
#pragma once

#include <string>

#include "platform/ado/ado.h"
#include "platform/com/com.h"

namespace RowFields {

[[nodiscard]] HRESULT Field(_Recordset* recordset, const wchar_t* column, FieldPtr& field);
// value must be an initialised VARIANT; it is cleared first.
[[nodiscard]] HRESULT Get(_Recordset* recordset, const wchar_t* column, VARIANT* value);
[[nodiscard]] HRESULT Put(_Recordset* recordset, const wchar_t* column, const VARIANT& value);
[[nodiscard]] HRESULT PutLong(_Recordset* recordset, const wchar_t* column, long value);
[[nodiscard]] HRESULT PutBool(_Recordset* recordset, const wchar_t* column, bool value);
[[nodiscard]] HRESULT PutText(_Recordset* recordset, const wchar_t* column, const std::wstring& value);

// An integer column; NULL reads as 0 (an unset kind or version finds no definition).
[[nodiscard]] HRESULT GetLong(_Recordset* recordset, const wchar_t* column, long& out);
// A date column; NULL sets isNull and leaves out as it was.
[[nodiscard]] HRESULT GetDate(_Recordset* recordset, const wchar_t* column, DATE& out, bool& isNull);
// A column as text; NULL reads as the empty text.
[[nodiscard]] HRESULT GetText(_Recordset* recordset, const wchar_t* column, std::wstring& out);

}  // namespace RowFields
