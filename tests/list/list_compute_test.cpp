// Computing a part through the list: the fiscal year, the element type choice and the host's
// statement source (a stand-in class object here), and printing through the list.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "editing/element_dialog.h"
#include "list/element_type_dlg.h"
#include "tests/list/list_fixture.h"
#include "tests/static_class_factory.h"

namespace {

using list_test::ListFixture;

// The host's statement source: records the definitions asked for and answers as told.
class FakeSource : public esf_test::ComFake<ISprawozdanieZrodlo> {
 public:
  [[nodiscard]] HRESULT ReservedSz03() override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT ReservedSz04() override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT Wylicz(LONG id, _Recordset** recordset) override {
    asked.push_back(id);
    *recordset = nullptr;
    if (FAILED(answer)) return ComSetErrorInfo(answer, kFailure, IID_ISprawozdanieZrodlo);
    return answer;
  }
  static constexpr wchar_t kFailure[] = L"Pozycja A: nie można odczytać formuły.";
  std::vector<LONG> asked;
  HRESULT answer = E_FAIL;
};

class SourceFactory : public esf_test::StaticClassFactory {
 public:
  [[nodiscard]] HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    if (outer) return CLASS_E_NOAGGREGATION;
    return source.QueryInterface(riid, ppv);
  }
  FakeSource source;
};

class ListCompute : public ListFixture {
 protected:
  void SetUp() override {
    ListFixture::SetUp();
    ASSERT_EQ(S_OK, CoRegisterClassObject(CLSID_CoSprawozdanieZrodlo, &factory_, CLSCTX_INPROC_SERVER,
                                          REGCLS_MULTIPLEUSE, &sourceCookie_));
  }
  void TearDown() override {
    CoRevokeClassObject(sourceCookie_);
    ListFixture::TearDown();
  }
  SourceFactory factory_;
  DWORD sourceCookie_ = 0;
};

TEST_F(ListCompute, TheChosenSourceIsComputedAndItsFailureEndsTheCommand) {
  const LONG id = InsertHeader(L"Sprawozdanie", 0x02);
  const XmlDefTypElementu* type = GetElementType(FindDefinition(1, 2)->m_parts[1].m_allowedTypes.front());
  Exec(L"INSERT INTO sf_Sprawozdanie (sf_Id, sf_Nazwa, sf_EsfTypZrodla) VALUES (10, 'Bilans z ksiąg', " +
       std::to_wstring(type->m_nTypeCode) + L")");
  ASSERT_NE(nullptr, Open());
  ASSERT_TRUE(SelectRow(View()->GetUpperContainer(), 1));
  ASSERT_TRUE(SelectRow(View()->GetLowerContainer(), 1));

  // Enter on a part not computed starts its computing; the source's failure is shown at the list with
  // the source's own text, and nothing is created.
  driver_.OnDialog(ESF_IDD_ELEMENT_TYPE).SelectText(3008, "Bilans z ksiąg").Ok();
  Tips();
  Run(ESF_ID_ELEMENT_EDIT);
  EXPECT_EQ(std::vector<LONG>{10}, factory_.source.asked);
  EXPECT_EQ(std::vector<std::string>{_com_util::ToUtf8(FakeSource::kFailure)}, Tips());
  EXPECT_EQ(HeaderGrid(), LastTipAnchor());
  EXPECT_EQ(1u, driver_.dialogs.size());
  EXPECT_EQ(0, Value(L"SELECT COUNT(*) FROM es_SprawozdanieFinElement WHERE sfe_IdNaglowka = ?", id));

  // Cancelling the choice computes nothing.
  driver_.OnDialog(ESF_IDD_ELEMENT_TYPE).Cancel();
  Run(ESF_ID_COMPUTE_FIRST + 1);
  EXPECT_EQ(1u, factory_.source.asked.size());
  // A part the statement does not choose is not offered.
  EXPECT_EQ(0, State(ESF_ID_COMPUTE_FIRST + 2));
  EXPECT_TRUE(driver_.errors.empty()) << ::testing::PrintToString(driver_.errors);
}

