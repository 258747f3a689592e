// The income-tax reconciliation of the additional information, one list per schema version: the two
// versions word rows C and D differently. The labels are the list's own texts, not the schema's
// documentation; the list has no root row, and its last two rows are the user's positions and their
// sub-positions.
#include "printing/print_defs.h"
#include "printing/print_rows.h"

namespace {

using print_rows::Row;
using print_rows::UserRow;

std::vector<PrintPositionDef> MakePodatek(const wchar_t* rowC, const wchar_t* rowD) {
  return {
      // clang-format off
      Row(L"A. Zysk (strata) brutto za dany rok", L"dtsf:P_ID_1"),
      Row(L"B. Przychody zwolnione z opodatkowania", L"dtsf:P_ID_2"),
      Row(rowC, L"dtsf:P_ID_3"),
      Row(rowD, L"dtsf:P_ID_4"),
      Row(L"E. Koszty niestanowiące kosztów uzyskania przychodów ", L"dtsf:P_ID_5"),
      Row(L"F. Koszty nieuznawane za koszty uzyskania przychodów w bieżącym roku, w tym:", L"dtsf:P_ID_6"),
      Row(L"G. Koszty uznawane za koszty uzyskania przychodów w roku bieżącym ujęte w księgach lat ubiegłych, w tym:", L"dtsf:P_ID_7"),
      Row(L"H. Strata z lat ubiegłych, w tym:", L"dtsf:P_ID_8"),
      Row(L"I. Inne zmiany podstawy opodatkowania, w tym:", L"dtsf:P_ID_9"),
      Row(L"J. Podstawa opodatkowania podatkiem dochodowym", L"dtsf:P_ID_10"),
      Row(L"K. Podatek dochodowy", L"dtsf:P_ID_11"),
      Row(L"Pozostałe (Możliwość łącznego podania różnic o wartościach niższych niż 20.000 zł)", L"dtsf:Pozostale"),
      Row(L"Kwota", L"dtsf:Kwota"),
      UserRow(L"dtsf:Podpozycja"),
      UserRow(L"dtsf:PozycjaUzytkownika"),
      // clang-format on
  };
}

}  // namespace

const std::vector<PrintPositionDef>& PrintPositionsPodatek10E() {
  static const std::vector<PrintPositionDef> t =
      MakePodatek(L"C. Przychody niepodlegające opodatkowania w roku bieżącym, w tym:",
                  L"D. Przychody podlegające opodatkowania w roku bieżącym, ujęte w księgach rachunkowych lat "
                  L"ubiegłych w tym:");
  return t;
}

const std::vector<PrintPositionDef>& PrintPositionsPodatek12() {
  static const std::vector<PrintPositionDef> t =
      MakePodatek(L"C. Przychody niepodlegające opodatkowaniu w roku bieżącym, w tym:",
                  L"D. Przychody podlegające opodatkowaniu w roku bieżącym, ujęte w księgach rachunkowych lat "
                  L"ubiegłych w tym:");
  return t;
}

const std::vector<PrintPositionDef>* GetTaxPositionTree(int32_t versionId) {
  switch (versionId) {
    case 1:
      return &PrintPositionsPodatek10E();
    case 2:
      return &PrintPositionsPodatek12();
    default:
      return nullptr;
  }
}
