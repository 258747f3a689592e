// Tables shared by the parts of the Jednostka inna kind: prefix maps, column sets, the user-item and
// attachment lists, and the additional-information part (attachments and income tax) of 1-0E.
#include "definitions/inna/inna.h"
#include "definitions/kontrolki.h"
#include "definitions/pozycje.h"
#include "platform/com/com.h"

namespace {

// The columns an income-tax row edits (bit i = column i of the tax column set).
constexpr uint32_t kTaxNone = 0;          // headings: the items and the Kwota / Pozostale groups
constexpr uint32_t kTaxTitle = 1;         // user rows: their own title only
constexpr uint32_t kTaxValue = 4;         // RB / RP holding one amount as their own text
constexpr uint32_t kTaxAmounts = 56;      // RB / RP holding KwotaA, KwotaB, KwotaC
constexpr uint32_t kTaxWithBasis = 1016;  // the three amounts and the four parts of the legal basis
constexpr uint32_t kTaxRoot = 255;

// A row of the income-tax tree: its value cell kind, the columns it edits, and whether its amounts stand
// under the columns' paths.
XmlDefPozycja PodatekRow(int32_t id, VARTYPE vt, const wchar_t* label, const wchar_t* element, bool required,
                         std::vector<int32_t> children, uint32_t columns, bool columnPath = false) {
  return XmlDefPozycja(id, vt, label, element, required, columns, false, columnPath, true, std::move(children));
}

// A user row of the income-tax tree: its own title, its sub-rows nested.
XmlDefPozycja PodatekUserRow(int32_t id, const wchar_t* element, std::vector<int32_t> children) {
  return XmlDefPozycja(id, pozycje::kValueCellNone, pozycje::kUserRowLabel, element, false, kTaxTitle, true, true, true,
                       std::move(children));
}

const wchar_t kNsTns[] =
    L"http://www.mf.gov.pl/schematy/SF/DefinicjeTypySprawozdaniaFinansowe/2018/07/09/JednostkaInnaWZlotych";
const wchar_t kNsEtd[] = L"http://crd.gov.pl/xml/schematy/dziedzinowe/mf/2016/01/25/eD/DefinicjeTypy/";
const wchar_t kNsDtsf[] =
    L"http://www.mf.gov.pl/schematy/SF/DefinicjeTypySprawozdaniaFinansowe/2018/07/09/"
    L"DefinicjeTypySprawozdaniaFinansowe/";
const wchar_t kNsJin[] =
    L"http://www.mf.gov.pl/schematy/SF/DefinicjeTypySprawozdaniaFinansowe/2018/07/09/JednostkaInnaStruktury";

// Both schema versions declare the same four namespaces.
XmlDefPrefiksy MakePrefiksy() {
  return XmlDefPrefiksy{{kNsTns, L"tns"}, {kNsEtd, L"etd"}, {kNsDtsf, L"dtsf"}, {kNsJin, L"jin"}};
}

std::vector<XmlDefKolumna> MakeKolumnyKwot() {
  return {
      XmlDefKolumna({.type = ESF_COL_TITLE,
                     .caption = L"Tytuł",
                     .element = L"Tytul",
                     .path = L"dtsf:NazwaPozycji",
                     .sourceColumn = L"E1",
                     .required = true}),
      XmlDefKolumna({.type = ESF_COL_TAG, .caption = L"Tag", .element = L"Tag", .inXml = false}),
      XmlDefKolumna({.type = ESF_COL_AMOUNT,
                     .caption = L"Kwota na dzień kończący bieżący rok obrotowy",
                     .element = L"dtsf:KwotaA",
                     .path = L"dtsf:KwotyPozycji.dtsf:KwotaA",
                     .sourceColumn = L"W2",
                     .required = true}),
      XmlDefKolumna({.type = ESF_COL_AMOUNT,
                     .caption = L"Kwota na dzień kończący poprzedni rok obrotowy",
                     .element = L"dtsf:KwotaB",
                     .path = L"dtsf:KwotyPozycji.dtsf:KwotaB",
                     .sourceColumn = L"W1",
                     .required = true}),
      XmlDefKolumna({.type = ESF_COL_AMOUNT,
                     .caption = L"Przekształcone dane porównawcze za poprzedni rok obrotowy",
                     .element = L"dtsf:KwotaB1",
                     .path = L"dtsf:KwotyPozycji.dtsf:KwotaB1"}),
  };
}

std::vector<XmlDefKolumna> MakeKolumnyPozycjiUzytkownika() {
  return {
      XmlDefKolumna({.type = ESF_COL_TITLE,
                     .caption = L"Tytuł",
                     .element = L"Tytul",
                     .path = L"dtsf:NazwaPozycji",
                     .sourceColumn = L"Tytul",
                     .required = true}),
      XmlDefKolumna({.type = ESF_COL_TEXT,
                     .caption = L"Opis",
                     .element = L"dtsf:Opis",
                     .path = L"dtsf:Opis",
                     .sourceColumn = L"Opis"}),
  };
}

}  // namespace

