// The introductions' blocks that every kind builds alike, as named rows in document order.
#pragma once

#include <vector>

#include "definitions/kontrolki.h"
#include "definitions/xmldef.h"
#include "platform/com/com.h"

namespace wezly {

// The identifier of 1-0E: the group holding NIP or KRS, both in edit 16649, written by the radio chosen (7018 for
// NIP, 7019 for KRS).
inline void NipOrKrs(std::vector<XmlDef>& v, const wchar_t* group, int32_t page) {
  v.push_back(XmlDef({.level = 3, .element = group, .required = true}));
  v.push_back(XmlDef({.level = 4,
                      .element = L"dtsf:NIP",
                      .page = page,
                      .control = ESF_CTRL_NIP_LUB_KRS,
                      .condition = ESF_CTRL_RADIO_NIP,
                      .vt = VT_BSTR,
                      .hostField = L"adr_NIP"}));
  v.push_back(XmlDef({.level = 4,
                      .element = L"dtsf:KRS",
                      .page = page,
                      .control = ESF_CTRL_NIP_LUB_KRS,
                      .condition = ESF_CTRL_RADIO_KRS,
                      .vt = VT_BSTR,
                      .hostField = L"Krs"}));
}

// The dates of an introduction, on the kind's page of dates: the limited duration (tns:P_2, switched on by
// 7010) and the period the statement covers (tns:P_3), which is the statement's own.
inline void Dates(std::vector<XmlDef>& v, int32_t page) {
  v.push_back(XmlDef({.level = 2, .element = L"tns:P_2", .page = page, .condition = ESF_CTRL_CZAS_OGRANICZONY}));
  v.push_back(XmlDef({.level = 3,
                      .element = L"dtsf:DataOd",
                      .page = page,
                      .control = ESF_CTRL_CZAS_OD,
                      .vt = VT_DATE,
                      .required = true}));
  v.push_back(XmlDef({.level = 3,
                      .element = L"dtsf:DataDo",
                      .page = page,
                      .control = ESF_CTRL_CZAS_DO,
                      .condition = ESF_CTRL_CZAS_DO_DATA,
                      .vt = VT_DATE}));
  v.push_back(XmlDef({.level = 3,
                      .element = L"dtsf:DataDoOpis",
                      .page = page,
                      .control = ESF_CTRL_CZAS_DO_OPIS,
                      .condition = ESF_CTRL_CZAS_DO_OPISOWO,
                      .vt = VT_BSTR}));
  v.push_back(XmlDef({.level = 2, .element = L"tns:P_3", .required = true}));
  v.push_back(XmlDef({.level = 3,
                      .element = L"dtsf:DataOd",
                      .page = page,
                      .control = ESF_CTRL_OKRES_OD,
                      .vt = VT_DATE,
                      .hostField = L"sfn_OkresOd",
                      .required = true}));
  v.push_back(XmlDef({.level = 3,
                      .element = L"dtsf:DataDo",
                      .page = page,
                      .control = ESF_CTRL_OKRES_DO,
                      .vt = VT_DATE,
                      .hostField = L"sfn_OkresDo",
                      .required = true}));
}

// The going concern (tns:P_5) of an introduction, on the page "Kontynuacja działalności" of every kind.
inline void GoingConcern(std::vector<XmlDef>& v) {
  constexpr int32_t kPageKontynuacja = 26239;
  v.push_back(XmlDef({.level = 2, .element = L"tns:P_5", .required = true}));
  v.push_back(XmlDef({.level = 3,
                      .element = L"tns:P_5A",
                      .page = kPageKontynuacja,
                      .control = ESF_CTRL_GOING_CONCERN,
                      .vt = VT_BOOL,
                      .required = true}));
  v.push_back(XmlDef({.level = 3,
                      .element = L"tns:P_5B",
                      .page = kPageKontynuacja,
                      .control = ESF_CTRL_THREATS,
                      .vt = VT_BOOL,
                      .required = true}));
  v.push_back(XmlDef({.level = 3,
                      .element = L"tns:P_5C",
                      .page = kPageKontynuacja,
                      .control = ESF_CTRL_THREATS_OPIS,
                      .condition = ESF_CTRL_THREATS,
                      .vt = VT_BSTR}));
}

}  // namespace wezly
