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
#include "definitions/mikro_op/mikro_op.h"
#include "definitions/wezly.h"

namespace {

constexpr int32_t kPageDane10 = 16548;       // "Dane identyfikujące", NIP and KRS radio buttons over one edit
constexpr int32_t kPageDane12 = 26260;       // "Dane identyfikujące", NIP and KRS edits
constexpr int32_t kPageKontynuacja = 26239;  // "Kontynuacja działalności"
constexpr int32_t kPageUzytkownika = 26252;  // "Pozycje użytkownika"
constexpr int32_t kGrid = 26001;

const wchar_t kSqlWojewodztwo[] = L"SELECT %ls FROM sl_Wojewodztwo";
const wchar_t kSqlKraj[] = L"SELECT %ls FROM sl_KrajPochodzenia";

// Appends the records of one version, nodes in document order.
class Builder {
 public:
  explicit Builder(bool v12) : v12_(v12) {}

  std::vector<XmlDef> Take() { return std::move(v_); }

  void Group(int32_t level, const wchar_t* element) { v_.push_back(wezly::Group(level, element, true)); }

  void Field(int32_t level, const wchar_t* element, int32_t page, int32_t control, int32_t condition, VARTYPE vt,
             const wchar_t* hostField, bool required, int32_t source = ESF_SRC_TYPED) {
    v_.push_back(wezly::Field(level, element, page, control, condition, vt, hostField, required, source));
  }

  // P_1: name and seat, the Polish and the foreign address, and the identifier `identifier` (1-0E: a group
  // holding NIP or KRS by the radio chosen; 1-2: the NIP element, followed by the KRS element `krs`).
  void Identification(const wchar_t* identifier, const wchar_t* krs) {
    const int32_t page = v12_ ? kPageDane12 : kPageDane10;
    Group(2, L"tns:P_1");
    Group(3, L"tns:P_1A");
    Field(4, L"dtsf:NazwaFirmy", page, 13092, 0, VT_BSTR, L"adr_NazwaPelna", true);
    Group(4, L"dtsf:Siedziba");
    Dict(5, L"dtsf:Wojewodztwo", page, 16662, L"woj_Nazwa", kSqlWojewodztwo, L"woj_Id", L"woj_Nazwa");
    Field(5, L"dtsf:Powiat", page, 16599, 0, VT_BSTR, L"gm_Powiat", true);
    Field(5, L"dtsf:Gmina", page, 16596, 0, VT_BSTR, L"gm_Nazwa", true);
    Field(5, L"dtsf:Miejscowosc", page, 16600, 0, VT_BSTR, L"adr_Miejscowosc", true);
    Group(3, L"tns:P_1B");
    Group(4, L"dtsf:Adres");
    // The Polish address always names Poland: a constant without page or control.
    v_.emplace_back(5, 0, 0, 0, VT_NULL, ESF_SRC_CONST, Address(L"KodKraju"), L"", true, L"PL", L"", L"", nullptr, "");
    Dict(5, Address(L"Wojewodztwo"), page, 16660, L"woj_Nazwa", kSqlWojewodztwo, L"woj_Id", L"woj_Nazwa");
    Field(5, Address(L"Powiat").c_str(), page, 16592, 0, VT_BSTR, L"gm_Powiat", true);
    Field(5, Address(L"Gmina").c_str(), page, 16591, 0, VT_BSTR, L"gm_Nazwa", true);
    Field(5, Address(L"Ulica").c_str(), page, 16585, 0, VT_BSTR, L"adr_Ulica", false);
    Field(5, Address(L"NrDomu").c_str(), page, 16588, 0, VT_BSTR, L"adr_NrDomu", true);
    Field(5, Address(L"NrLokalu").c_str(), page, 16597, 0, VT_BSTR, L"adr_NrLokalu", false);
    Field(5, Address(L"Miejscowosc").c_str(), page, 16590, 0, VT_BSTR, L"adr_Miejscowosc", true);
    Field(5, Address(L"KodPocztowy").c_str(), page, 16589, 0, VT_BSTR, L"adr_Kod", true);
    Field(5, Address(L"Poczta").c_str(), page, 16574, 0, VT_BSTR, L"adr_Poczta", true);
    // The foreign address is written only while check box 16620 is on.
    Field(4, L"dtsf:AdresPrzedsiebiorcyZagranicznego", page, 0, 16620, VT_NULL, L"", false);
    Dict(5, Address(L"KodKraju"), page, 16661, L"", kSqlKraj, L"krp_Id", L"krp_Kod");
    Field(5, Address(L"KodPocztowy").c_str(), page, 16594, 0, VT_BSTR, L"", false);
    Field(5, Address(L"Miejscowosc").c_str(), page, 16595, 0, VT_BSTR, L"", true);
    Field(5, Address(L"Ulica").c_str(), page, 16586, 0, VT_BSTR, L"", false);
    Field(5, Address(L"NrDomu").c_str(), page, 16593, 0, VT_BSTR, L"", false);
    Field(5, Address(L"NrLokalu").c_str(), page, 16598, 0, VT_BSTR, L"", false);
    if (v12_) {
      Field(3, identifier, page, 7054, 0, VT_BSTR, L"adr_NIP", true);
      Field(3, krs, page, 7055, 0, VT_BSTR, L"Krs", false);
    } else {
      Group(3, identifier);
      Field(4, L"dtsf:NIP", page, 16649, 7018, VT_BSTR, L"adr_NIP", false);
      Field(4, L"dtsf:KRS", page, 16649, 7019, VT_BSTR, L"Krs", false);
    }
  }

