// Invariants of the Jednostka inna definition tables that the registry and the editing engine rely on.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <thread>

#include "definitions/inna/inna.h"

namespace {

// Pins the contents of the definition tables and the pointers that join them: position trees,
// column sets, prefix maps and level-ordered record vectors. A list or grid record points to a
// table, and a table pairs one position vector with one column set. The tests therefore compare
// addresses as well as values, since two versions can hold equal content in separate objects.
// Expected values are literal ids, labels and element names, so a deliberate table change has to
// be mirrored here. No test depends on another having run first.
TEST(InnaTables, BilansIsOnePerVersionWithEqualContent) {
  const auto& a = BilansJednostkaInna();
  const auto& b = BilansJednostkaInna12();
  // Two distinct objects are required first; if both calls returned the same vector, the field
  // comparison below would hold trivially.
  ASSERT_NE(&a, &b);
  // A fatal check, because the loop indexes b with a's size.
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].m_nId, b[i].m_nId);
    EXPECT_EQ(a[i].m_strLabel, b[i].m_strLabel);
    EXPECT_EQ(a[i].m_strElement, b[i].m_strElement);
    EXPECT_EQ(a[i].m_children, b[i].m_children);
    EXPECT_EQ(a[i].m_bMandatory, b[i].m_bMandatory);
  }
}

