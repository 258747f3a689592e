/*
 * Reads fiscal years and per-account totals from the books and turns a stored statement definition
 * into an in-memory recordset. The database groups and sums by account id; the sums are then
 * joined, keyed by account number and handed to the parsed formulas, whose results become currency
 * values. Computing a statement looks up the definition and both years first, then loads totals,
 * then builds a row for each position, so a failure on the way gives the caller no recordset. ADO
 * errors raised as exceptions are caught in the functions that return an HRESULT, while the
 * helpers let them through.
 */
#include "host/ledger/ledger_books.h"

#include <vector>

#include "host/data/sql_util.h"
#include "platform/base/fault_point.h"
#include "platform/com/comdef.h"
#include "platform/com/variant_util.h"

namespace esf::host::ledger {
namespace {

// A NULL sum counts as zero; a value that cannot become a 64-bit integer raises a _com_error for
// the caller's handler. The converted VARIANT holds a plain number, so it needs no clearing.
Grosze ToGrosze(const _variant_t& value) {
  if (VariantIsNull(value)) return 0;
  VARIANT whole;
  VariantInit(&whole);
  if (FAILED(VariantChangeType(&whole, &value, 0, VT_I8))) _com_issue_error(DISP_E_TYPEMISMATCH);
  return whole.llVal;
}

// The database sums the amounts in two parts, the billions of grosze and the rest, so that no sum of the books
// overflows there ("integer overflow" is no reason a person can act on); put together, a sum past what a whole
// number of grosze holds marks the account instead, and a position that takes it is refused naming itself.
constexpr Grosze kSplit = 1000000000;

[[nodiscard]] bool Joined(const _variant_t& high, const _variant_t& low, Grosze* out) {
  // Multiplying in 128 bits keeps a large high part from overflowing before the check. Example:
  // 12,345,678,901 grosze arrive as 12 and 345,678,901, and 12 * 1,000,000,000 + 345,678,901 gives
  // them back.
  const __int128 sum = __int128(ToGrosze(high)) * kSplit + ToGrosze(low);
  if (sum > INT64_MAX || sum < INT64_MIN) return false;
  *out = Grosze(sum);
  return true;
}

// The select of an account's sums: each amount column of rows (an account and those amounts, in whole grosze)
// summed in its two parts.
std::wstring SplitSums(const std::wstring& rows, int amounts) {
  // The account comes out as column 0 and each amount as a high and low pair, 1 and 2, then 3 and
  // 4; AddSums reads by these positions, so the order here must match it.
  std::wstring sql = L"SELECT a";
  for (int i = 1; i <= amounts; ++i) {
    const std::wstring column = L"g" + std::to_wstring(i);
    sql += L", SUM(" + column + L" / 1000000000), SUM(" + column + L" % 1000000000)";
  }
  return sql + L" FROM (" + rows + L") GROUP BY a";
}

[[nodiscard]] bool ReadYear(_Recordset* rs, FiscalYear* out) {
  // Without a row *out stays as it was, and the callers turn the false into S_FALSE.
  if (rs->GetState() != adStateOpen || rs->GetadoEOF()) return false;
  out->id = VariantToLong(rs->GetCollect(_variant_t(L"robr_Id")));
  out->name = VariantText(rs->GetCollect(_variant_t(L"robr_Nazwa")));
  out->first = static_cast<double>(rs->GetCollect(_variant_t(L"robr_DataOd")));
  out->last = static_cast<double>(rs->GetCollect(_variant_t(L"robr_DataDo")));
  return true;
}

// Sums are taken in whole grosze, so that many postings add up exactly.
void AddSums(_Connection* connection, const std::wstring& sql, LONG yearId, const std::map<LONG, std::wstring>& numbers,
             YearTotals* out, Grosze AccountTotals::*first, Grosze AccountTotals::*second) {
  _RecordsetPtr rs = QueryRecords(connection, sql, {_variant_t(yearId)});
  if (rs->GetState() != adStateOpen) return;
  for (; !rs->GetadoEOF(); rs->MoveNext()) {
    const auto account = numbers.find(VariantToLong(rs->GetCollect(_variant_t(LONG(0)))));
    if (account == numbers.end()) continue;
    // The entry is created on first use, so an account with turnover but no opening balance keeps
    // zeros for the latter, and one with neither gets no entry.
    AccountTotals& totals = (*out)[account->second];
    // A null second means the select has a single amount and no columns 3 and 4. When the first
    // join fails the second is not tried, since the mark alone makes Evaluate refuse a term that
    // takes the account.
    if (!Joined(rs->GetCollect(_variant_t(LONG(1))), rs->GetCollect(_variant_t(LONG(2))), &(totals.*first)) ||
        (second &&
         !Joined(rs->GetCollect(_variant_t(LONG(3))), rs->GetCollect(_variant_t(LONG(4))), &(totals.*second))))
      totals.beyondRange = true;
  }
}

}  // namespace

_variant_t CurrencyValue(Grosze amount) {
  _variant_t v;
  v.vt = VT_CY;
  // A currency VARIANT counts ten-thousandths, so 123.45, held as 12,345 grosze, becomes
  // 1,234,500. The product fits only for amounts within kMaxAmount, which Evaluate ensures for
  // formula results.
  v.cyVal.int64 = amount * 100;
  return v;
}

_variant_t NullValue() {
  _variant_t v;
  v.vt = VT_NULL;
  return v;
}

[[nodiscard]] HRESULT ReadFiscalYear(_Connection* connection, LONG id, FiscalYear* out) {
  try {
    _RecordsetPtr rs = QueryRecords(
        connection, L"SELECT robr_Id, robr_Nazwa, robr_DataOd, robr_DataDo FROM pd_RokObrotowy WHERE robr_Id = ?",
        {_variant_t(id)});
    return ReadYear(rs, out) ? S_OK : S_FALSE;
  } catch (const _com_error& e) {
    return KeepErrorInfo(e);
  }
}

[[nodiscard]] HRESULT PreviousFiscalYear(_Connection* connection, const FiscalYear& year, FiscalYear* out) {
  try {
    // Filled by hand because DATE is a double, and building a _variant_t from it directly would
    // give VT_R8 instead of a date.
    _variant_t start;
    start.vt = VT_DATE;
    start.date = year.first;
    _RecordsetPtr rs = QueryRecords(connection,
                                    L"SELECT robr_Id, robr_Nazwa, robr_DataOd, robr_DataDo FROM pd_RokObrotowy "
                                    L"WHERE robr_DataDo < ? ORDER BY robr_DataDo DESC LIMIT 1",
                                    {start});
    return ReadYear(rs, out) ? S_OK : S_FALSE;
  } catch (const _com_error& e) {
    return KeepErrorInfo(e);
  }
}

[[nodiscard]] HRESULT ReadYearTotals(_Connection* connection, LONG yearId, YearTotals* out) {
  out->clear();
  try {
    // Postings and balances refer to accounts by id while formulas match by number, so this map
    // must be full before the sums are read.
    std::map<LONG, std::wstring> numbers;
    _RecordsetPtr accounts = QueryRecords(connection, L"SELECT ks_Id, ks_Numer FROM ks_Konto");
    if (accounts->GetState() == adStateOpen)
      for (; !accounts->GetadoEOF(); accounts->MoveNext())
        numbers[VariantToLong(accounts->GetCollect(_variant_t(LONG(0))))] =
            VariantText(accounts->GetCollect(_variant_t(LONG(1))));
    AddSums(connection,
            SplitSums(L"SELECT bo_IdKonta AS a, CAST(ROUND(bo_Wn * 100) AS INTEGER) AS g1, "
                      L"CAST(ROUND(bo_Ma * 100) AS INTEGER) AS g2 FROM ks_BilansOtwarcia WHERE bo_IdRoku = ?",
                      2),
            yearId, numbers, out, &AccountTotals::openingDebit, &AccountTotals::openingCredit);
    // A posting has one amount and two accounts, so the same table is read twice: here by its
    // debit account, below by its credit account.
    AddSums(connection,
            SplitSums(L"SELECT zap_IdKontaWn AS a, CAST(ROUND(zap_Kwota * 100) AS INTEGER) AS g1 FROM ks_Zapis "
                      L"WHERE zap_IdRoku = ?",
                      1),
            yearId, numbers, out, &AccountTotals::debit, nullptr);
    AddSums(connection,
            SplitSums(L"SELECT zap_IdKontaMa AS a, CAST(ROUND(zap_Kwota * 100) AS INTEGER) AS g1 FROM ks_Zapis "
                      L"WHERE zap_IdRoku = ?",
                      1),
            yearId, numbers, out, &AccountTotals::credit, nullptr);
    return S_OK;
  } catch (const _com_error& e) {
    return KeepErrorInfo(e);
  }
}

[[nodiscard]] HRESULT ComputeStatement(_Connection* connection, LONG definitionId, LONG yearId, _Recordset** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  try {
    const _variant_t name =
        QueryValue(connection, L"SELECT sf_Nazwa FROM sf_Sprawozdanie WHERE sf_Id = ?", {_variant_t(definitionId)});
    if (name.vt == VT_EMPTY)
      return ComSetErrorInfo(
          E_INVALIDARG, (L"There is no host statement definition " + std::to_wstring(definitionId) + L".").c_str());
    FiscalYear year, previous;
    HRESULT hr = ReadFiscalYear(connection, yearId, &year);
    if (hr == S_FALSE)
      return ComSetErrorInfo(E_FAIL, (L"There is no fiscal year " + std::to_wstring(yearId) + L".").c_str());
    if (FAILED(hr)) return hr;
    hr = PreviousFiscalYear(connection, year, &previous);
    if (FAILED(hr)) return hr;
    // S_FALSE is not a failure here: the first year in the books has no predecessor, and its
    // statement is computed with W1 left NULL.
    const bool hasPrevious = hr == S_OK;
    YearTotals current, before;
    hr = ReadYearTotals(connection, year.id, &current);
    EsfFaultPoint("books:read");
    if (SUCCEEDED(hr) && hasPrevious) hr = ReadYearTotals(connection, previous.id, &before);
    if (FAILED(hr)) return hr;

    _RecordsetPtr rs;
    AdoCheck(rs.CreateInstance(CLSID_AdoRecordset), nullptr, IID__Recordset);
    FieldsPtr fields = rs->GetFields();
    constexpr LONG kNullable = adFldIsNullable | adFldMayBeNull | adFldUpdatable;
    // Fields are appended before Open, which with no source or connection makes a recordset that
    // lives in memory.
    fields->Append(L"IdXmlDef", adInteger, -1, kNullable);
    fields->Append(L"Level", adInteger, -1, kNullable);
    fields->Append(L"W2", adCurrency, -1, kNullable);
    fields->Append(L"W1", adCurrency, -1, kNullable);
    fields->Append(L"E1", adVarWChar, 250, kNullable);
    rs->Open(vtMissing, vtMissing, adOpenStatic, adLockBatchOptimistic, adCmdUnspecified);

    _RecordsetPtr positions = QueryRecords(connection,
                                           L"SELECT sfp_Lp, sfp_IdXmlDef, sfp_Poziom, sfp_Nazwa, sfp_Formula "
                                           L"FROM sf_Pozycja WHERE sfp_IdSprawozdania = ? ORDER BY sfp_Lp",
                                           {_variant_t(definitionId)});
    for (; positions->GetState() == adStateOpen && !positions->GetadoEOF(); positions->MoveNext()) {
      Formula formula;
      std::wstring why;
      // One bad formula ends the whole statement: the rows added so far go with rs, and *out is
      // still null.
      if (!Formula::Parse(VariantText(positions->GetCollect(_variant_t(L"sfp_Formula"))), &formula, &why))
        return ComSetErrorInfo(
            E_FAIL, (L"Position " + std::to_wstring(VariantToLong(positions->GetCollect(_variant_t(L"sfp_Lp")))) +
                     L" of the host statement definition \"" + VariantText(name) + L"\": " + why + L".")
                        .c_str());
      const _variant_t id = positions->GetCollect(_variant_t(L"sfp_IdXmlDef"));
      const std::wstring title = VariantText(positions->GetCollect(_variant_t(L"sfp_Nazwa")));
      // A sum past what an amount holds is refused, never wrapped onto another amount.
      Grosze now = 0, then = 0;
      const auto refused = [&](const FiscalYear& fiscal) {
        return ComSetErrorInfo(
            E_FAIL,
            (L"Position " + std::to_wstring(VariantToLong(positions->GetCollect(_variant_t(L"sfp_Lp")))) +
             L" of the host statement definition \"" + VariantText(name) + L"\": its amount for the fiscal year " +
             fiscal.name + L" leaves the range of an amount (at most 922337203685477.58 either way).")
                .c_str());
      };
      if (!formula.Empty() && !formula.Evaluate(current, &now)) return refused(year);
      if (!formula.Empty() && hasPrevious && !formula.Evaluate(before, &then)) return refused(previous);
      rs->AddNew();
      rs->PutCollect(L"IdXmlDef", VariantIsNull(id) ? NullValue() : _variant_t(VariantToLong(id)));
      rs->PutCollect(L"Level", _variant_t(VariantToLong(positions->GetCollect(_variant_t(L"sfp_Poziom")))));
      // NULL tells a position without a formula from one whose accounts add up to zero or match
      // nothing, which gets 0.
      rs->PutCollect(L"W2", formula.Empty() ? NullValue() : CurrencyValue(now));
      rs->PutCollect(L"W1", formula.Empty() || !hasPrevious ? NullValue() : CurrencyValue(then));
      rs->PutCollect(L"E1", title.empty() ? NullValue() : _variant_t(title.c_str()));
      rs->Update();
    }
    // The last AddNew left the cursor on the final row, and MoveFirst on an empty recordset would
    // raise an error.
    if (rs->GetRecordCount() > 0) rs->MoveFirst();
    *out = rs.Detach();
    return S_OK;
  } catch (const _com_error& e) {
    return KeepErrorInfo(e);
  }
}

}  // namespace esf::host::ledger
