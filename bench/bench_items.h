// The table of the list benchmarks: `items` with 10,000 rows of every column kind a list shows, and the
// yardstick's straight read of a recordset.
#pragma once

#include <string>

#include "bench_must.h"
#include "platform/ado/ado.h"

namespace esf_bench {

constexpr int kItemRows = 10000;

// Creates the table on the connection and fills it.
inline void CreateItems(_Connection* c) {
  c->Execute(
      L"CREATE TABLE items (Id INT PRIMARY KEY, Name NVARCHAR(50), Amount MONEY, Created DATETIME, "
      L"Level INT, Chosen BIT, Note NVARCHAR(200))",
      nullptr, adCmdText | adExecuteNoRecords);
  _RecordsetPtr rs;
  bench::Must(rs.CreateInstance(CLSID_AdoRecordset), "rs.CreateInstance(CLSID_AdoRecordset)");
  rs->PutCursorLocation(adUseClient);
  rs->Open(L"SELECT * FROM items WHERE 1 = 0", _variant_t(static_cast<IUnknown*>(c)), adOpenKeyset,
           adLockBatchOptimistic, adCmdText);
  for (int i = 1; i <= kItemRows; ++i) {
    rs->AddNew();
    rs->PutCollect(L"Id", _variant_t(LONG(i)));
    rs->PutCollect(L"Name", _variant_t((L"Pozycja sprawozdania " + std::to_wstring((i * 7919) % kItemRows)).c_str()));
    rs->PutCollect(L"Amount", _variant_t(double(i % 977) * 12.34));
    rs->PutCollect(L"Created", _variant_t(43466.0 + i % 365, VT_DATE));
    rs->PutCollect(L"Level", _variant_t(LONG(i % 5)));
    rs->PutCollect(L"Chosen", _variant_t(i % 2 == 0));
    if (i % 3) rs->PutCollect(L"Note", _variant_t((L"Uwagi do pozycji " + std::to_wstring(i * 7)).c_str()));
  }
  rs->UpdateBatch();
}

// Reads every field of every row, as the yardstick of a list.
inline size_t ReadAll(_Recordset* rs) {
  FieldsPtr fields = rs->GetFields();
  const LONG count = fields->GetCount();
  size_t sum = 0;
  for (; !rs->GetadoEOF(); rs->MoveNext())
    for (LONG i = 0; i < count; ++i) sum += fields->GetItem(i)->GetValue().vt;
  return sum;
}

}  // namespace esf_bench
