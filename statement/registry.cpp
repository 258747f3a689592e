/*
 * Builds the constant tables that say what a statement of each kind and schema version consists
 * of, and answers lookups in them. Versions, element types and definitions are three lists, each
 * held in a function-local static and built on first use. A definition names the element types of
 * its parts by their index in the type list, and a type carries a function that yields its tree.
 * Most lookups return pointers into these lists, so the lists must not change once they are built;
 * a lookup that finds nothing returns a null pointer, -1 or an empty result.
 */
#include "statement/registry.h"

#include <cassert>
#include <cwchar>
#include <iterator>
#include <utility>

#include "definitions/inna/inna.h"
#include "definitions/mala/mala.h"
#include "definitions/mikro_op/mikro_op.h"
#include "platform/base/clock.h"

namespace {

// Hosts at which the main schemas are published: deployment values, kept in one place.
const wchar_t kMinistryHost[] = L"www.mf.gov.pl";  // schema 1-0E
const wchar_t kPortalHost[] = L"www.gov.pl";       // schema 1-2
// Both paths begin and end with a slash, because host, path and file name are joined without any
// separator.
const wchar_t kPath10[] = L"/documents/764034/6464789/";
const wchar_t kPath12[] = L"/documents/2034621/2182793/";

// Shared by both schema versions. It ends with a slash, as the main namespace is appended
// directly.
const wchar_t kNsBase[] = L"http://www.mf.gov.pl/schematy/SF/DefinicjeTypySprawozdaniaFinansowe/2018/07/09/";

// Published address of a main schema; the parentheses of the file name are percent-encoded.
std::wstring PublishedAddress(int32_t version, const std::wstring& fileName) {
  // Any version other than 1-0E gets the host and path of 1-2, so a further version needs a case
  // of its own in both choices below.
  std::wstring out = L"https://";
  out += version == ESF_WERSJA_1_0E ? kMinistryHost : kPortalHost;
  out += version == ESF_WERSJA_1_0E ? kPath10 : kPath12;
  // "JednostkaInnaWZlotych(1)_v1-0.xsd" becomes "JednostkaInnaWZlotych%281%29_v1-0.xsd". Other
  // characters pass unchanged, so a file name must not hold anything else that a URL has to
  // escape.
  for (wchar_t c : fileName) {
    if (c == L'(')
      out += L"%28";
    else if (c == L')')
      out += L"%29";
    else
      out += c;
  }
  return out;
}

// Gives the pair an xsi:schemaLocation attribute is made of: the namespace, one space, the address
// of its schema. The space is the separator, so neither half may contain one.
std::wstring SchemaLocation(const wchar_t* mainNamespace, int32_t version, const wchar_t* fileName) {
  return std::wstring(kNsBase) + mainNamespace + L" " + PublishedAddress(version, fileName);
}

// The place of a list in allowed becomes the part's kind, so the lists must be given in the order
// of the kinds: the list at place 1 holds the types of part 1. The argument is taken by value so
// that the inner lists can be moved out of it.
std::vector<XmlDefCzesc> Parts(std::vector<std::vector<int32_t>> allowed) {
  std::vector<XmlDefCzesc> parts;
  for (int32_t part = 0; part < static_cast<int32_t>(allowed.size()); ++part) {
    // Only these two parts may be left out of a statement; this holds for every kind, as the rows
    // of BuildDefinitions have no say in it.
    const bool mandatory = part != RE_ZESTAWIENIE_ZMIAN && part != RE_PRZEPLYWY;
    parts.push_back(XmlDefCzesc{part, mandatory, std::move(allowed[part])});
  }
  return parts;
}

// Each element type by name. The value is the type's index in XmlDefTypyElementow(), which an element row
// stores (sfe_IdWersja): never renumbered, a new type only appended.
enum ElementType : int32_t {
  // The first value is fixed at 0 and the rest count on from it, so a name put in or taken out in
  // the middle would shift every later one and change what the stored rows mean.
  kWprowadzenieJednostkaInna = 0,
  kBilansJednostkaInna,
  kRZiSKalkJednostkaInna,
  kRZiSPorJednostkaInna,
  kZestZmianWKapitaleJednostkaInna,
  kPrzeplywyBezpJednostkaInna,
  kPrzeplywyPosrJednostkaInna,
  kDodatkoweInformacjeJednostkaInna,
  kWprowadzenieJednostkaMala,
  // The MalaJednostkaInna types are entries of their own, even where code and name equal those of
  // a JednostkaInna type: the balance sheet with code 201 stands both at index 1 and at index 11,
  // each with its own root function.
  kWprowadzenieMalaJednostkaInna,
  kBilansJednostkaMala,
  kBilansMalaJednostkaInna,
  kRZiSKalkJednostkaMala,
  kRZiSPorJednostkaMala,
  kRZiSKalkMalaJednostkaInna,
  kRZiSPorMalaJednostkaInna,
  kZestZmianWKapitaleMalaJednostkaInna,
  kPrzeplywyBezpMalaJednostkaInna,
  kPrzeplywyPosrMalaJednostkaInna,
  kDodatkoweInformacjeJednostkaMala,
  kDodatkoweInformacjeMalaJednostkaInna,
  kInformacjeOgolneJednostkaMikro,
  kBilansJednostkaMikro,
  kRZiSJednostkaMikro,
  kInformacjeUzupelniajaceDoBilansuJednostkaMikro,
  kWprowadzenieJednostkaOp,
  kBilansJednostkaOp,
  kRZiSJednostkaOp,
  kInformacjaDodatkowaJednostkaOp,
  kDodatkoweInformacjeOpJednostkaInna,
  // Comes after the additional information of the same group, against the order of the parts. The
  // value 30 is what rows store, so it keeps this place.
  kWprowadzenieOpJednostkaInna,
  // From here the 1-2 types repeat the order of the 1-0E types, 31 places further on:
  // kBilansJednostkaInna is 1 and kBilansJednostkaInna12 is 32. The two halves are separate
  // entries, so an index also tells the schema version.
  kWprowadzenieJednostkaInna12,
  kBilansJednostkaInna12,
  kRZiSKalkJednostkaInna12,
  kRZiSPorJednostkaInna12,
  kZestZmianWKapitaleJednostkaInna12,
  kPrzeplywyBezpJednostkaInna12,
  kPrzeplywyPosrJednostkaInna12,
  kDodatkoweInformacjeJednostkaInna12,
  kWprowadzenieJednostkaMala12,
  kWprowadzenieMalaJednostkaInna12,
  kBilansJednostkaMala12,
  kBilansMalaJednostkaInna12,
  kRZiSKalkJednostkaMala12,
  kRZiSPorJednostkaMala12,
  kRZiSKalkMalaJednostkaInna12,
  kRZiSPorMalaJednostkaInna12,
  kZestZmianWKapitaleMalaJednostkaInna12,
  kPrzeplywyBezpMalaJednostkaInna12,
  kPrzeplywyPosrMalaJednostkaInna12,
  kDodatkoweInformacjeJednostkaMala12,
  kDodatkoweInformacjeMalaJednostkaInna12,
  kInformacjeOgolneJednostkaMikro12,
  kBilansJednostkaMikro12,
  kRZiSJednostkaMikro12,
  kInformacjeUzupelniajaceDoBilansuJednostkaMikro12,
  kWprowadzenieJednostkaOp12,
  kBilansJednostkaOp12,
  kRZiSJednostkaOp12,
  kInformacjaDodatkowaJednostkaOp12,
  kDodatkoweInformacjeOpJednostkaInna12,
  kWprowadzenieOpJednostkaInna12,
  // Not a type but the number of them, 62, so it must stay the last name; a new type goes directly
  // above it. BuildElementTypes compares its rows with this number.
  kElementTypeCount,
};

// Turns the table of rows into the list that GetElementType indexes. A new type needs a name in
// ElementType and a row here at the same place.
std::vector<XmlDefTypElementu> BuildElementTypes() {
  using R = XmlDefTypElementu::Tree;
  // Each tree is built when it is first asked for: a command works with one kind's few types.
  auto T = [](ElementType type, RodzajElementu part, int32_t code, const char* name, R root) {
    // The enum name travels beside the record only for the order check at the end; the record
    // itself does not hold its index, which is why GetElementTypeIndex has to search for it.
    return std::pair{type, XmlDefTypElementu{part, code, name, root}};
  };
  // The number in the third column does not identify a type: 201 stands in four rows, two for each
  // schema version. The index does. The part in the second column must agree with the place at
  // which the definitions offer the type.
  const std::pair<ElementType, XmlDefTypElementu> rows[] = {
      // ---- schema 1-0E ----
      // Jednostka inna
      T(kWprowadzenieJednostkaInna, RE_WPROWADZENIE, 101, "Wprowadzenie - Jednostka inna", WprowadzenieJednostkaInna),
      T(kBilansJednostkaInna, RE_BILANS, 201, "Bilans - Jednostka inna", RootBilansJednostkaInna),
      T(kRZiSKalkJednostkaInna, RE_RZIS, 301, "RZS kalkulacyjny - Jednostka inna", RootRZiSKalkJednostkaInna),
      T(kRZiSPorJednostkaInna, RE_RZIS, 302, "RZS porównawczy - Jednostka inna", RootRZiSPorJednostkaInna),
      T(kZestZmianWKapitaleJednostkaInna, RE_ZESTAWIENIE_ZMIAN, 401, "Zestawienie zmian",
        RootZestZmianWKapitaleJednostkaInna),
      T(kPrzeplywyBezpJednostkaInna, RE_PRZEPLYWY, 501, "Przepływy pieniężne metodą bezpośrednią",
        RootPrzeplywyBezpJednostkaInna),
      T(kPrzeplywyPosrJednostkaInna, RE_PRZEPLYWY, 502, "Przepływy pieniężne metodą pośrednią",
        RootPrzeplywyPosrJednostkaInna),
      T(kDodatkoweInformacjeJednostkaInna, RE_DODATKOWE_INFORMACJE, 601, "Dodatkowe informacje - Jednostka inna",
        DodatkoweInformacjeJednostkaInna),
      // Jednostka mała
      T(kWprowadzenieJednostkaMala, RE_WPROWADZENIE, 102, "Wprowadzenie - Jednostka mała", WprowadzenieJednostkaMala),
      T(kWprowadzenieMalaJednostkaInna, RE_WPROWADZENIE, 103, "Wprowadzenie - Jednostka inna",
        WprowadzenieMalaJednostkaInna),
      T(kBilansJednostkaMala, RE_BILANS, 202, "Bilans - Jednostka mała", RootBilansJednostkaMala),
      T(kBilansMalaJednostkaInna, RE_BILANS, 201, "Bilans - Jednostka inna", RootBilansMalaJednostkaInna),
      T(kRZiSKalkJednostkaMala, RE_RZIS, 303, "RZS kalkulacyjny - Jednostka mała", RootRZiSKalkJednostkaMala),
      T(kRZiSPorJednostkaMala, RE_RZIS, 304, "RZS porównawczy - Jednostka mała", RootRZiSPorJednostkaMala),
      T(kRZiSKalkMalaJednostkaInna, RE_RZIS, 301, "RZS kalkulacyjny - Jednostka inna", RootRZiSKalkMalaJednostkaInna),
      T(kRZiSPorMalaJednostkaInna, RE_RZIS, 302, "RZS porównawczy - Jednostka inna", RootRZiSPorMalaJednostkaInna),
      T(kZestZmianWKapitaleMalaJednostkaInna, RE_ZESTAWIENIE_ZMIAN, 401, "Zestawienie zmian",
        RootZestZmianWKapitaleMalaJednostkaInna),
      T(kPrzeplywyBezpMalaJednostkaInna, RE_PRZEPLYWY, 501, "Przepływy pieniężne metodą bezpośrednią",
        RootPrzeplywyBezpMalaJednostkaInna),
      T(kPrzeplywyPosrMalaJednostkaInna, RE_PRZEPLYWY, 502, "Przepływy pieniężne metodą pośrednią",
        RootPrzeplywyPosrMalaJednostkaInna),
      T(kDodatkoweInformacjeJednostkaMala, RE_DODATKOWE_INFORMACJE, 602, "Dodatkowe informacje - Jednostka mała",
        DodatkoweInformacjeJednostkaMala),
      T(kDodatkoweInformacjeMalaJednostkaInna, RE_DODATKOWE_INFORMACJE, 601, "Dodatkowe informacje - Jednostka inna",
        DodatkoweInformacjeMalaJednostkaInna),
      // Jednostka mikro
      T(kInformacjeOgolneJednostkaMikro, RE_WPROWADZENIE, 104, "Wprowadzenie - Jednostka mikro",
        InformacjeOgolneJednostkaMikro),
      T(kBilansJednostkaMikro, RE_BILANS, 203, "Bilans - Jednostka mikro", RootBilansJednostkaMikro),
      T(kRZiSJednostkaMikro, RE_RZIS, 305, "RZS - Jednostka mikro", RootRZiSJednostkaMikro),
      T(kInformacjeUzupelniajaceDoBilansuJednostkaMikro, RE_DODATKOWE_INFORMACJE, 603,
        "Dodatkowe informacje - Jednostka mikro", InformacjeUzupelniajaceDoBilansuJednostkaMikro),
      // Jednostka organizacji pozarządowych
      T(kWprowadzenieJednostkaOp, RE_WPROWADZENIE, 105, "Wprowadzenie - Jednostka organizacji pozarządowych",
        WprowadzenieJednostkaOp),
      T(kBilansJednostkaOp, RE_BILANS, 204, "Bilans - Jednostka organizacji pozarządowych", RootBilansJednostkaOp),
      T(kRZiSJednostkaOp, RE_RZIS, 306, "RZS - Jednostka organizacji pozarządowych", RootRZiSJednostkaOp),
      T(kInformacjaDodatkowaJednostkaOp, RE_DODATKOWE_INFORMACJE, 604,
        "Dodatkowe informacje - Jednostka organizacji pozarządowych", InformacjaDodatkowaJednostkaOp),
      T(kDodatkoweInformacjeOpJednostkaInna, RE_DODATKOWE_INFORMACJE, 601, "Dodatkowe informacje - Jednostka inna",
        DodatkoweInformacjeOpJednostkaInna),
      T(kWprowadzenieOpJednostkaInna, RE_WPROWADZENIE, 106, "Wprowadzenie - Jednostka inna",
        WprowadzenieOpJednostkaInna),

      // ---- schema 1-2 ----
      // Jednostka inna
      T(kWprowadzenieJednostkaInna12, RE_WPROWADZENIE, 101, "Wprowadzenie - Jednostka inna",
        WprowadzenieJednostkaInna12),
      T(kBilansJednostkaInna12, RE_BILANS, 201, "Bilans - Jednostka inna", RootBilansJednostkaInna12),
      T(kRZiSKalkJednostkaInna12, RE_RZIS, 301, "RZS kalkulacyjny - Jednostka inna", RootRZiSKalkJednostkaInna12),
      T(kRZiSPorJednostkaInna12, RE_RZIS, 302, "RZS porównawczy - Jednostka inna", RootRZiSPorJednostkaInna12),
      T(kZestZmianWKapitaleJednostkaInna12, RE_ZESTAWIENIE_ZMIAN, 401, "Zestawienie zmian",
        RootZestZmianWKapitaleJednostkaInna12),
      T(kPrzeplywyBezpJednostkaInna12, RE_PRZEPLYWY, 501, "Przepływy pieniężne metodą bezpośrednią",
        RootPrzeplywyBezpJednostkaInna12),
      T(kPrzeplywyPosrJednostkaInna12, RE_PRZEPLYWY, 502, "Przepływy pieniężne metodą pośrednią",
        RootPrzeplywyPosrJednostkaInna12),
      T(kDodatkoweInformacjeJednostkaInna12, RE_DODATKOWE_INFORMACJE, 601, "Dodatkowe informacje - Jednostka inna",
        DodatkoweInformacjeJednostkaInna12),
      // Jednostka mała
      T(kWprowadzenieJednostkaMala12, RE_WPROWADZENIE, 102, "Wprowadzenie - Jednostka mała",
        WprowadzenieJednostkaMala12),
      T(kWprowadzenieMalaJednostkaInna12, RE_WPROWADZENIE, 103, "Wprowadzenie - Jednostka inna",
        WprowadzenieMalaJednostkaInna12),
      T(kBilansJednostkaMala12, RE_BILANS, 202, "Bilans - Jednostka mała", RootBilansJednostkaMala12),
      T(kBilansMalaJednostkaInna12, RE_BILANS, 201, "Bilans - Jednostka inna", RootBilansMalaJednostkaInna12),
      T(kRZiSKalkJednostkaMala12, RE_RZIS, 303, "RZS kalkulacyjny - Jednostka mała", RootRZiSKalkJednostkaMala12),
      T(kRZiSPorJednostkaMala12, RE_RZIS, 304, "RZS porównawczy - Jednostka mała", RootRZiSPorJednostkaMala12),
      T(kRZiSKalkMalaJednostkaInna12, RE_RZIS, 301, "RZS kalkulacyjny - Jednostka inna",
        RootRZiSKalkMalaJednostkaInna12),
      T(kRZiSPorMalaJednostkaInna12, RE_RZIS, 302, "RZS porównawczy - Jednostka inna", RootRZiSPorMalaJednostkaInna12),
      T(kZestZmianWKapitaleMalaJednostkaInna12, RE_ZESTAWIENIE_ZMIAN, 401, "Zestawienie zmian",
        RootZestZmianWKapitaleMalaJednostkaInna12),
      T(kPrzeplywyBezpMalaJednostkaInna12, RE_PRZEPLYWY, 501, "Przepływy pieniężne metodą bezpośrednią",
        RootPrzeplywyBezpMalaJednostkaInna12),
      T(kPrzeplywyPosrMalaJednostkaInna12, RE_PRZEPLYWY, 502, "Przepływy pieniężne metodą pośrednią",
        RootPrzeplywyPosrMalaJednostkaInna12),
      T(kDodatkoweInformacjeJednostkaMala12, RE_DODATKOWE_INFORMACJE, 602, "Dodatkowe informacje - Jednostka mała",
        DodatkoweInformacjeJednostkaMala12),
      T(kDodatkoweInformacjeMalaJednostkaInna12, RE_DODATKOWE_INFORMACJE, 601, "Dodatkowe informacje - Jednostka inna",
        DodatkoweInformacjeMalaJednostkaInna12),
      // Jednostka mikro
      T(kInformacjeOgolneJednostkaMikro12, RE_WPROWADZENIE, 104, "Wprowadzenie - Jednostka mikro",
        InformacjeOgolneJednostkaMikro12),
      T(kBilansJednostkaMikro12, RE_BILANS, 203, "Bilans - Jednostka mikro", RootBilansJednostkaMikro12),
      T(kRZiSJednostkaMikro12, RE_RZIS, 305, "RZS - Jednostka mikro", RootRZiSJednostkaMikro12),
      T(kInformacjeUzupelniajaceDoBilansuJednostkaMikro12, RE_DODATKOWE_INFORMACJE, 603,
        "Dodatkowe informacje - Jednostka mikro", InformacjeUzupelniajaceDoBilansuJednostkaMikro12),
      // Jednostka organizacji pozarządowych
      T(kWprowadzenieJednostkaOp12, RE_WPROWADZENIE, 105, "Wprowadzenie - Jednostka organizacji pozarządowych",
        WprowadzenieJednostkaOp12),
      T(kBilansJednostkaOp12, RE_BILANS, 204, "Bilans - Jednostka organizacji pozarządowych", RootBilansJednostkaOp12),
      T(kRZiSJednostkaOp12, RE_RZIS, 306, "RZS - Jednostka organizacji pozarządowych", RootRZiSJednostkaOp12),
      T(kInformacjaDodatkowaJednostkaOp12, RE_DODATKOWE_INFORMACJE, 604,
        "Dodatkowe informacje - Jednostka organizacji pozarządowych", InformacjaDodatkowaJednostkaOp12),
      T(kDodatkoweInformacjeOpJednostkaInna12, RE_DODATKOWE_INFORMACJE, 601, "Dodatkowe informacje - Jednostka inna",
        DodatkoweInformacjeOpJednostkaInna12),
      T(kWprowadzenieOpJednostkaInna12, RE_WPROWADZENIE, 106, "Wprowadzenie - Jednostka inna",
        WprowadzenieOpJednostkaInna12),
  };
  // The list grows by one for each row, so its size before the push is the index the row is about
  // to take.
  std::vector<XmlDefTypElementu> types;
  for (const auto& [type, record] : rows) {
    // The third row, for example, must be kRZiSKalkJednostkaInna, whose value is 2. With
    // assertions compiled out a misplaced row raises nothing, and stored indexes would then lead
    // to another type's tree.
    assert(type == static_cast<int32_t>(types.size()));  // each row stands at the index its name stores
    types.push_back(record);
  }
  // Catches rows missing at the end, which the check inside the loop cannot notice.
  assert(types.size() == kElementTypeCount);
  return types;
}

// Makes the eight definitions, four kinds in each of two schema versions. It stores only indexes
// of element types and asks for none of their trees, so building the definitions does not build
// the trees.
std::vector<XmlDefSprawozdanie> BuildDefinitions() {
  const DATE from10 = EsfDate(2016, 1, 1);
  // The 1-2 definitions are valid from 1995, although XmlDefWersje lists version 1-2 only from 1
  // September 2019. The two ranges are kept apart: changing one does not move the other, and
  // FindWersjaValidOn looks only at the versions' own.
  const DATE from12 = EsfDate(1995, 1, 1);
  const DATE to = EsfDate(2099, 12, 31);
  const int32_t v10 = ESF_WERSJA_1_0E;
  const int32_t v12 = ESF_WERSJA_1_2;
  const wchar_t* nsInna = L"JednostkaInnaWZlotych";
  const wchar_t* nsMala = L"JednostkaMalaWZlotych";
  const wchar_t* nsMikro = L"JednostkaMikroWZlotych";
  // This namespace differs from the stem of its file name, JednostkaOpWZlotych, while for the
  // other three kinds the two agree. So SchemaLocation takes both, and one must not be derived
  // from the other.
  const wchar_t* nsOp = L"JednostkaOrganizacjiPozarzadowejWZlotych";

  // One row per definition: its kind and version, the document's root and codes, the schemas, and the element
  // types each part offers, by part.
  struct Row {
    // Kind and version together are the key of FindDefinition. Each pair must occur in one row
    // only, since the search stops at the first match.
    int32_t kind;
    int32_t version;
    const wchar_t* root;
    const wchar_t* prefix;
    const wchar_t* code;
    // The text form of version. The two must agree in every row, because FindDefinition searches
    // by the number and FindDefinitionByCode by this text.
    const wchar_t* schemaVersion;
    // Both versions of a kind carry the same system code, such as SFJINZ, so it identifies a
    // definition only together with schemaVersion.
    const wchar_t* systemCode;
    DATE validFrom;
    // Resource numbers of the schemas. All eight lists begin with the same five, 7012, 7013, 7010,
    // 7009 and 7014; after them 1-0E goes on with 7015 and 1-2 with 7037.
    std::vector<int32_t> xsd;
    std::vector<XmlDefCzesc> parts;
    std::wstring schemaLocation;
    // The definition keeps this address and makes no copy, so the functions named in the rows must
    // return objects that live as long as the definitions do.
    const XmlDefPrefiksy* prefiksy;
  };
  // Kinds share element types: kBilansMalaJednostkaInna is offered by TJ_MALA, TJ_MIKRO and TJ_OP
  // of 1-0E, so a change to that type reaches all three. A row offers only types of its own schema
  // version, those ending in 12 for 1-2. The checks in XmlDefSprawozdania compare part kinds and
  // not versions, so this rule has to be kept when a row is edited.
  const Row rows[] = {
      // ---- 1-0E ----
      {.kind = TJ_INNA,
       .version = v10,
       .root = L"tns:JednostkaInna",
       .prefix = L"jin",
       .code = L"SprFinJednostkaInnaWZlotych",
       .schemaVersion = L"1-0E",
       .systemCode = L"SFJINZ",
       .validFrom = from10,
       .xsd = {7012, 7013, 7010, 7009, 7014, 7015, 7016, 7006},
       .parts = Parts({{kWprowadzenieJednostkaInna},
                       {kBilansJednostkaInna},
                       {kRZiSKalkJednostkaInna, kRZiSPorJednostkaInna},
                       {kZestZmianWKapitaleJednostkaInna},
                       {kPrzeplywyBezpJednostkaInna, kPrzeplywyPosrJednostkaInna},
                       {kDodatkoweInformacjeJednostkaInna}}),
       .schemaLocation = SchemaLocation(nsInna, v10, L"JednostkaInnaWZlotych(1)_v1-0.xsd"),
       .prefiksy = &PrefiksyJednostkaInna()},
      {.kind = TJ_MALA,
       .version = v10,
       .root = L"tns:JednostkaMala",
       .prefix = L"jma",
       .code = L"SprFinJednostkaMalaWZlotych",
       .schemaVersion = L"1-0E",
       .systemCode = L"SFJMAZ",
       .validFrom = from10,
       .xsd = {7012, 7013, 7010, 7009, 7014, 7015, 7017, 7016, 7018},
       .parts = Parts(
           {{kWprowadzenieJednostkaMala, kWprowadzenieMalaJednostkaInna},
            {kBilansJednostkaMala, kBilansMalaJednostkaInna},
            {kRZiSKalkJednostkaMala, kRZiSPorJednostkaMala, kRZiSKalkMalaJednostkaInna, kRZiSPorMalaJednostkaInna},
            {kZestZmianWKapitaleMalaJednostkaInna},
            {kPrzeplywyBezpMalaJednostkaInna, kPrzeplywyPosrMalaJednostkaInna},
            {kDodatkoweInformacjeJednostkaMala, kDodatkoweInformacjeMalaJednostkaInna}}),
       .schemaLocation = SchemaLocation(nsMala, v10, L"JednostkaMalaWZlotych(1)_v1-0.xsd"),
       .prefiksy = &PrefiksyJednostkaMala()},
      {.kind = TJ_MIKRO,
       .version = v10,
       .root = L"tns:JednostkaMikro",
       .prefix = L"jmi",
       .code = L"SprFinJednostkaMikroWZlotych",
       .schemaVersion = L"1-0E",
       .systemCode = L"SFJMIZ",
       .validFrom = from10,
       .xsd = {7012, 7013, 7010, 7009, 7014, 7015, 7019, 7017, 7016, 7020},
       .parts = Parts({{kInformacjeOgolneJednostkaMikro, kWprowadzenieJednostkaMala, kWprowadzenieMalaJednostkaInna},
                       {kBilansJednostkaMikro, kBilansJednostkaMala, kBilansMalaJednostkaInna},
                       {kRZiSJednostkaMikro, kRZiSKalkJednostkaMala, kRZiSPorJednostkaMala, kRZiSKalkMalaJednostkaInna,
                        kRZiSPorMalaJednostkaInna},
                       {kZestZmianWKapitaleMalaJednostkaInna},
                       {kPrzeplywyBezpMalaJednostkaInna, kPrzeplywyPosrMalaJednostkaInna},
                       {kInformacjeUzupelniajaceDoBilansuJednostkaMikro, kDodatkoweInformacjeJednostkaMala,
                        kDodatkoweInformacjeMalaJednostkaInna}}),
       .schemaLocation = SchemaLocation(nsMikro, v10, L"JednostkaMikroWZlotych(1)_v1-0.xsd"),
       .prefiksy = &PrefiksyJednostkaMikro()},
      {.kind = TJ_OP,
       .version = v10,
       .root = L"tns:JednostkaOp",
       .prefix = L"jop",
       .code = L"SprFinOpWZlotych",
       .schemaVersion = L"1-0E",
       .systemCode = L"SFJOPZ",
       .validFrom = from10,
       .xsd = {7012, 7013, 7010, 7009, 7014, 7015, 7021, 7016, 7022},
       .parts = Parts({{kWprowadzenieJednostkaOp, kWprowadzenieOpJednostkaInna},
                       {kBilansJednostkaOp, kBilansMalaJednostkaInna},
                       {kRZiSJednostkaOp, kRZiSKalkMalaJednostkaInna, kRZiSPorMalaJednostkaInna},
                       {kZestZmianWKapitaleMalaJednostkaInna},
                       {kPrzeplywyBezpJednostkaInna, kPrzeplywyPosrJednostkaInna},
                       {kInformacjaDodatkowaJednostkaOp, kDodatkoweInformacjeOpJednostkaInna}}),
       .schemaLocation = SchemaLocation(nsOp, v10, L"JednostkaOpWZlotych(1)_v1-0.xsd"),
       .prefiksy = &PrefiksyJednostkaOp()},
      // ---- 1-2 ----
      {.kind = TJ_INNA,
       .version = v12,
       .root = L"tns:JednostkaInna",
       .prefix = L"jin",
       .code = L"SprFinJednostkaInnaWZlotych",
       .schemaVersion = L"1-2",
       .systemCode = L"SFJINZ",
       .validFrom = from12,
       .xsd = {7012, 7013, 7010, 7009, 7014, 7037, 7036, 7041},
       .parts = Parts({{kWprowadzenieJednostkaInna12},
                       {kBilansJednostkaInna12},
                       {kRZiSKalkJednostkaInna12, kRZiSPorJednostkaInna12},
                       {kZestZmianWKapitaleJednostkaInna12},
                       {kPrzeplywyBezpJednostkaInna12, kPrzeplywyPosrJednostkaInna12},
                       {kDodatkoweInformacjeJednostkaInna12}}),
       .schemaLocation = SchemaLocation(nsInna, v12, L"JednostkaInnaWZlotych(1)_v1-2.xsd"),
       .prefiksy = &PrefiksyJednostkaInna12()},
      {.kind = TJ_MALA,
       .version = v12,
       .root = L"tns:JednostkaMala",
       .prefix = L"jma",
       .code = L"SprFinJednostkaMalaWZlotych",
       .schemaVersion = L"1-2",
       .systemCode = L"SFJMAZ",
       .validFrom = from12,
       .xsd = {7012, 7013, 7010, 7009, 7014, 7037, 7035, 7036, 7040},
       .parts = Parts({{kWprowadzenieJednostkaMala12, kWprowadzenieMalaJednostkaInna12},
                       {kBilansJednostkaMala12, kBilansMalaJednostkaInna12},
                       {kRZiSKalkJednostkaMala12, kRZiSPorJednostkaMala12, kRZiSKalkMalaJednostkaInna12,
                        kRZiSPorMalaJednostkaInna12},
                       {kZestZmianWKapitaleMalaJednostkaInna12},
                       {kPrzeplywyBezpMalaJednostkaInna12, kPrzeplywyPosrMalaJednostkaInna12},
                       {kDodatkoweInformacjeJednostkaMala12, kDodatkoweInformacjeMalaJednostkaInna12}}),
       .schemaLocation = SchemaLocation(nsMala, v12, L"JednostkaMalaWZlotych(1)_v1-2.xsd"),
       .prefiksy = &PrefiksyJednostkaMala12()},
      {.kind = TJ_MIKRO,
       .version = v12,
       .root = L"tns:JednostkaMikro",
       .prefix = L"jmi",
       .code = L"SprFinJednostkaMikroWZlotych",
       .schemaVersion = L"1-2",
       .systemCode = L"SFJMIZ",
       .validFrom = from12,
       .xsd = {7012, 7013, 7010, 7009, 7014, 7037, 7034, 7035, 7036, 7039},
       .parts =
           Parts({{kInformacjeOgolneJednostkaMikro12, kWprowadzenieJednostkaMala12, kWprowadzenieMalaJednostkaInna12},
                  {kBilansJednostkaMikro12, kBilansJednostkaMala12, kBilansMalaJednostkaInna12},
                  {kRZiSJednostkaMikro12, kRZiSKalkJednostkaMala12, kRZiSPorJednostkaMala12,
                   kRZiSKalkMalaJednostkaInna12, kRZiSPorMalaJednostkaInna12},
                  {kZestZmianWKapitaleMalaJednostkaInna12},
                  {kPrzeplywyBezpMalaJednostkaInna12, kPrzeplywyPosrMalaJednostkaInna12},
                  {kInformacjeUzupelniajaceDoBilansuJednostkaMikro12, kDodatkoweInformacjeJednostkaMala12,
                   kDodatkoweInformacjeMalaJednostkaInna12}}),
       .schemaLocation = SchemaLocation(nsMikro, v12, L"JednostkaMikroWZlotych(1)_v1-2.xsd"),
       .prefiksy = &PrefiksyJednostkaMikro12()},
      {.kind = TJ_OP,
       .version = v12,
       .root = L"tns:JednostkaOp",
       .prefix = L"jop",
       .code = L"SprFinOpWZlotych",
       .schemaVersion = L"1-2",
       .systemCode = L"SFJOPZ",
       .validFrom = from12,
       .xsd = {7012, 7013, 7010, 7009, 7014, 7037, 7033, 7036, 7038},
       .parts = Parts({{kWprowadzenieJednostkaOp12, kWprowadzenieOpJednostkaInna12},
                       {kBilansJednostkaOp12, kBilansMalaJednostkaInna12},
                       {kRZiSJednostkaOp12, kRZiSKalkMalaJednostkaInna12, kRZiSPorMalaJednostkaInna12},
                       {kZestZmianWKapitaleMalaJednostkaInna12},
                       {kPrzeplywyBezpJednostkaInna12, kPrzeplywyPosrJednostkaInna12},
                       {kInformacjaDodatkowaJednostkaOp12, kDodatkoweInformacjeOpJednostkaInna12}}),
       .schemaLocation = SchemaLocation(nsOp, v12, L"JednostkaOpWZlotych(1)_v1-2.xsd"),
       .prefiksy = &PrefiksyJednostkaOp12()},
  };
  // Row is local to this function, so its values are copied into the lasting records here. All of
  // them get the same end of validity, and the constructor sets the system code number to 1.
  std::vector<XmlDefSprawozdanie> defs;
  defs.reserve(std::size(rows));
  for (const Row& r : rows)
    defs.emplace_back(r.kind, r.version, r.root, r.prefix, r.code, r.schemaVersion, r.systemCode, r.validFrom, to,
                      r.xsd, r.parts, r.schemaLocation, *r.prefiksy);
  return defs;
}

}  // namespace

