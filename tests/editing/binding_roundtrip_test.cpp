// Every element type of every kind and version: the stored XML of an own filing, loaded into the pages
// and saved, keeps its content, whether the pages were opened or not; a newly computed element filled
// from its source makes a statement that the schemas accept.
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

// The host statement's figures as the source delivers them: every schema position in tree order with its
// id and level, and one user row where a children list first offers one (two levels deep at most).
void AddSourceRows(const XmlDefTabela& table, const XmlDefPozycja& p, int32_t depth, _Recordset* rs) {
  auto row = [&](const _variant_t& id) {
    rs->AddNew();
    rs->PutCollect(L"IdXmlDef", id);
    rs->PutCollect(L"Level", _variant_t(depth));
    for (const XmlDefKolumna& c : table.m_columns) {
      if (c.m_strSourceColumn.empty()) continue;
      if (c.m_nType == ESF_COL_AMOUNT)
        rs->PutCollect(c.m_strSourceColumn.c_str(), ConvertTools::CS2V(L"1234.56", VT_CY));
      if (c.m_nType == ESF_COL_TITLE) rs->PutCollect(c.m_strSourceColumn.c_str(), _variant_t(L"Pozycja dodana"));
    }
    rs->Update();
  };
  if (p.m_bUserPosition) {
    if (depth > 2) return;
    _variant_t none;
    none.vt = VT_NULL;
    row(none);
  } else {
    row(_variant_t(p.m_nId));
  }
  bool userRowGiven = false;
  for (int32_t child : p.m_children) {
    const XmlDefPozycja* c = FindPozycja(table.m_positions, child);
    if (!c || (c->m_bUserPosition && userRowGiven)) continue;
    userRowGiven = userRowGiven || c->m_bUserPosition;
    AddSourceRows(table, *c, depth + 1, rs);
  }
}

_RecordsetPtr SourceOf(const XmlDefTabela& table) {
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
    AddSourceRows(table, *p, 1, rs);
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

INSTANTIATE_TEST_SUITE_P(All, ComputedType, ::testing::ValuesIn(ComputedTypes()),
                         [](const auto& info) { return "Type" + std::to_string(info.param); });

std::string TypeName(const ::testing::TestParamInfo<int32_t>& info) { return "Type" + std::to_string(info.param); }

INSTANTIATE_TEST_SUITE_P(All, EveryType, ::testing::ValuesIn(OfferedTypes()), TypeName);

}  // namespace
}  // namespace edit_test
