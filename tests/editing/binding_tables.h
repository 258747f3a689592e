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
      {1, 0, 0, 0, VT_NULL, ESF_SRC_TYPED, L"tns:Root", L"", true, L"", L"", L"", nullptr, ""},
      {2, kPageMain, kCtrlDate, 0, VT_DATE, ESF_SRC_TYPED, L"tns:Data", L"HostData", true, L"", L"", L"", nullptr, ""},
      {2, kPageMain, kCtrlFlag, 0, VT_BOOL, ESF_SRC_TYPED, L"tns:Flaga", L"", true, L"", L"", L"", nullptr, ""},
      {2, kPageMain, 0, kCtrlGroup, VT_NULL, ESF_SRC_TYPED, L"tns:Grupa", L"HostGrupa", false, L"", L"", L"", nullptr,
       ""},
      {3, kPageMain, kCtrlGroupText, 0, VT_BSTR, ESF_SRC_TYPED, L"dtsf:Tekst", L"", true, L"", L"", L"", nullptr, ""},
      {2, kPageMain, kCtrlLong, 0, VT_BSTR, ESF_SRC_LONGTEXT, L"tns:Dlugi", L"", false, L"", L"", L"", nullptr, ""},
      {2, kPageMain, kCtrlWoj, 0, VT_BSTR, ESF_SRC_DICT, L"tns:Woj", L"HostWoj", false,
       L"SELECT %ls FROM sl_Wojewodztwo", L"woj_Id", L"woj_Nazwa", nullptr, ""},
      {2, 0, 0, 0, VT_BSTR, ESF_SRC_CONST, L"tns:Stala", L"", true, L"X1", L"", L"", nullptr, ""},
      {2, kPageOther, kCtrlOther, 0, VT_BSTR, ESF_SRC_TYPED, L"tns:Inne", L"HostInne", false, L"", L"", L"", nullptr,
       ""},
      {2, ESF_PAGE_PKD, ESF_CTRL_PKD, 0, VT_BSTR, ESF_SRC_PKD, L"tns:KodPKD", L"", false,
       L"SELECT pkd_Id, pkd_Kod, pkd_Opis FROM sl_KodPKD", L"pkd_Kod", L"", nullptr, ""},
      {2, kPageList, ESF_GRID_CONTROL, 0, VT_NULL, ESF_SRC_ITEMS, L"tns:Zalacznik", L"", false, L"", L"", L"",
       &kTestList, ""},
      {2, ESF_PAGE_GRID, ESF_GRID_CONTROL, 0, VT_NULL, ESF_SRC_AMOUNTS, L"tns:Tabela", L"", true, L"", L"", L"",
       &kTestTable, ""},
      {2, kPageGoing, ESF_CTRL_GOING_CONCERN, 0, VT_BOOL, ESF_SRC_TYPED, L"tns:Kontynuacja", L"", true, L"", L"", L"",
       nullptr, ""},
      {2, kPageGoing, ESF_CTRL_THREATS, 0, VT_BOOL, ESF_SRC_TYPED, L"tns:BrakZagrozen", L"", true, L"", L"", L"",
       nullptr, ""},
      {2, kPageGoing, kCtrlDescription, ESF_CTRL_THREATS, VT_BSTR, ESF_SRC_TYPED, L"tns:OpisZagrozen", L"", false, L"",
       L"", L"", nullptr, "Opisz zagrożenia."},
  };
  return v;
}

inline const XmlDefTypElementu kTestType{RE_WPROWADZENIE, 0, "Test", &TestNodes()};
inline const XmlDefPrefiksy kTestNamespaces{{kNsTns, L"tns"}, {kNsDtsf, L"dtsf"}};

}  // namespace edit_test