// ---- Schema versions -------------------------------------------------------------------------------
const std::vector<XmlDefWersja>& XmlDefWersje() {
  // Must stay in the order of time. The ranges meet on 1 September 2019, and FindWersjaValidOn
  // takes the last one that matches, so should both count that day, 1-2 is chosen.
  static const std::vector<XmlDefWersja> versions{
      {ESF_WERSJA_1_0E, "1-0E", EsfDate(2016, 1, 1), EsfDate(2019, 9, 1)},
      {ESF_WERSJA_1_2, "1-2", EsfDate(2019, 9, 1), EsfDate(2099, 12, 31)},
  };
  return versions;
}

// Finds a version by its key, whether or not it is valid today. The pointer leads into the static
// list, so the caller neither frees it nor needs to copy the record; an unknown key gives nullptr.
const XmlDefWersja* FindWersja(int32_t key) {
  for (const auto& v : XmlDefWersje())
    if (v.m_nKey == key) return &v;
  return nullptr;
}

const XmlDefWersja* FindWersjaValidOn(DATE d) {
  // Stays null when no range covers the date, for instance one before 2016, so a caller has to
  // test the result.
  const XmlDefWersja* found = nullptr;
  // Runs on after a match on purpose: where ranges overlap, the later entry replaces the earlier
  // one. Stopping at the first match would prefer the older schema.
  for (const auto& v : XmlDefWersje())
    if (v.IsValidOn(d)) found = &v;
  return found;
}

