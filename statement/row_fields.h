// The fields of a recordset's current row by column name, as the statement code reads and writes them:
// every failure of the recordset or of a conversion is answered as its HRESULT.
#pragma once

#include <string>

#include "platform/ado/ado.h"
#include "platform/com/com.h"

namespace RowFields {

HRESULT Field(_Recordset* recordset, const wchar_t* column, FieldPtr& field);
// value must be an initialised VARIANT; it is cleared first.
HRESULT Get(_Recordset* recordset, const wchar_t* column, VARIANT* value);
HRESULT Put(_Recordset* recordset, const wchar_t* column, const VARIANT& value);
HRESULT PutLong(_Recordset* recordset, const wchar_t* column, long value);
HRESULT PutBool(_Recordset* recordset, const wchar_t* column, bool value);
HRESULT PutText(_Recordset* recordset, const wchar_t* column, const std::wstring& value);

// An integer column; NULL reads as 0 (an unset kind or version finds no definition).
HRESULT GetLong(_Recordset* recordset, const wchar_t* column, long& out);
// A date column; NULL sets isNull and leaves out as it was.
HRESULT GetDate(_Recordset* recordset, const wchar_t* column, DATE& out, bool& isNull);
// A column as text; NULL reads as the empty text.
HRESULT GetText(_Recordset* recordset, const wchar_t* column, std::wstring& out);

}  // namespace RowFields
