// Introductions of Jednostka mikro (tns:InformacjeOgolneJednostkaMikro) and of Jednostka organizacji
// pozarządowych in its own form (tns:WprowadzenieDoSprawozdaniaFinansowegoJednostkaOp) and in the form of
// Jednostka inna (tns:WprowadzenieDoSprawozdaniaFinansowegoJednostkaInna): one record per element of the
// statement schema in document order; the fields inside a user item are the columns of the user-item pair.
//
// Against 1-0E, version 1-2 keeps the identification on page 26260, takes the address elements from the
// financial-statement types (dtsf instead of etd), writes NIP and KRS as two plain elements instead of a
// choice, and adds a fourth accounting-policy text, required although its schema makes it optional.
#include <string>

#include "definitions/inna/inna.h"
#include "definitions/kontrolki.h"
#include "definitions/mikro_op/mikro_op.h"
#include "definitions/wezly.h"

namespace {

constexpr int32_t kPageDane10 = 16548;               // "Dane identyfikujące", NIP and KRS radio buttons over one edit
constexpr int32_t kPageDane12 = 26260;               // "Dane identyfikujące", NIP and KRS edits
constexpr int32_t kPageKontynuacja = 26239;          // "Kontynuacja działalności"
constexpr int32_t kPageUzytkownika = 26252;          // "Pozycje użytkownika"
constexpr int32_t kPageDatyMikro = 26248;            // "Daty" of Jednostka mikro
constexpr int32_t kPageZasadyMikro10 = 26256;        // "Zasady rachunkowości" of Jednostka mikro, 1-0E, with P_4
constexpr int32_t kPageUproszczeniaMikro12 = 26269;  // "Uproszczenia" of Jednostka mikro, 1-2
constexpr int32_t kPageZasadyMikro12 = 26271;        // "Zasady rachunkowości" of Jednostka mikro, 1-2
constexpr int32_t kPageDatyOp = 26251;               // "Daty" of the organisations
constexpr int32_t kPageZasadyOp10 = 26257;           // "Zasady rachunkowości" of the organisations, 1-0E
constexpr int32_t kPageZasadyOp12 = 26266;           // "Zasady rachunkowości" of the organisations, 1-2

const wchar_t kSqlWojewodztwo[] = L"SELECT %ls FROM sl_Wojewodztwo";
const wchar_t kSqlKraj[] = L"SELECT %ls FROM sl_KrajPochodzenia";

// Appends the records of one version, nodes in document order.
class Builder {
 public:
  explicit Builder(bool v12) : v12_(v12) {}

  std::vector<XmlDef> Take() { return std::move(v_); }

  void Group(int32_t level, const wchar_t* element) {
    v_.push_back(XmlDef({.level = level, .element = element, .required = true}));
  }

  void Add(XmlDefRow row) { v_.emplace_back(std::move(row)); }