// Asks the clock at each call, so the answer can change while the program runs. Like
// FindWersjaValidOn it can return nullptr.
const XmlDefWersja* GetCurrentWersja() { return FindWersjaValidOn(EsfNow()); }

// ---- Element types ---------------------------------------------------------------------------------
// Every tree is written in pre-order (a node at most one level below the one before it), as the readers and
// writers of the element XML take a node's parent path from the nodes before it; the tests hold every tree to
// it. Checked here, it would build each kind's trees in every process.
const std::vector<XmlDefTypElementu>& XmlDefTypyElementow() {
  // Initialised on the first call, which the language makes happen once even with several threads.
  // No other file's static initialisers can therefore meet a list that is not yet built.
  static const std::vector<XmlDefTypElementu> types = BuildElementTypes();
  return types;
}

// Meant for indexes that come from stored rows as well as from the definitions, so a value outside
// the list is an expected case and gives nullptr. Valid indexes run from 0 to 61.
const XmlDefTypElementu* GetElementType(int32_t index) {
  const auto& types = XmlDefTypyElementow();
  // The sign is tested before the cast, as a negative number would turn into a huge unsigned one.
  if (index < 0 || static_cast<size_t>(index) >= types.size()) return nullptr;
  return &types[index];
}

// The reverse of GetElementType. It compares addresses and not contents, because code and name
// repeat between types. The argument must therefore be a pointer got from this list: a copy of a
// record gives -1, as a null pointer does.
int32_t GetElementTypeIndex(const XmlDefTypElementu* type) {
  const auto& types = XmlDefTypyElementow();
  for (size_t i = 0; i < types.size(); ++i)
    if (&types[i] == type) return static_cast<int32_t>(i);
  return -1;
}

