// Computing a part through the list: the fiscal year, the element type choice and the host's
// statement source (a stand-in class object here), and printing through the list.
#include "list/element_type_dlg.h"
#include "tests/list/list_fixture.h"
#include "tests/static_class_factory.h"

namespace {

using list_test::ListFixture;

// The host's statement source: records the definitions asked for and answers as told.
class FakeSource : public ISprawozdanieZrodlo {
 public:
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    *ppv = riid == IID_IUnknown || riid == IID_ISprawozdanieZrodlo ? this : nullptr;
    return *ppv ? S_OK : E_NOINTERFACE;
  }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT ReservedSz03() override { return E_NOTIMPL; }
  HRESULT ReservedSz04() override { return E_NOTIMPL; }
  HRESULT Wylicz(LONG id, _Recordset** recordset) override {
    asked.push_back(id);
    *recordset = nullptr;
    return answer;
  }
  std::vector<LONG> asked;
  HRESULT answer = E_FAIL;
};

class SourceFactory : public esf_test::StaticClassFactory {
 public:
  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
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

  // Enter on a part not computed starts its computing, without a message.
  driver_.OnDialog(ESF_IDD_ELEMENT_TYPE).SelectText(3008, "Bilans z ksiąg").Ok();
  Tips();
  Run(ESF_ID_ELEMENT_EDIT);
  EXPECT_EQ(std::vector<LONG>{10}, factory_.source.asked);
  EXPECT_TRUE(Tips().empty());
  EXPECT_EQ(0, Value(L"SELECT COUNT(*) FROM es_SprawozdanieFinElement WHERE sfe_IdNaglowka = ?", id));

  // Cancelling the choice computes nothing.
  driver_.OnDialog(ESF_IDD_ELEMENT_TYPE).Cancel();
  Run(ESF_ID_COMPUTE_FIRST + 1);
  EXPECT_EQ(1u, factory_.source.asked.size());
  // A part the statement does not choose is not offered.
  EXPECT_EQ(0, State(ESF_ID_COMPUTE_FIRST + 2));
  EXPECT_TRUE(driver_.errors.empty()) << ::testing::PrintToString(driver_.errors);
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

}  // namespace
