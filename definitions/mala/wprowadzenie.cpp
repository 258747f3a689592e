// Introductions ("Wprowadzenie") of the Jednostka mała kind: the kind's own element
// tns:WprowadzenieDoSprawozdaniaFinansowegoJednostkaMala and the Jednostka inna format that its schema
// offers as tns:WprowadzenieDoSprawozdaniaFinansowegoJednostkaInna. One record per element in document
// order.
//
// Both formats identify the unit (name, seat, address) with exactly the records of the Jednostka inna
// introduction of the same version, and the Jednostka inna format is that introduction as a whole plus
// the text on simplifications (tns:P_9); so both are built from it and stay equal to it by construction.
#include "definitions/inna/inna.h"
#include "definitions/kontrolki.h"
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

// Records 2 to 28 of the introductions: tns:P_1 with the name and seat (P_1A) and the addresses (P_1B).
constexpr size_t kIdentificationEnd = 28;

// The root and the identification records of the Jednostka inna introduction `inna`.
std::vector<XmlDef> Identification(const std::vector<XmlDef>& inna, const wchar_t* root) {
  std::vector<XmlDef> v{XmlDef({.level = 1, .element = root, .required = true})};
  v.insert(v.end(), inna.begin() + 1, inna.begin() + kIdentificationEnd);
  return v;
}

// From the limited duration (tns:P_2) on, as far as both versions agree: dates and going concern.
void DatesAndGoingConcern(std::vector<XmlDef>& v, int32_t pageP4) {
  wezly::Dates(v, kPageDaty);
  v.push_back(XmlDef({.level = 2,
                      .element = L"tns:P_4",
                      .page = pageP4,
                      .control = ESF_CTRL_UPROSZCZENIA,
                      .vt = VT_BSTR,
                      .required = true}));
  wezly::GoingConcern(v);
  v.push_back(XmlDef({.level = 2, .element = L"tns:P_6", .required = true}));
}

// The accounting policies: long texts, one per control from firstControl on.
void Policies(std::vector<XmlDef>& v, std::initializer_list<const wchar_t*> elements, int32_t page,
              int32_t firstControl) {
  // The fourth text of 1-2 ("pozostałe") may be left out.
  int32_t control = firstControl;
  for (const wchar_t* element : elements) {
    const bool required = control - firstControl < 3;
    v.push_back(XmlDef({.level = 3,
                        .element = element,
                        .page = page,
                        .control = control++,
                        .vt = VT_BSTR,
                        .source = ESF_SRC_LONGTEXT,
                        .required = required}));
  }
}

XmlDef UserItems(const wchar_t* element, const XmlDefTabela& table) {
  return XmlDef({.level = 2,
                 .element = element,
                 .page = kPageUzytkownika,
                 .control = ESF_CTRL_GRID,
                 .source = ESF_SRC_ITEMS,
                 .table = &table});
}

const wchar_t kRootMala[] = L"tns:WprowadzenieDoSprawozdaniaFinansowegoJednostkaMala";
const wchar_t kRootInna[] = L"tns:WprowadzenieDoSprawozdaniaFinansowegoJednostkaInna";

// 1-0E: the identifier is a choice of NIP and KRS inside tns:P_1C, as in the Jednostka inna format's P_1D.
std::vector<XmlDef> BuildMala() {
  const std::vector<XmlDef>& inna = WprowadzenieJednostkaInna();
  std::vector<XmlDef> v = Identification(inna, kRootMala);
  wezly::NipOrKrs(v, L"tns:P_1C", kPageDane10);
  DatesAndGoingConcern(v, kPageZasady10);
  Policies(v, {L"tns:P_6A", L"tns:P_6B", L"tns:P_6C"}, kPageZasady10, ESF_CTRL_ZASADY_1);
  v.push_back(UserItems(L"tns:P_7", TabelaPozycjiUzytkownika()));
  return v;
}

// 1-2: NIP and KRS are two plain values; the simplifications have a page of their own and the policies a
// fourth text, which the tree demands although the schema makes it optional.
std::vector<XmlDef> BuildMala12() {
  const std::vector<XmlDef>& inna = WprowadzenieJednostkaInna12();
  std::vector<XmlDef> v = Identification(inna, kRootMala);
  v.push_back(XmlDef({.level = 3,
                      .element = L"tns:P_1C",
                      .page = kPageDane12,
                      .control = ESF_CTRL_NIP,
                      .vt = VT_BSTR,
                      .hostField = L"adr_NIP",
                      .required = true}));
  v.push_back(XmlDef({.level = 3,
                      .element = L"tns:P_1D",
                      .page = kPageDane12,
                      .control = ESF_CTRL_KRS,
                      .vt = VT_BSTR,
                      .hostField = L"Krs"}));
  DatesAndGoingConcern(v, kPageUproszczenia);
  Policies(v, {L"tns:P_6A", L"tns:P_6B", L"tns:P_6C", L"tns:P_6D"}, kPageZasady12, ESF_CTRL_ZASADY_1_V12);
  v.push_back(UserItems(L"tns:P_7", TabelaPozycjiUzytkownika12()));
  return v;
}

std::vector<XmlDef> BuildMalaInna(const std::vector<XmlDef>& inna) {
  std::vector<XmlDef> v = inna;
  v.front().m_strElement = kRootInna;
  v.push_back(XmlDef({.level = 2,
                      .element = L"tns:P_9",
                      .page = kPageInne,
                      .control = ESF_CTRL_UPROSZCZENIA_INNA,
                      .vt = VT_BSTR,
                      .required = true}));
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
