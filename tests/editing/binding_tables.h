// A small element type for the engine's edge cases: one of each source kind, a condition that switches
// a group, the going-concern pair that shares a check box, a list and a position tree with user rows.
#pragma once

#include "definitions/pozycje.h"
#include "editing/element_dlg.h"
#include "statement/registry.h"

namespace edit_test {

inline constexpr wchar_t kNsTns[] = L"urn:test:main";
inline constexpr wchar_t kNsDtsf[] = L"urn:test:types";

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
  static const std::vector<XmlDefPozycja> v = [] {
    using namespace pozycje;
    std::vector<XmlDefPozycja> t{
        Pozycja(0, L"Tabela", L"tns:Tabela", true, false, {1, 2, 3, 1000}),
        Pozycja(1, L"A", L"dtsf:A", true, true, {11, 1000}),
        Pozycja(11, L"A1", L"dtsf:A1", false, true, {}),
        Pozycja(2, L"C", L"dtsf:B.dtsf:C", false, true, {}),
        Pozycja(3, L"D", L"dtsf:D", true, true, {}),
    };
    t.push_back(Szablon(1000, L"dtsf:Podpozycja"));
    return t;
  }();
  return v;
}

inline const std::vector<XmlDefKolumna>& TestColumns() {
  static const std::vector<XmlDefKolumna> v{
      {ESF_COL_TITLE, L"Tytuł", L"Tytul", L"dtsf:NazwaPozycji", L"E1", true, true},
      {ESF_COL_TAG, L"Tag", L"Tag", L"", L"", false, false},
      {ESF_COL_AMOUNT, L"Kwota A", L"dtsf:KwotaA", L"dtsf:KwotyPozycji.dtsf:KwotaA", L"W2", true, true},
      {ESF_COL_AMOUNT, L"Kwota B", L"dtsf:KwotaB", L"dtsf:KwotyPozycji.dtsf:KwotaB", L"W1", false, true},
  };
  return v;
}

inline const std::vector<XmlDefKolumna>& TestListColumns() {
  static const std::vector<XmlDefKolumna> v{
      {ESF_COL_TEXT, L"Opis", L"dtsf:Opis", L"", L"", true, true},
      {ESF_COL_TEXT, L"Nazwa pliku", L"dtsf:Plik.dtsf:Nazwa", L"", L"", false, true},
      {ESF_COL_FILE, L"Zawartość pliku", L"dtsf:Plik.dtsf:Zawartosc", L"", L"", false, true},
      {ESF_COL_TEXT, L"Path", L"Path", L"", L"", false, false},
  };
  return v;
}

inline const XmlDefTabela kTestTable{TestPositions(), TestColumns()};
inline const std::vector<XmlDefPozycja> kNoPositions;
inline const XmlDefTabela kTestList{kNoPositions, TestListColumns()};

inline const std::vector<XmlDef>& TestNodes() {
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

inline const XmlDefTypElementu kTestType{RE_WPROWADZENIE, 0, "Test", &TestNodes()};
inline const XmlDefPrefiksy kTestNamespaces{{kNsTns, L"tns"}, {kNsDtsf, L"dtsf"}};

}  // namespace edit_test
