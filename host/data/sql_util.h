// Small helpers of the host's data code: parameterised statements on an ADO connection. Values always
// travel as bound parameters.
#pragma once

#include <string>
#include <vector>

#include "platform/ado/ado.h"
#include "platform/ado/ado_bound.h"
#include "platform/com/comdef.h"

namespace esf::host {

// Commands with bound values are made by AdoBoundCommand (platform/ado/ado_bound.h).
_RecordsetPtr QueryRecords(_Connection* connection, const std::wstring& sql,
                           const std::vector<_variant_t>& values = {});
LONG ExecuteSql(_Connection* connection, const std::wstring& sql, const std::vector<_variant_t>& values = {});
// The same with the values handed over: they are let go once the command holds its own, so that a large
// value is not held by the caller's list as well while the statement runs.
LONG ExecuteSqlTaking(_Connection* connection, const std::wstring& sql, std::vector<_variant_t>&& values);
// First column of the first row, or VT_EMPTY when there is no row.
_variant_t QueryValue(_Connection* connection, const std::wstring& sql, const std::vector<_variant_t>& values = {});

// The text of a VT_BSTR value; empty for any other.
std::wstring VariantText(const VARIANT& value);

// The failure's HRESULT, with its error information made the thread's again for the caller's report.
[[nodiscard]] HRESULT KeepErrorInfo(const _com_error& e);

// A VARIANT as a LONG (0 for empty, null or unconvertible values).
LONG VariantToLong(const VARIANT& value);
bool VariantIsNullOrEmpty(const VARIANT& value);

}  // namespace esf::host
