// Additional information ("Dodatkowe informacje i objaśnienia") of a Jednostka inna statement, schema 1-2:
// the list of attached files and the reconciliation of the income-tax base with the gross result.
//
// The income-tax pair defined here is shared by the additional information of the other kinds in 1-2; its
// columns and the attachments' are those of 1-0E (definitions/inna/inna_common.cpp). The attachment list of
// this kind itself keeps using the 1-0E pair.
#include "definitions/inna/inna.h"
#include "definitions/kontrolki.h"
#include "platform/com/com.h"

namespace {

// Masks of the income-tax rows (bit i = column i of the tax column set).
constexpr uint32_t kMaskNone = 0;          // headings: the items and the Kwota / Pozostale groups
constexpr uint32_t kMaskTitle = 1;         // user rows: their own title only
constexpr uint32_t kMaskValue = 4;         // RB / RP holding one amount as their own text
constexpr uint32_t kMaskAmounts = 56;      // RB / RP holding KwotaA, KwotaB, KwotaC
constexpr uint32_t kMaskWithBasis = 1016;  // the three amounts and the four parts of the legal basis
constexpr uint32_t kMaskRoot = 255;

XmlDefPozycja Row(int32_t id, VARTYPE vt, const wchar_t* label, const wchar_t* element, bool required,
                  std::vector<int32_t> children, uint32_t mask, bool columnPath = false) {
  return XmlDefPozycja(id, vt, label, element, required, mask, false, columnPath, true, std::move(children));
}

XmlDefPozycja UserRow(int32_t id, const wchar_t* element, std::vector<int32_t> children) {
  return XmlDefPozycja(id, VT_NULL, L"Pozycja użytkownika", element, false, kMaskTitle, true, true, true,
                       std::move(children));
}

}  // namespace

// The items P_ID_1 .. P_ID_11 of dtsf:TInformacjaDodatkowaDotyczacaPodatkuDochodowego. A position id may
// stand in several child lists; every place makes a row of its own.
//   12, 13      RB / RP of an item typed TKwotaOkres (one amount each)
//   14, 15      Kwota / Pozostale of an item, each with RB and RP (16, 17)
//   1018, 1019  user rows with a legal basis for the current year (18) under P_ID_2..7 and 9
//   1001, 1000  user rows without a legal basis (19) under P_ID_8
//   20          the previous year of any user row
const std::vector<XmlDefPozycja>& PodatekDochodowy12() {
  static const std::vector<XmlDefPozycja> v = {
      Row(0, VT_NULL, L"Root", L"Root", true, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, kMaskRoot),
      Row(1, VT_NULL, L"A. Zysk (strata) brutto za dany rok", L"dtsf:P_ID_1", true, {12, 13}, kMaskNone),
      Row(2, VT_NULL, L"B. Przychody zwolnione z opodatkowania", L"dtsf:P_ID_2", true, {14, 1018, 15}, kMaskNone),
      Row(3, VT_NULL, L"C. Przychody niepodlegające opodatkowaniu w roku bieżącym, w tym:", L"dtsf:P_ID_3", true,
          {14, 1018, 15}, kMaskNone),
      Row(4, VT_NULL,
          L"D. Przychody podlegające opodatkowaniu w roku bieżącym, ujęte w księgach rachunkowych lat ubiegłych w "
          L"tym:",
          L"dtsf:P_ID_4", true, {14, 1018, 15}, kMaskNone),
      Row(5, VT_NULL, L"E. Koszty niestanowiące kosztów uzyskania przychodów ", L"dtsf:P_ID_5", true, {14, 1018, 15},
          kMaskNone),
      Row(6, VT_NULL, L"F. Koszty nieuznawane za koszty uzyskania przychodów w bieżącym roku, w tym:", L"dtsf:P_ID_6",
          true, {14, 1018, 15}, kMaskNone),
      Row(7, VT_NULL,
          L"G. Koszty uznawane za koszty uzyskania przychodów w roku bieżącym ujęte w księgach lat ubiegłych, w tym:",
          L"dtsf:P_ID_7", true, {14, 1018, 15}, kMaskNone),
      Row(8, VT_NULL, L"H. Strata z lat ubiegłych, w tym:", L"dtsf:P_ID_8", true, {14, 1001}, kMaskNone),
      Row(9, VT_NULL, L"I. Inne zmiany podstawy opodatkowania, w tym:", L"dtsf:P_ID_9", true, {14, 1018, 15},
          kMaskNone),
      Row(10, VT_NULL, L"J. Podstawa opodatkowania podatkiem dochodowym", L"dtsf:P_ID_10", true, {12, 13}, kMaskNone),
      Row(11, VT_NULL, L"K. Podatek dochodowy", L"dtsf:P_ID_11", true, {12, 13}, kMaskNone),
      Row(12, VT_CY, L"Rok bieżący", L"dtsf:RB", true, {}, kMaskValue),
      Row(13, VT_CY, L"Rok poprzedni", L"dtsf:RP", false, {}, kMaskValue),
      Row(14, VT_NULL, L"Kwota", L"dtsf:Kwota", true, {16, 17}, kMaskNone),
      Row(15, VT_NULL, L"Pozostale", L"dtsf:Pozostale", false, {16, 17}, kMaskNone),
      Row(16, VT_NULL, L"Rok bieżący", L"dtsf:RB", true, {}, kMaskAmounts),
      Row(17, VT_NULL, L"Rok poprzedni", L"dtsf:RP", false, {}, kMaskAmounts),
      // Amounts under dtsf:Kwota and the legal basis under dtsf:PodstawaPrawna: the columns' paths.
      Row(18, VT_NULL, L"Rok bieżący", L"dtsf:Kwoty.dtsf:RB", true, {}, kMaskWithBasis, true),
      Row(19, VT_NULL, L"Rok bieżący", L"dtsf:Kwoty.dtsf:RB", true, {}, kMaskAmounts),
      Row(20, VT_NULL, L"Rok poprzedni", L"dtsf:Kwoty.dtsf:RP", false, {}, kMaskAmounts),
      // Nested user rows keep their parent's kind: with a legal basis (1018 -> 1019) or without (1001 -> 1000).
      UserRow(1000, L"dtsf:Podpozycja", {19, 20, 1000}),
      UserRow(1019, L"dtsf:Podpozycja", {18, 20, 1019}),
      UserRow(1001, L"dtsf:PozycjaUzytkownika", {19, 20, 1000}),
      UserRow(1018, L"dtsf:PozycjaUzytkownika", {18, 20, 1019}),
  };
  return v;
}

const XmlDefTabela& TabelaPodatkuDochodowego12() {
  static const XmlDefTabela t{PodatekDochodowy12(), KolumnyPodatkuDochodowego12()};
  return t;
}

const std::vector<XmlDef>& DodatkoweInformacjeJednostkaInna12() {
  static const std::vector<XmlDef> v =
      DodatkoweInformacjeInna(L"tns:DodatkoweInformacjeIObjasnieniaJednostkaInna", TabelaPodatkuDochodowego12());
  return v;
}
