/*
 * Answers yes-or-no, count and text questions about stored rows with short SELECTs whose question
 * marks are bound by position. Every question ends in FirstValue, which runs the command and takes
 * one value; Count sits on top of it for the COUNT queries, while the two functions that return
 * text read the variant themselves. Nothing is cached, so each call asks the database again.
 */
#include "statement/stored_checks.h"

#include "platform/com/comdef.h"
#include "platform/com/runtime.h"
#include "platform/com/variant_util.h"

namespace {

// The first value of the text command's first row, run with the parameters (VT_EMPTY when no row).
_variant_t FirstValue(_Connection* connection, const wchar_t* sql, std::initializer_list<_variant_t> values) {
  _CommandPtr command;
  AdoCheck(command.CreateInstance(CLSID_AdoCommand), nullptr, IID__Command);
  command->PutRefActiveConnection(connection);
  command->PutCommandType(adCmdText);
  command->PutCommandText(sql);
  // Parameters are bound in list order, so the list must follow the order of the question marks in
  // the SQL. A value that is not VT_BSTR goes out as a four-byte integer, so pass only LONG or
  // text.
  for (const _variant_t& value : values)
    command->GetParameters()->Append(command->CreateParameter(L"", value.vt == VT_BSTR ? adVarWChar : adInteger,
                                                              adParamInput, value.vt == VT_BSTR ? -1 : 4, value));
  _RecordsetPtr rows = command->Execute(nullptr, nullptr, LONG(adCmdText));
  // The state is tested before EOF because ADO raises an error when a closed recordset is asked
  // for its position.
  if (!rows || rows->GetState() != adStateOpen || rows->GetadoEOF()) return _variant_t();
  return rows->GetCollect(_variant_t(0L));
}

LONG Count(_Connection* connection, const wchar_t* sql, std::initializer_list<_variant_t> values) {
  const _variant_t count = FirstValue(connection, sql, values);
  return VariantIsNull(count) ? 0 : VariantToLongChecked(count);
}

}  // namespace

bool StatementStored(_Connection* connection, LONG headerId) {
  return Count(connection, L"SELECT COUNT(1) FROM es_SprawozdanieFinNaglowek WHERE sfn_Id = ?",
               {_variant_t(headerId)}) > 0;
}

// The element's own id is left out so that saving it again does not count as a duplicate: if
// element 7 is the only one of its kind, the count is 0 and the answer false.
bool OtherPartOfKindStored(_Connection* connection, LONG headerId, LONG kind, LONG elementId) {
  return Count(connection,
               L"SELECT COUNT(1) FROM es_SprawozdanieFinElement WHERE sfe_IdNaglowka = ? AND sfe_Rodzaj = ? AND "
               L"sfe_Id <> ?",
               {_variant_t(headerId), _variant_t(kind), _variant_t(elementId)}) > 0;
}

bool StatementNameTaken(_Connection* connection, const std::wstring& name, LONG headerId) {
  return Count(connection, L"SELECT COUNT(1) FROM es_SprawozdanieFinNaglowek WHERE sfn_Nazwa = ? AND sfn_Id <> ?",
               {_variant_t(name.c_str()), _variant_t(headerId)}) > 0;
}

// An approved statement without a date gives "-", which keeps it apart from the empty text of an
// unapproved one.
std::wstring StoredApproval(_Connection* connection, LONG headerId) {
  const _variant_t date = FirstValue(connection,
                                     L"SELECT COALESCE(CAST(sfn_DataZatwierdzenia AS TEXT), '-') FROM "
                                     L"es_SprawozdanieFinNaglowek WHERE sfn_Id = ? AND sfn_Zatwierdzony",
                                     {_variant_t(headerId)});
  return date.vt == VT_BSTR && date.bstrVal ? std::wstring(date.bstrVal) : std::wstring();
}

LONG StoredSendingCount(_Connection* connection, LONG headerId) {
  return Count(connection, L"SELECT COUNT(1) FROM es_WysylkaElektroniczna WHERE sfw_IdNaglowka = ?",
               {_variant_t(headerId)});
}

// NULL and '' both count as no reference number; once a number is stored, the answer is false even
// for the same digest.
bool StoredRecordedSending(_Connection* connection, LONG headerId, const std::wstring& digest) {
  return Count(connection,
               L"SELECT COUNT(1) FROM es_WysylkaElektroniczna WHERE sfw_IdNaglowka = ? AND sfw_SkrotWysylki = ? AND "
               L"COALESCE(sfw_NrReferencyjny, '') = ''",
               {_variant_t(headerId), _variant_t(digest.c_str())}) > 0;
}

std::wstring StoredReferenceNumber(_Connection* connection, LONG headerId) {
  const _variant_t number =
      FirstValue(connection, L"SELECT sfw_NrReferencyjny FROM es_WysylkaElektroniczna WHERE sfw_IdNaglowka = ?",
                 {_variant_t(headerId)});
  // A NULL number arrives as VT_NULL, not VT_BSTR, so it gives the same empty text as a missing
  // row.
  return number.vt == VT_BSTR && number.bstrVal ? std::wstring(number.bstrVal) : std::wstring();
}