TEST(InnaTables, StatedPositionsAndExceptions) {
  // Balance sheet: the root has no user place; Aktywa_A_V ends with a position; the label exceptions.
  const auto& bilans = BilansJednostkaInna();
  EXPECT_EQ(bilans[0].m_strElement, L"Bilans");
  EXPECT_EQ(bilans[0].m_strLabel, L"Bilans");
  EXPECT_EQ(bilans[0].m_children, (std::vector<int32_t>{1, 89}));
  // Children lists hold schema positions and user places in one written order, and the places
  // carry ids above 1000. Here a user row may stand before 42 and between 42 and 43, but not after
  // 43.
  EXPECT_EQ(FindPozycja(bilans, 41)->m_children, (std::vector<int32_t>{1002, 42, 1003, 43}));
  EXPECT_EQ(FindPozycja(bilans, 2)->m_children.back(), 1007);
  EXPECT_EQ(FindPozycja(bilans, 131)->m_children.back(), 1011);
  EXPECT_EQ(FindPozycja(bilans, 148)->m_strElement, L"jin:Pasywa_B_IV_2_2");
  EXPECT_EQ(FindPozycja(bilans, 10)->m_strLabel, L"Grunty (w tym prawo użytkowania wieczystego gruntu)");
  EXPECT_EQ(FindPozycja(bilans, 11)->m_strLabel, L"Budynki, lokale, prawa do lokali");
  EXPECT_EQ(FindPozycja(bilans, 14)->m_strLabel, L"Inne środki trwałe");

  // Profit and loss: bare-name roots, the gap at 1 and 47, the top user place 16 after jin:O.
  EXPECT_EQ(RZiSKalkJednostkaInna()[0].m_strElement, L"RZiSKalk");
  EXPECT_EQ(RZiSKalkJednostkaInna()[0].m_strLabel, L"RZiSKalk");
  EXPECT_EQ(RZiSPorJednostkaInna()[0].m_strElement, L"RZiSPor");
  EXPECT_EQ(RZiSPorJednostkaInna()[0].m_strLabel, L"RZiSPor");
  // Ids are not contiguous, so a position has to be looked up by id and never by its index in the
  // vector. An id that falls in a gap yields a null pointer.
  EXPECT_EQ(FindPozycja(RZiSKalkJednostkaInna(), 1), nullptr);
  EXPECT_EQ(FindPozycja(RZiSKalkJednostkaInna(), 47), nullptr);
  EXPECT_EQ(FindPozycja(RZiSPorJednostkaInna(), 47), nullptr);
  EXPECT_EQ(RZiSKalkJednostkaInna()[0].m_children.back(), 1017);
  // The element suffix runs 1001 behind the id in the places checked by name: 1017 gives 16 here,
  // and 1012 gives 11 in the indirect cash flow tree.
  EXPECT_EQ(FindPozycja(RZiSKalkJednostkaInna(), 1017)->m_strElement, L"jin:PozycjaUszczegolawiajaca_16");

  // Equity: the root named after the complex type; jin:IA_4_1 has no place after its last child.
  const auto& zest = ZestZmianWKapitaleJednostkaInna();
  EXPECT_EQ(zest[0].m_strElement, L"jin:ZestZmianWKapitaleJednostkaInna");
  EXPECT_EQ(zest[0].m_strLabel, L"Zestawienie zmian w kapitale (funduszu) własnym jednostki innej");
  // Four schema positions with a user place before, between and after them make five places, 1002
  // to 1006.
  EXPECT_EQ(zest[0].m_children, (std::vector<int32_t>{1002, 1, 1003, 4, 1004, 54, 1005, 55, 1006}));
  EXPECT_EQ(FindPozycja(zest, 28)->m_children, (std::vector<int32_t>{1002, 29, 1003, 30}));
  EXPECT_EQ(FindPozycja(zest, 32)->m_children.back(), 1009);
  EXPECT_EQ(FindPozycja(zest, 21)->m_strLabel,
            L"Kapitał (fundusz) z aktualizacji wyceny na początek okresu – zmiany przyjętych zasad (polityki) "
            L"rachunkowości");

  // Cash flow: the roots are the branch elements, labelled with the branch documentation.
  const auto& bezp = PrzeplywyBezpJednostkaInna();
  const auto& posr = PrzeplywyPosrJednostkaInna();
  EXPECT_EQ(bezp[0].m_strElement, L"jin:PrzeplywyBezp");
  EXPECT_EQ(bezp[0].m_strLabel, L"Rachunek przepływów pieniężnych (metoda bezpośrednia)");
  EXPECT_EQ(posr[0].m_strLabel, L"Rachunek przepływów pieniężnych (metoda pośrednia)");
  // Seven positions surrounded by eight places, 1002 to 1009. The order of this list is the order
  // in which the elements are written, so a sorted or regrouped list would not be equivalent.
  EXPECT_EQ(bezp[0].m_children,
            (std::vector<int32_t>{1002, 2, 1003, 13, 1004, 36, 1005, 53, 1006, 54, 1007, 56, 1008, 57, 1009}));
  EXPECT_EQ(FindPozycja(bezp, 3)->m_children, (std::vector<int32_t>{1002, 4, 1003, 5, 1004}));
  // The same pattern at its longest here: ten positions, 63 to 72, with eleven places, 1002 to
  // 1012.
  EXPECT_EQ(FindPozycja(posr, 62)->m_children,
            (std::vector<int32_t>{1002, 63,   1003, 64,   1004, 65,   1005, 66,   1006, 67,  1007,
                                  68,   1008, 69,   1009, 70,   1010, 71,   1011, 72,   1012}));
  EXPECT_EQ(FindPozycja(bezp, 54)->m_children, (std::vector<int32_t>{1002, 55, 1003}));
  EXPECT_EQ(FindPozycja(posr, 115)->m_children, (std::vector<int32_t>{1002, 116, 1003}));
  // Position 61 offers one user place and no schema child. The place has id 1001, outside the runs
  // starting at 1002 that are used between positions.
  EXPECT_EQ(FindPozycja(posr, 61)->m_children, std::vector<int32_t>{1001});
  // The direct and indirect labels differ by one comma after "netto". Both are expected verbatim,
  // so they must not be unified.
  EXPECT_EQ(FindPozycja(bezp, 53)->m_strLabel, L"Przepływy pieniężne netto, razem (A.III±B.III±C.III)");
  EXPECT_EQ(FindPozycja(posr, 114)->m_strLabel, L"Przepływy pieniężne netto razem (A.III±B.III±C.III)");
  // Place ids belong to their own tree: 1012 is missing from the direct method and present in the
  // indirect one.
  EXPECT_EQ(FindPozycja(bezp, 1012), nullptr);
  EXPECT_EQ(FindPozycja(posr, 1012)->m_strElement, L"jin:PozycjaUszczegolawiajaca_11");
}

// Compares seven fields of one column with non-fatal checks, so a single run reports every field
// that differs.
void ExpectColumn(const XmlDefKolumna& c, int32_t type, const wchar_t* caption, const wchar_t* element,
                  const wchar_t* path, const wchar_t* source, bool required, bool inXml) {
  // Names the column in each failure message. The wide name is narrowed character by character,
  // which keeps it readable because the element names passed in are plain ASCII.
  SCOPED_TRACE(testing::Message() << "column " << std::string(element, element + wcslen(element)));
  EXPECT_EQ(c.m_nType, type);
  EXPECT_EQ(c.m_strCaption, caption);
  EXPECT_EQ(c.m_strElement, element);
  EXPECT_EQ(c.m_strPath, path);
  EXPECT_EQ(c.m_strSourceColumn, source);
  EXPECT_EQ(c.m_bRequired, required);
  EXPECT_EQ(c.m_bInXml, inXml);
}

