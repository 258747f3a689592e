// Typed reads of one column of a recordset's current row. These readers raise _com_error (a missing
// recordset E_POINTER, a missing column ADO's item-not-found, no current row, a value that does not
// convert); the getters of CComVktObject wrap them and answer an HRESULT. A NULL column reads as the
// type's empty value: 0, false, date 0 (1899-12-30 00:00, valid), the empty text.
#pragma once

#include <string>

#include "platform/ado/ado.h"
#include "platform/mfc/oledate.h"

// The column's value as it is (VT_NULL for NULL).
_variant_t ReadFieldVariant(_Recordset* rs, const std::wstring& column);
void ReadFieldLong(_Recordset* rs, const std::wstring& column, LONG* value);
void ReadFieldShort(_Recordset* rs, const std::wstring& column, SHORT* value);
void ReadFieldDate(_Recordset* rs, const std::wstring& column, COleDateTime* value);
void ReadFieldBool(_Recordset* rs, const std::wstring& column, bool* value);
void ReadFieldDouble(_Recordset* rs, const std::wstring& column, double* value);
void ReadFieldStringW(_Recordset* rs, const std::wstring& column, std::wstring* value);
// 8-bit text (the process's 8-bit text, UTF-8).
void ReadFieldString(_Recordset* rs, const std::wstring& column, std::string* value);
// A new BSTR owned by the caller; an empty, non-null one for NULL.
void ReadFieldBstr(_Recordset* rs, const std::wstring& column, BSTR* value);
