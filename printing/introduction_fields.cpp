// Print fields of the introduction: one tree per schema version covering all six introduction types
// (each record's type mask says for which), the user-item trees of the types, and the column list of the
// introduction printout. The 1-2 tree is the 1-0E tree with the changes of the 1-2 schema applied.
#include <iterator>

#include "printing/print_defs.h"

namespace {

typedef PrintFieldDef F;

constexpr uint8_t kAll = kPrintAllTypes;
constexpr bool kRepeat = true;
// The user items' columns are read with all type bits, so their mask, whatever it holds, counts for every
// type; the tables have it so.
constexpr uint8_t kUserItemColumns = 0xac;

// The repeat flag is all that the 1-0E records set besides level, element, field, mask and length.
F Repeated(int32_t level, const wchar_t* element, const wchar_t* field, uint8_t mask, int32_t length) {
  return F(level, element, field, kRepeat, false, mask, length);
}

std::vector<PrintFieldDef> MakeIntroduction10E() {
  return {
      // clang-format off
      F(1, L"tns:WprowadzenieDoSprawozdaniaFinansowego", kPrintInna),                     //  1
      F(1, L"tns:WprowadzenieDoSprawozdaniaFinansowegoJednostkaMala", kPrintMala),        //  2
      F(1, L"tns:WprowadzenieDoSprawozdaniaFinansowegoJednostkaInna", kPrintInnaOffered), //  3
      F(1, L"tns:InformacjeOgolneJednostkaMikro", kPrintMikro),                           //  4
      F(1, L"tns:WprowadzenieDoSprawozdaniaFinansowegoJednostkaOp", kPrintOp),            //  5
      F(2, L"tns:P_1", kAll),                                                             //  6
      F(3, L"tns:P_1A", kAll),                                                            //  7
      F(4, L"dtsf:NazwaFirmy", L"NazwaFirmy", kAll, 1200),                                //  8
      F(4, L"dtsf:Siedziba", kAll),                                                       //  9
      F(5, L"dtsf:Wojewodztwo", L"di_Wojewodztwo", kAll, 100),                            // 10
      F(5, L"dtsf:Powiat", L"di_Powiat", kAll, 100),                                      // 11
      F(5, L"dtsf:Gmina", L"di_Gmina", kAll, 100),                                        // 12
      F(5, L"dtsf:Miejscowosc", L"di_Miejscowosc", kAll, 100),                            // 13
      F(3, L"tns:P_1B", kAll),                                                            // 14
      F(4, L"dtsf:Adres", kAll),                                                          // 15
      F(5, L"etd:KodKraju", L"adr_KodKraju", kAll, 100),                                  // 16
      F(5, L"etd:Wojewodztwo", L"adr_Wojewodztwo", kAll, 100),                            // 17
      F(5, L"etd:Powiat", L"adr_Powiat", kAll, 100),                                      // 18
      F(5, L"etd:Gmina", L"adr_Gmina", kAll, 100),                                        // 19
      F(5, L"etd:Ulica", L"adr_Ulica", kAll, 100),                                        // 20
      F(5, L"etd:NrDomu", L"adr_NrDomu", kAll, 100),                                      // 21
      F(5, L"etd:NrLokalu", L"adr_NrLokalu", kAll, 100),                                  // 22
      F(5, L"etd:Miejscowosc", L"adr_Miejscowosc", kAll, 100),                            // 23
      F(5, L"etd:KodPocztowy", L"adr_KodPocztowy", kAll, 100),                            // 24
      F(5, L"etd:Poczta", L"adr_Poczta", kAll, 100),                                      // 25
      F(4, L"dtsf:AdresPrzedsiebiorcyZagranicznego", kAll),                               // 26
      F(5, L"etd:KodKraju", L"zg_KodKraju", kAll, 100),                                   // 27
      F(5, L"etd:KodPocztowy", L"zg_KodPocztowy", kAll, 100),                             // 28
      F(5, L"etd:Miejscowosc", L"zg_Miejscowosc", kAll, 100),                             // 29
      F(5, L"etd:Ulica", L"zg_Ulica", kAll, 100),                                         // 30
      F(5, L"etd:NrDomu", L"zg_NrDomu", kAll, 100),                                       // 31
      F(5, L"etd:NrLokalu", L"zg_NrLokalu", kAll, 100),                                   // 32
      F(3, L"tns:P_1C", kAll),                                                            // 33
      F(4, L"dtsf:NIP", L"NIP", kPrintMalaMikroOp, 100),                                  // 34
      F(4, L"dtsf:KRS", L"Krs", kPrintMalaMikroOp, 100),                                  // 35
      Repeated(4, L"dtsf:KodPKD", L"KodPKD", kPrintAnyInna, 1200),                        // 36
      F(3, L"tns:P_1D", kPrintAnyInna),                                                   // 37
      F(4, L"dtsf:NIP", L"NIP", kPrintAnyInna, 100),                                      // 38
      F(4, L"dtsf:KRS", L"Krs", kPrintAnyInna, 100),                                      // 39
      F(2, L"tns:P_2", kAll),                                                             // 40
      F(3, L"dtsf:DataOd", L"DataOd", kAll, 100),                                         // 41
      F(3, L"dtsf:DataDo", L"DataDo", kAll, 100),                                         // 42
      F(3, L"dtsf:DataDoOpis", L"DataOpis", kAll, 3500),                                  // 43
      F(2, L"tns:P_3", kAll),                                                             // 44
      F(3, L"dtsf:DataOd", L"OkresOd", kAll, 100),                                        // 45
      F(3, L"dtsf:DataDo", L"OkresDo", kAll, 100),                                        // 46
      F(2, L"tns:P_4", L"DaneLaczne", kPrintAnyInna, 100),                                // 47
      F(2, L"tns:P_4", L"Uproszczenia", kPrintMalaMikro, 3500),                           // 48
      F(2, L"tns:P_4", kPrintOp),                                                         // 49
      F(3, L"tns:P_4A", L"Kontynuacja", kPrintOp, 100),                                   // 50
      F(3, L"tns:P_4B", L"Zagrozenia", kPrintOp, 100),                                    // 51
      F(3, L"tns:P_4C", L"OpisZagrozenia", kPrintOp, 3500),                               // 52
      F(2, L"tns:P_5", kPrintAllButOp),                                                   // 53
      F(3, L"tns:P_5A", L"Kontynuacja", kPrintAllButOp, 100),                             // 54
      F(3, L"tns:P_5B", L"Zagrozenia", kPrintAllButOp, 100),                              // 55
      F(3, L"tns:P_5C", L"OpisZagrozenia", kPrintAllButOp, 3500),                         // 56
      F(2, L"tns:P_5", kPrintOp),                                                         // 57
      Repeated(3, L"tns:P_5A", L"Zasady", kPrintOp, 35000),                               // 58
      Repeated(3, L"tns:P_5B", L"Wycena", kPrintOp, 35000),                               // 59
      Repeated(3, L"tns:P_5C", L"Wynik", kPrintOp, 35000),                                // 60
      F(2, L"tns:P_6", kPrintAllButOp),                                                   // 61
      F(3, L"tns:P_6A", L"Polaczenie", kPrintAnyInna, 100),                               // 62
      F(3, L"tns:P_6B", L"MetodaRozliczenia", kPrintAnyInna, 3500),                       // 63
      Repeated(3, L"tns:P_6A", L"Zasady", kPrintMalaMikro, 35000),                        // 64
      Repeated(3, L"tns:P_6B", L"Wycena", kPrintMalaMikro, 35000),                        // 65
      Repeated(3, L"tns:P_6C", L"Wynik", kPrintMalaMikro, 35000),                         // 66
      F(2, L"tns:P_7", kPrintAnyInna),                                                    // 67
      Repeated(3, L"tns:P_7A", L"Zasady", kPrintAnyInna, 35000),                          // 68
      Repeated(3, L"tns:P_7B", L"Wycena", kPrintAnyInna, 35000),                          // 69
      Repeated(3, L"tns:P_7C", L"Wynik", kPrintAnyInna, 35000),                           // 70
      Repeated(3, L"tns:P_7D", L"Sposob", kPrintAnyInna, 35000),                          // 71
      F(2, L"tns:P_9", L"Uproszczenia", kPrintInnaOfMalaMikro, 3500),                     // 72
      // clang-format on
  };
}

// The accounting-policy texts of the 1-2 schema: P_xA to P_xD hold valuation, result, method and the
// rest; no element holds the policies as a whole any more.
void AppendPolicies12(std::vector<PrintFieldDef>& t, const std::wstring& parent, uint8_t mask) {
  static const wchar_t* const kFields[] = {L"Wycena", L"Wynik", L"Sposob", L"Pozostale"};
  const wchar_t suffix[] = L"ABCD";
  for (size_t i = 0; i < std::size(kFields); ++i)
    t.push_back(F(3, parent + suffix[i], kFields[i], kRepeat, false, mask, 35000));
}

// The 1-0E tree, row by row (rows counted from 1), with the 1-2 changes: the company name's length, the
// address elements of the common type schema instead of etd, NIP and KRS as texts of their own elements,
// and the new policy elements.
std::vector<PrintFieldDef> MakeIntroduction12() {
  const std::vector<PrintFieldDef>& base = *IntroductionPrintTree(1);
  std::vector<PrintFieldDef> t;
  t.reserve(76);
  for (size_t i = 0; i < base.size(); ++i) {
    const size_t row = i + 1;
    PrintFieldDef f = base[i];
    if (row == 8) {
      f.m_nLength = 2000;
    } else if ((row >= 16 && row <= 25) || (row >= 27 && row <= 32)) {
      f.m_strElement.replace(0, 3, L"dtsf");
    } else if (row == 34) {
      t.push_back(F(3, L"tns:P_1C", L"NIP", kPrintMalaMikroOp, 100));
      t.push_back(F(3, L"tns:P_1D", kPrintMalaMikroOp));
      t.push_back(F(3, L"tns:P_1D", L"Krs", kPrintMalaMikroOp, 100));
      continue;
    } else if (row == 38) {
      t.push_back(F(3, L"tns:P_1D", L"NIP", kPrintAnyInna, 100));
      t.push_back(F(3, L"tns:P_1E", kPrintAnyInna));
      t.push_back(F(3, L"tns:P_1E", L"Krs", kPrintAnyInna, 100));
      continue;
    } else if (row == 58) {
      AppendPolicies12(t, L"tns:P_5", kPrintOp);
      continue;
    } else if (row == 64) {
      AppendPolicies12(t, L"tns:P_6", kPrintMalaMikro);
      continue;
    } else if (row == 68) {
      AppendPolicies12(t, L"tns:P_7", kPrintAnyInna);
      continue;
    } else if (row == 35 || row == 39 || (row >= 59 && row <= 60) || (row >= 65 && row <= 66) ||
               (row >= 69 && row <= 71)) {
      continue;  // replaced together with the row before
    }
    t.push_back(std::move(f));
  }
  return t;
}

// Root and repeated user-item element of a type; the item's name and description are its columns (a long
// description stands in several elements, printed as one text).
std::vector<PrintFieldDef> MakeUserItems(const wchar_t* root, const wchar_t* item) {
  return {
      F(1, root, L"", false, false, kAll, 100),
      F(2, item, L"", kRepeat, true, kAll, 100),
      F(3, L"dtsf:NazwaPozycji", L"NazwaPozycji", false, true, kUserItemColumns, 100),
      F(3, L"dtsf:Opis", L"Opis", kRepeat, true, kUserItemColumns, 100),
  };
}

}  // namespace