// ---- Statement definitions -------------------------------------------------------------------------
XmlDefSprawozdanie::XmlDefSprawozdanie(int32_t kind, int32_t version, std::wstring rootElement, std::wstring prefix,
                                       std::wstring kodSprawozdania, std::wstring wersjaSchemy,
                                       std::wstring kodSystemowy, DATE validFrom, DATE validTo,
                                       std::vector<int32_t> xsdResources, std::vector<XmlDefCzesc> parts,
                                       std::wstring schemaLocation, const XmlDefPrefiksy& prefiksy)
    : m_nKind(kind),
      m_nVersion(version),
      m_nSystemCodeNumber(1),
      m_strRootElement(std::move(rootElement)),
      m_strPrefix(std::move(prefix)),
      m_strKodSprawozdania(std::move(kodSprawozdania)),
      m_strWersjaSchemy(std::move(wersjaSchemy)),
      m_strKodSystemowy(std::move(kodSystemowy)),
      m_dtValidFrom(validFrom),
      m_dtValidTo(validTo),
      m_xsdResources(std::move(xsdResources)),
      m_parts(std::move(parts)),
      m_strSchemaLocation(std::move(schemaLocation)),
      m_pPrefiksy(&prefiksy) {}

// Gives "SFJINZ (1)" for the code SFJINZ and the number 1. FindDefinitionByCode expects the two
// halves apart, so text in this form has to be split before it is looked up.
std::wstring XmlDefSprawozdanie::KodSystemowyAttribute() const {
  return m_strKodSystemowy + L" (" + std::to_wstring(m_nSystemCodeNumber) + L")";
}

