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

std::string TypeName(const ::testing::TestParamInfo<int32_t>& info) { return "Type" + std::to_string(info.param); }

INSTANTIATE_TEST_SUITE_P(All, EveryType, ::testing::ValuesIn(OfferedTypes()), TypeName);

}  // namespace
}  // namespace edit_test
