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
      F(1, L"tns:WprowadzenieDoSprawozdaniaFinansowego", kPrintInna),
      F(1, L"tns:WprowadzenieDoSprawozdaniaFinansowegoJednostkaMala", kPrintMala),
      F(1, L"tns:WprowadzenieDoSprawozdaniaFinansowegoJednostkaInna", kPrintInnaOffered),
      F(1, L"tns:InformacjeOgolneJednostkaMikro", kPrintMikro),
      F(1, L"tns:WprowadzenieDoSprawozdaniaFinansowegoJednostkaOp", kPrintOp),
      F(2, L"tns:P_1", kAll),
      F(3, L"tns:P_1A", kAll),
      F(4, L"dtsf:NazwaFirmy", L"NazwaFirmy", kAll, 1200),
      F(4, L"dtsf:Siedziba", kAll),
      F(5, L"dtsf:Wojewodztwo", L"di_Wojewodztwo", kAll, 100),
      F(5, L"dtsf:Powiat", L"di_Powiat", kAll, 100),
      F(5, L"dtsf:Gmina", L"di_Gmina", kAll, 100),
      F(5, L"dtsf:Miejscowosc", L"di_Miejscowosc", kAll, 100),
      F(3, L"tns:P_1B", kAll),
      F(4, L"dtsf:Adres", kAll),
      F(5, L"etd:KodKraju", L"adr_KodKraju", kAll, 100),
      F(5, L"etd:Wojewodztwo", L"adr_Wojewodztwo", kAll, 100),
      F(5, L"etd:Powiat", L"adr_Powiat", kAll, 100),
      F(5, L"etd:Gmina", L"adr_Gmina", kAll, 100),
      F(5, L"etd:Ulica", L"adr_Ulica", kAll, 100),
      F(5, L"etd:NrDomu", L"adr_NrDomu", kAll, 100),
      F(5, L"etd:NrLokalu", L"adr_NrLokalu", kAll, 100),
      F(5, L"etd:Miejscowosc", L"adr_Miejscowosc", kAll, 100),
      F(5, L"etd:KodPocztowy", L"adr_KodPocztowy", kAll, 100),
      F(5, L"etd:Poczta", L"adr_Poczta", kAll, 100),
      F(4, L"dtsf:AdresPrzedsiebiorcyZagranicznego", kAll),
      F(5, L"etd:KodKraju", L"zg_KodKraju", kAll, 100),
      F(5, L"etd:KodPocztowy", L"zg_KodPocztowy", kAll, 100),
      F(5, L"etd:Miejscowosc", L"zg_Miejscowosc", kAll, 100),
      F(5, L"etd:Ulica", L"zg_Ulica", kAll, 100),
      F(5, L"etd:NrDomu", L"zg_NrDomu", kAll, 100),
      F(5, L"etd:NrLokalu", L"zg_NrLokalu", kAll, 100),
      F(3, L"tns:P_1C", kAll),
      F(4, L"dtsf:NIP", L"NIP", kPrintMalaMikroOp, 100),
      F(4, L"dtsf:KRS", L"Krs", kPrintMalaMikroOp, 100),
      Repeated(4, L"dtsf:KodPKD", L"KodPKD", kPrintAnyInna, 1200),
      F(3, L"tns:P_1D", kPrintAnyInna),
      F(4, L"dtsf:NIP", L"NIP", kPrintAnyInna, 100),
      F(4, L"dtsf:KRS", L"Krs", kPrintAnyInna, 100),
      F(2, L"tns:P_2", kAll),
      F(3, L"dtsf:DataOd", L"DataOd", kAll, 100),
      F(3, L"dtsf:DataDo", L"DataDo", kAll, 100),
      F(3, L"dtsf:DataDoOpis", L"DataOpis", kAll, 3500),
      F(2, L"tns:P_3", kAll),
      F(3, L"dtsf:DataOd", L"OkresOd", kAll, 100),
      F(3, L"dtsf:DataDo", L"OkresDo", kAll, 100),
      F(2, L"tns:P_4", L"DaneLaczne", kPrintAnyInna, 100),
      F(2, L"tns:P_4", L"Uproszczenia", kPrintMalaMikro, 3500),
      F(2, L"tns:P_4", kPrintOp),
      F(3, L"tns:P_4A", L"Kontynuacja", kPrintOp, 100),
      F(3, L"tns:P_4B", L"Zagrozenia", kPrintOp, 100),
      F(3, L"tns:P_4C", L"OpisZagrozenia", kPrintOp, 3500),
      F(2, L"tns:P_5", kPrintAllButOp),
      F(3, L"tns:P_5A", L"Kontynuacja", kPrintAllButOp, 100),
      F(3, L"tns:P_5B", L"Zagrozenia", kPrintAllButOp, 100),
      F(3, L"tns:P_5C", L"OpisZagrozenia", kPrintAllButOp, 3500),
      F(2, L"tns:P_5", kPrintOp),
      Repeated(3, L"tns:P_5A", L"Zasady", kPrintOp, 35000),
      Repeated(3, L"tns:P_5B", L"Wycena", kPrintOp, 35000),
      Repeated(3, L"tns:P_5C", L"Wynik", kPrintOp, 35000),
      F(2, L"tns:P_6", kPrintAllButOp),
      F(3, L"tns:P_6A", L"Polaczenie", kPrintAnyInna, 100),
      F(3, L"tns:P_6B", L"MetodaRozliczenia", kPrintAnyInna, 3500),
      Repeated(3, L"tns:P_6A", L"Zasady", kPrintMalaMikro, 35000),
      Repeated(3, L"tns:P_6B", L"Wycena", kPrintMalaMikro, 35000),
      Repeated(3, L"tns:P_6C", L"Wynik", kPrintMalaMikro, 35000),
      F(2, L"tns:P_7", kPrintAnyInna),
      Repeated(3, L"tns:P_7A", L"Zasady", kPrintAnyInna, 35000),
      Repeated(3, L"tns:P_7B", L"Wycena", kPrintAnyInna, 35000),
      Repeated(3, L"tns:P_7C", L"Wynik", kPrintAnyInna, 35000),
      Repeated(3, L"tns:P_7D", L"Sposob", kPrintAnyInna, 35000),
      F(2, L"tns:P_9", L"Uproszczenia", kPrintInnaOfMalaMikro, 3500),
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