TEST(InnaTables, ColumnSetsOfBothVersions) {
  // Iterates over accessor functions, not tables, so the same expectations run against both
  // versions. This needs the two accessors to have the same signature.
  for (auto* set : {&KolumnyKwot, &KolumnyKwot12}) {
    const auto& k = (*set)();
    // Column order is part of the contract as well as the count: bit i of a position's
    // m_nEditableColumns refers to column i, so inserting or moving a column shifts the meaning of
    // every mask.
    ASSERT_EQ(k.size(), 5u);
    ExpectColumn(k[0], 10, L"Tytuł", L"Tytul", L"dtsf:NazwaPozycji", L"E1", true, true);
    // Built with an empty path, the tag column answers its element; it has no source and never reaches XML.
    ExpectColumn(k[1], 11, L"Tag", L"Tag", L"Tag", L"", false, false);
    // Element and path differ on purpose. A position with nested values puts the amount inside
    // dtsf:KwotyPozycji by using the path, while one without them takes dtsf:KwotaA directly
    // beneath itself by using the element.
    ExpectColumn(k[2], 1, L"Kwota na dzień kończący bieżący rok obrotowy", L"dtsf:KwotaA",
                 L"dtsf:KwotyPozycji.dtsf:KwotaA", L"W2", true, true);
    ExpectColumn(k[3], 1, L"Kwota na dzień kończący poprzedni rok obrotowy", L"dtsf:KwotaB",
                 L"dtsf:KwotyPozycji.dtsf:KwotaB", L"W1", true, true);
    // The restated comparative amount is the one amount column here with no source column, and it
    // is optional although it does reach the XML.
    ExpectColumn(k[4], 1, L"Przekształcone dane porównawcze za poprzedni rok obrotowy", L"dtsf:KwotaB1",
                 L"dtsf:KwotyPozycji.dtsf:KwotaB1", L"", false, true);
  }
  // Equal content is not enough: each version must own its column set, because the tables are
  // bound to these objects by address.
  EXPECT_NE(&KolumnyKwot(), &KolumnyKwot12());

  for (auto* set : {&KolumnyPozycjiUzytkownika, &KolumnyPozycjiUzytkownika12}) {
    const auto& k = (*set)();
    ASSERT_EQ(k.size(), 2u);
    ExpectColumn(k[0], 10, L"Tytuł", L"Tytul", L"dtsf:NazwaPozycji", L"Tytul", true, true);
    ExpectColumn(k[1], 2, L"Opis", L"dtsf:Opis", L"dtsf:Opis", L"Opis", false, true);
  }

  const auto& z = KolumnyZalacznikow();
  ASSERT_EQ(z.size(), 4u);
  ExpectColumn(z[0], 2, L"Opis", L"dtsf:Opis", L"dtsf:Opis", L"", true, true);
  ExpectColumn(z[1], 2, L"Nazwa pliku", L"dtsf:Plik.dtsf:Nazwa", L"dtsf:Plik.dtsf:Nazwa", L"", false, true);
  ExpectColumn(z[2], 3, L"Zawartość pliku", L"dtsf:Plik.dtsf:Zawartosc", L"dtsf:Plik.dtsf:Zawartosc", L"", false, true);
  // Like the tag column above, this one is kept out of the XML, so its name carries no namespace
  // prefix.
  ExpectColumn(z[3], 2, L"Path", L"Path", L"Path", L"", false, false);

  const auto& t = KolumnyPodatkuDochodowego();
  // Ten columns occupy mask bits 0 to 9, one more than the eight bits of 255 can cover by two; the
  // income tax masks are checked against this numbering further down.
  ASSERT_EQ(t.size(), 10u);
  ExpectColumn(t[0], 10, L"Tytuł", L"dtsf:NazwaPozycji", L"dtsf:NazwaPozycji", L"", true, true);
  ExpectColumn(t[1], 11, L"Tag", L"Tag", L"Tag", L"", true, true);
  ExpectColumn(t[2], 12, L"Wartość", L"Value", L"Value", L"", true, true);
  ExpectColumn(t[3], 1, L"Wartość łączna", L"dtsf:KwotaA", L"dtsf:Kwota.dtsf:KwotaA", L"", true, true);
  ExpectColumn(t[4], 1, L"z zysków kapitałowych", L"dtsf:KwotaB", L"dtsf:Kwota.dtsf:KwotaB", L"", false, true);
  ExpectColumn(t[5], 1, L"z innych źródeł przychodów", L"dtsf:KwotaC", L"dtsf:Kwota.dtsf:KwotaC", L"", false, true);
  ExpectColumn(t[6], 2, L"Artykuł - podstawa prawna", L"dtsf:PodstawaPrawna.dtsf:Art", L"dtsf:PodstawaPrawna.dtsf:Art",
               L"", true, true);
  ExpectColumn(t[9], 2, L"Litera - podstawa prawna", L"dtsf:PodstawaPrawna.dtsf:Lit", L"dtsf:PodstawaPrawna.dtsf:Lit",
               L"", false, true);
}