// Returns nullptr when the definition has no such part. The pointer leads into this very object:
// taken from a copy, such as those of GetDefinitionsOfKind, it is good only as long as the copy
// lives.
const XmlDefCzesc* XmlDefSprawozdanie::FindPart(int32_t part) const {
  for (const auto& p : m_parts)
    if (p.m_nPart == part) return &p;
  return nullptr;
}

namespace {
// A definition's parts stand in the order of their kinds, each kind at most once, as a document takes them.
[[maybe_unused]] bool PartsInOrder(const XmlDefSprawozdanie& def) {
  // One below the lowest kind, so that a first part of kind 0 passes the comparison.
  int32_t previous = -1;
  for (const XmlDefCzesc& part : def.m_parts) {
    // One comparison refuses both a repeated kind and a wrong order: 0, 1, 1 fails at the second
    // 1, and 0, 2, 1 fails at the 1. Gaps are allowed, so 0, 1, 5 would pass.
    if (part.m_nPart <= previous || part.m_nPart > RE_DODATKOWE_INFORMACJE) return false;
    previous = part.m_nPart;
  }
  return true;
}
// Every element type a part offers is one of that part's kind: a row's kind and its type never disagree.
[[maybe_unused]] bool TypesOfTheirPart(const XmlDefSprawozdanie& def) {
  for (const XmlDefCzesc& part : def.m_parts)
    for (int32_t index : part.m_allowedTypes) {
      // A null result means that the index lies outside the type list, which fails the check just
      // as a type of another part does.
      const XmlDefTypElementu* type = GetElementType(index);
      if (!type || type->m_nPart != part.m_nPart) return false;
    }
  return true;
}
}  // namespace

