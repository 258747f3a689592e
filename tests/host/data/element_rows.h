// Element rows read straight from the database as the data factory reads them for an object: each with its
// part whole in sfe_XML, from the part's pieces.
#pragma once

#include <string>
#include <vector>

#include "host/data/object_sets.h"

namespace esf_test {

inline _RecordsetPtr ElementRowsWithParts(_Connection* cn, const std::wstring& condition,
                                          const std::vector<_variant_t>& values = {}) {
  static VKT_RECORDSET_DESC d = {0,    VKT_SET_MAIN, 0, L"Eleme", L"es_SprawozdanieFinElement", L"sfe_Id", L"",
                                 L"*", L"",          0, 0};
  _RecordsetPtr rows = esf::host::sets::OpenClient(
      cn, esf::host::sets::SelectFrom(d) + L" WHERE " + condition + L" ORDER BY sfe_Id", values, adLockBatchOptimistic);
  esf::host::sets::FillPieces(cn, d, rows);
  return rows;
}

}  // namespace esf_test