TEST(InnaTables, PrefixMapsAreEqualPerVersion) {
  const auto& a = PrefiksyJednostkaInna();
  const auto& b = PrefiksyJednostkaInna12();
  EXPECT_NE(&a, &b);
  // Whole-map equality covers keys and prefixes together, so the literal checks below need to look
  // at one version only.
  EXPECT_EQ(a, b);
  // The exact count makes an added namespace fail, which the four lookups alone would not notice.
  ASSERT_EQ(a.size(), 4u);
  // Keys are the full namespace addresses and are matched character by character. Two of the four
  // end with a slash and two do not, and that difference is part of the key. A missing key makes
  // at() throw, which fails the test.
  EXPECT_EQ(a.at(L"http://www.mf.gov.pl/schematy/SF/DefinicjeTypySprawozdaniaFinansowe/2018/07/09/"
                 L"JednostkaInnaWZlotych"),
            L"tns");
  EXPECT_EQ(a.at(L"http://crd.gov.pl/xml/schematy/dziedzinowe/mf/2016/01/25/eD/DefinicjeTypy/"), L"etd");
  EXPECT_EQ(a.at(L"http://www.mf.gov.pl/schematy/SF/DefinicjeTypySprawozdaniaFinansowe/2018/07/09/"
                 L"DefinicjeTypySprawozdaniaFinansowe/"),
            L"dtsf");
  EXPECT_EQ(a.at(L"http://www.mf.gov.pl/schematy/SF/DefinicjeTypySprawozdaniaFinansowe/2018/07/09/"
                 L"JednostkaInnaStruktury"),
            L"jin");
}

TEST(InnaTables, UserItemListHasNoPositions) {
  EXPECT_TRUE(ListaPozycjiUzytkownika().empty());
  EXPECT_TRUE(ListaPozycjiUzytkownika12().empty());
  // The lookup has to cope with an empty vector and return null, both for a root-like id and for
  // one in the user range.
  EXPECT_EQ(FindPozycja(ListaPozycjiUzytkownika(), 0), nullptr);
  EXPECT_EQ(FindPozycja(ListaPozycjiUzytkownika(), 1000), nullptr);
  // Matching addresses show that the table refers to the shared vector instead of holding a copy
  // of it.
  EXPECT_EQ(&TabelaPozycjiUzytkownika().m_positions, &ListaPozycjiUzytkownika());
  EXPECT_EQ(&TabelaPozycjiUzytkownika().m_columns, &KolumnyPozycjiUzytkownika());
  EXPECT_EQ(&TabelaPozycjiUzytkownika12().m_positions, &ListaPozycjiUzytkownika12());
  EXPECT_EQ(&TabelaPozycjiUzytkownika12().m_columns, &KolumnyPozycjiUzytkownika12());
}

// Every root vector: one tree of levels, its grid records bound to the pair of their own part and version.
struct RootCase {
  const char* name;
  // Held as a function pointer and called inside the loop, under the trace that names the case.
  const std::vector<XmlDef>& (*root)();
  // Expected element names from the outermost record inwards; their number is also the expected
  // length of the root vector.
  std::vector<std::wstring> elements;
  const XmlDefTabela* table;  // of the last record
  const std::vector<XmlDefPozycja>* positions;
  const std::vector<XmlDefKolumna>* columns;
};