const std::vector<XmlDefSprawozdanie>& XmlDefSprawozdania() {
  // Building and checking both happen inside the initialiser, so the checks run once and no caller
  // sees the list before they are done. With assertions on they also cause the type list to be
  // built; BuildElementTypes must therefore never ask for the definitions, as entering this
  // initialiser again from within itself is undefined behaviour.
  static const std::vector<XmlDefSprawozdanie> defs = [] {
    std::vector<XmlDefSprawozdanie> built = BuildDefinitions();
    // With assertions compiled out nothing in the loop uses def, hence the attribute.
    for ([[maybe_unused]] const XmlDefSprawozdanie& def : built) {
      assert(PartsInOrder(def));      // each kind of part once, in the order of the kinds
      assert(TypesOfTheirPart(def));  // a part offers only types of its own kind
    }
    return built;
  }();
  return defs;
}

// Returns a pointer into the static list, which a caller may keep. A kind or version that no row
// names gives nullptr.
const XmlDefSprawozdanie* FindDefinition(int32_t kind, int32_t version) {
  for (const auto& d : XmlDefSprawozdania())
    if (d.m_nKind == kind && d.m_nVersion == version) return &d;
  return nullptr;
}

// Finds the definition from the codes a document carries. All three must match exactly, letter
// case included: SFJINZ, 1 and "1-2" give the 1-2 definition of TJ_INNA, while the number 2 finds
// nothing, since every definition has the number 1.
const XmlDefSprawozdanie* FindDefinitionByCode(const std::wstring& kodSystemowy, int32_t number,
                                               const std::wstring& wersjaSchemy) {
  for (const auto& d : XmlDefSprawozdania())
    if (d.m_strKodSystemowy == kodSystemowy && d.m_nSystemCodeNumber == number && d.m_strWersjaSchemy == wersjaSchemy)
      return &d;
  return nullptr;
}

