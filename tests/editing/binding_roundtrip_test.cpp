// Every element type of every kind and version: the stored XML of an own filing, loaded into the pages
// and saved, keeps its content, whether the pages were opened or not; a newly computed element filled
// from its source makes a statement that the schemas accept.
#include <functional>

#include "tests/editing/binding_fixture.h"

namespace edit_test {
namespace {

class EveryType : public BindingTest, public ::testing::WithParamInterface<int32_t> {};

TEST_P(EveryType, LoadedAndSavedUntouchedKeepsItsContent) {
  const int32_t index = GetParam();
  const XmlDefTypElementu* type = GetElementType(index);
  const std::wstring stored = StoredElement(index);
  ASSERT_FALSE(stored.empty());
  for (bool openPages : {true, false}) {
    SCOPED_TRACE(openPages ? "every page opened" : "no page opened");
    FakeElementDlg dlg;
    CEsfXmlDialogAdapter adapter(type, &dlg, Plain());
    ASSERT_TRUE(adapter.LoadXml(stored, DefinitionOf(index)->Prefiksy()));
    if (openPages) ShowAllPages(type, dlg, adapter);
    EsfFieldErrors errors;
    std::wstring saved;
    ASSERT_TRUE(adapter.SaveXml(errors, saved)) << adapter.LastErrorText();
    EXPECT_EQ(esfxmltest::CanonicalDocument(stored), esfxmltest::CanonicalDocument(saved));
    for (const EsfFieldError& e : errors) ADD_FAILURE() << e.m_nPage << "/" << e.m_nControl << ": " << e.m_strText;
  }
}

// A stored amount the page cannot show (past what the amount cells hold) fails the page's loading, said;
// confirmed then, the part keeps the table as it was stored: nothing of it is emptied.
TEST_F(BindingTest, AStoredTableThePageCannotShowIsKeptAsStored) {
  int32_t index = -1;
  for (int32_t i : OfferedTypes())
    if (GetElementType(i)->m_nPart == RE_BILANS && index < 0) index = i;
  ASSERT_GE(index, 0);
  std::wstring stored = StoredElement(index);
  const size_t at = stored.find(L"KwotaA>");
  ASSERT_NE(std::wstring::npos, at);
  const size_t from = at + 7;
  stored.replace(from, stored.find(L'<', from) - from, L"922337203685477.59");
  const XmlDefTypElementu* type = GetElementType(index);
  FakeElementDlg dlg;
  CEsfXmlDialogAdapter adapter(type, &dlg, Plain());
  ASSERT_TRUE(adapter.LoadXml(stored, DefinitionOf(index)->Prefiksy()));
  dlg.Show(ESF_PAGE_GRID);
  EXPECT_FALSE(adapter.LoadPage(ESF_PAGE_GRID));
  EXPECT_FALSE(adapter.LastErrorText().empty());
  EsfFieldErrors errors;
  std::wstring saved;
  ASSERT_TRUE(adapter.SaveXml(errors, saved)) << adapter.LastErrorText();
  EXPECT_EQ(esfxmltest::CanonicalDocument(stored), esfxmltest::CanonicalDocument(saved));
}

// The host statement's figures as the source delivers them: every schema position in tree order with its
// id and level, and one user row where a children list first offers one (two levels deep at most). The
// position `repeated` is named twice in a row, the second time with amounts of its own.
void AddSourceRows(const XmlDefTabela& table, const XmlDefPozycja& p, int32_t depth, _Recordset* rs, int32_t repeated) {
  auto row = [&](const _variant_t& id, const wchar_t* amount) {
    rs->AddNew();
    rs->PutCollect(L"IdXmlDef", id);
    rs->PutCollect(L"Level", _variant_t(depth));
    for (const XmlDefKolumna& c : table.m_columns) {
      if (c.m_strSourceColumn.empty()) continue;
      if (c.m_nType == ESF_COL_AMOUNT) rs->PutCollect(c.m_strSourceColumn.c_str(), ConvertTools::CS2V(amount, VT_CY));
      if (c.m_nType == ESF_COL_TITLE) rs->PutCollect(c.m_strSourceColumn.c_str(), _variant_t(L"Pozycja dodana"));
    }
    rs->Update();
  };
  if (p.m_bUserPosition) {
    if (depth > 2) return;
    _variant_t none;
    none.vt = VT_NULL;
    row(none, L"1234.56");
  } else {
    row(_variant_t(p.m_nId), L"1234.56");
    if (p.m_nId == repeated) row(_variant_t(p.m_nId), L"777.77");
  }
  bool userRowGiven = false;
  for (int32_t child : p.m_children) {
    const XmlDefPozycja* c = FindPozycja(table.m_positions, child);
    if (!c || (c->m_bUserPosition && userRowGiven)) continue;
    userRowGiven = userRowGiven || c->m_bUserPosition;
    AddSourceRows(table, *c, depth + 1, rs, repeated);
  }
}

_RecordsetPtr SourceOf(const XmlDefTabela& table, int32_t repeated = -1) {
  _RecordsetPtr rs = esfxmltest::NewRecordset({{L"IdXmlDef", adInteger}, {L"Level", adInteger}});
  rs->Close();
  FieldsPtr fields = rs->GetFields();
  for (const XmlDefKolumna& c : table.m_columns)
    if (!c.m_strSourceColumn.empty())
      fields->Append(c.m_strSourceColumn.c_str(), c.m_nType == ESF_COL_AMOUNT ? adCurrency : adVarWChar,
                     c.m_nType == ESF_COL_AMOUNT ? -1 : 250, esfxmltest::kNullable);
  rs->Open(vtMissing, vtMissing, adOpenStatic, adLockBatchOptimistic, adCmdUnspecified);
  bool userRowGiven = false;
  for (int32_t id : table.m_positions.at(0).m_children) {
    const XmlDefPozycja* p = FindPozycja(table.m_positions, id);
    if (!p || (p->m_bUserPosition && userRowGiven)) continue;
    userRowGiven = userRowGiven || p->m_bUserPosition;
    AddSourceRows(table, *p, 1, rs, repeated);
  }
  return rs;
}

// The financial tables (parts 1 to 4), whose new elements the host's statement source fills.
std::vector<int32_t> ComputedTypes() {
  std::vector<int32_t> out;
  for (int32_t index : OfferedTypes())
    if (GetElementType(index)->m_nPart >= RE_BILANS && GetElementType(index)->m_nPart <= RE_PRZEPLYWY)
      out.push_back(index);
  return out;
}

class ComputedType : public BindingTest, public ::testing::WithParamInterface<int32_t> {};

TEST_P(ComputedType, FilledFromItsSourceMakesAValidStatement) {
  const int32_t index = GetParam();
  const XmlDefTypElementu* type = GetElementType(index);
  const XmlDef* grid = FindGridDef(type, ESF_PAGE_GRID);
  ASSERT_NE(grid, nullptr);
  for (bool openPages : {true, false}) {
    SCOPED_TRACE(openPages ? "grid opened" : "grid never opened");
    FakeElementDlg dlg;
    CEsfXmlDialogAdapter adapter(type, &dlg, Plain());
    adapter.SetSourceRecordset(SourceOf(*grid->m_pTable));
    if (openPages) ShowAllPages(type, dlg, adapter);
    EsfFieldErrors errors;
    std::wstring saved;
    ASSERT_TRUE(adapter.SaveXml(errors, saved)) << adapter.LastErrorText();
    for (const EsfFieldError& e : errors) ADD_FAILURE() << e.m_nRowId << "/" << e.m_nColumn << ": " << e.m_strText;
    // Saved for the first time: the statement declares the namespaces.
    EXPECT_EQ(saved.find(L"xmlns"), std::wstring::npos);
    if (openPages) {
      EXPECT_NE(saved.find(L"1234.56"), std::wstring::npos);
    }
    ExpectValidInStatement(index, saved);
  }
}

// A definition that names a position twice: the part holds what it holds without the repeat, every position
// after it in its place, and the repeat is said as what it is.
TEST_P(ComputedType, APositionNamedTwiceIsSaidAndTheOthersKeepTheirPlaces) {
  const int32_t index = GetParam();
  const XmlDefTypElementu* type = GetElementType(index);
  const XmlDef* grid = FindGridDef(type, ESF_PAGE_GRID);
  ASSERT_NE(grid, nullptr);
  const XmlDefTabela& table = *grid->m_pTable;
  const auto saved = [&](int32_t repeated, EsfFieldErrors& problems) {
    FakeElementDlg dlg;
    CEsfXmlDialogAdapter adapter(type, &dlg, Plain());
    adapter.SetSourceRecordset(SourceOf(table, repeated));
    ShowAllPages(type, dlg, adapter);
    problems = adapter.LoadProblems();
    EsfFieldErrors errors;
    std::wstring xml;
    EXPECT_TRUE(adapter.SaveXml(errors, xml)) << adapter.LastErrorText();
    return xml;
  };
  EsfFieldErrors onceProblems, problems;
  const std::wstring once = saved(-1, onceProblems);
  // Of the positions the part holds, the first, one halfway and the last but one: each has others after it.
  std::vector<int32_t> tree;
  std::function<void(const XmlDefPozycja&)> walk = [&](const XmlDefPozycja& parent) {
    for (int32_t id : parent.m_children)
      if (const XmlDefPozycja* p = FindPozycja(table.m_positions, id); p && !p->m_bUserPosition) {
        if (once.find(L"<" + p->m_strElement + L">") != std::wstring::npos) tree.push_back(id);
        walk(*p);
      }
  };
  walk(table.m_positions.at(0));
  ASSERT_GE(tree.size(), 3u);
  for (int32_t repeated : {tree.front(), tree[tree.size() / 2], tree[tree.size() - 2]}) {
    const XmlDefPozycja* p = FindPozycja(table.m_positions, repeated);
    SCOPED_TRACE(_com_util::ToUtf8(p->m_strElement));
    const std::wstring twice = saved(repeated, problems);
    EXPECT_EQ(esfxmltest::CanonicalDocument(once), esfxmltest::CanonicalDocument(twice));
    // Said beside what the source says without the repeat (the micro kinds' choice of F and G).
    std::vector<std::string> expected, said;
    for (const EsfFieldError& e : onceProblems) expected.push_back(e.m_strText);
    expected.push_back("Definicja sprawozdania źródłowego wylicza pozycję " + _com_util::ToUtf8(p->m_strElement) +
                       " więcej niż raz; zapisano ją raz.");
    for (const EsfFieldError& e : problems) said.push_back(e.m_strText);
    EXPECT_EQ(expected, said);
  }
}

INSTANTIATE_TEST_SUITE_P(All, ComputedType, ::testing::ValuesIn(ComputedTypes()),
                         [](const auto& info) { return "Type" + std::to_string(info.param); });

class NewAdditionalInformation : public BindingTest {
 protected:
  // A new element of the type saved as the engine saves it in the statement's definition, its pages opened
  // or not; before the save, change may edit the tax table's rows.
  std::wstring Saved(int32_t index, bool open, const std::function<void(_Recordset*)>& change = {}) {
    const XmlDefTypElementu* type = GetElementType(index);
    FakeElementDlg dlg;
    CEsfXmlDialogAdapter adapter(type, &dlg, Plain());
    adapter.SetDefinition(DefinitionOf(index));
    if (open) ShowAllPages(type, dlg, adapter);
    if (change) change(dlg.Recordset(ESF_PAGE_GRID, ESF_CTRL_GRID));
    EsfFieldErrors errors;
    std::wstring saved;
    EXPECT_TRUE(adapter.SaveXml(errors, saved)) << adapter.LastErrorText();
    return saved;
  }
};

// The income-tax table of a new additional information is written, with its zeros, whether or not its page
// was opened: one input gives one document, in every form of every kind and version.
TEST_F(NewAdditionalInformation, HoldsTheIncomeTaxTableWhetherOrNotItsPageWasOpened) {
  int forms = 0;
  for (int32_t index : OfferedTypes()) {
    if (GetElementType(index)->m_nPart != RE_DODATKOWE_INFORMACJE) continue;
    SCOPED_TRACE("type " + std::to_string(index));
    ++forms;
    const std::wstring unopened = Saved(index, false), opened = Saved(index, true);
    EXPECT_EQ(_com_util::ToUtf8(unopened), _com_util::ToUtf8(opened));
    EXPECT_NE(std::wstring::npos, unopened.find(L":InformacjaDodatkowaDotyczacaPodatkuDochodowego>"));
    EXPECT_NE(std::wstring::npos, unopened.find(L":P_ID_11>"));
  }
  EXPECT_GE(forms, 12);
}

// In the table in thousands a value is whole in every column, the year values as the totals: a fraction is
// refused at its cell, never cut; a whole value is taken in the forms it is typed in.
TEST_F(NewAdditionalInformation, AFractionInThousandsIsRefusedInEveryColumn) {
  int32_t thousands = -1;
  for (int32_t index : OfferedTypes())
    if (const XmlDef* grid = FindGridDef(GetElementType(index), ESF_PAGE_GRID))
      for (const XmlDefKolumna& c : grid->m_pTable->m_columns)
        if (c.m_nType == ESF_COL_THOUSANDS && thousands < 0) thousands = index;
  ASSERT_GE(thousands, 0);
  const struct {
    const wchar_t* current;  // the year values of P_ID_1
    const wchar_t* previous;
    double total;  // P_ID_2's total under "Kwota"
    size_t refused;
    const wchar_t* written;  // a text the part holds when nothing was refused
  } cases[] = {
      {L"55.9", L"-55,9", 1234.7, 3, nullptr},
      {L"1 234", L"-55,00", 1234.0, 0, L"<dtsf:RB>1234</dtsf:RB><dtsf:RP>-55</dtsf:RP>"},
      {L"99999999999999", L"-9223372036854775809", 1e20, 3, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(_com_util::ToUtf8(c.current));
    const XmlDefTypElementu* type = GetElementType(thousands);
    FakeElementDlg dlg;
    CEsfXmlDialogAdapter adapter(type, &dlg, Plain());
    adapter.SetDefinition(DefinitionOf(thousands));
    ShowAllPages(type, dlg, adapter);
    _Recordset* rows = dlg.Recordset(ESF_PAGE_GRID, ESF_CTRL_GRID);
    ASSERT_NE(rows, nullptr);
    bool current = false, previous = false, total = false;
    for (rows->MoveFirst(); !rows->GetadoEOF(); rows->MoveNext()) {
      const LONG id = esf::host::VariantToLong(rows->GetCollect(kRsIdXmlDef));
      if (id == 12 && !current) {
        rows->PutCollect(L"Value", _variant_t(c.current));
        current = true;
      } else if (id == 13 && !previous) {
        rows->PutCollect(L"Value", _variant_t(c.previous));
        previous = true;
      } else if (id == 16 && !total) {
        rows->PutCollect(L"dtsf:KwotaA", _variant_t(c.total));
        total = true;
      }
      rows->Update();
    }
    ASSERT_TRUE(current && previous && total);
    EsfFieldErrors errors;
    std::wstring saved;
    ASSERT_TRUE(adapter.SaveXml(errors, saved)) << adapter.LastErrorText();
    EXPECT_EQ(adapter.Refusals().size(), c.refused);
    for (const EsfFieldError& e : adapter.Refusals())
      EXPECT_TRUE(e.m_strText.rfind("Kwota nie może mieć części ułamkowej.", 0) == 0 ||
                  e.m_strText.rfind("Kwota może mieć najwyżej 13 cyfr przed przecinkiem.", 0) == 0)
          << e.m_strText;
    std::wstring flat = saved;
    std::erase_if(flat, [](wchar_t ch) { return ch == L'\n' || ch == L' '; });
    if (c.written) EXPECT_NE(std::wstring::npos, flat.find(c.written)) << _com_util::ToUtf8(saved);
    EXPECT_EQ(std::wstring::npos, flat.find(L">55<")) << _com_util::ToUtf8(saved);
  }
}

std::string TypeName(const ::testing::TestParamInfo<int32_t>& info) { return "Type" + std::to_string(info.param); }

INSTANTIATE_TEST_SUITE_P(All, EveryType, ::testing::ValuesIn(OfferedTypes()), TypeName);

}  // namespace
}  // namespace edit_test
