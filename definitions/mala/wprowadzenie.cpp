// Introductions ("Wprowadzenie") of the Jednostka mała kind: the kind's own element
// tns:WprowadzenieDoSprawozdaniaFinansowegoJednostkaMala and the Jednostka inna format that its schema
// offers as tns:WprowadzenieDoSprawozdaniaFinansowegoJednostkaInna. One record per element in document
// order.
//
// Both formats identify the unit (name, seat, address) with exactly the records of the Jednostka inna
// introduction of the same version, and the Jednostka inna format is that introduction as a whole plus
// the text on simplifications (tns:P_9); so both are built from it and stay equal to it by construction.
#include "definitions/inna/inna.h"
#include "definitions/mala/mala.h"
#include "definitions/wezly.h"
#include "platform/com/com.h"

namespace {

constexpr int32_t kPageDane10 = 16548;        // "Dane identyfikujące", 1-0E
constexpr int32_t kPageDane12 = 26260;        // "Dane identyfikujące", 1-2
constexpr int32_t kPageDaty = 26248;          // "Daty"
constexpr int32_t kPageZasady10 = 26249;      // "Zasady rachunkowości", 1-0E (with the simplifications)
constexpr int32_t kPageUproszczenia = 26268;  // "Uproszczenia", 1-2
constexpr int32_t kPageZasady12 = 26270;      // "Zasady rachunkowości", 1-2
constexpr int32_t kPageUzytkownika = 26252;   // "Pozycje użytkownika"
constexpr int32_t kPageInne = 26250;          // "Inne"
constexpr int32_t kGrid = 26001;

// Records 2 to 28 of the introductions: tns:P_1 with the name and seat (P_1A) and the addresses (P_1B).
constexpr size_t kIdentificationEnd = 28;

using wezly::Field;
using wezly::Group;

// The root and the identification records of the Jednostka inna introduction `inna`.
std::vector<XmlDef> Identification(const std::vector<XmlDef>& inna, const wchar_t* root) {
  std::vector<XmlDef> v{Group(1, root, true)};
  v.insert(v.end(), inna.begin() + 1, inna.begin() + kIdentificationEnd);
  return v;
}

// From the limited duration (tns:P_2) on, as far as both versions agree: dates and going concern.
void DatesAndGoingConcern(std::vector<XmlDef>& v, int32_t pageP4) {
  wezly::Dates(v, kPageDaty);
  v.push_back(Field(2, L"tns:P_4", pageP4, 7034, 0, VT_BSTR, L"", true));
  wezly::GoingConcern(v);
  v.push_back(Group(2, L"tns:P_6", true));
}

// The accounting policies: long texts, one per control from firstControl on.
void Policies(std::vector<XmlDef>& v, std::initializer_list<const wchar_t*> elements, int32_t page,
              int32_t firstControl) {
  // The fourth text of 1-2 ("pozostałe") may be left out.
  int32_t control = firstControl;
  for (const wchar_t* element : elements) {
    const bool required = control - firstControl < 3;
    v.push_back(Field(3, element, page, control++, 0, VT_BSTR, L"", required, ESF_SRC_LONGTEXT));
  }
}

XmlDef UserItems(const wchar_t* element, const XmlDefTabela& table) {
  return XmlDef(2, kPageUzytkownika, kGrid, 0, VT_NULL, ESF_SRC_ITEMS, element, L"", false, L"", L"", L"", &table, "");
}

const wchar_t kRootMala[] = L"tns:WprowadzenieDoSprawozdaniaFinansowegoJednostkaMala";
const wchar_t kRootInna[] = L"tns:WprowadzenieDoSprawozdaniaFinansowegoJednostkaInna";

// 1-0E: the identifier is a choice of NIP and KRS inside tns:P_1C, as in the Jednostka inna format's P_1D.
std::vector<XmlDef> BuildMala() {
  const std::vector<XmlDef>& inna = WprowadzenieJednostkaInna();
  std::vector<XmlDef> v = Identification(inna, kRootMala);
  v.push_back(Group(3, L"tns:P_1C", true));
  v.push_back(Field(4, L"dtsf:NIP", kPageDane10, 16649, 7018, VT_BSTR, L"adr_NIP", false));
  v.push_back(Field(4, L"dtsf:KRS", kPageDane10, 16649, 7019, VT_BSTR, L"Krs", false));
  DatesAndGoingConcern(v, kPageZasady10);
  Policies(v, {L"tns:P_6A", L"tns:P_6B", L"tns:P_6C"}, kPageZasady10, 7016);
  v.push_back(UserItems(L"tns:P_7", TabelaPozycjiUzytkownika()));
  return v;
}

// 1-2: NIP and KRS are two plain values; the simplifications have a page of their own and the policies a
// fourth text, which the tree demands although the schema makes it optional.
std::vector<XmlDef> BuildMala12() {
  const std::vector<XmlDef>& inna = WprowadzenieJednostkaInna12();
  std::vector<XmlDef> v = Identification(inna, kRootMala);
  v.push_back(Field(3, L"tns:P_1C", kPageDane12, 7054, 0, VT_BSTR, L"adr_NIP", true));
  v.push_back(Field(3, L"tns:P_1D", kPageDane12, 7055, 0, VT_BSTR, L"Krs", false));
  DatesAndGoingConcern(v, kPageUproszczenia);
  Policies(v, {L"tns:P_6A", L"tns:P_6B", L"tns:P_6C", L"tns:P_6D"}, kPageZasady12, 7017);
  v.push_back(UserItems(L"tns:P_7", TabelaPozycjiUzytkownika12()));
  return v;
}

std::vector<XmlDef> BuildMalaInna(const std::vector<XmlDef>& inna) {
  std::vector<XmlDef> v = inna;
  v.front().m_strElement = kRootInna;
  v.push_back(Field(2, L"tns:P_9", kPageInne, 7035, 0, VT_BSTR, L"", true));
  return v;
}

}  // namespace

const std::vector<XmlDef>& WprowadzenieJednostkaMala() {
  static const std::vector<XmlDef> v = BuildMala();
  return v;
}
const std::vector<XmlDef>& WprowadzenieJednostkaMala12() {
  static const std::vector<XmlDef> v = BuildMala12();
  return v;
}
const std::vector<XmlDef>& WprowadzenieMalaJednostkaInna() {
  static const std::vector<XmlDef> v = BuildMalaInna(WprowadzenieJednostkaInna());
  return v;
}
const std::vector<XmlDef>& WprowadzenieMalaJednostkaInna12() {
  static const std::vector<XmlDef> v = BuildMalaInna(WprowadzenieJednostkaInna12());
  return v;
}