TEST(InnaTables, RootVectorsPointToTheirPairs) {
  const RootCase cases[] = {
      {"Bilans",
       RootBilansJednostkaInna,
       {L"tns:Bilans"},
       &TabelaBilansJednostkaInna(),
       &BilansJednostkaInna(),
       &KolumnyKwot()},
      {"Bilans12",
       RootBilansJednostkaInna12,
       {L"tns:Bilans"},
       &TabelaBilansJednostkaInna12(),
       &BilansJednostkaInna12(),
       &KolumnyKwot12()},
      {"RZiSKalk",
       RootRZiSKalkJednostkaInna,
       {L"tns:RZiS", L"jin:RZiSKalk"},
       &TabelaRZiSKalkJednostkaInna(),
       &RZiSKalkJednostkaInna(),
       &KolumnyKwot()},
      {"RZiSPor",
       RootRZiSPorJednostkaInna,
       {L"tns:RZiS", L"jin:RZiSPor"},
       &TabelaRZiSPorJednostkaInna(),
       &RZiSPorJednostkaInna(),
       &KolumnyKwot()},
      {"Zest",
       RootZestZmianWKapitaleJednostkaInna,
       {L"tns:ZestZmianWKapitale"},
       &TabelaZestZmianWKapitaleJednostkaInna(),
       &ZestZmianWKapitaleJednostkaInna(),
       &KolumnyKwot()},
      {"Bezp",
       RootPrzeplywyBezpJednostkaInna,
       {L"tns:RachPrzeplywow", L"jin:PrzeplywyBezp"},
       &TabelaPrzeplywyBezpJednostkaInna(),
       &PrzeplywyBezpJednostkaInna(),
       &KolumnyKwot()},
      {"Posr",
       RootPrzeplywyPosrJednostkaInna,
       {L"tns:RachPrzeplywow", L"jin:PrzeplywyPosr"},
       &TabelaPrzeplywyPosrJednostkaInna(),
       &PrzeplywyPosrJednostkaInna(),
       &KolumnyKwot()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto& root = c.root();
    // Fatal, since c.elements is indexed by the same i. A wrong length ends the whole test,
    // including the cases that follow.
    ASSERT_EQ(root.size(), c.elements.size());
    for (size_t i = 0; i < root.size(); ++i) {
      const XmlDef& d = root[i];
      // Levels start at 1 and grow by one per record, so each record nests in the one before it.
      // For RZiSKalk, tns:RZiS is level 1 and jin:RZiSKalk is level 2.
      EXPECT_EQ(d.m_nLevel, static_cast<int32_t>(i) + 1);
      EXPECT_EQ(d.m_strElement, c.elements[i]);
      EXPECT_TRUE(d.m_bRequired);
      EXPECT_EQ(d.m_vt, 1);
      EXPECT_EQ(d.m_nCondControlId, 0);
      EXPECT_TRUE(d.m_strHostField.empty() && d.m_strQuery.empty() && d.m_strMessage.empty());
      // The innermost record is the grid. Any record before it is a bare wrapper element with no
      // page, control or table; a vector of one record is all grid.
      const bool grid = i + 1 == root.size();
      EXPECT_EQ(d.m_nPageId, grid ? 26237 : 0);
      EXPECT_EQ(d.m_nControlId, grid ? 26001 : 0);
      EXPECT_EQ(d.m_nSource, grid ? ESF_SRC_AMOUNTS : ESF_SRC_TYPED);
      EXPECT_EQ(d.m_pTable, grid ? c.table : nullptr);
    }
    // Addresses are what separates the versions here: the two balance sheets have equal content,
    // so a table bound to the other version's vector would pass a comparison by value.
    EXPECT_EQ(&c.table->m_positions, c.positions);
    EXPECT_EQ(&c.table->m_columns, c.columns);
  }
}

TEST(InnaTables, AdditionalInformation) {
  const auto& root = DodatkoweInformacjeJednostkaInna();
  ASSERT_EQ(root.size(), 3u);
  EXPECT_EQ(root[0].m_strElement, L"tns:DodatkoweInformacjeIObjasnieniaJednstkaInna");  // the schema's spelling
  EXPECT_EQ(root[0].m_nLevel, 1);
  EXPECT_EQ(root[0].m_pTable, nullptr);
  // Records 1 and 2 are both at level 2, which makes them siblings below record 0 and not a chain
  // like the root vectors above.
  EXPECT_EQ(root[1].m_nLevel, 2);
  EXPECT_EQ(root[1].m_nPageId, 26243);
  EXPECT_EQ(root[1].m_nControlId, 26001);
  EXPECT_EQ(root[1].m_nSource, ESF_SRC_ITEMS);
  EXPECT_EQ(root[1].m_strElement, L"tns:DodatkoweInformacjeIObjasnienia");
  EXPECT_EQ(root[1].m_pTable, &TabelaZalacznikow());
  // The message is a narrow string, unlike the wide labels and element names, so its Polish
  // letters are compared as encoded bytes.
  EXPECT_EQ(root[1].m_strMessage,
            "Według wytycznych Ministerstwa Finansów Dodatkowe informacje muszą zawierać co najmniej jeden "
            "załącznik.");
  EXPECT_EQ(root[2].m_nLevel, 2);
  EXPECT_EQ(root[2].m_nPageId, 26237);
  EXPECT_EQ(root[2].m_nSource, ESF_SRC_AMOUNTS);
  EXPECT_EQ(root[2].m_strElement, L"tns:InformacjaDodatkowaDotyczacaPodatkuDochodowego");
  EXPECT_EQ(root[2].m_pTable, &TabelaPodatkuDochodowego());
  EXPECT_TRUE(root[2].m_strMessage.empty());
  for (const auto& d : root) EXPECT_TRUE(d.m_bRequired);

  EXPECT_EQ(&TabelaZalacznikow().m_positions, &ListaZalacznikow());
  EXPECT_EQ(&TabelaZalacznikow().m_columns, &KolumnyZalacznikow());
  ASSERT_EQ(ListaZalacznikow().size(), 1u);
  const XmlDefPozycja& z = ListaZalacznikow()[0];
  EXPECT_EQ(z.m_nId, 1);
  EXPECT_EQ(z.m_strLabel, L"Załącznik");
  // The attachment position repeats the element of the list record that points to this table, so
  // the two names have to change together.
  EXPECT_EQ(z.m_strElement, L"tns:DodatkoweInformacjeIObjasnienia");
  EXPECT_FALSE(z.m_bMandatory);
  EXPECT_TRUE(z.m_bUserPosition && z.m_bHasValues && !z.m_bNestedValues);
  EXPECT_TRUE(z.m_children.empty());
  // 255 sets bits 0 to 7, which takes in all four attachment columns at bits 0 to 3.
  EXPECT_EQ(z.m_nEditableColumns, 255u);
}

TEST(InnaTables, IncomeTaxTree) {
  const auto& tree = PodatekDochodowy();
  ASSERT_EQ(tree.size(), 25u);
  EXPECT_EQ(&TabelaPodatkuDochodowego().m_positions, &tree);
  EXPECT_EQ(&TabelaPodatkuDochodowego().m_columns, &KolumnyPodatkuDochodowego());

  // Counts how many other positions list each id as a child. The structure is a graph more than a
  // tree, since one position may be shared by several parents.
  std::map<int32_t, int> parents;
  std::set<int32_t> ids;
  for (const auto& p : tree) {
    // insert() reports false for an id already seen. Ids must be unique because children refer to
    // positions by id alone.
    EXPECT_TRUE(ids.insert(p.m_nId).second) << p.m_nId;
    EXPECT_TRUE(p.m_bHasValues);
    for (int32_t c : p.m_children) {
      EXPECT_NE(FindPozycja(tree, c), nullptr) << c;
      // A position may list itself, as 1000 does with {19, 20, 1000}, so that user rows can nest
      // without end. Such a link is not another parent and is left out of the count. Code that
      // walks the children needs its own depth limit.
      if (c != p.m_nId) ++parents[c];
    }
  }
  // Position 0 is the root, so no other position may list it.
  EXPECT_EQ(parents.count(0), 0u);
  for (int32_t shared : {12, 13, 14, 16, 17, 20, 1018}) EXPECT_GT(parents[shared], 1) << shared;
  // Together with the next check this places 1001 under position 8 and under no other position.
  EXPECT_EQ(parents[1001], 1);
  EXPECT_EQ(FindPozycja(tree, 8)->m_children, (std::vector<int32_t>{14, 1001}));

  struct Mask {
    int32_t id;
    uint32_t columns;
    int16_t cell;
    bool mandatory, user, nested;
  };
  // Bit i of the mask opens column i of the income tax set. 1 is the title, 4 the value, 56 = 8 +
  // 16 + 32 the three amounts at 3 to 5, and 1016 = 1023 - 7 every column from 3 to 9. A mask of 0
  // opens none.
  for (const Mask& m : std::initializer_list<Mask>{{0, 255, 1, true, false, false},
                                                   {1, 0, 1, true, false, false},
                                                   {12, 4, 6, true, false, false},
                                                   {13, 4, 6, false, false, false},
                                                   {14, 0, 1, true, false, false},
                                                   {15, 0, 1, false, false, false},
                                                   {16, 56, 1, true, false, false},
                                                   {17, 56, 1, false, false, false},
                                                   {18, 1016, 1, true, false, true},
                                                   {19, 56, 1, true, false, false},
                                                   {20, 56, 1, false, false, false},
                                                   {1000, 1, 1, false, true, true},
                                                   {1001, 1, 1, false, true, true},
                                                   {1018, 1, 1, false, true, true},
                                                   {1019, 1, 1, false, true, true}}) {
    SCOPED_TRACE(m.id);
    const XmlDefPozycja* p = FindPozycja(tree, m.id);
    // Fatal, because the lines below dereference p.
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->m_nEditableColumns, m.columns);
    EXPECT_EQ(p->m_nValueCellKind, m.cell);
    EXPECT_EQ(p->m_bMandatory, m.mandatory);
    EXPECT_EQ(p->m_bUserPosition, m.user);
    EXPECT_EQ(p->m_bNestedValues, m.nested);
  }
  // Labels are compared verbatim; the trailing space belongs to the expected text.
  EXPECT_EQ(FindPozycja(tree, 5)->m_strLabel, L"E. Koszty niestanowiące kosztów uzyskania przychodów ");
  EXPECT_EQ(FindPozycja(tree, 3)->m_strLabel, L"C. Przychody niepodlegające opodatkowania w roku bieżącym, w tym:");
  // A dot in an element name separates nested elements, so this position is dtsf:RB inside
  // dtsf:Kwoty.
  EXPECT_EQ(FindPozycja(tree, 18)->m_strElement, L"dtsf:Kwoty.dtsf:RB");
  EXPECT_EQ(FindPozycja(tree, 1018)->m_children, (std::vector<int32_t>{18, 20, 1019}));
  EXPECT_EQ(FindPozycja(tree, 1000)->m_children, (std::vector<int32_t>{19, 20, 1000}));
}

