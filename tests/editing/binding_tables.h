// A small element type for the engine's edge cases: one of each source kind, a condition that switches
// a group, the going-concern pair that shares a check box, a list and a position tree with user rows.
#pragma once

#include "definitions/pozycje.h"
#include "editing/element_dlg.h"
#include "statement/registry.h"

namespace edit_test {

// These tables describe one made-up element type, built from the inside out: rows and columns make
// a table, nodes point at the tables, and the type takes the function that yields the nodes. The
// vectors are function statics, built at the first call and shared by all callers, so addresses
// into them stay good. The tables are inline variables, whose addresses the nodes keep. Element
// names carry the prefixes that the last constant ties to the two namespaces below, so a prefix
// has to be changed in both places.
inline constexpr wchar_t kNsTns[] = L"urn:test:main";
inline constexpr wchar_t kNsDtsf[] = L"urn:test:types";

// The controls in the 100s sit on kPageMain, 201 on kPageOther and 401 on kPageGoing. kPageList
// has no number of its own here, because its node uses ESF_GRID_CONTROL. kCtrlGroup is not a value
// control: it appears as the condition of tns:Grupa.
enum : int32_t {
  kPageMain = 1,
  kPageOther = 2,
  kPageList = 3,
  kPageGoing = 4,
  kCtrlDate = 101,
  kCtrlFlag = 102,
  kCtrlGroup = 103,
  kCtrlGroupText = 104,
  kCtrlLong = 105,
  kCtrlWoj = 106,
  kCtrlOther = 201,
  kCtrlDescription = 401,
};

// Tree: 1 A (mandatory) { 11 A1, user rows }, 2 B.C (dotted), 3 D (mandatory, no amounts below),
// user rows at the top; every column applies to every row.
inline const std::vector<XmlDefPozycja>& TestPositions() {
  // The lambda lets the vector be filled in two steps and still be const; it runs once, at the
  // first call.
  static const std::vector<XmlDefPozycja> v = [] {
    using namespace pozycje;
    std::vector<XmlDefPozycja> t{
        Pozycja(0, L"Tabela", L"tns:Tabela", true, false, {1, 2, 3, 1000}),
        Pozycja(1, L"A", L"dtsf:A", true, true, {11, 1000}),
        Pozycja(11, L"A1", L"dtsf:A1", false, true, {}),
        Pozycja(2, L"C", L"dtsf:B.dtsf:C", false, true, {}),
        Pozycja(3, L"D", L"dtsf:D", true, true, {}),
    };
    // Id 1000 closes the child lists of rows 0 and 1, so this one template serves user rows both
    // at the top and under A. Rows 11, 2 and 3 have empty lists and name no template.
    t.push_back(Szablon(1000, L"dtsf:Podpozycja"));
    return t;
  }();
  return v;
}

inline const std::vector<XmlDefKolumna>& TestColumns() {
  // The source columns run against the column order: Kwota A names W2 and Kwota B names W1, so
  // pairing them by position would swap the amounts. Both paths share the parent
  // dtsf:KwotyPozycji. The tag column stays out of the XML and has no path.
  static const std::vector<XmlDefKolumna> v{
      XmlDefKolumna({.type = ESF_COL_TITLE,
                     .caption = L"Tytuł",
                     .element = L"Tytul",
                     .path = L"dtsf:NazwaPozycji",
                     .sourceColumn = L"E1",
                     .required = true}),
      XmlDefKolumna({.type = ESF_COL_TAG, .caption = L"Tag", .element = L"Tag", .inXml = false}),
      XmlDefKolumna({.type = ESF_COL_AMOUNT,
                     .caption = L"Kwota A",
                     .element = L"dtsf:KwotaA",
                     .path = L"dtsf:KwotyPozycji.dtsf:KwotaA",
                     .sourceColumn = L"W2",
                     .required = true}),
      XmlDefKolumna({.type = ESF_COL_AMOUNT,
                     .caption = L"Kwota B",
                     .element = L"dtsf:KwotaB",
                     .path = L"dtsf:KwotyPozycji.dtsf:KwotaB",
                     .sourceColumn = L"W1"}),
  };
  return v;
}

inline const std::vector<XmlDefKolumna>& TestListColumns() {
  // Two columns share the parent dtsf:Plik, so a list row has a nested element to build as well as
  // a plain one. Path is held in the grid but kept out of the XML.
  static const std::vector<XmlDefKolumna> v{
      XmlDefKolumna({.type = ESF_COL_TEXT, .caption = L"Opis", .element = L"dtsf:Opis", .required = true}),
      XmlDefKolumna({.type = ESF_COL_TEXT, .caption = L"Nazwa pliku", .element = L"dtsf:Plik.dtsf:Nazwa"}),
      XmlDefKolumna({.type = ESF_COL_FILE, .caption = L"Zawartość pliku", .element = L"dtsf:Plik.dtsf:Zawartosc"}),
      XmlDefKolumna({.type = ESF_COL_TEXT, .caption = L"Path", .element = L"Path", .inXml = false}),
  };
  return v;
}

inline const XmlDefTabela kTestTable{TestPositions(), TestColumns()};
// Must stay above kTestList, which is initialised from it: inline variables are initialised in the
// order of their definitions.
inline const std::vector<XmlDefPozycja> kNoPositions;
inline const XmlDefTabela kTestList{kNoPositions, TestListColumns()};

inline const std::vector<XmlDef>& TestNodes() {
  // The list is flat, and a node's parent follows from its level and place: dtsf:Tekst, at level
  // 3, belongs to tns:Grupa just before it, so moving either one changes the tree.
  // ESF_CTRL_THREATS appears twice, as the control of tns:BrakZagrozen and as the condition of
  // tns:OpisZagrozen. The root and tns:Stala name no page, as neither has a control to show.
  static const std::vector<XmlDef> v{
      XmlDef({.level = 1, .element = L"tns:Root", .required = true}),
      XmlDef({.level = 2,
              .element = L"tns:Data",
              .page = kPageMain,
              .control = kCtrlDate,
              .vt = VT_DATE,
              .hostField = L"HostData",
              .required = true}),
      XmlDef({.level = 2,
              .element = L"tns:Flaga",
              .page = kPageMain,
              .control = kCtrlFlag,
              .vt = VT_BOOL,
              .required = true}),
      XmlDef(
          {.level = 2, .element = L"tns:Grupa", .page = kPageMain, .condition = kCtrlGroup, .hostField = L"HostGrupa"}),
      XmlDef({.level = 3,
              .element = L"dtsf:Tekst",
              .page = kPageMain,
              .control = kCtrlGroupText,
              .vt = VT_BSTR,
              .required = true}),
      XmlDef({.level = 2,
              .element = L"tns:Dlugi",
              .page = kPageMain,
              .control = kCtrlLong,
              .vt = VT_BSTR,
              .source = ESF_SRC_LONGTEXT}),
      XmlDef({.level = 2,
              .element = L"tns:Woj",
              .page = kPageMain,
              .control = kCtrlWoj,
              .vt = VT_BSTR,
              .source = ESF_SRC_DICT,
              .hostField = L"HostWoj",
              .query = L"SELECT %ls FROM sl_Wojewodztwo",
              .keyColumn = L"woj_Id",
              .displayColumn = L"woj_Nazwa"}),
      XmlDef({.level = 2,
              .element = L"tns:Stala",
              .vt = VT_BSTR,
              .source = ESF_SRC_CONST,
              .required = true,
              .query = L"X1"}),
      XmlDef({.level = 2,
              .element = L"tns:Inne",
              .page = kPageOther,
              .control = kCtrlOther,
              .vt = VT_BSTR,
              .hostField = L"HostInne"}),
      XmlDef({.level = 2,
              .element = L"tns:KodPKD",
              .page = ESF_PAGE_PKD,
              .control = ESF_CTRL_PKD,
              .vt = VT_BSTR,
              .source = ESF_SRC_PKD,
              .query = L"SELECT pkd_Id, pkd_Kod, pkd_Opis FROM sl_KodPKD",
              .keyColumn = L"pkd_Kod"}),
      XmlDef({.level = 2,
              .element = L"tns:Zalacznik",
              .page = kPageList,
              .control = ESF_GRID_CONTROL,
              .source = ESF_SRC_ITEMS,
              .table = &kTestList}),
      XmlDef({.level = 2,
              .element = L"tns:Tabela",
              .page = ESF_PAGE_GRID,
              .control = ESF_GRID_CONTROL,
              .source = ESF_SRC_AMOUNTS,
              .required = true,
              .table = &kTestTable}),
      XmlDef({.level = 2,
              .element = L"tns:Kontynuacja",
              .page = kPageGoing,
              .control = ESF_CTRL_GOING_CONCERN,
              .vt = VT_BOOL,
              .required = true}),
      XmlDef({.level = 2,
              .element = L"tns:BrakZagrozen",
              .page = kPageGoing,
              .control = ESF_CTRL_THREATS,
              .vt = VT_BOOL,
              .required = true}),
      XmlDef({.level = 2,
              .element = L"tns:OpisZagrozen",
              .page = kPageGoing,
              .control = kCtrlDescription,
              .condition = ESF_CTRL_THREATS,
              .vt = VT_BSTR,
              .message = "Opisz zagrożenia."}),
  };
  return v;
}

inline const XmlDefTypElementu kTestType{RE_WPROWADZENIE, 0, "Test", &TestNodes};
// Each pair is the namespace first and its prefix second.
inline const XmlDefPrefiksy kTestNamespaces{{kNsTns, L"tns"}, {kNsDtsf, L"dtsf"}};

}  // namespace edit_test
