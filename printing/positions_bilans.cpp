// Print position lists of the balance sheets of the four kinds. Labels are the structure schemas'
// documentation (the same in both versions) but for the five fixed assets of Jednostka inna, which the
// printout capitalises or cuts.
#include "printing/print_defs.h"
#include "printing/print_rows.h"

namespace {

using print_rows::AppendUserRows;
using print_rows::Row;

std::vector<PrintPositionDef> MakeBilansInna() {
  std::vector<PrintPositionDef> t{
      // clang-format off
      Row(L"Bilans - Jednostka inna", L"tns:Bilans"),
      Row(L"Aktywa razem", L"jin:Aktywa"),
      Row(L"Aktywa trwałe", L"jin:Aktywa_A"),
      Row(L"Wartości niematerialne i prawne", L"jin:Aktywa_A_I"),
      Row(L"Koszty zakończonych prac rozwojowych", L"jin:Aktywa_A_I_1"),
      Row(L"Wartość firmy", L"jin:Aktywa_A_I_2"),
      Row(L"Inne wartości niematerialne i prawne", L"jin:Aktywa_A_I_3"),
      Row(L"Zaliczki na wartości niematerialne i prawne", L"jin:Aktywa_A_I_4"),
      Row(L"Rzeczowe aktywa trwałe", L"jin:Aktywa_A_II"),
      Row(L"Środki trwałe", L"jin:Aktywa_A_II_1"),
      Row(L"Grunty (w tym prawo użytkowania wieczystego gruntu)", L"jin:Aktywa_A_II_1_A"),
      Row(L"Budynki, lokale, prawa do lokali", L"jin:Aktywa_A_II_1_B"),
      Row(L"Urządzenia techniczne i maszyny", L"jin:Aktywa_A_II_1_C"),
      Row(L"Środki transportu", L"jin:Aktywa_A_II_1_D"),
      Row(L"Inne środki trwałe", L"jin:Aktywa_A_II_1_E"),
      Row(L"Środki trwałe w budowie", L"jin:Aktywa_A_II_2"),
      Row(L"Zaliczki na środki trwałe w budowie", L"jin:Aktywa_A_II_3"),
      Row(L"Należności długoterminowe", L"jin:Aktywa_A_III"),
      Row(L"Od jednostek powiązanych", L"jin:Aktywa_A_III_1"),
      Row(L"Od pozostałych jednostek, w których jednostka posiada zaangażowanie w kapitale", L"jin:Aktywa_A_III_2"),
      Row(L"Od pozostałych jednostek", L"jin:Aktywa_A_III_3"),
      Row(L"Inwestycje długoterminowe", L"jin:Aktywa_A_IV"),
      Row(L"Nieruchomości", L"jin:Aktywa_A_IV_1"),
      Row(L"Wartości niematerialne i prawne", L"jin:Aktywa_A_IV_2"),
      Row(L"Długoterminowe aktywa finansowe", L"jin:Aktywa_A_IV_3"),
      Row(L"w jednostkach powiązanych", L"jin:Aktywa_A_IV_3_A"),
      Row(L"– udziały lub akcje", L"jin:Aktywa_A_IV_3_A_1"),
      Row(L"– inne papiery wartościowe", L"jin:Aktywa_A_IV_3_A_2"),
      Row(L"– udzielone pożyczki", L"jin:Aktywa_A_IV_3_A_3"),
      Row(L"– inne długoterminowe aktywa finansowe", L"jin:Aktywa_A_IV_3_A_4"),
      Row(L"w pozostałych jednostkach, w których jednostka posiada zaangażowanie w kapitale", L"jin:Aktywa_A_IV_3_B"),
      Row(L"– udziały lub akcje", L"jin:Aktywa_A_IV_3_B_1"),
      Row(L"– inne papiery wartościowe", L"jin:Aktywa_A_IV_3_B_2"),
      Row(L"– udzielone pożyczki", L"jin:Aktywa_A_IV_3_B_3"),
      Row(L"– inne długoterminowe aktywa finansowe", L"jin:Aktywa_A_IV_3_B_4"),
      Row(L"w pozostałych jednostkach", L"jin:Aktywa_A_IV_3_C"),
      Row(L"– udziały lub akcje", L"jin:Aktywa_A_IV_3_C_1"),
      Row(L"– inne papiery wartościowe", L"jin:Aktywa_A_IV_3_C_2"),
      Row(L"– udzielone pożyczki", L"jin:Aktywa_A_IV_3_C_3"),
      Row(L"– inne długoterminowe aktywa finansowe", L"jin:Aktywa_A_IV_3_C_4"),
      Row(L"Inne inwestycje długoterminowe", L"jin:Aktywa_A_IV_4"),
      Row(L"Długoterminowe rozliczenia międzyokresowe", L"jin:Aktywa_A_V"),
      Row(L"Aktywa z tytułu odroczonego podatku dochodowego", L"jin:Aktywa_A_V_1"),
      Row(L"Inne rozliczenia międzyokresowe", L"jin:Aktywa_A_V_2"),
      Row(L"Aktywa obrotowe", L"jin:Aktywa_B"),
      Row(L"Zapasy", L"jin:Aktywa_B_I"),
      Row(L"Materiały", L"jin:Aktywa_B_I_1"),
      Row(L"Półprodukty i produkty w toku", L"jin:Aktywa_B_I_2"),
      Row(L"Produkty gotowe", L"jin:Aktywa_B_I_3"),
      Row(L"Towary", L"jin:Aktywa_B_I_4"),
      Row(L"Zaliczki na dostawy i usługi", L"jin:Aktywa_B_I_5"),
      Row(L"Należności krótkoterminowe", L"jin:Aktywa_B_II"),
      Row(L"Należności od jednostek powiązanych", L"jin:Aktywa_B_II_1"),
      Row(L"z tytułu dostaw i usług, o okresie spłaty:", L"jin:Aktywa_B_II_1_A"),
      Row(L"– do 12 miesięcy", L"jin:Aktywa_B_II_1_A_1"),
      Row(L"– powyżej 12 miesięcy", L"jin:Aktywa_B_II_1_A_2"),
      Row(L"inne", L"jin:Aktywa_B_II_1_B"),
      Row(L"Należności od pozostałych jednostek, w których jednostka posiada zaangażowanie w kapitale", L"jin:Aktywa_B_II_2"),
      Row(L"z tytułu dostaw i usług, o okresie spłaty:", L"jin:Aktywa_B_II_2_A"),
      Row(L"– do 12 miesięcy", L"jin:Aktywa_B_II_2_A_1"),
      Row(L"– powyżej 12 miesięcy", L"jin:Aktywa_B_II_2_A_2"),
      Row(L"inne", L"jin:Aktywa_B_II_2_B"),
      Row(L"Należności od pozostałych jednostek", L"jin:Aktywa_B_II_3"),
      Row(L"z tytułu dostaw i usług, o okresie spłaty:", L"jin:Aktywa_B_II_3_A"),
      Row(L"– do 12 miesięcy", L"jin:Aktywa_B_II_3_A_1"),
      Row(L"– powyżej 12 miesięcy", L"jin:Aktywa_B_II_3_A_2"),
      Row(L"z tytułu podatków, dotacji, ceł, ubezpieczeń społecznych i zdrowotnych oraz innych tytułów publicznoprawnych", L"jin:Aktywa_B_II_3_B"),
      Row(L"inne", L"jin:Aktywa_B_II_3_C"),
      Row(L"dochodzone na drodze sądowej", L"jin:Aktywa_B_II_3_D"),
      Row(L"Inwestycje krótkoterminowe", L"jin:Aktywa_B_III"),
      Row(L"Krótkoterminowe aktywa finansowe", L"jin:Aktywa_B_III_1"),
      Row(L"w jednostkach powiązanych", L"jin:Aktywa_B_III_1_A"),
      Row(L"– udziały lub akcje", L"jin:Aktywa_B_III_1_A_1"),
      Row(L"– inne papiery wartościowe", L"jin:Aktywa_B_III_1_A_2"),
      Row(L"– udzielone pożyczki", L"jin:Aktywa_B_III_1_A_3"),
      Row(L"– inne krótkoterminowe aktywa finansowe", L"jin:Aktywa_B_III_1_A_4"),
      Row(L"w pozostałych jednostkach", L"jin:Aktywa_B_III_1_B"),
      Row(L"– udziały lub akcje", L"jin:Aktywa_B_III_1_B_1"),
      Row(L"– inne papiery wartościowe", L"jin:Aktywa_B_III_1_B_2"),
      Row(L"– udzielone pożyczki", L"jin:Aktywa_B_III_1_B_3"),
      Row(L"– inne krótkoterminowe aktywa finansowe", L"jin:Aktywa_B_III_1_B_4"),
      Row(L"Środki pieniężne i inne aktywa pieniężne", L"jin:Aktywa_B_III_1_C"),
      Row(L"– środki pieniężne w kasie i na rachunkach", L"jin:Aktywa_B_III_1_C_1"),
      Row(L"– inne środki pieniężne", L"jin:Aktywa_B_III_1_C_2"),
      Row(L"– inne aktywa pieniężne", L"jin:Aktywa_B_III_1_C_3"),
      Row(L"Inne inwestycje krótkoterminowe", L"jin:Aktywa_B_III_2"),
      Row(L"Krótkoterminowe rozliczenia międzyokresowe", L"jin:Aktywa_B_IV"),
      Row(L"Należne wpłaty na kapitał (fundusz) podstawowy", L"jin:Aktywa_C"),
      Row(L"Udziały (akcje) własne", L"jin:Aktywa_D"),
      Row(L"Pasywa razem", L"jin:Pasywa"),
      Row(L"Kapitał (fundusz) własny", L"jin:Pasywa_A"),
      Row(L"Kapitał (fundusz) podstawowy", L"jin:Pasywa_A_I"),
      Row(L"Kapitał (fundusz) zapasowy, w tym:", L"jin:Pasywa_A_II"),
      Row(L"– nadwyżka wartości sprzedaży (wartości emisyjnej) nad wartością nominalną udziałów (akcji)", L"jin:Pasywa_A_II_1"),
      Row(L"Kapitał (fundusz) z aktualizacji wyceny, w tym:", L"jin:Pasywa_A_III"),
      Row(L"– z tytułu aktualizacji wartości godziwej", L"jin:Pasywa_A_III_1"),
      Row(L"Pozostałe kapitały (fundusze) rezerwowe, w tym:", L"jin:Pasywa_A_IV"),
      Row(L"– tworzone zgodnie z umową (statutem) spółki", L"jin:Pasywa_A_IV_1"),
      Row(L"– na udziały (akcje) własne", L"jin:Pasywa_A_IV_2"),
      Row(L"Zysk (strata) z lat ubiegłych", L"jin:Pasywa_A_V"),
      Row(L"Zysk (strata) netto", L"jin:Pasywa_A_VI"),
      Row(L"Odpisy z zysku netto w ciągu roku obrotowego (wielkość ujemna)", L"jin:Pasywa_A_VII"),
      Row(L"Zobowiązania i rezerwy na zobowiązania", L"jin:Pasywa_B"),
      Row(L"Rezerwy na zobowiązania", L"jin:Pasywa_B_I"),
      Row(L"Rezerwa z tytułu odroczonego podatku dochodowego", L"jin:Pasywa_B_I_1"),
      Row(L"Rezerwa na świadczenia emerytalne i podobne", L"jin:Pasywa_B_I_2"),
      Row(L"– długoterminowa", L"jin:Pasywa_B_I_2_1"),
      Row(L"– krótkoterminowa", L"jin:Pasywa_B_I_2_2"),
      Row(L"Pozostałe rezerwy", L"jin:Pasywa_B_I_3"),
      Row(L"– długoterminowe", L"jin:Pasywa_B_I_3_1"),
      Row(L"– krótkoterminowe", L"jin:Pasywa_B_I_3_2"),
      Row(L"Zobowiązania długoterminowe", L"jin:Pasywa_B_II"),
      Row(L"Wobec jednostek powiązanych", L"jin:Pasywa_B_II_1"),
      Row(L"Wobec pozostałych jednostek, w których jednostka posiada zaangażowanie w kapitale", L"jin:Pasywa_B_II_2"),
      Row(L"Wobec pozostałych jednostek", L"jin:Pasywa_B_II_3"),
      Row(L"kredyty i pożyczki", L"jin:Pasywa_B_II_3_A"),
      Row(L"z tytułu emisji dłużnych papierów wartościowych", L"jin:Pasywa_B_II_3_B"),
      Row(L"inne zobowiązania finansowe", L"jin:Pasywa_B_II_3_C"),
      Row(L"zobowiązania wekslowe", L"jin:Pasywa_B_II_3_D"),
      Row(L"inne", L"jin:Pasywa_B_II_3_E"),
      Row(L"Zobowiązania krótkoterminowe", L"jin:Pasywa_B_III"),
      Row(L"Zobowiązania wobec jednostek powiązanych", L"jin:Pasywa_B_III_1"),
      Row(L"z tytułu dostaw i usług, o okresie wymagalności:", L"jin:Pasywa_B_III_1_A"),
      Row(L"– do 12 miesięcy", L"jin:Pasywa_B_III_1_A_1"),
      Row(L"– powyżej 12 miesięcy", L"jin:Pasywa_B_III_1_A_2"),
      Row(L"inne", L"jin:Pasywa_B_III_1_B"),
      Row(L"Zobowiązania wobec pozostałych jednostek, w których jednostka posiada zaangażowanie w kapitale", L"jin:Pasywa_B_III_2"),
      Row(L"z tytułu dostaw i usług, o okresie wymagalności:", L"jin:Pasywa_B_III_2_A"),
      Row(L"– do 12 miesięcy", L"jin:Pasywa_B_III_2_A_1"),
      Row(L"– powyżej 12 miesięcy", L"jin:Pasywa_B_III_2_A_2"),
      Row(L"inne", L"jin:Pasywa_B_III_2_B"),
      Row(L"Zobowiązania wobec pozostałych jednostek", L"jin:Pasywa_B_III_3"),
      Row(L"kredyty i pożyczki", L"jin:Pasywa_B_III_3_A"),
      Row(L"z tytułu emisji dłużnych papierów wartościowych", L"jin:Pasywa_B_III_3_B"),
      Row(L"inne zobowiązania finansowe", L"jin:Pasywa_B_III_3_C"),
      Row(L"z tytułu dostaw i usług, o okresie wymagalności:", L"jin:Pasywa_B_III_3_D"),
      Row(L"– do 12 miesięcy", L"jin:Pasywa_B_III_3_D_1"),
      Row(L"– powyżej 12 miesięcy", L"jin:Pasywa_B_III_3_D_2"),
      Row(L"zaliczki otrzymane na dostawy i usługi", L"jin:Pasywa_B_III_3_E"),
      Row(L"zobowiązania wekslowe", L"jin:Pasywa_B_III_3_F"),
      Row(L"z tytułu podatków, ceł, ubezpieczeń społecznych i zdrowotnych oraz innych tytułów publicznoprawnych", L"jin:Pasywa_B_III_3_G"),
      Row(L"z tytułu wynagrodzeń", L"jin:Pasywa_B_III_3_H"),
      Row(L"inne", L"jin:Pasywa_B_III_3_I"),
      Row(L"Fundusze specjalne", L"jin:Pasywa_B_III_4"),
      Row(L"Rozliczenia międzyokresowe", L"jin:Pasywa_B_IV"),
      Row(L"Ujemna wartość firmy", L"jin:Pasywa_B_IV_1"),
      Row(L"Inne rozliczenia międzyokresowe", L"jin:Pasywa_B_IV_2"),
      Row(L"– długoterminowe", L"jin:Pasywa_B_IV_2_1"),
      Row(L"– krótkoterminowe", L"jin:Pasywa_B_IV_2_2"),
      // clang-format on
  };
  AppendUserRows(t, L"jin", 10);
  return t;
}

std::vector<PrintPositionDef> MakeBilansMala() {
  std::vector<PrintPositionDef> t{
      // clang-format off
      Row(L"Bilans - Jednostka mała", L"tns:BilansJednostkaMala"),
      Row(L"Aktywa razem", L"jma:Aktywa"),
      Row(L"Aktywa trwałe", L"jma:Aktywa_A"),
      Row(L"Wartości niematerialne i prawne", L"jma:Aktywa_A_I"),
      Row(L"Rzeczowe aktywa trwałe, w tym:", L"jma:Aktywa_A_II"),
      Row(L"– środki trwałe", L"jma:Aktywa_A_II_1"),
      Row(L"– środki trwałe w budowie", L"jma:Aktywa_A_II_2"),
      Row(L"Należności długoterminowe", L"jma:Aktywa_A_III"),
      Row(L"Inwestycje długoterminowe, w tym:", L"jma:Aktywa_A_IV"),
      Row(L"– nieruchomości", L"jma:Aktywa_A_IV_1"),
      Row(L"– długoterminowe aktywa finansowe", L"jma:Aktywa_A_IV_2"),
      Row(L"Długoterminowe rozliczenia międzyokresowe", L"jma:Aktywa_A_V"),
      Row(L"Aktywa obrotowe", L"jma:Aktywa_B"),
      Row(L"Zapasy", L"jma:Aktywa_B_I"),
      Row(L"Należności krótkoterminowe, w tym:", L"jma:Aktywa_B_II"),
      Row(L"a) z tytułu dostaw i usług, w tym:", L"jma:Aktywa_B_II_A"),
      Row(L"– do 12 miesięcy", L"jma:Aktywa_B_II_A_1"),
      Row(L"– powyżej 12 miesięcy", L"jma:Aktywa_B_II_A_2"),
      Row(L"Inwestycje krótkoterminowe, w tym:", L"jma:Aktywa_B_III"),
      Row(L"a) krótkoterminowe aktywa finansowe, w tym:", L"jma:Aktywa_B_III_A"),
      Row(L"– środki pieniężne w kasie i na rachunkach", L"jma:Aktywa_B_III_A_1"),
      Row(L"Krótkoterminowe rozliczenia międzyokresowe", L"jma:Aktywa_B_IV"),
      Row(L"Należne wpłaty na kapitał (fundusz) podstawowy", L"jma:Aktywa_C"),
      Row(L"Udziały (akcje) własne", L"jma:Aktywa_D"),
      Row(L"Pasywa razem", L"jma:Pasywa"),
      Row(L"Kapitał (fundusz) własny", L"jma:Pasywa_A"),
      Row(L"Kapitał (fundusz) podstawowy", L"jma:Pasywa_A_I"),
      Row(L"Kapitał (fundusz) zapasowy, w tym:", L"jma:Pasywa_A_II"),
      Row(L"– nadwyżka wartości sprzedaży (wartości emisyjnej) nad wartością nominalną udziałów (akcji)", L"jma:Pasywa_A_II_1"),
      Row(L"Kapitał (fundusz) z aktualizacji wyceny, w tym:", L"jma:Pasywa_A_III"),
      Row(L"– z tytułu aktualizacji wartości godziwej", L"jma:Pasywa_A_III_1"),
      Row(L"Pozostałe kapitały (fundusze) rezerwowe", L"jma:Pasywa_A_IV"),
      Row(L"Zysk (strata) z lat ubiegłych", L"jma:Pasywa_A_V"),
      Row(L"Zysk (strata) netto", L"jma:Pasywa_A_VI"),
      Row(L"Odpisy z zysku netto w ciągu roku obrotowego (wielkość ujemna)", L"jma:Pasywa_A_VII"),
      Row(L"Zobowiązania i rezerwy na zobowiązania", L"jma:Pasywa_B"),
      Row(L"Rezerwy na zobowiązania, w tym:", L"jma:Pasywa_B_I"),
      Row(L"– rezerwa na świadczenia emerytalne i podobne", L"jma:Pasywa_B_I_1"),
      Row(L"Zobowiązania długoterminowe, w tym:", L"jma:Pasywa_B_II"),
      Row(L"– z tytułu kredytów i pożyczek", L"jma:Pasywa_B_II_1"),
      Row(L"Zobowiązania krótkoterminowe, w tym:", L"jma:Pasywa_B_III"),
      Row(L"a) z tytułu kredytów i pożyczek", L"jma:Pasywa_B_III_A"),
      Row(L"b) z tytułu dostaw i usług, w tym:", L"jma:Pasywa_B_III_B"),
      Row(L"– Do 12 miesięcy", L"jma:Pasywa_B_III_B_1"),
      Row(L"– Powyżej 12 miesięcy", L"jma:Pasywa_B_III_B_2"),
      Row(L"c) fundusze specjalne", L"jma:Pasywa_B_III_C"),
      Row(L"Rozliczenia międzyokresowe", L"jma:Pasywa_B_IV"),
      // clang-format on
  };
  AppendUserRows(t, L"jma", 8);
  return t;
}

std::vector<PrintPositionDef> MakeBilansMikro() {
  std::vector<PrintPositionDef> t{
      // clang-format off
      Row(L"Bilans - Jednostka mikro", L"tns:BilansJednostkaMikro"),
      Row(L"Aktywa razem", L"jmi:Aktywa"),
      Row(L"Aktywa trwałe, w tym środki trwałe", L"jmi:Aktywa_A"),
      Row(L"Aktywa obrotowe, w tym:", L"jmi:Aktywa_B"),
      Row(L"- zapasy", L"jmi:Aktywa_B_1"),
      Row(L"- należności krótkoterminowe", L"jmi:Aktywa_B_2"),
      Row(L"Należne wpłaty na kapitał (fundusz) podstawowy", L"jmi:Aktywa_C"),
      Row(L"Udziały (akcje) własne", L"jmi:Aktywa_D"),
      Row(L"Pasywa razem", L"jmi:Pasywa"),
      Row(L"Kapitał (fundusz) własny, w tym:", L"jmi:Pasywa_A"),
      Row(L"- kapitał (fundusz) podstawowy", L"jmi:Pasywa_A_1"),
      Row(L"Zobowiązania i rezerwy na zobowiązania, w tym:", L"jmi:Pasywa_B"),
      Row(L"- rezerwy na zobowiązania", L"jmi:Pasywa_B_1"),
      Row(L"- zobowiązania z tytułu kredytów i pożyczek", L"jmi:Pasywa_B_2"),
      // clang-format on
  };
  AppendUserRows(t, L"jmi", 5);
  return t;
}

std::vector<PrintPositionDef> MakeBilansOp() {
  std::vector<PrintPositionDef> t{
      // clang-format off
      Row(L"Bilans - Jednostka organizacji pozarządowych", L"tns:BilansJednostkaOp"),
      Row(L"Aktywa razem", L"jop:Aktywa"),
      Row(L"Aktywa trwałe", L"jop:Aktywa_A"),
      Row(L"Wartości niematerialne i prawne", L"jop:Aktywa_A_I"),
      Row(L"Rzeczowe aktywa trwałe", L"jop:Aktywa_A_II"),
      Row(L"Należności długoterminowe", L"jop:Aktywa_A_III"),
      Row(L"Inwestycje długoterminowe", L"jop:Aktywa_A_IV"),
      Row(L"Długoterminowe rozliczenia międzyokresowe", L"jop:Aktywa_A_V"),
      Row(L"Aktywa obrotowe", L"jop:Aktywa_B"),
      Row(L"Zapasy", L"jop:Aktywa_B_I"),
      Row(L"Należności krótkoterminowe", L"jop:Aktywa_B_II"),
      Row(L"Inwestycje krótkoterminowe", L"jop:Aktywa_B_III"),
      Row(L"Krótkoterminowe rozliczenia międzyokresowe", L"jop:Aktywa_B_IV"),
      Row(L"Należne wpłaty na fundusz statutowy", L"jop:Aktywa_C"),
      Row(L"Pasywa razem", L"jop:Pasywa"),
      Row(L"Fundusz własny", L"jop:Pasywa_A"),
      Row(L"Fundusz statutowy", L"jop:Pasywa_A_I"),
      Row(L"Pozostałe fundusze", L"jop:Pasywa_A_II"),
      Row(L"Zysk (strata) z lat ubiegłych", L"jop:Pasywa_A_III"),
      Row(L"Zysk (strata) netto", L"jop:Pasywa_A_IV"),
      Row(L"Zobowiązania i rezerwy na zobowiązania", L"jop:Pasywa_B"),
      Row(L"Rezerwy na zobowiązania", L"jop:Pasywa_B_I"),
      Row(L"Zobowiązania długoterminowe", L"jop:Pasywa_B_II"),
      Row(L"Zobowiązania krótkoterminowe", L"jop:Pasywa_B_III"),
      Row(L"Rozliczenia międzyokresowe", L"jop:Pasywa_B_IV"),
      // clang-format on
  };
  AppendUserRows(t, L"jop", 6);
  return t;
}

}  // namespace

const std::vector<PrintPositionDef>& PrintPositionsBilansInna() {
  static const std::vector<PrintPositionDef> t = MakeBilansInna();
  return t;
}
const std::vector<PrintPositionDef>& PrintPositionsBilansMala() {
  static const std::vector<PrintPositionDef> t = MakeBilansMala();
  return t;
}
const std::vector<PrintPositionDef>& PrintPositionsBilansMikro() {
  static const std::vector<PrintPositionDef> t = MakeBilansMikro();
  return t;
}
const std::vector<PrintPositionDef>& PrintPositionsBilansOp() {
  static const std::vector<PrintPositionDef> t = MakeBilansOp();
  return t;
}
