// Balance sheet of the Jednostka mała kind. The structure schema's type BilansJednostkaMala is the same in
// 1-0E and 1-2, so both versions hold equal trees, each with its own object and pair. Labels are the
// schema's documentation texts; ids follow its depth-first document order and are a contract with the
// host's source data (IdXmlDef): never renumber them.
#include "definitions/inna/inna.h"
#include "definitions/mala/mala.h"
#include "definitions/pozycje.h"

namespace {
using pozycje::AppendUserRows;
using pozycje::Pozycja;

// The root's children hold no user-row place: the schema has none beside Aktywa and Pasywa.
std::vector<XmlDefPozycja> MakeBilans() {
  // Ids 0 to 46 equal the record's index in this literal. The root lists 1 and 24 because the
  // whole asset side, 2 to 23, lies beneath record 1, and the liabilities take 24 to 46. Nesting
  // comes only from the lists: 14 names 15, and 15 names 16 and 17, so the two maturity rows sit
  // two levels below the short-term receivables. Numbers from 1001 are user-row places; for record
  // 4, {1002, 5, 1003, 6, 1004} puts one before, between and after its two children.
  std::vector<XmlDefPozycja> t{
      Pozycja(0, L"Bilans jednostki małej", L"jma:BilansJednostkaMala", true, true, {1, 24}),
      Pozycja(1, L"Aktywa razem", L"jma:Aktywa", true, true, {1002, 2, 1003, 12, 1004, 22, 1005, 23, 1006}),
      Pozycja(2, L"Aktywa trwałe", L"jma:Aktywa_A", false, true, {1002, 3, 1003, 4, 1004, 7, 1005, 8, 1006, 11, 1007}),
      Pozycja(3, L"Wartości niematerialne i prawne", L"jma:Aktywa_A_I", false, true, {1001}),
      Pozycja(4, L"Rzeczowe aktywa trwałe, w tym:", L"jma:Aktywa_A_II", false, true, {1002, 5, 1003, 6, 1004}),
      Pozycja(5, L"– środki trwałe", L"jma:Aktywa_A_II_1", false, true, {1001}),
      Pozycja(6, L"– środki trwałe w budowie", L"jma:Aktywa_A_II_2", false, true, {1001}),
      Pozycja(7, L"Należności długoterminowe", L"jma:Aktywa_A_III", false, true, {1001}),
      Pozycja(8, L"Inwestycje długoterminowe, w tym:", L"jma:Aktywa_A_IV", false, true, {1002, 9, 1003, 10, 1004}),
      Pozycja(9, L"– nieruchomości", L"jma:Aktywa_A_IV_1", false, true, {1001}),
      Pozycja(10, L"– długoterminowe aktywa finansowe", L"jma:Aktywa_A_IV_2", false, true, {1001}),
      Pozycja(11, L"Długoterminowe rozliczenia międzyokresowe", L"jma:Aktywa_A_V", false, true, {1001}),
      Pozycja(12, L"Aktywa obrotowe", L"jma:Aktywa_B", false, true, {1002, 13, 1003, 14, 1004, 18, 1005, 21, 1006}),
      Pozycja(13, L"Zapasy", L"jma:Aktywa_B_I", false, true, {1001}),
      Pozycja(14, L"Należności krótkoterminowe, w tym:", L"jma:Aktywa_B_II", false, true, {1002, 15, 1003}),
      Pozycja(15, L"a) z tytułu dostaw i usług, w tym:", L"jma:Aktywa_B_II_A", false, true, {1002, 16, 1003, 17, 1004}),
      Pozycja(16, L"– do 12 miesięcy", L"jma:Aktywa_B_II_A_1", false, true, {1001}),
      Pozycja(17, L"– powyżej 12 miesięcy", L"jma:Aktywa_B_II_A_2", false, true, {1001}),
      Pozycja(18, L"Inwestycje krótkoterminowe, w tym:", L"jma:Aktywa_B_III", false, true, {1002, 19, 1003}),
      Pozycja(19, L"a) krótkoterminowe aktywa finansowe, w tym:", L"jma:Aktywa_B_III_A", false, true, {1002, 20, 1003}),
      Pozycja(20, L"– środki pieniężne w kasie i na rachunkach", L"jma:Aktywa_B_III_A_1", false, true, {1001}),
      Pozycja(21, L"Krótkoterminowe rozliczenia międzyokresowe", L"jma:Aktywa_B_IV", false, true, {1001}),
      Pozycja(22, L"Należne wpłaty na kapitał (fundusz) podstawowy", L"jma:Aktywa_C", false, true, {1001}),
      Pozycja(23, L"Udziały (akcje) własne", L"jma:Aktywa_D", false, true, {1001}),
      Pozycja(24, L"Pasywa razem", L"jma:Pasywa", true, true, {1002, 25, 1003, 35, 1004}),
      Pozycja(25, L"Kapitał (fundusz) własny", L"jma:Pasywa_A", false, true,
              {1002, 26, 1003, 27, 1004, 29, 1005, 31, 1006, 32, 1007, 33, 1008, 34, 1009}),
      Pozycja(26, L"Kapitał (fundusz) podstawowy", L"jma:Pasywa_A_I", false, true, {1001}),
      Pozycja(27, L"Kapitał (fundusz) zapasowy, w tym:", L"jma:Pasywa_A_II", false, true, {1002, 28, 1003}),
      Pozycja(28, L"– nadwyżka wartości sprzedaży (wartości emisyjnej) nad wartością nominalną udziałów (akcji)",
              L"jma:Pasywa_A_II_1", false, true, {1001}),
      Pozycja(29, L"Kapitał (fundusz) z aktualizacji wyceny, w tym:", L"jma:Pasywa_A_III", false, true,
              {1002, 30, 1003}),
      Pozycja(30, L"– z tytułu aktualizacji wartości godziwej", L"jma:Pasywa_A_III_1", false, true, {1001}),
      Pozycja(31, L"Pozostałe kapitały (fundusze) rezerwowe", L"jma:Pasywa_A_IV", false, true, {1001}),
      Pozycja(32, L"Zysk (strata) z lat ubiegłych", L"jma:Pasywa_A_V", false, true, {1001}),
      Pozycja(33, L"Zysk (strata) netto", L"jma:Pasywa_A_VI", false, true, {1001}),
      Pozycja(34, L"Odpisy z zysku netto w ciągu roku obrotowego (wielkość ujemna)", L"jma:Pasywa_A_VII", false, true,
              {1001}),
      Pozycja(35, L"Zobowiązania i rezerwy na zobowiązania", L"jma:Pasywa_B", false, true,
              {1002, 36, 1003, 38, 1004, 40, 1005, 46, 1006}),
      Pozycja(36, L"Rezerwy na zobowiązania, w tym:", L"jma:Pasywa_B_I", false, true, {1002, 37, 1003}),
      Pozycja(37, L"– rezerwa na świadczenia emerytalne i podobne", L"jma:Pasywa_B_I_1", false, true, {1001}),
      Pozycja(38, L"Zobowiązania długoterminowe, w tym:", L"jma:Pasywa_B_II", false, true, {1002, 39, 1003}),
      Pozycja(39, L"– z tytułu kredytów i pożyczek", L"jma:Pasywa_B_II_1", false, true, {1001}),
      Pozycja(40, L"Zobowiązania krótkoterminowe, w tym:", L"jma:Pasywa_B_III", false, true,
              {1002, 41, 1003, 42, 1004, 45, 1005}),
      Pozycja(41, L"a) z tytułu kredytów i pożyczek", L"jma:Pasywa_B_III_A", false, true, {1001}),
      Pozycja(42, L"b) z tytułu dostaw i usług, w tym:", L"jma:Pasywa_B_III_B", false, true,
              {1002, 43, 1003, 44, 1004}),
      Pozycja(43, L"– Do 12 miesięcy", L"jma:Pasywa_B_III_B_1", false, true, {1001}),
      Pozycja(44, L"– Powyżej 12 miesięcy", L"jma:Pasywa_B_III_B_2", false, true, {1001}),
      Pozycja(45, L"c) fundusze specjalne", L"jma:Pasywa_B_III_C", false, true, {1001}),
      Pozycja(46, L"Rozliczenia międzyokresowe", L"jma:Pasywa_B_IV", false, true, {1001}),
  };
  // The literal ends at 47 records; the rest of the 57 that mala.h counts are the user rows added
  // here. The count 8 matches the widest position, jma:Pasywa_A, whose seven children leave eight
  // places, 1002 to 1009. The same place ids recur under many parents, so an id such as 1003
  // identifies a row only together with its parent, unlike the ids 0 to 46.
  AppendUserRows(t, L"jma", 8);
  return t;
}
}  // namespace

