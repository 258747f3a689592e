// The engine's edge cases on a small element type: what loading puts into the pages, what saving writes
// and reports, and what it refuses to overwrite.
#include <functional>
#include <optional>
#include <tuple>

#include "editing/xml_adapter_internal.h"
#include "tests/editing/binding_fixture.h"
#include "tests/editing/binding_tables.h"

namespace edit_test {
namespace {

using esfxmltest::Parse;

// A stored element of the test type under the given prefixes for the two namespaces.
std::wstring Stored(const std::wstring& body, const std::wstring& tns = L"tns", const std::wstring& dtsf = L"dtsf") {
  // The root declares both namespaces under the wanted prefixes. The body comes in with tns and
  // dtsf and is renamed below.
  std::wstring text = L"<" + tns + L":Root xmlns:" + tns + L"=\"" + kNsTns + L"\" xmlns:" + dtsf + L"=\"" + kNsDtsf +
                      L"\">" + body + L"</" + tns + L":Root>";
  // The body is written with the definition's prefixes.
  for (auto [from, to] :
       {std::pair{std::wstring(L"tns:"), tns + L":"}, std::pair{std::wstring(L"dtsf:"), dtsf + L":"}}) {
    // Equal prefixes must be skipped: the search starts again at the place just replaced and would
    // find the same tag forever.
    if (from == to) continue;
    // Only names right after "<" or "</" are renamed, so texts and attributes stay as written.
    // With tns "a", "<tns:Data>" becomes "<a:Data>" here, and the loop for the end tags turns
    // "</tns:Data>" into "</a:Data>".
    for (size_t at = text.find(L"<" + from); at != std::wstring::npos; at = text.find(L"<" + from, at))
      text.replace(at + 1, from.size(), to);
    for (size_t at = text.find(L"</" + from); at != std::wstring::npos; at = text.find(L"</" + from, at))
      text.replace(at + 2, from.size(), to);
  }
  return text;
}

// The form in which values are compared here: a date as 2020-05-31, a boolean as true or false, an
// amount with two decimals. A cleared amount gives an empty text, which tells it from 0.00.
std::wstring Text(const _variant_t& v) { return ConvertTools::CV2S(v); }

// The steps follow a fixed order: give the adapter its data with LoadXml or SetSourceRecordset,
// show a page, load it, change controls, save. The members serve tests with one dialog; tests that
// compare several cases build a new dialog and adapter for each, so that no loaded page carries
// over. The adapter points to dlg and is declared after it, so it is destroyed first.
class Binding : public BindingTest {
 protected:
  FakeElementDlg dlg;
  std::unique_ptr<CEsfXmlDialogAdapter> adapter;
  EsfFieldErrors errors;

  void SetUp() override {
    BindingTest::SetUp();
    // The doubled quote is SQL's way of writing one, so the stored name is O'Brien. A name with a
    // quote makes a lookup that pastes it into the query text fail.
    esf::host::ExecuteSql(Plain(), L"INSERT INTO sl_Wojewodztwo (woj_Nazwa) VALUES ('O''Brien')");
    adapter = std::make_unique<CEsfXmlDialogAdapter>(&kTestType, &dlg, Plain());
  }
  LONG WojId(const wchar_t* name) {
    // The name is a bound parameter and needs no quoting.
    return esf::host::VariantToLong(
        esf::host::QueryValue(Plain(), L"SELECT woj_Id FROM sl_Wojewodztwo WHERE woj_Nazwa = ?", {_variant_t(name)}));
  }
  void Open(std::initializer_list<int32_t> pages) {
    for (int32_t page : pages) {
      // A page is shown before it is loaded, as its controls are what LoadPage fills.
      dlg.Show(page);
      ASSERT_TRUE(adapter->LoadPage(page)) << page;
    }
  }
  wptree Save() {
    std::wstring text;
    // EXPECT and not ASSERT, because a function that returns a value cannot use ASSERT. The
    // adapter's own error text is added to the failure.
    EXPECT_TRUE(adapter->SaveXml(errors, text)) << adapter->LastErrorText();
    // The raw text is kept for checks that the parsed tree does not suit, such as the absence of
    // any xmlns.
    saved = text;
    return Parse(text);
  }
  std::wstring saved;