TEST_F(ListCompute, APartComputedFromASourceShowsTheSourcesName) {
  const LONG id = InsertHeader(L"Sprawozdanie", 0x02);
  const XmlDefTypElementu* type = GetElementType(FindDefinition(1, 2)->m_parts[1].m_allowedTypes.front());
  Exec(L"INSERT INTO sf_Sprawozdanie (sf_Id, sf_Nazwa, sf_EsfTypZrodla) VALUES (10, 'Bilans z ksiąg', " +
       std::to_wstring(type->m_nTypeCode) + L")");
  factory_.source.answer = S_OK;
  ASSERT_NE(nullptr, Open());
  ASSERT_TRUE(SelectRow(View()->GetUpperContainer(), 1));
  driver_.OnDialog(ESF_IDD_ELEMENT_TYPE).SelectText(3008, "Bilans z ksiąg").Ok();
  driver_.OnDialog(ESF_DLG_ELEMENT).Ok();
  Run(ESF_ID_COMPUTE_FIRST + 1);
  ASSERT_EQ(2u, driver_.dialogs.size()) << ::testing::PrintToString(driver_.errors);
  EXPECT_EQ(10, Value(L"SELECT sfe_IdSprawozdania FROM es_SprawozdanieFinElement WHERE sfe_IdNaglowka = ?", id));
  CBaseGrid* parts = View()->GetLowerContainer().GetGrid();
  ASSERT_EQ(1, Rows(View()->GetLowerContainer()));
  EXPECT_TRUE(bool(parts->GetValueFromRow(parts->GetHeaderRows() + 1, _variant_t(L"Wyliczony"))));
  EXPECT_EQ(std::string("Bilans z ksiąg"),
            CGXAdoGrid::ValueToText(parts->GetValueFromRow(parts->GetHeaderRows() + 1, _variant_t(L"Zrodlo"))).str());
}

TEST_F(ListCompute, APartAlreadyComputedIsNotComputedAgain) {
  const LONG id = InsertHeader(L"Sprawozdanie", 0x02);
  InsertElement(id, 1);
  ASSERT_NE(nullptr, Open());
  ASSERT_TRUE(SelectRow(View()->GetUpperContainer(), 1));
  Tips();
  Run(ESF_ID_COMPUTE_FIRST + 1);
  EXPECT_EQ(std::vector<std::string>{"Element sprawozdania już został wyliczony."}, Tips());
  EXPECT_TRUE(driver_.dialogs.empty());
  EXPECT_TRUE(factory_.source.asked.empty());
}

TEST_F(ListFixture, PrintingAStatementThatDoesNotLoadIsReportedAtTheList) {
  const LONG id = InsertHeader(L"Sprawozdanie", 0x02);
  ASSERT_NE(nullptr, Open());
  ASSERT_TRUE(SelectRow(View()->GetUpperContainer(), 1));
  Exec(L"DELETE FROM es_SprawozdanieFinNaglowek WHERE sfn_Id = " + std::to_wstring(id));
  Tips();
  Run(ESF_ID_PRINT);
  EXPECT_EQ(1u, Tips().size());
  EXPECT_TRUE(driver_.dialogs.empty());
}

// The statement and a part of it go to the host's print object, which asks where to write them.
TEST_F(ListFixture, PrintingTheStatementAndAPartHandsThemToThePrintObject) {
  ASSERT_NE(nullptr, Open());
  ImportExample();
  ASSERT_TRUE(SelectRow(View()->GetLowerContainer(), 2));  // Bilans
  const std::string statement = (dir_ / "sprawozdanie.pdf").string(), part = (dir_ / "bilans.pdf").string();
  Tips();
  driver_.AnswerFileDialog(statement);
  Run(ESF_ID_PRINT);
  driver_.AnswerFileDialog(part);
  Run(ESF_ID_ELEMENT_PRINT);
  EXPECT_TRUE(Tips().empty()) << ::testing::PrintToString(driver_.errors);
  ASSERT_EQ(2u, driver_.fileDialogs.size() - 1);  // the import's first
  for (const std::string& file : {statement, part}) EXPECT_TRUE(std::filesystem::exists(file)) << file;
  // Each file begins with its printout's title: the statement's, and the part's that was current, under the
  // part's running head (the entity and its balance-sheet date).
  const auto lines = [](const std::string& pdf) {
    std::string text(512, '\0');
    std::unique_ptr<FILE, int (*)(FILE*)> reader(popen(("pdftotext '" + pdf + "' - 2>/dev/null").c_str(), "r"), pclose);
    text.resize(reader ? fread(text.data(), 1, text.size(), reader.get()) : 0);
    std::vector<std::string> first;
    std::istringstream in(text);
    for (std::string line; first.size() < 3 && std::getline(in, line);)
      if (!line.empty()) first.push_back(line);
    return first;
  };
  EXPECT_EQ("Sprawozdanie finansowe", lines(statement).at(0));
  EXPECT_EQ((std::vector<std::string>{"Przykładowa Spółka Handlowa & Partnerzy Sp. z o.o.",
                                      "Dzień bilansowy: 2020-12-31", "Bilans"}),
            lines(part));
}

}  // namespace
