// A printout's recordset read back as the report templates see it: each row's texts by field name, Null
// kept apart from an empty text.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/ado/ado.h"
#include "platform/com/comdef.h"

namespace printtest {

typedef std::optional<std::string> Cell;  // nullopt: Null
typedef std::map<std::string, Cell> Row;
typedef std::vector<Row> Rows;

inline Rows ReadRows(_Recordset* rs) {
  Rows rows;
  if (rs->GetBOF() && rs->GetadoEOF()) return rows;
  FieldsPtr fields = rs->GetFields();
  for (rs->MoveFirst(); !rs->GetadoEOF(); rs->MoveNext()) {
    Row& row = rows.emplace_back();
    for (LONG i = 0; i < fields->GetCount(); ++i) {
      FieldPtr f = fields->GetItem(_variant_t(i));
      _variant_t v = f->GetValue();
      if (v.vt != VT_NULL && v.vt != VT_BSTR) v.ChangeType(VT_BSTR);
      row[_com_util::ToUtf8(std::wstring(f->GetName()))] =
          v.vt == VT_NULL ? Cell() : Cell(_com_util::ToUtf8(v.bstrVal, SysStringLen(v.bstrVal)));
    }
  }
  return rows;
}

}  // namespace printtest
