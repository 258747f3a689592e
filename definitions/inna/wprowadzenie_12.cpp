// Introduction ("Wprowadzenie") of a Jednostka inna statement, schema 1-2: element
// tns:WprowadzenieDoSprawozdaniaFinansowego, one record per element in document order.
//
// Against 1-0E: the identification is two plain elements (NIP in P_1D, KRS in P_1E) instead of a choice,
// the address elements come from the financial-statement types (dtsf), identification data sit on page
// 26260 and the accounting policies on page 26261.
//
// Deliberate departures from the schema's occurrence rules: P_6B is not required (its condition control
// makes it behave as required whenever P_6 is written). P_7D ("pozostałe") is optional, as 1-2 makes it.
#include "definitions/inna/inna.h"
#include "definitions/kontrolki.h"
#include "definitions/wezly.h"
#include "platform/com/com.h"

namespace {

constexpr int32_t kPageDane10 = 16548;
constexpr int32_t kPageZasady10 = 26242;
constexpr int32_t kPageDane = 26260;    // "Dane identyfikujące"
constexpr int32_t kPageZasady = 26261;  // "Zasady rachunkowości"

// The 1-0E tree with the changes listed above.
std::vector<XmlDef> Build() {
  const std::vector<XmlDef>& from = WprowadzenieJednostkaInna();
  std::vector<XmlDef> v;
  v.reserve(from.size());
  for (size_t i = 0; i < from.size(); ++i) {
    XmlDef d = from[i];
    if (d.m_strElement == L"tns:P_1D") {
      // The choice of NIP or KRS becomes two plain elements; the group's two children go with it.
      v.push_back(XmlDef({.level = 3,
                          .element = L"tns:P_1D",
                          .page = kPageDane,
                          .control = ESF_CTRL_NIP,
                          .vt = VT_BSTR,
                          .hostField = L"adr_NIP",
                          .required = true}));
      v.push_back(XmlDef({.level = 3,
                          .element = L"tns:P_1E",
                          .page = kPageDane,
                          .control = ESF_CTRL_KRS,
                          .vt = VT_BSTR,
                          .hostField = L"Krs"}));
      i += 2;
      continue;
    }
    if (d.m_nPageId == kPageDane10) d.m_nPageId = kPageDane;
    if (d.m_nPageId == kPageZasady10) {
      d.m_nPageId = kPageZasady;
      ++d.m_nControlId;  // the policies sit at 7017 to 7020 on the 1-2 page
      if (d.m_strElement == L"tns:P_7D") d.m_bRequired = false;
    }
    if (d.m_strElement.rfind(L"etd:", 0) == 0) d.m_strElement.replace(0, 3, L"dtsf");
    if (d.m_strElement == L"tns:P_8") d.m_pTable = &TabelaPozycjiUzytkownika12();
    v.push_back(std::move(d));
  }
  return v;
}

}  // namespace

const std::vector<XmlDef>& WprowadzenieJednostkaInna12() {
  static const std::vector<XmlDef> v = Build();
  return v;
}