const XmlDefPrefiksy& PrefiksyJednostkaInna() {
  static const XmlDefPrefiksy map = MakePrefiksy();
  return map;
}
const XmlDefPrefiksy& PrefiksyJednostkaInna12() {
  static const XmlDefPrefiksy map = MakePrefiksy();
  return map;
}

const std::vector<XmlDefKolumna>& KolumnyKwot() {
  static const std::vector<XmlDefKolumna> set = MakeKolumnyKwot();
  return set;
}
const std::vector<XmlDefKolumna>& KolumnyKwot12() {
  static const std::vector<XmlDefKolumna> set = MakeKolumnyKwot();
  return set;
}

const std::vector<XmlDefKolumna>& KolumnyPozycjiUzytkownika() {
  static const std::vector<XmlDefKolumna> set = MakeKolumnyPozycjiUzytkownika();
  return set;
}
const std::vector<XmlDefKolumna>& KolumnyPozycjiUzytkownika12() {
  static const std::vector<XmlDefKolumna> set = MakeKolumnyPozycjiUzytkownika();
  return set;
}

const std::vector<XmlDefPozycja>& ListaPozycjiUzytkownika() {
  static const std::vector<XmlDefPozycja> none;
  return none;
}
const std::vector<XmlDefPozycja>& ListaPozycjiUzytkownika12() {
  static const std::vector<XmlDefPozycja> none;
  return none;
}

const XmlDefTabela& TabelaPozycjiUzytkownika() {
  static const XmlDefTabela t{ListaPozycjiUzytkownika(), KolumnyPozycjiUzytkownika()};
  return t;
}
const XmlDefTabela& TabelaPozycjiUzytkownika12() {
  static const XmlDefTabela t{ListaPozycjiUzytkownika12(), KolumnyPozycjiUzytkownika12()};
  return t;
}

// ---- Additional information, 1-0E (the column sets also 1-2's) ----

namespace {
// The same columns in both versions; each version keeps a set of its own.
std::vector<XmlDefKolumna> MakeKolumnyZalacznikow() {
  return {
      XmlDefKolumna({.type = ESF_COL_TEXT, .caption = L"Opis", .element = L"dtsf:Opis", .required = true}),
      XmlDefKolumna({.type = ESF_COL_TEXT, .caption = L"Nazwa pliku", .element = L"dtsf:Plik.dtsf:Nazwa"}),
      XmlDefKolumna({.type = ESF_COL_FILE, .caption = L"Zawartość pliku", .element = L"dtsf:Plik.dtsf:Zawartosc"}),
      XmlDefKolumna({.type = ESF_COL_TEXT, .caption = L"Path", .element = L"Path", .inXml = false}),
  };
}
}  // namespace

const std::vector<XmlDefKolumna>& KolumnyZalacznikow() {
  static const std::vector<XmlDefKolumna> set = MakeKolumnyZalacznikow();
  return set;
}
const std::vector<XmlDefKolumna>& KolumnyZalacznikow12() {
  static const std::vector<XmlDefKolumna> set = MakeKolumnyZalacznikow();
  return set;
}

const std::vector<XmlDefPozycja>& ListaZalacznikow() {
  static const std::vector<XmlDefPozycja> list{pozycje::Zalacznik(L"tns:DodatkoweInformacjeIObjasnienia")};
  return list;
}

const XmlDefTabela& TabelaZalacznikow() {
  static const XmlDefTabela t{ListaZalacznikow(), KolumnyZalacznikow()};
  return t;
}