  // P_1: name and seat, the Polish and the foreign address, and the identifier `identifier` (1-0E: a group
  // holding NIP or KRS by the radio chosen; 1-2: the NIP element, followed by the KRS element `krs`).
  void Identification(const wchar_t* identifier, const wchar_t* krs) {
    const int32_t page = v12_ ? kPageDane12 : kPageDane10;
    Group(2, L"tns:P_1");
    Group(3, L"tns:P_1A");
    Add({.level = 4,
         .element = L"dtsf:NazwaFirmy",
         .page = page,
         .control = ESF_CTRL_NAZWA_FIRMY,
         .vt = VT_BSTR,
         .hostField = L"adr_NazwaPelna",
         .required = true});
    Group(4, L"dtsf:Siedziba");
    Dict({.level = 5,
          .element = L"dtsf:Wojewodztwo",
          .page = page,
          .control = ESF_CTRL_SIEDZIBA_WOJEWODZTWO,
          .hostField = L"woj_Nazwa",
          .query = kSqlWojewodztwo,
          .keyColumn = L"woj_Id",
          .displayColumn = L"woj_Nazwa"});
    Add({.level = 5,
         .element = L"dtsf:Powiat",
         .page = page,
         .control = ESF_CTRL_SIEDZIBA_POWIAT,
         .vt = VT_BSTR,
         .hostField = L"gm_Powiat",
         .required = true});
    Add({.level = 5,
         .element = L"dtsf:Gmina",
         .page = page,
         .control = ESF_CTRL_SIEDZIBA_GMINA,
         .vt = VT_BSTR,
         .hostField = L"gm_Nazwa",
         .required = true});
    Add({.level = 5,
         .element = L"dtsf:Miejscowosc",
         .page = page,
         .control = ESF_CTRL_SIEDZIBA_MIEJSCOWOSC,
         .vt = VT_BSTR,
         .hostField = L"adr_Miejscowosc",
         .required = true});
    Group(3, L"tns:P_1B");
    Group(4, L"dtsf:Adres");
    // The Polish address always names Poland: a constant without page or control.
    Add({.level = 5, .element = Address(L"KodKraju"), .source = ESF_SRC_CONST, .required = true, .query = L"PL"});
    Dict({.level = 5,
          .element = Address(L"Wojewodztwo"),
          .page = page,
          .control = ESF_CTRL_ADRES_WOJEWODZTWO,
          .hostField = L"woj_Nazwa",
          .query = kSqlWojewodztwo,
          .keyColumn = L"woj_Id",
          .displayColumn = L"woj_Nazwa"});
    Add({.level = 5,
         .element = Address(L"Powiat"),
         .page = page,
         .control = ESF_CTRL_ADRES_POWIAT,
         .vt = VT_BSTR,
         .hostField = L"gm_Powiat",
         .required = true});
    Add({.level = 5,
         .element = Address(L"Gmina"),
         .page = page,
         .control = ESF_CTRL_ADRES_GMINA,
         .vt = VT_BSTR,
         .hostField = L"gm_Nazwa",
         .required = true});
    Add({.level = 5,
         .element = Address(L"Ulica"),
         .page = page,
         .control = ESF_CTRL_ADRES_ULICA,
         .vt = VT_BSTR,
         .hostField = L"adr_Ulica"});
    Add({.level = 5,
         .element = Address(L"NrDomu"),
         .page = page,
         .control = ESF_CTRL_ADRES_NR_DOMU,
         .vt = VT_BSTR,
         .hostField = L"adr_NrDomu",
         .required = true});
    Add({.level = 5,
         .element = Address(L"NrLokalu"),
         .page = page,
         .control = ESF_CTRL_ADRES_NR_LOKALU,
         .vt = VT_BSTR,
         .hostField = L"adr_NrLokalu"});
    Add({.level = 5,
         .element = Address(L"Miejscowosc"),
         .page = page,
         .control = ESF_CTRL_ADRES_MIEJSCOWOSC,
         .vt = VT_BSTR,
         .hostField = L"adr_Miejscowosc",
         .required = true});
    Add({.level = 5,
         .element = Address(L"KodPocztowy"),
         .page = page,
         .control = ESF_CTRL_ADRES_KOD_POCZTOWY,
         .vt = VT_BSTR,
         .hostField = L"adr_Kod",
         .required = true});
    Add({.level = 5,
         .element = Address(L"Poczta"),
         .page = page,
         .control = ESF_CTRL_ADRES_POCZTA,
         .vt = VT_BSTR,
         .hostField = L"adr_Poczta",
         .required = true});
    // The foreign address is written only while check box 16620 is on.
    Add({.level = 4,
         .element = L"dtsf:AdresPrzedsiebiorcyZagranicznego",
         .page = page,
         .condition = ESF_CTRL_ADRES_ZAGRANICZNY});
    Dict({.level = 5,
          .element = Address(L"KodKraju"),
          .page = page,
          .control = ESF_CTRL_ZAGR_KOD_KRAJU,
          .query = kSqlKraj,
          .keyColumn = L"krp_Id",
          .displayColumn = L"krp_Kod"});
    Add({.level = 5,
         .element = Address(L"KodPocztowy"),
         .page = page,
         .control = ESF_CTRL_ZAGR_KOD_POCZTOWY,
         .vt = VT_BSTR});
    Add({.level = 5,
         .element = Address(L"Miejscowosc"),
         .page = page,
         .control = ESF_CTRL_ZAGR_MIEJSCOWOSC,
         .vt = VT_BSTR,
         .required = true});
    Add({.level = 5, .element = Address(L"Ulica"), .page = page, .control = ESF_CTRL_ZAGR_ULICA, .vt = VT_BSTR});
    Add({.level = 5, .element = Address(L"NrDomu"), .page = page, .control = ESF_CTRL_ZAGR_NR_DOMU, .vt = VT_BSTR});
    Add({.level = 5, .element = Address(L"NrLokalu"), .page = page, .control = ESF_CTRL_ZAGR_NR_LOKALU, .vt = VT_BSTR});
    if (v12_) {
      Add({.level = 3,
           .element = identifier,
           .page = page,
           .control = ESF_CTRL_NIP,
           .vt = VT_BSTR,
           .hostField = L"adr_NIP",
           .required = true});
      Add({.level = 3, .element = krs, .page = page, .control = ESF_CTRL_KRS, .vt = VT_BSTR, .hostField = L"Krs"});
    } else {
      wezly::NipOrKrs(v_, identifier, page);
    }
  }

  // P_2 (a limited duration, written only while check box 7010 is on) and P_3 (the statement's period).
  void Dates(int32_t page) { wezly::Dates(v_, page); }

  // Going concern: continued (7011), threatened (7048, written negated) and the threats, while 7048 is on.
  void GoingConcern(const wchar_t* group, const wchar_t* continued, const wchar_t* notThreatened,
                    const wchar_t* threats) {
    Group(2, group);
    Add({.level = 3,
         .element = continued,
         .page = kPageKontynuacja,
         .control = ESF_CTRL_GOING_CONCERN,
         .vt = VT_BOOL,
         .required = true});
    Add({.level = 3,
         .element = notThreatened,
         .page = kPageKontynuacja,
         .control = ESF_CTRL_THREATS,
         .vt = VT_BOOL,
         .required = true});
    Add({.level = 3,
         .element = threats,
         .page = kPageKontynuacja,
         .control = ESF_CTRL_THREATS_OPIS,
         .condition = ESF_CTRL_THREATS,
         .vt = VT_BSTR});
  }