const std::vector<XmlDefPozycja>& BilansJednostkaMala() {
  // Built once, on the first call, and then shared. The reference stays valid until static objects
  // are destroyed at exit, so tables may rely on it without owning the tree.
  static const std::vector<XmlDefPozycja> t = MakeBilans();
  return t;
}
const std::vector<XmlDefPozycja>& BilansJednostkaMala12() {
  // The builder runs again for this version, which gives equal records at different addresses. A
  // change inside MakeBilans reaches both versions; one meant for 1-2 alone has to be applied to
  // this result.
  static const std::vector<XmlDefPozycja> t = MakeBilans();
  return t;
}

// Pairs the balance sheet rows with the amount columns. Rows and columns have to come from the
// same schema version, so this accessor uses only the ones without suffix.
const XmlDefTabela& TabelaBilansJednostkaMala() {
  // Initializing the pair first calls the tree and column accessors, so both are complete before
  // it exists, whatever the order in which source files are initialized at startup.
  static const XmlDefTabela t{BilansJednostkaMala(), KolumnyKwot()};
  return t;
}
const XmlDefTabela& TabelaBilansJednostkaMala12() {
  // Although the rows equal those of 1-0E, the columns come from KolumnyKwot12, so the two pairs
  // are not interchangeable. Both arguments carry the suffix 12, and dropping it from either would
  // still compile, because the types are the same.
  static const XmlDefTabela t{BilansJednostkaMala12(), KolumnyKwot12()};
  return t;
}