  // A fresh dialog with the page shown and loaded, edited, then saved: the text.
  std::wstring EditAndSave(int32_t page, const std::function<void(FakeElementDlg&)>& edit, EsfFieldErrors& e) {
    // No XML and no source is given to this adapter, so the result shows what the definition and
    // the edited controls alone produce. The messages are added to the caller's list.
    FakeElementDlg d;
    CEsfXmlDialogAdapter a(&kTestType, &d, Plain());
    d.Show(page);
    EXPECT_TRUE(a.LoadPage(page));
    edit(d);
    std::wstring text;
    EXPECT_TRUE(a.SaveXml(e, text)) << a.LastErrorText();
    return text;
  }
};

std::wstring At(const wptree& doc, const std::wstring& path, const std::wstring& missing = L"<none>") {
  return doc.get<std::wstring>(wptree::path_type(path, L'.'), missing);
}

// ---- loading ----------------------------------------------------------------------------------------------

// The same document under the definition's prefixes and under others gives the same controls.
TEST_F(Binding, LoadsTheControlsWhateverPrefixesTheDocumentUses) {
  // Three pieces of the long text, a group without content and a name with a quote: each is a
  // value whose control differs from the plain element text.
  const std::wstring body =
      L"<tns:Data>2020-05-31</tns:Data><tns:Flaga>true</tns:Flaga><tns:Grupa/>"
      L"<tns:Dlugi>ab</tns:Dlugi><tns:Dlugi>cd</tns:Dlugi><tns:Dlugi>e</tns:Dlugi><tns:Woj>O'Brien</tns:Woj>";
  // The second pair renames both prefixes, so nodes have to be found by namespace and not by the
  // prefix the definition uses.
  for (auto [tns, dtsf] : {std::pair{L"tns", L"dtsf"}, std::pair{L"a", L"ns1"}}) {
    SCOPED_TRACE(tns);
    FakeElementDlg d;
    CEsfXmlDialogAdapter a(&kTestType, &d, Plain());
    ASSERT_TRUE(a.LoadXml(Stored(body, tns, dtsf), kTestNamespaces));
    d.Show(kPageMain);
    ASSERT_TRUE(a.LoadPage(kPageMain));
    EXPECT_EQ(Text(d.Value(kPageMain, kCtrlDate)), L"2020-05-31");
    EXPECT_EQ(Text(d.Value(kPageMain, kCtrlFlag)), L"true");
    EXPECT_EQ(Text(d.Value(kPageMain, kCtrlGroup)), L"true");  // the element exists, empty as it is
    // The elements of a long text, each shorter than a piece: a paragraph each.
    EXPECT_EQ(Text(d.Value(kPageMain, kCtrlLong)), L"ab\ncd\ne");
    // The control of a dictionary field holds the key of the row, not the name stored in the XML.
    EXPECT_EQ(long(d.Value(kPageMain, kCtrlWoj)), WojId(L"O'Brien"));
  }
}

TEST_F(Binding, MissingElementsLeaveControlsAndUncheckConditions) {
  // The expected list is the complete record of calls. The absent date, flag and long text cause
  // no call at all, so their controls are not overwritten with blanks; only the condition box is
  // cleared, as a missing group means "off".
  ASSERT_TRUE(adapter->LoadXml(Stored(L"<tns:Woj>nieznane</tns:Woj>"), kTestNamespaces));
  Open({kPageMain});
  // A value the dictionary lacks goes to its control as text, to be shown and kept.
  EXPECT_EQ(dlg.calls, (std::vector<std::wstring>{L"Set 1/103=false", L"Set 1/106=nieznane"}));
}

// "IdXmlDef:Level:Title:KwotaA" of every row in display order.
std::vector<std::wstring> GridRows(FakeElementDlg& dlg) {
  std::vector<std::wstring> out;
  // The dialog has no recordset until the grid page was loaded or one was put there.
  _RecordsetPtr rs = dlg.Recordset(ESF_PAGE_GRID, ESF_GRID_CONTROL);
  // An empty recordset has to be left before MoveFirst, which fails in ADO when there is no row.
  if (!rs || !rs->GetRecordCount()) return out;
  for (rs->MoveFirst(); !rs->GetadoEOF(); rs->MoveNext())
    out.push_back(std::to_wstring(long(rs->GetCollect(kRsIdXmlDef))) + L":" +
                  std::to_wstring(long(rs->GetCollect(kRsLevel))) + L":" + Text(rs->GetCollect(L"Tytul")) + L":" +
                  Text(rs->GetCollect(L"dtsf:KwotaA")));
  return out;
}

TEST_F(Binding, PositionTreeFromTheXml) {
  struct Case {
    const wchar_t* name;
    std::wstring body;
    std::vector<std::wstring> rows;
  };
  // The ids are those of the test definition: 1 is A, 11 is A1 below it, 2 is C, 3 is D, and 1000
  // marks a row the user added. B only encloses C and gets no row. Once a table is stored, no
  // default fills a gap: D is absent from the second document and its amount stays empty, while
  // without any table it is 0.00. The stored 1.5 is shown as 1.50.
  const std::vector<Case> cases{
      {L"no table: every position with its defaults",
       L"",
       {L"1:1:A:0.00", L"11:2:   A1:0.00", L"2:1:C:0.00", L"3:1:D:0.00"}},
      {L"user rows in document order; a missing position still gets its row; a stored position without its "
       L"required amount shows it empty (cleared before), not as a zero",
       L"<tns:Tabela><dtsf:A><dtsf:KwotaA>10.00</dtsf:KwotaA><dtsf:A1/>"
       L"<dtsf:Podpozycja><dtsf:NazwaPozycji>P1</dtsf:NazwaPozycji><dtsf:KwotyPozycji><dtsf:KwotaA>1.5</dtsf:KwotaA>"
       L"</dtsf:KwotyPozycji></dtsf:Podpozycja>"
       L"<dtsf:Podpozycja><dtsf:NazwaPozycji>P2</dtsf:NazwaPozycji></dtsf:Podpozycja></dtsf:A>"
       L"<dtsf:B><dtsf:C><dtsf:KwotaA>3.00</dtsf:KwotaA></dtsf:C></dtsf:B></tns:Tabela>",
       {L"1:1:A:10.00", L"11:2:   A1:", L"1000:2:   P1:1.50", L"1000:2:   P2:", L"2:1:C:3.00", L"3:1:D:"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeElementDlg d;
    CEsfXmlDialogAdapter a(&kTestType, &d, Plain());
    ASSERT_TRUE(a.LoadXml(Stored(c.body), kTestNamespaces));
    d.Show(ESF_PAGE_GRID);
    ASSERT_TRUE(a.LoadPage(ESF_PAGE_GRID));
    EXPECT_EQ(GridRows(d), c.rows);
  }
}

// Each tuple is the definition id, the level and the amount. A Null id marks a row added by the
// user. The Host columns stay NULL unless a test fills them.
_RecordsetPtr Source(std::vector<std::tuple<_variant_t, long, double>> rows) {
  _RecordsetPtr rs = esfxmltest::NewRecordset({{L"IdXmlDef", adInteger},
                                               {L"Level", adInteger},
                                               {L"W2", adCurrency},
                                               {L"W1", adCurrency},
                                               {L"E1", adVarWChar},
                                               {L"HostData", adDate},
                                               {L"HostGrupa", adVarWChar},
                                               {L"HostWoj", adVarWChar},
                                               {L"HostInne", adVarWChar}});
  for (auto& [id, level, amount] : rows) {
    rs->AddNew();
    rs->PutCollect(L"IdXmlDef", id);
    rs->PutCollect(L"Level", _variant_t(level));
    // to_wstring writes six decimals, 1.000000 for 1, and the conversion makes it a currency
    // value.
    rs->PutCollect(L"W2", ConvertTools::CS2V(std::to_wstring(amount), VT_CY));
    // Each row gets this title, yet the expected rows show it only for the user's rows: a defined
    // position keeps the title of its definition.
    rs->PutCollect(L"E1", _variant_t(L"Dodana"));
    rs->Update();
  }
  return rs;
}

TEST_F(Binding, PositionTreeFromTheSource) {
  struct Case {
    const wchar_t* name;
    std::vector<std::tuple<_variant_t, long, double>> source;
    std::vector<std::wstring> rows;
  };
  // In the first case the Null row of level 2 follows A1 and so lands under A, and the one of
  // level 3 goes a level deeper. In the second the source starts with D and its user row, then A.
  // The result is in tree order, the user row still directly after D, and A1 and C, which the
  // source lacks, appear with empty amounts.
  const std::vector<Case> cases{
      {L"tree order, a user row at each depth",
       {{_variant_t(1), 1, 1},
        {_variant_t(11), 2, 2},
        {Null(), 2, 3},
        {Null(), 3, 4},
        {_variant_t(2), 1, 5},
        {_variant_t(3), 1, 6},
        {Null(), 1, 7}},
       {L"1:1:A:1.00", L"11:2:   A1:2.00", L"1000:2:Dodana:3.00", L"1000:3:Dodana:4.00", L"2:1:C:5.00", L"3:1:D:6.00",
        L"1000:1:Dodana:7.00"}},
      // A definition's own order: each row goes where the tree puts its position, its user rows with it.
      {L"out of order",
       {{_variant_t(3), 1, 6}, {Null(), 1, 7}, {_variant_t(1), 1, 1}},
       {L"1:1:A:1.00", L"11:2:   A1:", L"2:1:C:", L"3:1:D:6.00", L"1000:1:Dodana:7.00"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeElementDlg d;
    CEsfXmlDialogAdapter a(&kTestType, &d, Plain());
    // No LoadXml call comes before this: the rows are built from the source alone, as for a new
    // element.
    a.SetSourceRecordset(Source(c.source));
    d.Show(ESF_PAGE_GRID);
    ASSERT_TRUE(a.LoadPage(ESF_PAGE_GRID));
    EXPECT_EQ(GridRows(d), c.rows);
  }
}

TEST_F(Binding, HostFieldsOfTheSourceFillTheControlsAndConditions) {
  _RecordsetPtr source = Source({{_variant_t(1), 1, 1}});
  // Makes the single row current before its host columns are written.
  source->MoveFirst();
  source->PutCollect(L"HostData", _variant_t(EsfDate(2020, 12, 31), VT_DATE));
  source->PutCollect(L"HostWoj", _variant_t(L"O'Brien"));
  source->Update();
  adapter->SetSourceRecordset(source);
  Open({kPageMain});
  EXPECT_EQ(Text(dlg.Value(kPageMain, kCtrlDate)), L"2020-12-31");
  EXPECT_EQ(Text(dlg.Value(kPageMain, kCtrlGroup)), L"false");  // HostGrupa is NULL
  EXPECT_EQ(long(dlg.Value(kPageMain, kCtrlWoj)), WojId(L"O'Brien"));
  // An empty text is not NULL. The group's condition asks only whether the field has a value, so
  // this must switch it on.
  source->PutCollect(L"HostGrupa", _variant_t(L""));
  source->Update();
  // A second dialog and adapter read the changed source from the start; the first pair has already
  // loaded the page with NULL.
  FakeElementDlg other;
  CEsfXmlDialogAdapter a(&kTestType, &other, Plain());
  a.SetSourceRecordset(source);
  other.Show(kPageMain);
  ASSERT_TRUE(a.LoadPage(kPageMain));
  EXPECT_EQ(Text(other.Value(kPageMain, kCtrlGroup)), L"true");  // not NULL, empty as it is
}

// Two nodes share the threats check box: the later one, the condition of the description, decides.
TEST_F(Binding, TheLaterNodeOfASharedCheckBoxDecides) {
  struct Case {
    std::wstring body;
    std::wstring box;
  };
  // In both cases the box is the opposite of BrakZagrozen, so a box copied straight from that
  // element would fail. It agrees with whether the description exists: absent gives false, present
  // gives true.
  for (const Case& c : std::vector<Case>{
           {L"<tns:BrakZagrozen>true</tns:BrakZagrozen>", L"false"},
           {L"<tns:BrakZagrozen>false</tns:BrakZagrozen><tns:OpisZagrozen>x</tns:OpisZagrozen>", L"true"}}) {
    FakeElementDlg d;
    CEsfXmlDialogAdapter a(&kTestType, &d, Plain());
    ASSERT_TRUE(a.LoadXml(Stored(c.body), kTestNamespaces));
    d.Show(kPageGoing);
    ASSERT_TRUE(a.LoadPage(kPageGoing));
    EXPECT_EQ(Text(d.Value(kPageGoing, ESF_CTRL_THREATS)), c.box);
    // Saved back, the element says the opposite of the box: the same as before.
    EsfFieldErrors e;
    // Saving has to negate again. A box of false comes from "true" and must be written as "true";
    // losing one of the two negations would flip the stored statement on each round.
    std::wstring text;
    ASSERT_TRUE(a.SaveXml(e, text));
    EXPECT_EQ(At(Parse(text), L"tns:Root.tns:BrakZagrozen"), c.box == L"true" ? L"false" : L"true");
  }
}

TEST_F(Binding, PkdCodesAreLookedUpAsBoundValues) {
  // The third code contains quotes and a condition. Pasted into the query text it would match
  // every row of the dictionary; as a bound value it matches none.
  ASSERT_TRUE(adapter->LoadXml(Stored(L"<tns:KodPKD>6201Z</tns:KodPKD><tns:KodPKD>0111Z</tns:KodPKD>"
                                      L"<tns:KodPKD>x' OR '1'='1</tns:KodPKD>"),
                               kTestNamespaces));
  Open({ESF_PAGE_PKD});
  _RecordsetPtr rs = dlg.Recordset(ESF_PAGE_PKD, ESF_CTRL_PKD);
  ASSERT_TRUE(rs);
  // The text matched nothing: it is a code the dictionary lacks, kept as it is (id below zero).
  ASSERT_EQ(rs->GetRecordCount(), 3);
  // The rows keep the order of the document, so the unknown code is the last one.
  rs->MoveLast();
  EXPECT_EQ(long(rs->GetCollect(L"pkd_Id")), -1);
  EXPECT_EQ(std::wstring(_bstr_t(rs->GetCollect(L"pkd_Kod"))), L"x' OR '1'='1");
  const wptree doc = Save();
  // The pointers collected here lead into doc, which therefore has to stay alive and unchanged
  // while they are used.
  std::vector<const wptree*> codes;
  esf_binding::Children(doc.begin()->second, L"tns:KodPKD", codes);
  ASSERT_EQ(codes.size(), 3u);
  EXPECT_EQ(codes[2]->data(), L"x' OR '1'='1");
  // The empty list of the page has the dictionary's columns.
  _RecordsetPtr empty = adapter->CreatePkdRecordset();
  // A failed call would give no recordset, which is not the same as one without rows; hence the
  // separate check before counting.
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->GetRecordCount(), 0);
  EXPECT_EQ(empty->GetFields()->GetCount(), 3);
}

// ---- saving -------------------------------------------------------------------------------------------

TEST_F(Binding, RequiredValuesConditionsAndTheirMessages) {
  struct Case {
    const wchar_t* name;
    std::function<void(FakeElementDlg&)> edit;
    std::vector<std::pair<std::wstring, std::wstring>> values;  // path below tns:Root, text
    std::vector<EsfFieldError> errors;
  };
  // Page, control, grid row, column and text. The row and the column are 0 for a plain control.
  // The date is required, so this message is expected wherever a case leaves it empty.
  const EsfFieldError dateEmpty{kPageMain, kCtrlDate, 0, 0, "Pole nie może być puste."};
  const std::vector<Case> cases{
      {L"nothing entered: defaults, and a message for the date (never a default date) but not for the flag",
       [](FakeElementDlg&) {},
       {{L"tns:Data", L"<none>"}, {L"tns:Flaga", L"false"}, {L"tns:Grupa", L"<none>"}, {L"tns:Stala", L"X1"}},
       {dateEmpty}},
      {L"a group switched off is left out with its required child, silently",
       [](FakeElementDlg& d) {
         d.Put(kPageMain, kCtrlGroup, _variant_t(false));
         d.Put(kPageMain, kCtrlDate, _variant_t(EsfDate(2020, 1, 31), VT_DATE));
       },
       {{L"tns:Data", L"2020-01-31"}, {L"tns:Grupa", L"<none>"}},
       {}},
      {L"a group switched on is written, its empty required child with a message",
       [](FakeElementDlg& d) { d.Put(kPageMain, kCtrlGroup, _variant_t(true)); },
       {{L"tns:Grupa.dtsf:Tekst", L""}},
       {dateEmpty, {kPageMain, kCtrlGroupText, 0, 0, "Pole nie może być puste."}}},
      {L"a dictionary key is written as its text",
       [this](FakeElementDlg& d) { d.Put(kPageMain, kCtrlWoj, _variant_t(WojId(L"O'Brien"))); },
       {{L"tns:Woj", L"O'Brien"}},
       {dateEmpty}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EsfFieldErrors e;
    // Each case starts from a new dialog, so an entry of one case cannot satisfy a required field
    // of the next.
    const wptree doc = Parse(EditAndSave(kPageMain, c.edit, e));
    for (const auto& [path, value] : c.values) EXPECT_EQ(At(doc, L"tns:Root." + path), value) << path;
    // Only the errors of the main page (the other pages were never shown; the table is required).
    EsfFieldErrors mainPage;
    for (const EsfFieldError& x : e)
      if (x.m_nPage == kPageMain) mainPage.push_back(x);
    // The whole list is compared, so an extra message, a repeated one or another order fails too.
    EXPECT_EQ(mainPage, c.errors);
  }
}

TEST_F(Binding, GoingConcernBoxesAreAlwaysWrittenAndThreatsNegated) {
  struct Case {
    const wchar_t* name;
    bool open;
    // Set only when open is true. The loop dereferences them only in that branch, so a new case
    // with open needs both values.
    std::optional<bool> going, threats;
    std::wstring kontynuacja, brak, opis;
  };
  // With threats cleared, BrakZagrozen is written as true; with threats ticked, as false. The
  // cleared going-concern box is written as false and not left out. A page that was never opened
  // in a new element gives true for both elements.
  const std::vector<Case> cases{
      {L"never opened in a new element", false, {}, {}, L"true", L"true", L"<none>"},
      {L"both cleared", true, false, false, L"false", L"true", L"<none>"},
      {L"threats ticked: the description is written", true, true, true, L"true", L"false", L"opis"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeElementDlg d;
    CEsfXmlDialogAdapter a(&kTestType, &d, Plain());
    a.SetSourceRecordset(Source({{_variant_t(1), 1, 1}}));
    if (c.open) {
      d.Show(kPageGoing);
      ASSERT_TRUE(a.LoadPage(kPageGoing));
      d.Put(kPageGoing, ESF_CTRL_GOING_CONCERN, _variant_t(*c.going));
      d.Put(kPageGoing, ESF_CTRL_THREATS, _variant_t(*c.threats));
      // The description is typed in both opened cases. It is missing from the result when threats
      // is cleared, so the box and not the text decides.
      d.Put(kPageGoing, kCtrlDescription, _variant_t(L"opis"));
    }
    EsfFieldErrors e;
    std::wstring text;
    ASSERT_TRUE(a.SaveXml(e, text));
    const wptree doc = Parse(text);
    EXPECT_EQ(At(doc, L"tns:Root.tns:Kontynuacja"), c.kontynuacja);
    EXPECT_EQ(At(doc, L"tns:Root.tns:BrakZagrozen"), c.brak);
    EXPECT_EQ(At(doc, L"tns:Root.tns:OpisZagrozen"), c.opis);
    for (const EsfFieldError& x : e) EXPECT_NE(x.m_nPage, kPageGoing) << x.m_strText;
  }
}

TEST_F(Binding, PagesNeverShownKeepTheirElements) {
  // An existing element: the old subtree with its attributes; elements that no node describes go.
  ASSERT_TRUE(adapter->LoadXml(Stored(L"<tns:Inne a=\"1\">tekst<dtsf:Pod>x</dtsf:Pod></tns:Inne>"
                                      L"<tns:Inne>drugi</tns:Inne><tns:Nieznany/>"),
                               kTestNamespaces));
  // No page is opened first, so whatever is in the result was taken from the loaded document and
  // not from controls.
  wptree doc = Save();
  const wptree& root = doc.begin()->second;
  std::vector<const wptree*> inne;
  esf_binding::Children(root, L"tns:Inne", inne);
  // A repeated element has to come back with its count and order, not only its first occurrence.
  ASSERT_EQ(inne.size(), 2u);
  EXPECT_EQ(inne[0]->get<std::wstring>(L"<xmlattr>.a"), L"1");
  EXPECT_EQ(inne[0]->get<std::wstring>(L"dtsf:Pod"), L"x");
  EXPECT_EQ(inne[1]->data(), L"drugi");
  EXPECT_EQ(root.count(L"tns:Nieznany"), 0u);

  // A new element: the host field of the source.
  FakeElementDlg d;
  CEsfXmlDialogAdapter a(&kTestType, &d, Plain());
  // The row is built by hand because only HostInne matters here; the id, level and amount stay
  // NULL.
  _RecordsetPtr source = Source({});
  source->AddNew();
  source->PutCollect(L"HostInne", _variant_t(L"z hosta"));
  source->Update();
  a.SetSourceRecordset(source);
  std::wstring text;
  // Again no page was shown. With no stored element to keep, the value comes from the source's
  // host column.
  ASSERT_TRUE(a.SaveXml(errors, text));
  EXPECT_EQ(At(Parse(text), L"tns:Root.tns:Inne"), L"z hosta");
}

// A long text typed in any shape is filed whole, cut only where it passes 3500 characters, and the page
// opened again shows exactly what was typed.
TEST_F(Binding, ALongTextIsFiledAsTypedAndShownBackAsTyped) {
  struct Case {
    const wchar_t* name;
    std::wstring text;
    std::vector<size_t> pieces;
  };
  // Pieces are cut by length alone, even inside a word: "Opis " and 3595 letters are 3600
  // characters, filed as 3500 and 100. In the case of 3501 the cut falls between the two line
  // feeds, so the second piece is a single line feed and must not be dropped as blank.
  const std::vector<Case> cases{
      {L"paragraphs", L"Zasady A.\n\nZasady B, akapit drugi.", {34}},
      {L"a leading blank paragraph", L"\n\nZasady A.", {11}},
      {L"runs of blank lines", L"a\n\n\n\nb\n\n", {8}},
      {L"a word longer than a piece", L"Opis " + std::wstring(3595, L'x'), {3500, 100}},
      {L"exactly 3500 characters", std::wstring(3500, L'x'), {3500}},
      {L"3501 characters", std::wstring(3499, L'x') + L"\n\n", {3500, 1}},
      {L"7001 characters", std::wstring(7001, L'x'), {3500, 3500, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EsfFieldErrors e;
    const std::wstring saved = EditAndSave(
        kPageMain, [&c](FakeElementDlg& d) { d.Put(kPageMain, kCtrlLong, _variant_t(c.text)); }, e);
    std::vector<size_t> sizes;
    // The tree needs a name of its own: the loop walks a reference into it, which a temporary
    // would not keep alive.
    const wptree doc = Parse(saved);
    for (const auto& child : doc.begin()->second)
      if (child.first == L"tns:Dlugi") sizes.push_back(child.second.data().size());
    EXPECT_EQ(sizes, c.pieces);
    FakeElementDlg d;
    CEsfXmlDialogAdapter a(&kTestType, &d, Plain());
    // Reading back depends on the length of a piece. One of 3500 characters runs straight on into
    // the next, while a shorter one is followed by a line break.
    ASSERT_TRUE(a.LoadXml(saved, kTestNamespaces));
    d.Show(kPageMain);
    ASSERT_TRUE(a.LoadPage(kPageMain));
    EXPECT_EQ(Text(d.Value(kPageMain, kCtrlLong)), c.text);
  }
  // A line break typed in an edit is the document's line feed.
  EsfFieldErrors e;
  // The edit's CR LF pairs are reduced to LF before filing, so "a", two breaks and "b" become four
  // characters.
  const wptree doc = Parse(EditAndSave(
      kPageMain, [](FakeElementDlg& d) { d.Put(kPageMain, kCtrlLong, _variant_t(L"a\r\n\r\nb")); }, e));
  EXPECT_EQ(At(doc, L"tns:Root.tns:Dlugi"), L"a\n\nb");
}

// Another filer's pieces, shorter than a piece may be, are shown as paragraphs; changed in one of them, the
// others stay as they were stored.
TEST_F(Binding, AnotherFilersPiecesAreParagraphsAndStayWhileUnchanged) {
  FakeElementDlg d;
  CEsfXmlDialogAdapter a(&kTestType, &d, Plain());
  // The first piece ends with its own line feed. It is shown with a single break after it, not
  // two, and the feed has to be there again after saving.
  ASSERT_TRUE(
      a.LoadXml(Stored(L"<tns:Dlugi>pierwszy\n</tns:Dlugi><tns:Dlugi>drugi</tns:Dlugi><tns:Dlugi>trzeci</tns:Dlugi>"),
                kTestNamespaces));
  d.Show(kPageMain);
  ASSERT_TRUE(a.LoadPage(kPageMain));
  std::wstring shown = Text(d.Value(kPageMain, kCtrlLong));
  EXPECT_EQ(shown, L"pierwszy\ndrugi\ntrzeci");
  // Only the middle paragraph is changed, in the joined text as a user would do it. The adapter
  // has to find out by itself which stored piece the change belongs to.
  shown.replace(shown.find(L"drugi"), 5, L"drugi, poprawiony");
  d.Put(kPageMain, kCtrlLong, _variant_t(shown.c_str()));
  EsfFieldErrors e;
  std::wstring text;
  ASSERT_TRUE(a.SaveXml(e, text));
  std::vector<std::wstring> elements;
  const wptree doc = Parse(text);
  for (const auto& child : doc.begin()->second)
    if (child.first == L"tns:Dlugi") elements.push_back(child.second.data());
  // Filed as a newly typed text, these three paragraphs would fit into one element. Three
  // elements, the first with its line feed, show that the stored division is kept.
  EXPECT_EQ(elements, (std::vector<std::wstring>{L"pierwszy\n", L"drugi, poprawiony", L"trzeci"}));
}

// An attachment whose stored content is not Base64 is refused, not decoded into other bytes; the page
// still loads, the row says what is wrong, and saving writes the stored text back as it was.
TEST_F(Binding, ADamagedAttachmentIsMarkedAndKept) {
  // Both rows carry the same four Base64 characters, QUJD for the bytes ABC. The first has two
  // characters after them that Base64 does not know.
  ASSERT_TRUE(adapter->LoadXml(
      Stored(L"<tns:Zalacznik><dtsf:Opis>Uszkodzony</dtsf:Opis><dtsf:Plik><dtsf:Nazwa>a.txt</dtsf:Nazwa>"
             L"<dtsf:Zawartosc>QUJD*!</dtsf:Zawartosc></dtsf:Plik></tns:Zalacznik>"
             L"<tns:Zalacznik><dtsf:Opis>Dobry</dtsf:Opis><dtsf:Plik><dtsf:Nazwa>b.txt</dtsf:Nazwa>"
             L"<dtsf:Zawartosc>QUJD</dtsf:Zawartosc></dtsf:Plik></tns:Zalacznik>"),
      kTestNamespaces));
  Open({kPageList});
  _RecordsetPtr rows = dlg.Recordset(kPageList, ESF_GRID_CONTROL);
  ASSERT_TRUE(rows);
  EXPECT_EQ(rows->GetRecordCount(), 2);
  const EsfFieldError damaged{kPageList, ESF_GRID_CONTROL, 1, 2, kDamagedFileText};
  // Exactly one problem is expected, at row 1, so the intact second row must not be reported.
  EXPECT_EQ(adapter->LoadProblems(), EsfFieldErrors{damaged});

  const wptree doc = Save();
  std::vector<std::wstring> contents;
  for (const auto& child : doc.begin()->second)
    if (child.first == L"tns:Zalacznik")
      contents.push_back(child.second.get<std::wstring>(L"dtsf:Plik.dtsf:Zawartosc"));
  EXPECT_EQ(contents, (std::vector<std::wstring>{L"QUJD*!", L"QUJD"}));
  // Saving reports the damaged row as well as keeping it. It is searched for among the messages,
  // as other pages may add theirs.
  EXPECT_NE(std::find(errors.begin(), errors.end(), damaged), errors.end());
}

TEST_F(Binding, ListRowsAndTheirRequiredCells) {
  ASSERT_TRUE(adapter->LoadXml(Stored(L""), kTestNamespaces));
  Open({kPageList});
  std::unique_ptr<CListHandler> list = adapter->CreateListHandler(kPageList);
  ASSERT_TRUE(list);
  list->AppendRow();  // left empty: no element, no message
  // AppendRow returns the number of the new row, which then selects that row for editing.
  _RecordsetPtr row = list->GetRecordsetAtRow(list->AppendRow());
  row->PutCollect(L"dtsf:Plik.dtsf:Nazwa", _variant_t(L"a.txt"));
  BYTE bytes[] = {'A', 'B', 'C'};
  _variant_t file;
  ASSERT_EQ(S_OK, MakeByteArrayVariant(bytes, 3, &file));
  // The file content goes in as a chunk of a byte array. These are the bytes ABC, expected below
  // as QUJD.
  row->GetFields()->GetItem(_variant_t(L"dtsf:Plik.dtsf:Zawartosc"))->AppendChunk(file);
  row->Update();
  // Takes the place of the recordset that loading the page gave the grid, so that saving reads the
  // rows made here.
  dlg.PutRecordset(kPageList, ESF_GRID_CONTROL, list->GetRecordset());
  const wptree doc = Save();
  std::vector<const wptree*> items;
  esf_binding::Children(doc.begin()->second, L"tns:Zalacznik", items);
  // Two rows were added and one element is written: a row without any value leaves no trace.
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0]->get<std::wstring>(wptree::path_type(L"dtsf:Plik.dtsf:Zawartosc", L'.')), L"QUJD");
  EXPECT_EQ(items[0]->get<std::wstring>(L"dtsf:Opis"), L"");  // required: written empty
  // The row number is 2 although only one element was written. Messages count the grid's rows, the
  // skipped one included, so that they lead to the row the user sees.
  const EsfFieldError expected{kPageList, ESF_GRID_CONTROL, 2, 0, "Pole w kolumnie 'Opis' nie może być puste."};
  EXPECT_NE(std::find(errors.begin(), errors.end(), expected), errors.end());
}

TEST_F(Binding, PositionTreeRowsAndTheirMessages) {
  ASSERT_TRUE(adapter->LoadXml(Stored(L""), kTestNamespaces));
  Open({ESF_PAGE_GRID});
  std::unique_ptr<CRecordsetHandler> grid = adapter->CreateGridHandler();
  ASSERT_TRUE(grid);
  // A, A1 with an amount, an untitled user row under A, C, D: nothing in A, C or D.
  const int32_t a = grid->AppendPositionRow(0, FindPozycja(TestPositions(), 1), false, false);
  const int32_t a1 = grid->AppendPositionRow(a, FindPozycja(TestPositions(), 11), false, false);
  _RecordsetPtr rs = grid->GetRecordsetAtRow(a1);
  rs->PutCollect(L"dtsf:KwotaA", ConvertTools::CS2V(L"-12.3", VT_CY));
  rs->Update();
  const int32_t user = grid->AppendPositionRow(a, FindPozycja(TestPositions(), 1000), true, false);
  rs = grid->GetRecordsetAtRow(user);
  // A title of blanks only counts as no title: it is written as an empty text and reported.
  rs->PutCollect(L"Tytul", _variant_t(L"   "));
  rs->Update();
  grid->AppendPositionRow(0, FindPozycja(TestPositions(), 2), false, false);
  grid->AppendPositionRow(0, FindPozycja(TestPositions(), 3), false, false);
  // The rows were built outside the dialog and only now take the place of those loaded with the
  // page.
  dlg.PutRecordset(ESF_PAGE_GRID, ESF_GRID_CONTROL, grid->GetRecordset());

  const wptree doc = Save();
  // get_child throws when the table is missing, which ends the test here. The paths below are
  // relative to the table.
  const wptree& table = doc.get_child(wptree::path_type(L"tns:Root.tns:Tabela", L'.'));
  // A has no amount of its own but is written, because it encloses A1 and the user's row.
  EXPECT_EQ(At(table, L"dtsf:A.dtsf:A1.dtsf:KwotaA"), L"-12.30");
  // The user row is written (its required amount holds the default) with an empty title.
  EXPECT_EQ(At(table, L"dtsf:A.dtsf:Podpozycja.dtsf:NazwaPozycji"), L"");
  EXPECT_EQ(At(table, L"dtsf:A.dtsf:Podpozycja.dtsf:KwotyPozycji.dtsf:KwotaA"), L"0.00");
  // The optional C without amounts is left out; the mandatory D is written once with the default.
  EXPECT_EQ(table.count(L"dtsf:B"), 0u);
  EXPECT_EQ(At(table, L"dtsf:D.dtsf:KwotaA"), L"0.00");
  const EsfFieldError untitled{ESF_PAGE_GRID, ESF_GRID_CONTROL, user, 0,
                               "Tytuł pozycji użytkownika nie może być pusty."};
  // Counted and not just searched for, as the untitled row must be reported once only.
  EXPECT_EQ(std::count(errors.begin(), errors.end(), untitled), 1);
}

TEST_F(Binding, DeclarationsOnlyAfterTheElementWasLoaded) {
  // An element built from the source has no stored root whose declarations could be kept.
  adapter->SetSourceRecordset(Source({{_variant_t(1), 1, 1}}));
  Save();
  EXPECT_EQ(saved.find(L"xmlns"), std::wstring::npos);

  FakeElementDlg d;
  CEsfXmlDialogAdapter a(&kTestType, &d, Plain());
  // The body already uses ns1, so Stored has nothing to rename in it. The second namespace is
  // declared but not used by any element, and its declaration must still be kept.
  ASSERT_TRUE(a.LoadXml(Stored(L"<ns1:Inne>x</ns1:Inne>", L"ns1", L"ns2"), kTestNamespaces));
  std::wstring text;
  ASSERT_TRUE(a.SaveXml(errors, text));
  const wptree doc = Parse(text);
  // The root takes the prefix of the loaded document, not the tns of the definition.
  EXPECT_EQ(doc.begin()->first, L"ns1:Root");
  EXPECT_EQ(At(doc, L"ns1:Root.<xmlattr>.xmlns:ns1"), kNsTns);
  EXPECT_EQ(At(doc, L"ns1:Root.<xmlattr>.xmlns:ns2"), kNsDtsf);
  EXPECT_EQ(At(doc, L"ns1:Root.ns1:Inne"), L"x");
}

// ---- failures ------------------------------------------------------------------------------------------

TEST_F(Binding, DamagedXmlIsNeverReplaced) {
  // Data is not closed before the end tag of the root, so the text is not well-formed.
  EXPECT_FALSE(adapter->LoadXml(L"<tns:Root><tns:Data>2020-01-01</tns:Root>", kTestNamespaces));
  EXPECT_TRUE(adapter->IsDamaged());
  EXPECT_NE(adapter->LastErrorText().find("nie jest poprawny"), std::string::npos);
  // The page can still be opened. Damage blocks only the saving, which would otherwise replace the
  // stored text with the contents of empty controls.
  Open({kPageMain});
  // A marker value: finding it unchanged proves that a refused save does not touch the output
  // argument. The tests below use it in the same way.
  std::wstring text = L"previous";
  EXPECT_FALSE(adapter->SaveXml(errors, text));
  EXPECT_EQ(text, L"previous");
  EXPECT_EQ(adapter->LastError(), ESF_E_ELEMENT_XML_DAMAGED);
  EXPECT_FALSE(adapter->LastErrorText().empty());
}

TEST_F(Binding, AStoredValueThatCannotBeReadIsNeverReplaced) {
  _RecordsetPtr row = esfxmltest::NewElements();
  row->AddNew();
  // The first four bytes are the count, lowest byte first, and each unit takes two bytes. The
  // count of 10 therefore asks for 20 bytes where only 2 follow.
  BYTE cut[] = {10, 0, 0, 0, 'a', 0};  // ten units promised, one stored
  _variant_t bytes;
  ASSERT_EQ(S_OK, MakeByteArrayVariant(cut, sizeof cut, &bytes));
  row->PutCollect(kStoredXmlColumn, bytes);
  row->Update();
  EXPECT_FALSE(adapter->LoadStoredXml(row, kTestNamespaces));
  EXPECT_TRUE(adapter->IsDamaged());
  EXPECT_EQ(adapter->LastErrorText(), "Zapisany XML elementu \"Wprowadzenie\" jest uszkodzony.");
  std::wstring text = L"previous";
  EXPECT_FALSE(adapter->SaveXml(errors, text));
  EXPECT_EQ(text, L"previous");

  // An intact value loads.
  ASSERT_EQ(S_OK, WriteStoredXml(row, kStoredXmlColumn, Stored(L"<tns:Inne>x</tns:Inne>")));
  row->Update();
  EXPECT_TRUE(adapter->LoadStoredXml(row, kTestNamespaces));
  EXPECT_TRUE(adapter->SaveXml(errors, text));
  EXPECT_EQ(At(Parse(text), L"tns:Root.tns:Inne"), L"x");
}

TEST_F(Binding, AFailedRebuildLeavesTheTextAndSaysWhy) {
  ASSERT_TRUE(adapter->LoadXml(Stored(L""), kTestNamespaces));
  Open({kPageMain});
  // The control holds the key, so saving has to look up its name. The key itself is fetched from
  // the same table and must be set before the table is dropped.
  dlg.Put(kPageMain, kCtrlWoj, _variant_t(WojId(L"O'Brien")));
  esf::host::ExecuteSql(Plain(), L"DROP TABLE sl_Wojewodztwo");
  std::wstring text = L"previous";
  EXPECT_FALSE(adapter->SaveXml(errors, text));
  EXPECT_EQ(text, L"previous");
  // The code and the text are both checked, as the caller needs a reason to show and not just the
  // false result.
  EXPECT_TRUE(FAILED(adapter->LastError()));
  EXPECT_FALSE(adapter->LastErrorText().empty());
}

// A data-layer error in the middle of a page stops its walk, and the reason is kept for the page to show.
TEST_F(Binding, AFailedLoadSaysWhy) {
  _RecordsetPtr source = Source({{_variant_t(1), 1, 1}});
  source->MoveFirst();
  // Without a name here there would be nothing to look up, and the missing table might go
  // unnoticed.
  source->PutCollect(L"HostWoj", _variant_t(L"O'Brien"));
  source->Update();
  // Dropped before the page is loaded, so the lookup of the name fails during the walk through the
  // page's fields.
  esf::host::ExecuteSql(Plain(), L"DROP TABLE sl_Wojewodztwo");
  FakeElementDlg other;
  CEsfXmlDialogAdapter a(&kTestType, &other, Plain());
  a.SetSourceRecordset(source);
  other.Show(kPageMain);
  EXPECT_FALSE(a.LoadPage(kPageMain));
  EXPECT_TRUE(FAILED(a.LastError()));
  EXPECT_FALSE(a.LastErrorText().empty());
}

TEST(BindingWithoutDialog, DoesNothing) {
  // Neither a dialog nor a connection is given. Loading counts as done, but saving has to fail, as
  // there is nothing to build a text from.
  CEsfXmlDialogAdapter a(&kTestType, nullptr, nullptr);
  EXPECT_TRUE(a.LoadPage(kPageMain));  // nothing to fill is no failure
  EsfFieldErrors e;
  std::wstring text = L"previous";
  EXPECT_FALSE(a.SaveXml(e, text));
  EXPECT_EQ(text, L"previous");
}

}  // namespace
}  // namespace edit_test