  // P_2 (a limited duration, written only while check box 7010 is on) and P_3 (the statement's period).
  void Dates(int32_t page) {
    Field(2, L"tns:P_2", page, 0, 7010, VT_NULL, L"", false);
    Field(3, L"dtsf:DataOd", page, 16639, 0, VT_DATE, L"", true);
    Field(3, L"dtsf:DataDo", page, 16640, 7029, VT_DATE, L"", false);
    Field(3, L"dtsf:DataDoOpis", page, 7031, 7030, VT_BSTR, L"", false);
    Group(2, L"tns:P_3");
    Field(3, L"dtsf:DataOd", page, 7012, 0, VT_DATE, L"sfn_OkresOd", true);
    Field(3, L"dtsf:DataDo", page, 7013, 0, VT_DATE, L"sfn_OkresDo", true);
  }

  // Going concern: continued (7011), threatened (7048, written negated) and the threats, while 7048 is on.
  void GoingConcern(const wchar_t* group, const wchar_t* continued, const wchar_t* notThreatened,
                    const wchar_t* threats) {
    Group(2, group);
    Field(3, continued, kPageKontynuacja, 7011, 0, VT_BOOL, L"", true);
    Field(3, notThreatened, kPageKontynuacja, 7048, 0, VT_BOOL, L"", true);
    Field(3, threats, kPageKontynuacja, 7013, 7048, VT_BSTR, L"", false);
  }

  // Accounting policies: long texts, one per control from firstControl on.
  // The fourth text of 1-2 ("pozostałe") may be left out.
  void Policies(const wchar_t* group, const std::vector<const wchar_t*>& elements, int32_t page, int32_t firstControl) {
    Group(2, group);
    for (size_t i = 0; i < elements.size(); ++i)
      Field(3, elements[i], page, firstControl + static_cast<int32_t>(i), 0, VT_BSTR, L"", i < 3, ESF_SRC_LONGTEXT);
  }

  // The user items, one element per row of the list.
  void UserItems(const wchar_t* element) {
    v_.emplace_back(2, kPageUzytkownika, kGrid, 0, VT_NULL, ESF_SRC_ITEMS, element, L"", false, L"", L"", L"",
                    v12_ ? &TabelaPozycjiUzytkownika12() : &TabelaPozycjiUzytkownika(), "");
  }

 private:
  std::wstring Address(const wchar_t* name) const { return std::wstring(v12_ ? L"dtsf:" : L"etd:") + name; }

  // A value picked from a dictionary; the XML holds the displayed column.
  void Dict(int32_t level, const std::wstring& element, int32_t page, int32_t control, const wchar_t* hostField,
            const wchar_t* sql, const wchar_t* key, const wchar_t* display) {
    v_.emplace_back(level, page, control, 0, VT_BSTR, ESF_SRC_DICT, element, hostField, true, sql, key, display,
                    nullptr, "");
  }

  bool v12_;
  std::vector<XmlDef> v_;
};

std::vector<XmlDef> Mikro(bool v12) {
  Builder b(v12);
  b.Group(1, L"tns:InformacjeOgolneJednostkaMikro");
  b.Identification(L"tns:P_1C", L"tns:P_1D");
  b.Dates(26248);
  b.Field(2, L"tns:P_4", v12 ? 26269 : 26256, 7034, 0, VT_BSTR, L"", true);
  b.GoingConcern(L"tns:P_5", L"tns:P_5A", L"tns:P_5B", L"tns:P_5C");
  if (v12)
    b.Policies(L"tns:P_6", {L"tns:P_6A", L"tns:P_6B", L"tns:P_6C", L"tns:P_6D"}, 26271, 7017);
  else
    b.Policies(L"tns:P_6", {L"tns:P_6A", L"tns:P_6B", L"tns:P_6C"}, 26256, 7016);
  b.UserItems(L"tns:P_7");
  return b.Take();
}

std::vector<XmlDef> Op(bool v12) {
  Builder b(v12);
  b.Group(1, L"tns:WprowadzenieDoSprawozdaniaFinansowegoJednostkaOp");
  b.Identification(L"tns:P_1C", L"tns:P_1D");
  b.Dates(26251);
  b.GoingConcern(L"tns:P_4", L"tns:P_4A", L"tns:P_4B", L"tns:P_4C");
  if (v12)
    b.Policies(L"tns:P_5", {L"tns:P_5A", L"tns:P_5B", L"tns:P_5C", L"tns:P_5D"}, 26266, 7017);
  else
    b.Policies(L"tns:P_5", {L"tns:P_5A", L"tns:P_5B", L"tns:P_5C"}, 26257, 7016);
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