namespace {
// The same columns in both versions; each version keeps a set of its own.
std::vector<XmlDefKolumna> MakeKolumnyPodatkuDochodowego() {
  return {
      XmlDefKolumna({.type = ESF_COL_TITLE,
                     .caption = L"Tytuł",
                     .element = L"dtsf:NazwaPozycji",
                     .path = L"dtsf:NazwaPozycji",
                     .required = true}),
      XmlDefKolumna({.type = ESF_COL_TAG, .caption = L"Tag", .element = L"Tag", .required = true}),
      XmlDefKolumna({.type = ESF_COL_VALUE, .caption = L"Wartość", .element = L"Value", .required = true}),
      XmlDefKolumna({.type = ESF_COL_AMOUNT,
                     .caption = L"Wartość łączna",
                     .element = L"dtsf:KwotaA",
                     .path = L"dtsf:Kwota.dtsf:KwotaA",
                     .required = true}),
      XmlDefKolumna({.type = ESF_COL_AMOUNT,
                     .caption = L"z zysków kapitałowych",
                     .element = L"dtsf:KwotaB",
                     .path = L"dtsf:Kwota.dtsf:KwotaB"}),
      XmlDefKolumna({.type = ESF_COL_AMOUNT,
                     .caption = L"z innych źródeł przychodów",
                     .element = L"dtsf:KwotaC",
                     .path = L"dtsf:Kwota.dtsf:KwotaC"}),
      XmlDefKolumna({.type = ESF_COL_TEXT,
                     .caption = L"Artykuł - podstawa prawna",
                     .element = L"dtsf:PodstawaPrawna.dtsf:Art",
                     .required = true}),
      XmlDefKolumna(
          {.type = ESF_COL_TEXT, .caption = L"Ustęp - podstawa prawna", .element = L"dtsf:PodstawaPrawna.dtsf:Ust"}),
      XmlDefKolumna(
          {.type = ESF_COL_TEXT, .caption = L"Punkt - podstawa prawna", .element = L"dtsf:PodstawaPrawna.dtsf:Pkt"}),
      XmlDefKolumna(
          {.type = ESF_COL_TEXT, .caption = L"Litera - podstawa prawna", .element = L"dtsf:PodstawaPrawna.dtsf:Lit"}),
  };
}
}  // namespace

const std::vector<XmlDefKolumna>& KolumnyPodatkuDochodowego() {
  static const std::vector<XmlDefKolumna> set = MakeKolumnyPodatkuDochodowego();
  return set;
}
const std::vector<XmlDefKolumna>& KolumnyPodatkuDochodowego12() {
  static const std::vector<XmlDefKolumna> set = MakeKolumnyPodatkuDochodowego();
  return set;
}

