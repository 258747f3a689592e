// Print position lists of the statement of changes in equity and of the cash flow statement by either
// method. The other kinds embed the Jednostka inna form, so one list serves every kind. The indirect
// method's user rows run to slot 11, the one its "Korekty razem" offers, so that no typed figure is left
// off the printout.
#include <iterator>

#include "definitions/inna/inna.h"
#include "printing/print_defs.h"
#include "printing/print_rows.h"

namespace {

using print_rows::AppendUserRows;
using print_rows::Row;

// The root element here is that of the statement itself, unlike the balance sheet's. In a
// Jednostka inna document the path of this part is PrintRootZestZmianWKapitale instead, so the
// first record alone does not locate it in every kind of document.
std::vector<PrintPositionDef> MakeZestZmianInna() {
  return print_rows::FromDefinition(L"Zestawienie zmian", L"tns:ZestZmianWKapitaleJednostkaInna",
                                    ZestZmianWKapitaleJednostkaInna());
}

// The investing and financing activities, which both methods declare alike.
void AppendInvestingAndFinancing(std::vector<PrintPositionDef>& t) {
  // The list is flat, and the nesting shows only in the element names: jin:B_I_3_B_1 lies under
  // B_I_3_B, which lies under B_I_3. The order of the array is the order of the records. Captions
  // do not identify a row, as "Wpływy" labels both B_I and C_I and "w jednostkach powiązanych"
  // both B_I_3_A and B_II_3_A, so a row must be told apart by its element.
  const PrintPositionDef rows[] = {
      // clang-format off
      Row(L"Przepływy środków pieniężnych z działalności inwestycyjnej", L"jin:B"),
      Row(L"Wpływy", L"jin:B_I"),
      Row(L"Zbycie wartości niematerialnych i prawnych oraz rzeczowych aktywów trwałych", L"jin:B_I_1"),
      Row(L"Zbycie inwestycji w nieruchomości oraz wartości niematerialne i prawne", L"jin:B_I_2"),
      Row(L"Z aktywów finansowych, w tym:", L"jin:B_I_3"),
      Row(L"w jednostkach powiązanych", L"jin:B_I_3_A"),
      Row(L"w pozostałych jednostkach", L"jin:B_I_3_B"),
      Row(L"– zbycie aktywów finansowych", L"jin:B_I_3_B_1"),
      Row(L"– dywidendy i udziały w zyskach", L"jin:B_I_3_B_2"),
      Row(L"– spłata udzielonych pożyczek długoterminowych", L"jin:B_I_3_B_3"),
      Row(L"– odsetki", L"jin:B_I_3_B_4"),
      Row(L"– inne wpływy z aktywów finansowych", L"jin:B_I_3_B_5"),
      Row(L"Inne wpływy inwestycyjne", L"jin:B_I_4"),
      Row(L"Wydatki", L"jin:B_II"),
      Row(L"Nabycie wartości niematerialnych i prawnych oraz rzeczowych aktywów trwałych", L"jin:B_II_1"),
      Row(L"Inwestycje w nieruchomości oraz wartości niematerialne i prawne", L"jin:B_II_2"),
      Row(L"Na aktywa finansowe, w tym:", L"jin:B_II_3"),
      Row(L"w jednostkach powiązanych", L"jin:B_II_3_A"),
      Row(L"w pozostałych jednostkach", L"jin:B_II_3_B"),
      Row(L"– nabycie aktywów finansowych", L"jin:B_II_3_B_1"),
      Row(L"– udzielone pożyczki długoterminowe", L"jin:B_II_3_B_2"),
      Row(L"Inne wydatki inwestycyjne", L"jin:B_II_4"),
      Row(L"Przepływy pieniężne netto z działalności inwestycyjnej (I–II)", L"jin:B_III"),
      Row(L"Przepływy środków pieniężnych z działalności finansowej", L"jin:C"),
      Row(L"Wpływy", L"jin:C_I"),
      Row(L"Wpływy netto z wydania udziałów (emisji akcji) i innych instrumentów kapitałowych oraz dopłat do kapitału", L"jin:C_I_1"),
      Row(L"Kredyty i pożyczki", L"jin:C_I_2"),
      Row(L"Emisja dłużnych papierów wartościowych", L"jin:C_I_3"),
      Row(L"Inne wpływy finansowe", L"jin:C_I_4"),
      Row(L"Wydatki", L"jin:C_II"),
      Row(L"Nabycie udziałów (akcji) własnych", L"jin:C_II_1"),
      Row(L"Dywidendy i inne wypłaty na rzecz właścicieli", L"jin:C_II_2"),
      Row(L"Inne, niż wypłaty na rzecz właścicieli, wydatki z tytułu podziału zysku", L"jin:C_II_3"),
      Row(L"Spłaty kredytów i pożyczek", L"jin:C_II_4"),
      Row(L"Wykup dłużnych papierów wartościowych", L"jin:C_II_5"),
      Row(L"Z tytułu innych zobowiązań finansowych", L"jin:C_II_6"),
      Row(L"Płatności zobowiązań z tytułu umów leasingu finansowego", L"jin:C_II_7"),
      Row(L"Odsetki", L"jin:C_II_8"),
      Row(L"Inne wydatki finansowe", L"jin:C_II_9"),
      Row(L"Przepływy pieniężne netto z działalności finansowej (I–II)", L"jin:C_III"),
      // clang-format on
  };
  // Copies the 40 records to the end of the caller's list, so they outlive the local array. The
  // caller must already hold its root and section A, because nothing is sorted here. The insertion
  // may reallocate, which invalidates references into t taken before the call.
  t.insert(t.end(), std::begin(rows), std::end(rows));
}

// The net flow and the cash at both ends; the methods word the net total differently.
void AppendTotals(std::vector<PrintPositionDef>& t, const wchar_t* netTotal) {
  // Only the caption of D varies between the methods; its element and the five rows below it are
  // the same. The record keeps the caption in its own std::wstring, so netTotal has to stay
  // readable only during this call. The formulas in the captions are text and nothing is
  // calculated from them: with F at 100 and D at -30, G should read 70, but that figure comes from
  // the document.
  const PrintPositionDef rows[] = {
      // clang-format off
      Row(netTotal, L"jin:D"),
      Row(L"Bilansowa zmiana stanu środków pieniężnych, w tym:", L"jin:E"),
      Row(L"– zmiana stanu środków pieniężnych z tytułu różnic kursowych", L"jin:E_1"),
      Row(L"Środki pieniężne na początek okresu", L"jin:F"),
      Row(L"Środki pieniężne na koniec okresu (F±D), w tym:", L"jin:G"),
      Row(L"– o ograniczonej możliwości dysponowania", L"jin:G_1"),
      // clang-format on
  };
  t.insert(t.end(), std::begin(rows), std::end(rows));
}

// Sections A to G are put together in document order: the root and section A here, then B and C,
// then D to G, and the user rows last. That makes 12 + 40 + 6 = 58 records before the user rows.
std::vector<PrintPositionDef> MakePrzeplywyBezpInna() {
  std::vector<PrintPositionDef> t{
      // clang-format off
      Row(L"Przepływy pieniężne metodą bezpośrednią", L"tns:RachPrzeplywow"),
      Row(L"Przepływy środków pieniężnych z działalności operacyjnej", L"jin:A"),
      Row(L"Wpływy", L"jin:A_I"),
      Row(L"Sprzedaż", L"jin:A_I_1"),
      Row(L"Inne wpływy z działalności operacyjnej", L"jin:A_I_2"),
      Row(L"Wydatki", L"jin:A_II"),
      Row(L"Dostawy i usługi", L"jin:A_II_1"),
      Row(L"Wynagrodzenia netto", L"jin:A_II_2"),
      Row(L"Ubezpieczenia społeczne i zdrowotne oraz inne świadczenia", L"jin:A_II_3"),
      Row(L"Podatki i opłaty o charakterze publicznoprawnym", L"jin:A_II_4"),
      Row(L"Inne wydatki operacyjne", L"jin:A_II_5"),
      Row(L"Przepływy pieniężne netto z działalności operacyjnej (I–II)", L"jin:A_III"),
      // clang-format on
  };
  // The order of the three calls is the order of the rows, since each one adds to the end of t.
  // Moving the totals up would put the net flow before the activities it sums.
  AppendInvestingAndFinancing(t);
  AppendTotals(t, L"Przepływy pieniężne netto, razem (A.III±B.III±C.III)");
  // The bound of 10 is specific to this method, while the indirect one passes 11. It is given by
  // hand, because this list is not derived from a definition tree, so it has to be kept in step
  // with the user slots the form offers.
  AppendUserRows(t, L"jin", 10);
  return t;
}

// Shares the root and the jin element names with the direct method but gives them other meanings
// in section A: jin:A_I is the net profit here and the inflows there, and jin:A_II the adjustments
// here and the outflows there. The wrong list would therefore still find elements and print them
// under wrong captions, so the choice must follow the method the document uses.
std::vector<PrintPositionDef> MakePrzeplywyPosrInna() {
  std::vector<PrintPositionDef> t{
      // clang-format off
      Row(L"Przepływy pieniężne metodą pośrednią", L"tns:RachPrzeplywow"),
      Row(L"Przepływy środków pieniężnych z działalności operacyjnej", L"jin:A"),
      Row(L"Zysk (strata) netto", L"jin:A_I"),
      Row(L"Korekty razem", L"jin:A_II"),
      Row(L"Amortyzacja", L"jin:A_II_1"),
      Row(L"Zyski (straty) z tytułu różnic kursowych", L"jin:A_II_2"),
      Row(L"Odsetki i udziały w zyskach (dywidendy)", L"jin:A_II_3"),
      Row(L"Zysk (strata) z działalności inwestycyjnej", L"jin:A_II_4"),
      Row(L"Zmiana stanu rezerw", L"jin:A_II_5"),
      Row(L"Zmiana stanu zapasów", L"jin:A_II_6"),
      Row(L"Zmiana stanu należności", L"jin:A_II_7"),
      Row(L"Zmiana stanu zobowiązań krótkoterminowych, z wyjątkiem pożyczek i kredytów", L"jin:A_II_8"),
      Row(L"Zmiana stanu rozliczeń międzyokresowych", L"jin:A_II_9"),
      Row(L"Inne korekty", L"jin:A_II_10"),
      Row(L"Przepływy pieniężne netto z działalności operacyjnej (I±II)", L"jin:A_III"),
      // clang-format on
  };
  // From here on the list matches the direct method's except for the caption of D and the user
  // rows. With 15 records of its own before this call, it holds 15 + 40 + 6 = 61 before the user
  // rows.
  AppendInvestingAndFinancing(t);
  AppendTotals(t, L"Przepływy pieniężne netto razem (A.III±B.III±C.III)");
  AppendUserRows(t, L"jin", 11);
  return t;
}

}  // namespace

const std::vector<PrintPositionDef>& PrintPositionsZestZmianInna() {
  static const std::vector<PrintPositionDef> t = MakeZestZmianInna();
  return t;
}
const std::vector<PrintPositionDef>& PrintPositionsPrzeplywyBezpInna() {
  static const std::vector<PrintPositionDef> t = MakePrzeplywyBezpInna();
  return t;
}
// Built on the first call and kept until program exit, so a pointer to the list, such as the one
// in PrintPositionSelection, does not dangle. If the building throws, the static stays
// uninitialised and the next call tries again.
const std::vector<PrintPositionDef>& PrintPositionsPrzeplywyPosrInna() {
  static const std::vector<PrintPositionDef> t = MakePrzeplywyPosrInna();
  return t;
}
