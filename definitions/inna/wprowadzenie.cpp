// Introduction ("Wprowadzenie") of the Jednostka inna statement, schema 1-0E: the element
// tns:WprowadzenieDoSprawozdaniaFinansowego, one record per element declaration in document order. The
// fields inside the user items of tns:P_8 are the columns of the user-item pair, not records.
#include "definitions/inna/inna.h"

const std::vector<XmlDef>& WprowadzenieJednostkaInna() {
  // level, page, control, condition control, value type, source kind, element, host field, required,
  // query, key column, display column, table, message; the trailing number is the record's place (1-based).
  // clang-format off
  static const std::vector<XmlDef> tree{
      {1, 0, 0, 0, 1, ESF_SRC_TYPED, L"tns:WprowadzenieDoSprawozdaniaFinansowego", L"", true, L"", L"", L"", nullptr, ""},  // 1
      {2, 0, 0, 0, 1, ESF_SRC_TYPED, L"tns:P_1", L"", true, L"", L"", L"", nullptr, ""},  // 2
      {3, 0, 0, 0, 1, ESF_SRC_TYPED, L"tns:P_1A", L"", true, L"", L"", L"", nullptr, ""},  // 3
      {4, 16548, 13092, 0, 8, ESF_SRC_TYPED, L"dtsf:NazwaFirmy", L"adr_NazwaPelna", true, L"", L"", L"", nullptr, ""},  // 4
      {4, 0, 0, 0, 1, ESF_SRC_TYPED, L"dtsf:Siedziba", L"", true, L"", L"", L"", nullptr, ""},  // 5
      {5, 16548, 16662, 0, 8, ESF_SRC_DICT, L"dtsf:Wojewodztwo", L"woj_Nazwa", true, L"SELECT %ls FROM sl_Wojewodztwo", L"woj_Id", L"woj_Nazwa", nullptr, ""},  // 6
      {5, 16548, 16599, 0, 8, ESF_SRC_TYPED, L"dtsf:Powiat", L"gm_Powiat", true, L"", L"", L"", nullptr, ""},  // 7
      {5, 16548, 16596, 0, 8, ESF_SRC_TYPED, L"dtsf:Gmina", L"gm_Nazwa", true, L"", L"", L"", nullptr, ""},  // 8
      {5, 16548, 16600, 0, 8, ESF_SRC_TYPED, L"dtsf:Miejscowosc", L"adr_Miejscowosc", true, L"", L"", L"", nullptr, ""},  // 9
      {3, 0, 0, 0, 1, ESF_SRC_TYPED, L"tns:P_1B", L"", true, L"", L"", L"", nullptr, ""},  // 10
      {4, 0, 0, 0, 1, ESF_SRC_TYPED, L"dtsf:Adres", L"", true, L"", L"", L"", nullptr, ""},  // 11
      {5, 0, 0, 0, 1, ESF_SRC_CONST, L"etd:KodKraju", L"", true, L"PL", L"", L"", nullptr, ""},  // 12
      {5, 16548, 16660, 0, 8, ESF_SRC_DICT, L"etd:Wojewodztwo", L"woj_Nazwa", true, L"SELECT %ls FROM sl_Wojewodztwo", L"woj_Id", L"woj_Nazwa", nullptr, ""},  // 13
      {5, 16548, 16592, 0, 8, ESF_SRC_TYPED, L"etd:Powiat", L"gm_Powiat", true, L"", L"", L"", nullptr, ""},  // 14
      {5, 16548, 16591, 0, 8, ESF_SRC_TYPED, L"etd:Gmina", L"gm_Nazwa", true, L"", L"", L"", nullptr, ""},  // 15
      {5, 16548, 16585, 0, 8, ESF_SRC_TYPED, L"etd:Ulica", L"adr_Ulica", false, L"", L"", L"", nullptr, ""},  // 16
      {5, 16548, 16588, 0, 8, ESF_SRC_TYPED, L"etd:NrDomu", L"adr_NrDomu", true, L"", L"", L"", nullptr, ""},  // 17
      {5, 16548, 16597, 0, 8, ESF_SRC_TYPED, L"etd:NrLokalu", L"adr_NrLokalu", false, L"", L"", L"", nullptr, ""},  // 18
      {5, 16548, 16590, 0, 8, ESF_SRC_TYPED, L"etd:Miejscowosc", L"adr_Miejscowosc", true, L"", L"", L"", nullptr, ""},  // 19
      {5, 16548, 16589, 0, 8, ESF_SRC_TYPED, L"etd:KodPocztowy", L"adr_Kod", true, L"", L"", L"", nullptr, ""},  // 20
      {5, 16548, 16574, 0, 8, ESF_SRC_TYPED, L"etd:Poczta", L"adr_Poczta", true, L"", L"", L"", nullptr, ""},  // 21
      {4, 16548, 0, 16620, 1, ESF_SRC_TYPED, L"dtsf:AdresPrzedsiebiorcyZagranicznego", L"", false, L"", L"", L"", nullptr, ""},  // 22
      {5, 16548, 16661, 0, 8, ESF_SRC_DICT, L"etd:KodKraju", L"", true, L"SELECT %ls FROM sl_KrajPochodzenia", L"krp_Id", L"krp_Kod", nullptr, ""},  // 23
      {5, 16548, 16594, 0, 8, ESF_SRC_TYPED, L"etd:KodPocztowy", L"", false, L"", L"", L"", nullptr, ""},  // 24
      {5, 16548, 16595, 0, 8, ESF_SRC_TYPED, L"etd:Miejscowosc", L"", true, L"", L"", L"", nullptr, ""},  // 25
      {5, 16548, 16586, 0, 8, ESF_SRC_TYPED, L"etd:Ulica", L"", false, L"", L"", L"", nullptr, ""},  // 26
      {5, 16548, 16593, 0, 8, ESF_SRC_TYPED, L"etd:NrDomu", L"", false, L"", L"", L"", nullptr, ""},  // 27
      {5, 16548, 16598, 0, 8, ESF_SRC_TYPED, L"etd:NrLokalu", L"", false, L"", L"", L"", nullptr, ""},  // 28
      {3, 0, 0, 0, 1, ESF_SRC_TYPED, L"tns:P_1C", L"", true, L"", L"", L"", nullptr, ""},  // 29
      {4, 26245, 16663, 0, 8, ESF_SRC_PKD, L"dtsf:KodPKD", L"", true, L"SELECT pkd_Id, pkd_Kod, pkd_Opis FROM sl_KodPKD", L"pkd_Kod", L"", nullptr, ""},  // 30
      {3, 0, 0, 0, 1, ESF_SRC_TYPED, L"tns:P_1D", L"", true, L"", L"", L"", nullptr, ""},  // 31
      {4, 16548, 16649, 7018, 8, ESF_SRC_TYPED, L"dtsf:NIP", L"adr_NIP", false, L"", L"", L"", nullptr, ""},  // 32
      {4, 16548, 16649, 7019, 8, ESF_SRC_TYPED, L"dtsf:KRS", L"Krs", false, L"", L"", L"", nullptr, ""},  // 33
      {2, 26238, 0, 7010, 1, ESF_SRC_TYPED, L"tns:P_2", L"", false, L"", L"", L"", nullptr, ""},  // 34
      {3, 26238, 16639, 0, 7, ESF_SRC_TYPED, L"dtsf:DataOd", L"", true, L"", L"", L"", nullptr, ""},  // 35
      {3, 26238, 16640, 7029, 7, ESF_SRC_TYPED, L"dtsf:DataDo", L"", false, L"", L"", L"", nullptr, ""},  // 36
      {3, 26238, 7031, 7030, 8, ESF_SRC_TYPED, L"dtsf:DataDoOpis", L"", false, L"", L"", L"", nullptr, ""},  // 37
      {2, 0, 0, 0, 1, ESF_SRC_TYPED, L"tns:P_3", L"", true, L"", L"", L"", nullptr, ""},  // 38
      {3, 26238, 7012, 0, 7, ESF_SRC_TYPED, L"dtsf:DataOd", L"sfn_OkresOd", true, L"", L"", L"", nullptr, ""},  // 39
      {3, 26238, 7013, 0, 7, ESF_SRC_TYPED, L"dtsf:DataDo", L"sfn_OkresDo", true, L"", L"", L"", nullptr, ""},  // 40
      {2, 26238, 7014, 0, 11, ESF_SRC_TYPED, L"tns:P_4", L"", true, L"", L"", L"", nullptr, ""},  // 41
      {2, 0, 0, 0, 1, ESF_SRC_TYPED, L"tns:P_5", L"", true, L"", L"", L"", nullptr, ""},  // 42
      {3, 26239, 7011, 0, 11, ESF_SRC_TYPED, L"tns:P_5A", L"", true, L"", L"", L"", nullptr, ""},  // 43
      {3, 26239, 7048, 0, 11, ESF_SRC_TYPED, L"tns:P_5B", L"", true, L"", L"", L"", nullptr, ""},  // 44
      {3, 26239, 7013, 7048, 8, ESF_SRC_TYPED, L"tns:P_5C", L"", false, L"", L"", L"", nullptr, ""},  // 45
      {2, 26241, 0, 7014, 1, ESF_SRC_TYPED, L"tns:P_6", L"", false, L"", L"", L"", nullptr, ""},  // 46
      {3, 26241, 7014, 0, 11, ESF_SRC_TYPED, L"tns:P_6A", L"", true, L"", L"", L"", nullptr, ""},  // 47
      {3, 26241, 7015, 7014, 8, ESF_SRC_TYPED, L"tns:P_6B", L"", false, L"", L"", L"", nullptr, ""},  // 48
      {2, 0, 0, 0, 1, ESF_SRC_TYPED, L"tns:P_7", L"", true, L"", L"", L"", nullptr, ""},  // 49
      {3, 26242, 7016, 0, 8, ESF_SRC_LONGTEXT, L"tns:P_7A", L"", true, L"", L"", L"", nullptr, ""},  // 50
      {3, 26242, 7017, 0, 8, ESF_SRC_LONGTEXT, L"tns:P_7B", L"", true, L"", L"", L"", nullptr, ""},  // 51
      {3, 26242, 7018, 0, 8, ESF_SRC_LONGTEXT, L"tns:P_7C", L"", true, L"", L"", L"", nullptr, ""},  // 52
      {3, 26242, 7019, 0, 8, ESF_SRC_LONGTEXT, L"tns:P_7D", L"", true, L"", L"", L"", nullptr, ""},  // 53
      {2, 26252, 26001, 0, 1, ESF_SRC_ITEMS, L"tns:P_8", L"", false, L"", L"", L"", &TabelaPozycjiUzytkownika(), ""},  // 54
  };
  // clang-format on
  return tree;
}
