// Introduction ("Wprowadzenie") of the Jednostka inna statement, schema 1-0E: the element
// tns:WprowadzenieDoSprawozdaniaFinansowego, one record per element declaration in document order. The
// fields inside the user items of tns:P_8 are the columns of the user-item pair, not records.
#include "definitions/inna/inna.h"
#include "definitions/kontrolki.h"
#include "definitions/wezly.h"
#include "platform/com/com.h"

namespace {

// The constants are listed in the order in which Build first uses them, not by value. Several
// elements can share a page: the company name, the seat and both addresses all use kPageDane.
constexpr int32_t kPageDane = 16548;         // identification data
constexpr int32_t kPagePkd = 26245;          // "Kody PKD"
constexpr int32_t kPageDaty = 26238;         // "Daty"
constexpr int32_t kPagePolaczenie = 26241;   // "Połączenie spółek"
constexpr int32_t kPageZasady = 26242;       // "Zasady rachunkowości"
constexpr int32_t kPageUzytkownika = 26252;  // "Pozycje użytkownika"

// Produces a flat list in which depth is given only by level: a record's parent is the nearest
// earlier record with a smaller level. The level 5 dtsf:Powiat belongs to the level 4
// dtsf:Siedziba, which belongs to the level 3 tns:P_1A. Moving a record or changing its level
// therefore moves it to another parent.
std::vector<XmlDef> Build() {
  std::vector<XmlDef> v;
  // Only a capacity hint that avoids reallocation. Build itself pushes 40 records, which leaves
  // room for 14 from the wezly helpers; if the total grows beyond 54, the vector simply
  // reallocates.
  v.reserve(54);
  // A pure container names no control and no value type. Designated initialisers must follow the
  // declaration order of the XmlDef fields, and omitted fields take their defaults, so a record
  // without .required is not marked as required.
  v.push_back(XmlDef({.level = 1, .element = L"tns:WprowadzenieDoSprawozdaniaFinansowego", .required = true}));
  v.push_back(XmlDef({.level = 2, .element = L"tns:P_1", .required = true}));
  v.push_back(XmlDef({.level = 3, .element = L"tns:P_1A", .required = true}));
  v.push_back(XmlDef({.level = 4,
                      .element = L"dtsf:NazwaFirmy",
                      .page = kPageDane,
                      .control = ESF_CTRL_NAZWA_FIRMY,
                      .vt = VT_BSTR,
                      .hostField = L"adr_NazwaPelna",
                      .required = true}));
  v.push_back(XmlDef({.level = 4, .element = L"dtsf:Siedziba", .required = true}));
  // The query keeps a %ls slot for a wide string, and the key and display columns are named
  // separately. hostField equals the display column, so the host field is the name of the
  // voivodeship and not its woj_Id.
  v.push_back(XmlDef({.level = 5,
                      .element = L"dtsf:Wojewodztwo",
                      .page = kPageDane,
                      .control = ESF_CTRL_SIEDZIBA_WOJEWODZTWO,
                      .vt = VT_BSTR,
                      .source = ESF_SRC_DICT,
                      .hostField = L"woj_Nazwa",
                      .required = true,
                      .query = L"SELECT %ls FROM sl_Wojewodztwo",
                      .keyColumn = L"woj_Id",
                      .displayColumn = L"woj_Nazwa"}));
  v.push_back(XmlDef({.level = 5,
                      .element = L"dtsf:Powiat",
                      .page = kPageDane,
                      .control = ESF_CTRL_SIEDZIBA_POWIAT,
                      .vt = VT_BSTR,
                      .hostField = L"gm_Powiat",
                      .required = true}));
  v.push_back(XmlDef({.level = 5,
                      .element = L"dtsf:Gmina",
                      .page = kPageDane,
                      .control = ESF_CTRL_SIEDZIBA_GMINA,
                      .vt = VT_BSTR,
                      .hostField = L"gm_Nazwa",
                      .required = true}));
  v.push_back(XmlDef({.level = 5,
                      .element = L"dtsf:Miejscowosc",
                      .page = kPageDane,
                      .control = ESF_CTRL_SIEDZIBA_MIEJSCOWOSC,
                      .vt = VT_BSTR,
                      .hostField = L"adr_Miejscowosc",
                      .required = true}));
  // The address repeats host fields already used for the seat, such as gm_Nazwa and
  // adr_Miejscowosc, but binds them to controls of its own. The two sets differ in their controls
  // and namespace prefixes, so hostField can't identify a record.
  v.push_back(XmlDef({.level = 3, .element = L"tns:P_1B", .required = true}));
  v.push_back(XmlDef({.level = 4, .element = L"dtsf:Adres", .required = true}));
  // With ESF_SRC_CONST the query field holds the literal value PL and not SQL. The record has no
  // page, control or host field, so the country of the domestic address isn't tied to any form
  // field.
  v.push_back(
      XmlDef({.level = 5, .element = L"etd:KodKraju", .source = ESF_SRC_CONST, .required = true, .query = L"PL"}));
  v.push_back(XmlDef({.level = 5,
                      .element = L"etd:Wojewodztwo",
                      .page = kPageDane,
                      .control = ESF_CTRL_ADRES_WOJEWODZTWO,
                      .vt = VT_BSTR,
                      .source = ESF_SRC_DICT,
                      .hostField = L"woj_Nazwa",
                      .required = true,
                      .query = L"SELECT %ls FROM sl_Wojewodztwo",
                      .keyColumn = L"woj_Id",
                      .displayColumn = L"woj_Nazwa"}));
  v.push_back(XmlDef({.level = 5,
                      .element = L"etd:Powiat",
                      .page = kPageDane,
                      .control = ESF_CTRL_ADRES_POWIAT,
                      .vt = VT_BSTR,
                      .hostField = L"gm_Powiat",
                      .required = true}));
  v.push_back(XmlDef({.level = 5,
                      .element = L"etd:Gmina",
                      .page = kPageDane,
                      .control = ESF_CTRL_ADRES_GMINA,
                      .vt = VT_BSTR,
                      .hostField = L"gm_Nazwa",
                      .required = true}));
  // The street is optional, as is the flat number below; the other fields of the domestic address
  // are required.
  v.push_back(XmlDef({.level = 5,
                      .element = L"etd:Ulica",
                      .page = kPageDane,
                      .control = ESF_CTRL_ADRES_ULICA,
                      .vt = VT_BSTR,
                      .hostField = L"adr_Ulica"}));
  v.push_back(XmlDef({.level = 5,
                      .element = L"etd:NrDomu",
                      .page = kPageDane,
                      .control = ESF_CTRL_ADRES_NR_DOMU,
                      .vt = VT_BSTR,
                      .hostField = L"adr_NrDomu",
                      .required = true}));
  v.push_back(XmlDef({.level = 5,
                      .element = L"etd:NrLokalu",
                      .page = kPageDane,
                      .control = ESF_CTRL_ADRES_NR_LOKALU,
                      .vt = VT_BSTR,
                      .hostField = L"adr_NrLokalu"}));
  v.push_back(XmlDef({.level = 5,
                      .element = L"etd:Miejscowosc",
                      .page = kPageDane,
                      .control = ESF_CTRL_ADRES_MIEJSCOWOSC,
                      .vt = VT_BSTR,
                      .hostField = L"adr_Miejscowosc",
                      .required = true}));
  v.push_back(XmlDef({.level = 5,
                      .element = L"etd:KodPocztowy",
                      .page = kPageDane,
                      .control = ESF_CTRL_ADRES_KOD_POCZTOWY,
                      .vt = VT_BSTR,
                      .hostField = L"adr_Kod",
                      .required = true}));
  v.push_back(XmlDef({.level = 5,
                      .element = L"etd:Poczta",
                      .page = kPageDane,
                      .control = ESF_CTRL_ADRES_POCZTA,
                      .vt = VT_BSTR,
                      .hostField = L"adr_Poczta",
                      .required = true}));
  // The foreign address is a sibling of dtsf:Adres at level 4, not a part of it. The container
  // isn't required and is tied to the ESF_CTRL_ADRES_ZAGRANICZNY control. Its children don't
  // repeat the condition, so their own required flags have meaning only within this branch.
  v.push_back(XmlDef({.level = 4,
                      .element = L"dtsf:AdresPrzedsiebiorcyZagranicznego",
                      .page = kPageDane,
                      .condition = ESF_CTRL_ADRES_ZAGRANICZNY}));
  // etd:KodKraju appears for the second time, now chosen from a dictionary, so the element name
  // alone doesn't identify a record; the parent or the control does. The display column is
  // krp_Kod, the country code. Records in this branch name no host field, unlike the domestic
  // address.
  v.push_back(XmlDef({.level = 5,
                      .element = L"etd:KodKraju",
                      .page = kPageDane,
                      .control = ESF_CTRL_ZAGR_KOD_KRAJU,
                      .vt = VT_BSTR,
                      .source = ESF_SRC_DICT,
                      .required = true,
                      .query = L"SELECT %ls FROM sl_KrajPochodzenia",
                      .keyColumn = L"krp_Id",
                      .displayColumn = L"krp_Kod"}));
  v.push_back(XmlDef({.level = 5,
                      .element = L"etd:KodPocztowy",
                      .page = kPageDane,
                      .control = ESF_CTRL_ZAGR_KOD_POCZTOWY,
                      .vt = VT_BSTR}));
  // Besides the country code, the town is the only required field of the foreign address. The
  // postal code and house number, required in the domestic one, are optional here.
  v.push_back(XmlDef({.level = 5,
                      .element = L"etd:Miejscowosc",
                      .page = kPageDane,
                      .control = ESF_CTRL_ZAGR_MIEJSCOWOSC,
                      .vt = VT_BSTR,
                      .required = true}));
  v.push_back(
      XmlDef({.level = 5, .element = L"etd:Ulica", .page = kPageDane, .control = ESF_CTRL_ZAGR_ULICA, .vt = VT_BSTR}));
  v.push_back(XmlDef(
      {.level = 5, .element = L"etd:NrDomu", .page = kPageDane, .control = ESF_CTRL_ZAGR_NR_DOMU, .vt = VT_BSTR}));
  v.push_back(XmlDef(
      {.level = 5, .element = L"etd:NrLokalu", .page = kPageDane, .control = ESF_CTRL_ZAGR_NR_LOKALU, .vt = VT_BSTR}));
  v.push_back(XmlDef({.level = 3, .element = L"tns:P_1C", .required = true}));
  // This query spells out its columns and has no %ls slot, so it can't be handled like the
  // dictionary queries above. The key is pkd_Kod, not pkd_Id, so an entry is identified by the
  // code itself. No display column is named.
  v.push_back(XmlDef({.level = 4,
                      .element = L"dtsf:KodPKD",
                      .page = kPagePkd,
                      .control = ESF_CTRL_PKD,
                      .vt = VT_BSTR,
                      .source = ESF_SRC_PKD,
                      .required = true,
                      .query = L"SELECT pkd_Id, pkd_Kod, pkd_Opis FROM sl_KodPKD",
                      .keyColumn = L"pkd_Kod"}));
  // The helpers receive the same vector, so the place of the call decides where their elements
  // stand in the document. This one must stay after tns:P_1C and before the dates. The element
  // name and page are passed in, so neither is fixed by the helper.
  wezly::NipOrKrs(v, L"tns:P_1D", kPageDane);
  wezly::Dates(v, kPageDaty);
  // Back at level 2, this record closes the P_1 branch whatever depth came before, and it shares
  // its page with the dates.
  v.push_back(XmlDef({.level = 2,
                      .element = L"tns:P_4",
                      .page = kPageDaty,
                      .control = ESF_CTRL_DANE_LACZNE,
                      .vt = VT_BOOL,
                      .required = true}));
  // Takes no page, unlike the two helpers above, so none of the constants in this file affects it.
  // Its place between tns:P_4 and tns:P_6 still matters.
  wezly::GoingConcern(v);
  // The condition names the control that the next record, tns:P_6A, declares, so a reader going
  // through the list meets the reference before the control. The container itself isn't required,
  // while P_6A is required inside it.
  v.push_back(XmlDef({.level = 2, .element = L"tns:P_6", .page = kPagePolaczenie, .condition = ESF_CTRL_POLACZENIE}));
  v.push_back(XmlDef({.level = 3,
                      .element = L"tns:P_6A",
                      .page = kPagePolaczenie,
                      .control = ESF_CTRL_POLACZENIE,
                      .vt = VT_BOOL,
                      .required = true}));
  // The method depends on the same control as its parent and repeats the condition on its own
  // record. It isn't marked as required, so the flag in P_6A can stand without it.
  v.push_back(XmlDef({.level = 3,
                      .element = L"tns:P_6B",
                      .page = kPagePolaczenie,
                      .control = ESF_CTRL_POLACZENIE_METODA,
                      .condition = ESF_CTRL_POLACZENIE,
                      .vt = VT_BSTR}));
  v.push_back(XmlDef({.level = 2, .element = L"tns:P_7", .required = true}));
  // The four policy texts share one page, and the controls ZASADY_1 to ZASADY_4 correspond to P_7A
  // to P_7D in order. Exchanging two controls would put valid text under the wrong element. All
  // four use the long-text source and are required.
  v.push_back(XmlDef({.level = 3,
                      .element = L"tns:P_7A",
                      .page = kPageZasady,
                      .control = ESF_CTRL_ZASADY_1,
                      .vt = VT_BSTR,
                      .source = ESF_SRC_LONGTEXT,
                      .required = true}));
  v.push_back(XmlDef({.level = 3,
                      .element = L"tns:P_7B",
                      .page = kPageZasady,
                      .control = ESF_CTRL_ZASADY_2,
                      .vt = VT_BSTR,
                      .source = ESF_SRC_LONGTEXT,
                      .required = true}));
  v.push_back(XmlDef({.level = 3,
                      .element = L"tns:P_7C",
                      .page = kPageZasady,
                      .control = ESF_CTRL_ZASADY_3,
                      .vt = VT_BSTR,
                      .source = ESF_SRC_LONGTEXT,
                      .required = true}));
  v.push_back(XmlDef({.level = 3,
                      .element = L"tns:P_7D",
                      .page = kPageZasady,
                      .control = ESF_CTRL_ZASADY_4,
                      .vt = VT_BSTR,
                      .source = ESF_SRC_LONGTEXT,
                      .required = true}));
  // The record keeps a pointer to the table, so the object returned by TabelaPozycjiUzytkownika
  // has to live as long as this tree. The record names no value type, as a grid stands here
  // instead of a single value, and the element is optional.
  v.push_back(XmlDef({.level = 2,
                      .element = L"tns:P_8",
                      .page = kPageUzytkownika,
                      .control = ESF_CTRL_GRID,
                      .source = ESF_SRC_ITEMS,
                      .table = &TabelaPozycjiUzytkownika()}));
  return v;
}

}  // namespace

// Build runs once, on the first call, and later calls return the same vector. Pointers to its
// records stay valid because the vector is const and never grows after that. A copy made by a
// caller would still share the table pointer of tns:P_8.
const std::vector<XmlDef>& WprowadzenieJednostkaInna() {
  static const std::vector<XmlDef> tree = Build();
  return tree;
}