uint8_t IntroductionTypeBit(int32_t typeCode) {
  return typeCode >= 101 && typeCode <= 106 ? static_cast<uint8_t>(1u << (typeCode - 101)) : 0;
}

const std::vector<PrintFieldDef>* IntroductionPrintTree(int32_t versionId) {
  if (versionId == 1) {
    static const std::vector<PrintFieldDef> t = MakeIntroduction10E();
    return &t;
  }
  if (versionId == 2) {
    static const std::vector<PrintFieldDef> t = MakeIntroduction12();
    return &t;
  }
  return nullptr;
}

const std::vector<PrintFieldDef>* UserItemsPrintTree(int32_t typeCode) {
  static const std::vector<PrintFieldDef> trees[] = {
      MakeUserItems(L"tns:WprowadzenieDoSprawozdaniaFinansowego", L"tns:P_8"),
      MakeUserItems(L"tns:WprowadzenieDoSprawozdaniaFinansowegoJednostkaMala", L"tns:P_7"),
      MakeUserItems(L"tns:WprowadzenieDoSprawozdaniaFinansowegoJednostkaInna", L"tns:P_8"),
      MakeUserItems(L"tns:InformacjeOgolneJednostkaMikro", L"tns:P_7"),
      MakeUserItems(L"tns:WprowadzenieDoSprawozdaniaFinansowegoJednostkaOp", L"tns:P_6"),
      MakeUserItems(L"tns:WprowadzenieDoSprawozdaniaFinansowegoJednostkaInna", L"tns:P_8"),
  };
  return typeCode >= 101 && typeCode <= 106 ? &trees[typeCode - 101] : nullptr;
}

