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
#include "definitions/wezly.h"
#include "platform/com/com.h"

namespace {

constexpr int32_t kPageDane = 26260;         // "Dane identyfikujące"
constexpr int32_t kPagePkd = 26245;          // "Kody PKD"
constexpr int32_t kPageDaty = 26238;         // "Daty"
constexpr int32_t kPageKontynuacja = 26239;  // "Kontynuacja działalności"
constexpr int32_t kPagePolaczenie = 26241;   // "Połączenie spółek"
constexpr int32_t kPageZasady = 26261;       // "Zasady rachunkowości"
constexpr int32_t kPageUzytkownika = 26252;  // "Pozycje użytkownika"
constexpr int32_t kGrid = 26001;

const wchar_t kSqlWojewodztwo[] = L"SELECT %ls FROM sl_Wojewodztwo";
const wchar_t kSqlKraj[] = L"SELECT %ls FROM sl_KrajPochodzenia";
const wchar_t kSqlPkd[] = L"SELECT pkd_Id, pkd_Kod, pkd_Opis FROM sl_KodPKD";

using wezly::Field;
using wezly::Group;

// A value picked from a dictionary; the XML holds the displayed column.
XmlDef Dict(int32_t level, const wchar_t* element, int32_t control, const wchar_t* hostField, const wchar_t* sql,
            const wchar_t* key, const wchar_t* display) {
  return XmlDef(level, kPageDane, control, 0, VT_BSTR, ESF_SRC_DICT, element, hostField, true, sql, key, display,
                nullptr, "");
}

std::vector<XmlDef> Build() {
  std::vector<XmlDef> v;
  v.reserve(53);
  v.push_back(Group(1, L"tns:WprowadzenieDoSprawozdaniaFinansowego", true));
  v.push_back(Group(2, L"tns:P_1", true));
  v.push_back(Group(3, L"tns:P_1A", true));
  v.push_back(Field(4, L"dtsf:NazwaFirmy", kPageDane, 13092, 0, VT_BSTR, L"adr_NazwaPelna", true));
  v.push_back(Group(4, L"dtsf:Siedziba", true));
  v.push_back(Dict(5, L"dtsf:Wojewodztwo", 16662, L"woj_Nazwa", kSqlWojewodztwo, L"woj_Id", L"woj_Nazwa"));
  v.push_back(Field(5, L"dtsf:Powiat", kPageDane, 16599, 0, VT_BSTR, L"gm_Powiat", true));
  v.push_back(Field(5, L"dtsf:Gmina", kPageDane, 16596, 0, VT_BSTR, L"gm_Nazwa", true));
  v.push_back(Field(5, L"dtsf:Miejscowosc", kPageDane, 16600, 0, VT_BSTR, L"adr_Miejscowosc", true));
  v.push_back(Group(3, L"tns:P_1B", true));
  v.push_back(Group(4, L"dtsf:Adres", true));
  // The Polish address always names Poland: a constant without page or control.
  v.push_back(XmlDef(5, 0, 0, 0, VT_NULL, ESF_SRC_CONST, L"dtsf:KodKraju", L"", true, L"PL", L"", L"", nullptr, ""));
  v.push_back(Dict(5, L"dtsf:Wojewodztwo", 16660, L"woj_Nazwa", kSqlWojewodztwo, L"woj_Id", L"woj_Nazwa"));
  v.push_back(Field(5, L"dtsf:Powiat", kPageDane, 16592, 0, VT_BSTR, L"gm_Powiat", true));
  v.push_back(Field(5, L"dtsf:Gmina", kPageDane, 16591, 0, VT_BSTR, L"gm_Nazwa", true));
  v.push_back(Field(5, L"dtsf:Ulica", kPageDane, 16585, 0, VT_BSTR, L"adr_Ulica", false));
  v.push_back(Field(5, L"dtsf:NrDomu", kPageDane, 16588, 0, VT_BSTR, L"adr_NrDomu", true));
  v.push_back(Field(5, L"dtsf:NrLokalu", kPageDane, 16597, 0, VT_BSTR, L"adr_NrLokalu", false));
  v.push_back(Field(5, L"dtsf:Miejscowosc", kPageDane, 16590, 0, VT_BSTR, L"adr_Miejscowosc", true));
  v.push_back(Field(5, L"dtsf:KodPocztowy", kPageDane, 16589, 0, VT_BSTR, L"adr_Kod", true));
  v.push_back(Field(5, L"dtsf:Poczta", kPageDane, 16574, 0, VT_BSTR, L"adr_Poczta", true));
  // The foreign address is written only while check box 16620 is on.
  v.push_back(Field(4, L"dtsf:AdresPrzedsiebiorcyZagranicznego", kPageDane, 0, 16620, VT_NULL, L"", false));
  v.push_back(XmlDef(5, kPageDane, 16661, 0, VT_BSTR, ESF_SRC_DICT, L"dtsf:KodKraju", L"", true, kSqlKraj, L"krp_Id",
                     L"krp_Kod", nullptr, ""));
  v.push_back(Field(5, L"dtsf:KodPocztowy", kPageDane, 16594, 0, VT_BSTR, L"", false));
  v.push_back(Field(5, L"dtsf:Miejscowosc", kPageDane, 16595, 0, VT_BSTR, L"", true));
  v.push_back(Field(5, L"dtsf:Ulica", kPageDane, 16586, 0, VT_BSTR, L"", false));
  v.push_back(Field(5, L"dtsf:NrDomu", kPageDane, 16593, 0, VT_BSTR, L"", false));
  v.push_back(Field(5, L"dtsf:NrLokalu", kPageDane, 16598, 0, VT_BSTR, L"", false));
  v.push_back(Group(3, L"tns:P_1C", true));
  v.push_back(XmlDef(4, kPagePkd, 16663, 0, VT_BSTR, ESF_SRC_PKD, L"dtsf:KodPKD", L"", true, kSqlPkd, L"pkd_Kod", L"",
                     nullptr, ""));
  v.push_back(Field(3, L"tns:P_1D", kPageDane, 7054, 0, VT_BSTR, L"adr_NIP", true));
  v.push_back(Field(3, L"tns:P_1E", kPageDane, 7055, 0, VT_BSTR, L"Krs", false));
  v.push_back(Field(2, L"tns:P_2", kPageDaty, 0, 7010, VT_NULL, L"", false));
  v.push_back(Field(3, L"dtsf:DataOd", kPageDaty, 16639, 0, VT_DATE, L"", true));
  v.push_back(Field(3, L"dtsf:DataDo", kPageDaty, 16640, 7029, VT_DATE, L"", false));
  v.push_back(Field(3, L"dtsf:DataDoOpis", kPageDaty, 7031, 7030, VT_BSTR, L"", false));
  v.push_back(Group(2, L"tns:P_3", true));
  v.push_back(Field(3, L"dtsf:DataOd", kPageDaty, 7012, 0, VT_DATE, L"sfn_OkresOd", true));
  v.push_back(Field(3, L"dtsf:DataDo", kPageDaty, 7013, 0, VT_DATE, L"sfn_OkresDo", true));
  v.push_back(Field(2, L"tns:P_4", kPageDaty, 7014, 0, VT_BOOL, L"", true));
  v.push_back(Group(2, L"tns:P_5", true));
  v.push_back(Field(3, L"tns:P_5A", kPageKontynuacja, 7011, 0, VT_BOOL, L"", true));
  v.push_back(Field(3, L"tns:P_5B", kPageKontynuacja, 7048, 0, VT_BOOL, L"", true));
  v.push_back(Field(3, L"tns:P_5C", kPageKontynuacja, 7013, 7048, VT_BSTR, L"", false));
  v.push_back(Field(2, L"tns:P_6", kPagePolaczenie, 0, 7014, VT_NULL, L"", false));
  v.push_back(Field(3, L"tns:P_6A", kPagePolaczenie, 7014, 0, VT_BOOL, L"", true));
  v.push_back(Field(3, L"tns:P_6B", kPagePolaczenie, 7015, 7014, VT_BSTR, L"", false));
  v.push_back(Group(2, L"tns:P_7", true));
  v.push_back(Field(3, L"tns:P_7A", kPageZasady, 7017, 0, VT_BSTR, L"", true, ESF_SRC_LONGTEXT));
  v.push_back(Field(3, L"tns:P_7B", kPageZasady, 7018, 0, VT_BSTR, L"", true, ESF_SRC_LONGTEXT));
  v.push_back(Field(3, L"tns:P_7C", kPageZasady, 7019, 0, VT_BSTR, L"", true, ESF_SRC_LONGTEXT));
  v.push_back(Field(3, L"tns:P_7D", kPageZasady, 7020, 0, VT_BSTR, L"", false, ESF_SRC_LONGTEXT));
  v.push_back(XmlDef(2, kPageUzytkownika, kGrid, 0, VT_NULL, ESF_SRC_ITEMS, L"tns:P_8", L"", false, L"", L"", L"",
                     &TabelaPozycjiUzytkownika12(), ""));
  return v;
}

}  // namespace

const std::vector<XmlDef>& WprowadzenieJednostkaInna12() {
  static const std::vector<XmlDef> v = Build();
  return v;
}
