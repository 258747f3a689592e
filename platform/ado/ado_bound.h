// A text command with its values bound to the '?' markers in order: the one way the module and the host
// hand a value from outside (a file, a cell, a person's entry) to SQL.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/ado/ado.h"

// Texts compared without regard to case, as the lookups, the pick lists and the dictionaries compare them: the
// letters A to Z and the Polish capitals folded to lower case. AdoFoldedSql is the SQL of an expression folded
// so (in SQLite's own functions, which any program writing the file has: the host's indexes on folded texts
// are made on this form, character for character), AdoFoldedText the same in C++.
std::wstring AdoFoldedSql(const std::wstring& expression);
std::wstring AdoFoldedText(std::wstring text);

// The ADO type a value is bound as: whole numbers as integers (wider ones as big integers), fractions as
// doubles, money, dates, truth values, text, bytes; any other as an integer, for the engine to convert.
DataTypeEnum AdoTypeOfVariant(const VARIANT& value);
// A text command on connection with values bound in order, each as its own type and size. A failure
// raises a _com_error with the ADO layer's error information.
_CommandPtr AdoBoundCommand(_Connection* connection, const std::wstring& sql, const std::vector<_variant_t>& values);
// The command's rows (a failure raises as above).
_RecordsetPtr AdoBoundQuery(_Connection* connection, const std::wstring& sql, const std::vector<_variant_t>& values);
// The rows of a text that came from outside the program (a definition's SQL, a lookup's): refused, with
// AdoCheckReadOnlySelect's error information, unless it is exactly one read-only SELECT, and run while the
// connection cannot write at all (SQLite's query_only), as a static client-side recordset, within the
// connection's bounds or, where it has none, kAdoPersonQueryLimits. A failure raises as above; a query
// stopped at a bound raises DB_E_ABORTLIMITREACHED, its description the reason in the person's words.
// values are bound to the text's '?' markers in order, as AdoBoundCommand binds them.
_RecordsetPtr AdoReadOnlyQuery(_Connection* connection, const std::wstring& sql,
                               const std::vector<_variant_t>& values = {});
// The same query's rows handed to eachRow one by one as they are read (the values as the recordset's fields
// would give them), none kept: for a list that holds them itself. The checks, the bounds (a row counts as if
// it were kept) and the failures are AdoReadOnlyQuery's; a failure may come after rows were handed on.
// eachRow must not throw. With maxRows, at most that many rows are read (0: all).
void AdoReadOnlyRows(_Connection* connection, const std::wstring& sql,
                     const std::function<void(const VARIANT* values, size_t count)>& eachRow, size_t maxRows = 0);