const PrintFieldLengthMap& GetPrintFieldLengthMap() {
  static const PrintFieldLengthMap m = {
      // clang-format off
      {L"NazwaFirmy", 2000},
      {L"di_Wojewodztwo", 250}, {L"di_Powiat", 250}, {L"di_Gmina", 250}, {L"di_Miejscowosc", 250},
      {L"adr_KodKraju", 250}, {L"adr_Wojewodztwo", 250}, {L"adr_Powiat", 250}, {L"adr_Gmina", 250},
      {L"adr_Ulica", 250}, {L"adr_NrDomu", 250}, {L"adr_NrLokalu", 250}, {L"adr_Miejscowosc", 250},
      {L"adr_KodPocztowy", 250}, {L"adr_Poczta", 250},
      {L"zg_KodKraju", 250}, {L"zg_KodPocztowy", 250}, {L"zg_Miejscowosc", 250}, {L"zg_Ulica", 250},
      {L"zg_NrDomu", 250}, {L"zg_NrLokalu", 250},
      {L"NIP", 250}, {L"Krs", 250}, {L"KodPKD", 3500},
      {L"DataOd", 250}, {L"DataDo", 250}, {L"DataOpis", 3500}, {L"OkresOd", 250}, {L"OkresDo", 250},
      {L"DaneLaczne", 250}, {L"Uproszczenia", 3500},
      {L"Kontynuacja", 250}, {L"Zagrozenia", 250}, {L"OpisZagrozenia", 3500},
      {L"Zasady", 35000}, {L"Wycena", 35000}, {L"Wynik", 35000},
      {L"Polaczenie", 250}, {L"MetodaRozliczenia", 3500}, {L"Sposob", 35000}, {L"Pozostale", 35000},
      // clang-format on
  };
  return m;
}
