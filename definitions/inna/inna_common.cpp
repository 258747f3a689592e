// Tables shared by the parts of the Jednostka inna kind: prefix maps, column sets, the user-item and
// attachment lists, and the additional-information part (attachments and income tax) of 1-0E.
#include "definitions/inna/inna.h"
#include "definitions/kontrolki.h"

namespace {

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
  static const std::vector<XmlDefPozycja> list{
      {1, 1, L"Załącznik", L"tns:DodatkoweInformacjeIObjasnienia", false, 255, true, false, true, {}},
  };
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
const std::vector<XmlDefPozycja>& PodatekDochodowy() {
  static const std::vector<XmlDefPozycja> tree{
      // id, value cell kind, label, element, mandatory, editable columns, user, nested, has values, children
      {0, 1, L"Root", L"Root", true, 255, false, false, true, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
      {1, 1, L"A. Zysk (strata) brutto za dany rok", L"dtsf:P_ID_1", true, 0, false, false, true, {12, 13}},
      {2, 1, L"B. Przychody zwolnione z opodatkowania", L"dtsf:P_ID_2", true, 0, false, false, true, {14, 1018, 15}},
      {3,
       1,
       L"C. Przychody niepodlegające opodatkowania w roku bieżącym, w tym:",
       L"dtsf:P_ID_3",
       true,
       0,
       false,
       false,
       true,
       {14, 1018, 15}},
      {4,
       1,
       L"D. Przychody podlegające opodatkowania w roku bieżącym, ujęte w księgach rachunkowych lat ubiegłych "
       L"w tym:",
       L"dtsf:P_ID_4",
       true,
       0,
       false,
       false,
       true,
       {14, 1018, 15}},
      {5,
       1,
       L"E. Koszty niestanowiące kosztów uzyskania przychodów ",
       L"dtsf:P_ID_5",
       true,
       0,
       false,
       false,
       true,
       {14, 1018, 15}},
      {6,
       1,
       L"F. Koszty nieuznawane za koszty uzyskania przychodów w bieżącym roku, w tym:",
       L"dtsf:P_ID_6",
       true,
       0,
       false,
       false,
       true,
       {14, 1018, 15}},
      {7,
       1,
       L"G. Koszty uznawane za koszty uzyskania przychodów w roku bieżącym ujęte w księgach lat ubiegłych, "
       L"w tym:",
       L"dtsf:P_ID_7",
       true,
       0,
       false,
       false,
       true,
       {14, 1018, 15}},
      {8, 1, L"H. Strata z lat ubiegłych, w tym:", L"dtsf:P_ID_8", true, 0, false, false, true, {14, 1001}},
      {9,
       1,
       L"I. Inne zmiany podstawy opodatkowania, w tym:",
       L"dtsf:P_ID_9",
       true,
       0,
       false,
       false,
       true,
       {14, 1018, 15}},
      {10,
       1,
       L"J. Podstawa opodatkowania podatkiem dochodowym",
       L"dtsf:P_ID_10",
       true,
       0,
       false,
       false,
       true,
       {12, 13}},
      {11, 1, L"K. Podatek dochodowy", L"dtsf:P_ID_11", true, 0, false, false, true, {12, 13}},
      {12, 6, L"Rok bieżący", L"dtsf:RB", true, 4, false, false, true, {}},
      {13, 6, L"Rok poprzedni", L"dtsf:RP", false, 4, false, false, true, {}},
      {14, 1, L"Kwota", L"dtsf:Kwota", true, 0, false, false, true, {16, 17}},
      {15, 1, L"Pozostale", L"dtsf:Pozostale", false, 0, false, false, true, {16, 17}},
      {16, 1, L"Rok bieżący", L"dtsf:RB", true, 56, false, false, true, {}},
      {17, 1, L"Rok poprzedni", L"dtsf:RP", false, 56, false, false, true, {}},
      {18, 1, L"Rok bieżący", L"dtsf:Kwoty.dtsf:RB", true, 1016, false, true, true, {}},
      {19, 1, L"Rok bieżący", L"dtsf:Kwoty.dtsf:RB", true, 56, false, false, true, {}},
      {20, 1, L"Rok poprzedni", L"dtsf:Kwoty.dtsf:RP", false, 56, false, false, true, {}},
      {1000, 1, L"Pozycja użytkownika", L"dtsf:Podpozycja", false, 1, true, true, true, {19, 20, 1000}},
      {1019, 1, L"Pozycja użytkownika", L"dtsf:Podpozycja", false, 1, true, true, true, {18, 20, 1019}},
      {1001, 1, L"Pozycja użytkownika", L"dtsf:PozycjaUzytkownika", false, 1, true, true, true, {19, 20, 1000}},
      {1018, 1, L"Pozycja użytkownika", L"dtsf:PozycjaUzytkownika", false, 1, true, true, true, {18, 20, 1019}},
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