// The 1-0E tree with the 1-2 changes, each found by what the record is: the company name's length, the
// address elements of the common type schema instead of etd, NIP and KRS as texts of their own elements,
// and the new policy elements.
std::vector<PrintFieldDef> MakeIntroduction12() {
  const std::vector<PrintFieldDef>& base = *IntroductionPrintTree(1);
  std::vector<PrintFieldDef> t;
  t.reserve(76);
  std::wstring group;  // the last group of the third level (tns:P_1C, tns:P_1D)
  for (PrintFieldDef f : base) {
    const std::wstring& element = f.m_strElement;
    const std::wstring& field = f.m_strPrintField;
    if (f.m_nLevel == 3 && field.empty()) group = element;
    if (field == L"NazwaFirmy") {
      f.m_nLength = 2000;
    } else if (element.rfind(L"etd:", 0) == 0) {
      f.m_strElement.replace(0, 3, L"dtsf");
    } else if (element == L"dtsf:NIP") {
      // NIP becomes the text of its group, KRS that of the group after it.
      std::wstring next = group;
      ++next.back();
      t.push_back(F(3, group, L"NIP", f.m_nTypeMask, 100));
      t.push_back(F(3, next, f.m_nTypeMask));
      t.push_back(F(3, next, L"Krs", f.m_nTypeMask, 100));
      continue;
    } else if (element == L"dtsf:KRS") {
      continue;  // replaced together with NIP
    } else if (f.m_bRepeat && field == L"Zasady") {
      AppendPolicies12(t, element.substr(0, element.size() - 1), f.m_nTypeMask);
      continue;
    } else if (f.m_bRepeat && (field == L"Wycena" || field == L"Wynik" || field == L"Sposob")) {
      continue;  // replaced together with the policies as a whole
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