  // Accounting policies: long texts, one per control from firstControl on.
  // The fourth text of 1-2 ("pozostałe") may be left out.
  void Policies(const wchar_t* group, const std::vector<const wchar_t*>& elements, int32_t page, int32_t firstControl) {
    Group(2, group);
    for (size_t i = 0; i < elements.size(); ++i)
      Add({.level = 3,
           .element = elements[i],
           .page = page,
           .control = firstControl + static_cast<int32_t>(i),
           .vt = VT_BSTR,
           .source = ESF_SRC_LONGTEXT,
           .required = i < 3});
  }

  // The user items, one element per row of the list.
  void UserItems(const wchar_t* element) {
    Add({.level = 2,
         .element = element,
         .page = kPageUzytkownika,
         .control = ESF_CTRL_GRID,
         .source = ESF_SRC_ITEMS,
         .table = v12_ ? &TabelaPozycjiUzytkownika12() : &TabelaPozycjiUzytkownika()});
  }

 private:
  std::wstring Address(const wchar_t* name) const { return std::wstring(v12_ ? L"dtsf:" : L"etd:") + name; }

  // A value picked from a dictionary, always required; the XML holds the displayed column.
  void Dict(XmlDefRow row) {
    row.vt = VT_BSTR;
    row.source = ESF_SRC_DICT;
    row.required = true;
    Add(std::move(row));
  }

  bool v12_;
  std::vector<XmlDef> v_;
};

std::vector<XmlDef> Mikro(bool v12) {
  Builder b(v12);
  b.Group(1, L"tns:InformacjeOgolneJednostkaMikro");
  b.Identification(L"tns:P_1C", L"tns:P_1D");
  b.Dates(kPageDatyMikro);
  b.Add({.level = 2,
         .element = L"tns:P_4",
         .page = v12 ? kPageUproszczeniaMikro12 : kPageZasadyMikro10,
         .control = ESF_CTRL_UPROSZCZENIA,
         .vt = VT_BSTR,
         .required = true});
  b.GoingConcern(L"tns:P_5", L"tns:P_5A", L"tns:P_5B", L"tns:P_5C");
  if (v12)
    b.Policies(L"tns:P_6", {L"tns:P_6A", L"tns:P_6B", L"tns:P_6C", L"tns:P_6D"}, kPageZasadyMikro12,
               ESF_CTRL_ZASADY_1_V12);
  else
    b.Policies(L"tns:P_6", {L"tns:P_6A", L"tns:P_6B", L"tns:P_6C"}, kPageZasadyMikro10, ESF_CTRL_ZASADY_1);
  b.UserItems(L"tns:P_7");
  return b.Take();
}

std::vector<XmlDef> Op(bool v12) {
  Builder b(v12);
  b.Group(1, L"tns:WprowadzenieDoSprawozdaniaFinansowegoJednostkaOp");
  b.Identification(L"tns:P_1C", L"tns:P_1D");
  b.Dates(kPageDatyOp);
  b.GoingConcern(L"tns:P_4", L"tns:P_4A", L"tns:P_4B", L"tns:P_4C");
  if (v12)
    b.Policies(L"tns:P_5", {L"tns:P_5A", L"tns:P_5B", L"tns:P_5C", L"tns:P_5D"}, kPageZasadyOp12,
               ESF_CTRL_ZASADY_1_V12);
  else
    b.Policies(L"tns:P_5", {L"tns:P_5A", L"tns:P_5B", L"tns:P_5C"}, kPageZasadyOp10, ESF_CTRL_ZASADY_1);
  b.UserItems(L"tns:P_6");
  return b.Take();
}

// The Jednostka inna introduction with the organisation's root element in place of its own.
std::vector<XmlDef> OpInna(const std::vector<XmlDef>& inna) {
  std::vector<XmlDef> v = inna;
  v.front().m_strElement = L"tns:WprowadzenieDoSprawozdaniaFinansowegoJednostkaInna";
  return v;
}

}  // namespace

const std::vector<XmlDef>& InformacjeOgolneJednostkaMikro() {
  static const std::vector<XmlDef> v = Mikro(false);
  return v;
}
const std::vector<XmlDef>& InformacjeOgolneJednostkaMikro12() {
  static const std::vector<XmlDef> v = Mikro(true);
  return v;
}

const std::vector<XmlDef>& WprowadzenieJednostkaOp() {
  static const std::vector<XmlDef> v = Op(false);
  return v;
}
const std::vector<XmlDef>& WprowadzenieJednostkaOp12() {
  static const std::vector<XmlDef> v = Op(true);
  return v;
}

const std::vector<XmlDef>& WprowadzenieOpJednostkaInna() {
  static const std::vector<XmlDef> v = OpInna(WprowadzenieJednostkaInna());
  return v;
}
const std::vector<XmlDef>& WprowadzenieOpJednostkaInna12() {
  static const std::vector<XmlDef> v = OpInna(WprowadzenieJednostkaInna12());
  return v;
}