// One record per kind of node, shared by every parent that names it (the user rows name themselves, so
// sub-rows nest to any depth). Records 1018/1019 are the user rows with a legal basis, 1001/1000 those
// without one.
//   12, 13      RB / RP of an item typed TKwotaOkres (one amount each)
//   14, 15      Kwota / Pozostale of an item, each with RB and RP (16, 17)
//   1018, 1019  user rows with a legal basis for the current year (18) under P_ID_2..7 and 9
//   1001, 1000  user rows without a legal basis (19) under P_ID_8
//   20          the previous year of any user row
const std::vector<XmlDefPozycja>& PodatekDochodowy() {
  static const std::vector<XmlDefPozycja> tree{
      PodatekRow(0, VT_NULL, L"Root", L"Root", true, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, kTaxRoot),
      PodatekRow(1, VT_NULL, L"A. Zysk (strata) brutto za dany rok", L"dtsf:P_ID_1", true, {12, 13}, kTaxNone),
      PodatekRow(2, VT_NULL, L"B. Przychody zwolnione z opodatkowania", L"dtsf:P_ID_2", true, {14, 1018, 15}, kTaxNone),
      PodatekRow(3, VT_NULL, L"C. Przychody niepodlegające opodatkowania w roku bieżącym, w tym:", L"dtsf:P_ID_3", true,
                 {14, 1018, 15}, kTaxNone),
      PodatekRow(4, VT_NULL,
                 L"D. Przychody podlegające opodatkowania w roku bieżącym, ujęte w księgach rachunkowych lat ubiegłych "
                 L"w tym:",
                 L"dtsf:P_ID_4", true, {14, 1018, 15}, kTaxNone),
      PodatekRow(5, VT_NULL, L"E. Koszty niestanowiące kosztów uzyskania przychodów ", L"dtsf:P_ID_5", true,
                 {14, 1018, 15}, kTaxNone),
      PodatekRow(6, VT_NULL, L"F. Koszty nieuznawane za koszty uzyskania przychodów w bieżącym roku, w tym:",
                 L"dtsf:P_ID_6", true, {14, 1018, 15}, kTaxNone),
      PodatekRow(7, VT_NULL,
                 L"G. Koszty uznawane za koszty uzyskania przychodów w roku bieżącym ujęte w księgach lat ubiegłych, "
                 L"w tym:",
                 L"dtsf:P_ID_7", true, {14, 1018, 15}, kTaxNone),
      PodatekRow(8, VT_NULL, L"H. Strata z lat ubiegłych, w tym:", L"dtsf:P_ID_8", true, {14, 1001}, kTaxNone),
      PodatekRow(9, VT_NULL, L"I. Inne zmiany podstawy opodatkowania, w tym:", L"dtsf:P_ID_9", true, {14, 1018, 15},
                 kTaxNone),
      PodatekRow(10, VT_NULL, L"J. Podstawa opodatkowania podatkiem dochodowym", L"dtsf:P_ID_10", true, {12, 13},
                 kTaxNone),
      PodatekRow(11, VT_NULL, L"K. Podatek dochodowy", L"dtsf:P_ID_11", true, {12, 13}, kTaxNone),
      PodatekRow(12, VT_CY, L"Rok bieżący", L"dtsf:RB", true, {}, kTaxValue),
      PodatekRow(13, VT_CY, L"Rok poprzedni", L"dtsf:RP", false, {}, kTaxValue),
      PodatekRow(14, VT_NULL, L"Kwota", L"dtsf:Kwota", true, {16, 17}, kTaxNone),
      PodatekRow(15, VT_NULL, L"Pozostale", L"dtsf:Pozostale", false, {16, 17}, kTaxNone),
      PodatekRow(16, VT_NULL, L"Rok bieżący", L"dtsf:RB", true, {}, kTaxAmounts),
      PodatekRow(17, VT_NULL, L"Rok poprzedni", L"dtsf:RP", false, {}, kTaxAmounts),
      PodatekRow(18, VT_NULL, L"Rok bieżący", L"dtsf:Kwoty.dtsf:RB", true, {}, kTaxWithBasis, true),
      PodatekRow(19, VT_NULL, L"Rok bieżący", L"dtsf:Kwoty.dtsf:RB", true, {}, kTaxAmounts),
      PodatekRow(20, VT_NULL, L"Rok poprzedni", L"dtsf:Kwoty.dtsf:RP", false, {}, kTaxAmounts),
      PodatekUserRow(1000, L"dtsf:Podpozycja", {19, 20, 1000}),
      PodatekUserRow(1019, L"dtsf:Podpozycja", {18, 20, 1019}),
      PodatekUserRow(1001, L"dtsf:PozycjaUzytkownika", {19, 20, 1000}),
      PodatekUserRow(1018, L"dtsf:PozycjaUzytkownika", {18, 20, 1019}),
  };
  return tree;
}

const XmlDefTabela& TabelaPodatkuDochodowego() {
  static const XmlDefTabela t{PodatekDochodowy(), KolumnyPodatkuDochodowego()};
  return t;
}

std::vector<XmlDef> DodatkoweInformacjeInna(const wchar_t* root, const XmlDefTabela& podatek) {
  return {
      XmlDef({.level = 1, .element = root, .required = true}),
      XmlDef({.level = 2,
              .element = L"tns:DodatkoweInformacjeIObjasnienia",
              .page = ESF_PAGE_ATTACHMENTS,
              .control = ESF_CTRL_GRID,
              .source = ESF_SRC_ITEMS,
              .required = true,
              .table = &TabelaZalacznikow(),
              .message =
                  "Według wytycznych Ministerstwa Finansów Dodatkowe informacje muszą zawierać co najmniej jeden "
                  "załącznik."}),
      XmlDef({.level = 2,
              .element = L"tns:InformacjaDodatkowaDotyczacaPodatkuDochodowego",
              .page = ESF_PAGE_GRID,
              .control = ESF_CTRL_GRID,
              .source = ESF_SRC_AMOUNTS,
              .required = true,
              .table = &podatek}),
  };
}

// The older versions' schema spells the root without its "o".
const std::vector<XmlDef>& DodatkoweInformacjeJednostkaInna() {
  static const std::vector<XmlDef> v =
      DodatkoweInformacjeInna(L"tns:DodatkoweInformacjeIObjasnieniaJednstkaInna", TabelaPodatkuDochodowego());
  return v;
}
