// Introduction ("Wprowadzenie") of the Jednostka inna statement, schema 1-0E: the element
// tns:WprowadzenieDoSprawozdaniaFinansowego, one record per element declaration in document order. The
// fields inside the user items of tns:P_8 are the columns of the user-item pair, not records.
#include "definitions/inna/inna.h"
#include "definitions/wezly.h"
#include "platform/com/com.h"

namespace {

constexpr int32_t kPageDane = 16548;         // identification data
constexpr int32_t kPagePkd = 26245;          // "Kody PKD"
constexpr int32_t kPageDaty = 26238;         // "Daty"
constexpr int32_t kPagePolaczenie = 26241;   // "Połączenie spółek"
constexpr int32_t kPageZasady = 26242;       // "Zasady rachunkowości"
constexpr int32_t kPageUzytkownika = 26252;  // "Pozycje użytkownika"

using wezly::Field;
using wezly::Group;

std::vector<XmlDef> Build() {
  std::vector<XmlDef> v;
  v.reserve(54);
  v.push_back(Group(1, L"tns:WprowadzenieDoSprawozdaniaFinansowego", true));
  v.push_back(Group(2, L"tns:P_1", true));
  v.push_back(Group(3, L"tns:P_1A", true));
  v.push_back(Field(4, L"dtsf:NazwaFirmy", kPageDane, 13092, 0, VT_BSTR, L"adr_NazwaPelna", true));
  v.push_back(Group(4, L"dtsf:Siedziba", true));
  v.push_back(XmlDef(5, kPageDane, 16662, 0, VT_BSTR, ESF_SRC_DICT, L"dtsf:Wojewodztwo", L"woj_Nazwa", true,
                     L"SELECT %ls FROM sl_Wojewodztwo", L"woj_Id", L"woj_Nazwa", nullptr, ""));
  v.push_back(Field(5, L"dtsf:Powiat", kPageDane, 16599, 0, VT_BSTR, L"gm_Powiat", true));
  v.push_back(Field(5, L"dtsf:Gmina", kPageDane, 16596, 0, VT_BSTR, L"gm_Nazwa", true));
  v.push_back(Field(5, L"dtsf:Miejscowosc", kPageDane, 16600, 0, VT_BSTR, L"adr_Miejscowosc", true));
  v.push_back(Group(3, L"tns:P_1B", true));
  v.push_back(Group(4, L"dtsf:Adres", true));
  v.push_back(XmlDef(5, 0, 0, 0, VT_NULL, ESF_SRC_CONST, L"etd:KodKraju", L"", true, L"PL", L"", L"", nullptr, ""));
  v.push_back(XmlDef(5, kPageDane, 16660, 0, VT_BSTR, ESF_SRC_DICT, L"etd:Wojewodztwo", L"woj_Nazwa", true,
                     L"SELECT %ls FROM sl_Wojewodztwo", L"woj_Id", L"woj_Nazwa", nullptr, ""));
  v.push_back(Field(5, L"etd:Powiat", kPageDane, 16592, 0, VT_BSTR, L"gm_Powiat", true));
  v.push_back(Field(5, L"etd:Gmina", kPageDane, 16591, 0, VT_BSTR, L"gm_Nazwa", true));
  v.push_back(Field(5, L"etd:Ulica", kPageDane, 16585, 0, VT_BSTR, L"adr_Ulica", false));
  v.push_back(Field(5, L"etd:NrDomu", kPageDane, 16588, 0, VT_BSTR, L"adr_NrDomu", true));
  v.push_back(Field(5, L"etd:NrLokalu", kPageDane, 16597, 0, VT_BSTR, L"adr_NrLokalu", false));
  v.push_back(Field(5, L"etd:Miejscowosc", kPageDane, 16590, 0, VT_BSTR, L"adr_Miejscowosc", true));
  v.push_back(Field(5, L"etd:KodPocztowy", kPageDane, 16589, 0, VT_BSTR, L"adr_Kod", true));
  v.push_back(Field(5, L"etd:Poczta", kPageDane, 16574, 0, VT_BSTR, L"adr_Poczta", true));
  v.push_back(Field(4, L"dtsf:AdresPrzedsiebiorcyZagranicznego", kPageDane, 0, 16620, VT_NULL, L"", false));
  v.push_back(XmlDef(5, kPageDane, 16661, 0, VT_BSTR, ESF_SRC_DICT, L"etd:KodKraju", L"", true,
                     L"SELECT %ls FROM sl_KrajPochodzenia", L"krp_Id", L"krp_Kod", nullptr, ""));
  v.push_back(Field(5, L"etd:KodPocztowy", kPageDane, 16594, 0, VT_BSTR, L"", false));
  v.push_back(Field(5, L"etd:Miejscowosc", kPageDane, 16595, 0, VT_BSTR, L"", true));
  v.push_back(Field(5, L"etd:Ulica", kPageDane, 16586, 0, VT_BSTR, L"", false));
  v.push_back(Field(5, L"etd:NrDomu", kPageDane, 16593, 0, VT_BSTR, L"", false));
  v.push_back(Field(5, L"etd:NrLokalu", kPageDane, 16598, 0, VT_BSTR, L"", false));
  v.push_back(Group(3, L"tns:P_1C", true));
  v.push_back(XmlDef(4, kPagePkd, 16663, 0, VT_BSTR, ESF_SRC_PKD, L"dtsf:KodPKD", L"", true,
                     L"SELECT pkd_Id, pkd_Kod, pkd_Opis FROM sl_KodPKD", L"pkd_Kod", L"", nullptr, ""));
  v.push_back(Group(3, L"tns:P_1D", true));
  v.push_back(Field(4, L"dtsf:NIP", kPageDane, 16649, 7018, VT_BSTR, L"adr_NIP", false));
  v.push_back(Field(4, L"dtsf:KRS", kPageDane, 16649, 7019, VT_BSTR, L"Krs", false));
  wezly::Dates(v, kPageDaty);
  v.push_back(Field(2, L"tns:P_4", kPageDaty, 7014, 0, VT_BOOL, L"", true));
  wezly::GoingConcern(v);
  v.push_back(Field(2, L"tns:P_6", kPagePolaczenie, 0, 7014, VT_NULL, L"", false));
  v.push_back(Field(3, L"tns:P_6A", kPagePolaczenie, 7014, 0, VT_BOOL, L"", true));
  v.push_back(Field(3, L"tns:P_6B", kPagePolaczenie, 7015, 7014, VT_BSTR, L"", false));
  v.push_back(Group(2, L"tns:P_7", true));
  v.push_back(Field(3, L"tns:P_7A", kPageZasady, 7016, 0, VT_BSTR, L"", true, ESF_SRC_LONGTEXT));
  v.push_back(Field(3, L"tns:P_7B", kPageZasady, 7017, 0, VT_BSTR, L"", true, ESF_SRC_LONGTEXT));
  v.push_back(Field(3, L"tns:P_7C", kPageZasady, 7018, 0, VT_BSTR, L"", true, ESF_SRC_LONGTEXT));
  v.push_back(Field(3, L"tns:P_7D", kPageZasady, 7019, 0, VT_BSTR, L"", true, ESF_SRC_LONGTEXT));
  v.push_back(XmlDef(2, kPageUzytkownika, 26001, 0, VT_NULL, ESF_SRC_ITEMS, L"tns:P_8", L"", false, L"", L"", L"",
                     &TabelaPozycjiUzytkownika(), ""));
  return v;
}

}  // namespace

const std::vector<XmlDef>& WprowadzenieJednostkaInna() {
  static const std::vector<XmlDef> tree = Build();
  return tree;
}