// Returns copies, in the order of the list: 1-0E first, then 1-2. Their addresses differ from
// those FindDefinition returns, so compare by kind and version and not by pointer. An unknown kind
// gives an empty list.
std::vector<XmlDefSprawozdanie> GetDefinitionsOfKind(int32_t kind) {
  std::vector<XmlDefSprawozdanie> out;
  for (const auto& d : XmlDefSprawozdania())
    if (d.m_nKind == kind) out.push_back(d);
  return out;
}

std::string GetPartName(int32_t part) {
  // Indexed by the part's kind, so the order must follow that of the kinds: 3 gives "Zestawienie
  // zmian". A new kind of part needs its name added here, else it gets an empty one.
  static const char* const names[] = {
      "Wprowadzenie", "Bilans", "RZiS", "Zestawienie zmian", "Rachunek przepływów", "Dodatkowe informacje"};
  // Negative and too large values, such as -1 and 6, give an empty string and not an error.
  if (part < 0 || part >= static_cast<int32_t>(std::size(names))) return std::string();
  return names[part];
}

// Collects the pages a tree uses, each once, in the order in which they first appear. Nodes with
// the pages 0, 5, 5, 7, 5 give 5, 7. Reordering a tree's nodes can therefore reorder its pages.
std::vector<int32_t> GetDefPages(const std::vector<XmlDef>& root) {
  std::vector<int32_t> pages;
  for (const auto& node : root) {
    // Page 0 marks a node that belongs to no page.
    if (node.m_nPageId == 0) continue;
    bool seen = false;
    // Searches the pages found so far and does not sort them, which would lose the order of first
    // appearance.
    for (int32_t p : pages) seen = seen || p == node.m_nPageId;
    if (!seen) pages.push_back(node.m_nPageId);
  }
  return pages;
}

// Accepts the nullptr that GetElementType returns for an unknown index, so the two calls can be
// chained. Calling Root() may be what first builds the type's tree.
std::vector<int32_t> GetDefPages(const XmlDefTypElementu* type) {
  if (!type) return {};
  return GetDefPages(type->Root());
}

// Finds the node that describes the grid of a page: the first with both that page and the grid's
// control number. The result points into root, so the caller must keep that vector alive and
// unchanged while using it. A page without a grid gives nullptr.
const XmlDef* FindGridDef(const std::vector<XmlDef>& root, int32_t page) {
  for (const auto& node : root)
    if (node.m_nPageId == page && node.m_nControlId == ESF_GRID_CONTROL) return &node;
  return nullptr;
}

const XmlDef* FindGridDef(const XmlDefTypElementu* type, int32_t page) {
  // A missing type and a page without a grid look the same to the caller: both give nullptr.
  if (!type) return nullptr;
  // The returned pointer leads into what Root() gives, so Root() has to return a lasting tree and
  // never a temporary one.
  return FindGridDef(type->Root(), page);
}
