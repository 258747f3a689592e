// The host's books as the statement source reads them: fiscal years, a year's totals per account, and
// a host statement definition computed into the source recordset of a new statement element.
#pragma once

#include <string>

#include "host/ledger/formula.h"
#include "platform/ado/ado.h"

namespace esf::host::ledger {

struct FiscalYear {
  LONG id = 0;
  std::wstring name;
  DATE first = 0, last = 0;
};

// An amount as the currency VARIANT the ledger's tables and the source recordset hold.
_variant_t CurrencyValue(Grosze amount);
// The database NULL.
_variant_t NullValue();

// The fiscal year of that id; S_FALSE when there is none.
[[nodiscard]] HRESULT ReadFiscalYear(_Connection* connection, LONG id, FiscalYear* out);
// The year that ends last before the given one starts; S_FALSE when there is none.
[[nodiscard]] HRESULT PreviousFiscalYear(_Connection* connection, const FiscalYear& year, FiscalYear* out);
// The opening balances and turnovers of every account with any in the year (queries by the year's id).
[[nodiscard]] HRESULT ReadYearTotals(_Connection* connection, LONG yearId, YearTotals* out);

// Computes host statement definition definitionId (sf_Sprawozdanie.sf_Id) for fiscal year yearId: one
// row per position in sfp_Lp order with IdXmlDef (NULL for a user row), Level, W2 (the year), W1 (the
// year before; NULL when there is none) as currency, E1 (the title, NULL when empty). A position with
// an empty formula has no amounts. Failures (no such definition or year, a stored formula that does not
// parse) come back with COM error information naming what failed.
[[nodiscard]] HRESULT ComputeStatement(_Connection* connection, LONG definitionId, LONG yearId, _Recordset** out);

}  // namespace esf::host::ledger
