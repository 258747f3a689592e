// Builders for the XmlDef records of the introductions of every kind: one call per element in document
// order.
#pragma once

#include <vector>

#include "definitions/xmldef.h"
#include "platform/com/com.h"

namespace wezly {

// A group: no page, no value of its own.
inline XmlDef Group(int32_t level, const wchar_t* element, bool required) {
  return XmlDef(level, 0, 0, 0, VT_NULL, ESF_SRC_TYPED, element, L"", required, L"", L"", L"", nullptr, "");
}

// A value edited in a control, optionally filled from a host field.
inline XmlDef Field(int32_t level, const wchar_t* element, int32_t page, int32_t control, int32_t condition, VARTYPE vt,
                    const wchar_t* hostField, bool required, int32_t source = ESF_SRC_TYPED) {
  return XmlDef(level, page, control, condition, vt, source, element, hostField, required, L"", L"", L"", nullptr, "");
}

// The dates of an introduction, on the kind's page of dates: the limited duration (tns:P_2, switched on by
// 7010) and the period the statement covers (tns:P_3), which is the statement's own.
inline void Dates(std::vector<XmlDef>& v, int32_t page) {
  v.push_back(Field(2, L"tns:P_2", page, 0, 7010, VT_NULL, L"", false));
  v.push_back(Field(3, L"dtsf:DataOd", page, 16639, 0, VT_DATE, L"", true));
  v.push_back(Field(3, L"dtsf:DataDo", page, 16640, 7029, VT_DATE, L"", false));
  v.push_back(Field(3, L"dtsf:DataDoOpis", page, 7031, 7030, VT_BSTR, L"", false));
  v.push_back(Group(2, L"tns:P_3", true));
  v.push_back(Field(3, L"dtsf:DataOd", page, 7012, 0, VT_DATE, L"sfn_OkresOd", true));
  v.push_back(Field(3, L"dtsf:DataDo", page, 7013, 0, VT_DATE, L"sfn_OkresDo", true));
}

// The going concern (tns:P_5) of an introduction, on the page "Kontynuacja działalności" of every kind.
inline void GoingConcern(std::vector<XmlDef>& v) {
  constexpr int32_t kPageKontynuacja = 26239;
  v.push_back(Group(2, L"tns:P_5", true));
  v.push_back(Field(3, L"tns:P_5A", kPageKontynuacja, 7011, 0, VT_BOOL, L"", true));
  v.push_back(Field(3, L"tns:P_5B", kPageKontynuacja, 7048, 0, VT_BOOL, L"", true));
  v.push_back(Field(3, L"tns:P_5C", kPageKontynuacja, 7013, 7048, VT_BSTR, L"", false));
}

}  // namespace wezly