TEST(InnaTables, IntroductionTree) {
  const auto& tree = WprowadzenieJednostkaInna();
  // Fatal, because the checks below use fixed indices up to 53. Inserting a record moves every
  // index after it.
  ASSERT_EQ(tree.size(), 54u);
  // One tree of levels: a single level-1 record first, no level jumps down the vector.
  EXPECT_EQ(tree[0].m_nLevel, 1);
  for (size_t i = 1; i < tree.size(); ++i) {
    EXPECT_GT(tree[i].m_nLevel, 1);
    // Going deeper is allowed one level at a time, going back up by any amount. After level 2, a 3
    // passes and a 4 fails, since a level 4 record would have no parent.
    EXPECT_LE(tree[i].m_nLevel, tree[i - 1].m_nLevel + 1) << i;
  }
  // Pages in order of first appearance.
  std::vector<int32_t> pages;
  // Keeps the order in which pages first occur, which is not numeric: 26245 comes before 26238. A
  // sorted set would lose it. Page 0 marks a record without a page and is skipped.
  for (const auto& d : tree)
    if (d.m_nPageId && std::find(pages.begin(), pages.end(), d.m_nPageId) == pages.end()) pages.push_back(d.m_nPageId);
  EXPECT_EQ(pages, (std::vector<int32_t>{16548, 26245, 26238, 26239, 26241, 26242, 26252}));

  // Tables only on list and grid records; messages nowhere.
  for (const auto& d : tree) {
    // An equivalence, so it fails both for a list or grid record without a table and for a table
    // on a record of another source.
    EXPECT_EQ(d.m_pTable != nullptr, d.m_nSource == ESF_SRC_ITEMS || d.m_nSource == ESF_SRC_AMOUNTS);
    EXPECT_TRUE(d.m_strMessage.empty());
  }
  const XmlDef& p8 = tree[53];
  EXPECT_EQ(p8.m_strElement, L"tns:P_8");
  EXPECT_EQ(p8.m_pTable, &TabelaPozycjiUzytkownika());
  EXPECT_FALSE(p8.m_bRequired);

  // The identification choice: both records on one edit, each switched by its radio button.
  EXPECT_EQ(tree[31].m_strElement, L"dtsf:NIP");
  EXPECT_EQ(tree[32].m_strElement, L"dtsf:KRS");
  EXPECT_EQ(tree[31].m_nControlId, tree[32].m_nControlId);
  EXPECT_EQ(tree[31].m_nCondControlId, 7018);
  EXPECT_EQ(tree[32].m_nCondControlId, 7019);
  // Only one of the two is filled in at a time, so a required flag on either would demand an
  // element that the choice excludes.
  EXPECT_FALSE(tree[31].m_bRequired || tree[32].m_bRequired);
  EXPECT_EQ(tree[31].m_strHostField, L"adr_NIP");
  EXPECT_EQ(tree[32].m_strHostField, L"Krs");

  // The Polish address always carries the constant country code.
  EXPECT_EQ(tree[11].m_strElement, L"etd:KodKraju");
  EXPECT_EQ(tree[11].m_nSource, ESF_SRC_CONST);
  // For a constant source the query field holds the literal value itself and not a query.
  EXPECT_EQ(tree[11].m_strQuery, L"PL");
  EXPECT_EQ(tree[11].m_nPageId, 0);
  EXPECT_TRUE(tree[11].m_bRequired);

  // Dictionaries, PKD list and long texts.
  EXPECT_EQ(tree[5].m_strQuery, L"SELECT %ls FROM sl_Wojewodztwo");
  EXPECT_EQ(tree[5].m_strKeyColumn, L"woj_Id");
  EXPECT_EQ(tree[5].m_strDisplayColumn, L"woj_Nazwa");
  EXPECT_EQ(tree[22].m_strQuery, L"SELECT %ls FROM sl_KrajPochodzenia");
  EXPECT_EQ(tree[22].m_strDisplayColumn, L"krp_Kod");
  EXPECT_EQ(tree[29].m_nSource, ESF_SRC_PKD);
  EXPECT_EQ(tree[29].m_strQuery, L"SELECT pkd_Id, pkd_Kod, pkd_Opis FROM sl_KodPKD");
  EXPECT_EQ(tree[29].m_strKeyColumn, L"pkd_Kod");
  for (size_t i = 49; i <= 52; ++i) EXPECT_EQ(tree[i].m_nSource, ESF_SRC_LONGTEXT);

  // Check box 7014 stands on two pages: P_4 on 26238, P_6A (and the conditions of P_6, P_6B) on 26241.
  EXPECT_EQ(tree[40].m_strElement, L"tns:P_4");
  // The page is checked along with the element because the control number alone does not tell the
  // two places apart.
  EXPECT_EQ(tree[40].m_nPageId, 26238);
  EXPECT_EQ(tree[46].m_strElement, L"tns:P_6A");
  EXPECT_EQ(tree[46].m_nPageId, 26241);
  EXPECT_EQ(tree[45].m_nCondControlId, 7014);
  EXPECT_EQ(tree[47].m_nCondControlId, 7014);
  // P_6B is required by the schema but written through its condition, not its flag.
  EXPECT_EQ(tree[47].m_strElement, L"tns:P_6B");
  EXPECT_FALSE(tree[47].m_bRequired);
  // P_5B and P_5C share check box 7048.
  EXPECT_EQ(tree[43].m_nControlId, 7048);
  EXPECT_EQ(tree[44].m_nCondControlId, 7048);
  // Period from the header.
  EXPECT_EQ(tree[38].m_strHostField, L"sfn_OkresOd");
  EXPECT_EQ(tree[39].m_strHostField, L"sfn_OkresDo");
}

// The tables are read-only after their first use; concurrent first uses see one and the same data.
TEST(InnaTables, ConcurrentReadersSeeTheSameTables) {
  // Sized before any thread starts, so the vector never reallocates and each thread writes only
  // its own element. No lock is needed.
  std::vector<const void*> seen(8);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < seen.size(); ++i)
    threads.emplace_back([&seen, i] {
      const auto& t = PrzeplywyPosrJednostkaInna();
      // A table seen with any length but 74 is recorded as null, which then fails the address
      // comparison below.
      seen[i] = t.size() == 74 ? static_cast<const void*>(&t) : nullptr;
    });
  // Joining first makes the threads' writes visible here and leaves the assertions to the main
  // thread.
  for (auto& t : threads) t.join();
  for (const void* p : seen) EXPECT_EQ(p, &PrzeplywyPosrJednostkaInna());
}

}  // namespace
