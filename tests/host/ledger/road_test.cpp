// From the books to the file: the example ledger and its statement definitions loaded as esf ledger
// loads them, each financial part computed by the host's statement source (created by class id, for
// the host's current fiscal year), the amounts checked against the ledger by hand, and the element the
// engine makes from the source validated inside a whole statement.
#include <fstream>
#include <iterator>

#include "definitions/inna/inna.h"
#include "host/ledger/ledger_csv.h"
#include "tests/editing/binding_fixture.h"

namespace {

std::string ReadExample(const char* name) {
  std::ifstream in(std::string(ESF_SOURCE_DIR) + "/examples/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int32_t TypeOf(const std::vector<XmlDef>& root) {
  for (int32_t i = 0; i < int32_t(XmlDefTypyElementow().size()); ++i)
    if (&GetElementType(i)->Root() == &root) return i;
  return -1;
}

// Grosze of a currency value (-1 for anything else).
int64_t Grosze(const _variant_t& v) { return v.vt == VT_CY ? v.cyVal.int64 / 100 : -1; }

struct Checked {
  LONG idXmlDef;  // 0: the user row that follows the position before
  int64_t current, previous;
};

class BooksToFile : public edit_test::BindingTest {
 protected:
  void SetUp() override {
    BindingTest::SetUp();
    for (const char* file : {"ledger-2025.csv", "definitions-inna-1-2.csv"}) {
      esf::host::ledger::LedgerLoadCounts counts;
      std::vector<std::string> errors;
      ASSERT_TRUE(esf::host::ledger::LoadLedgerCsv(Plain(), ReadExample(file), &counts, &errors))
          << file << ": " << (errors.empty() ? "" : errors.front());
    }
  }

  _RecordsetPtr Compute(const wchar_t* definition) {
    const LONG id = esf::host::VariantToLong(esf::host::QueryValue(
        Plain(), L"SELECT sf_Id FROM sf_Sprawozdanie WHERE sf_Nazwa = ?", {_variant_t(definition)}));
    CComPtr<ISprawozdanieZrodlo> source;
    EXPECT_EQ(S_OK, source.CoCreateInstance(CLSID_CoSprawozdanieZrodlo));
    _RecordsetPtr rs;
    if (source) {
      EXPECT_EQ(S_OK, source->Wylicz(id, &rs));
    }
    return rs;
  }

  // The part filled from the source as the element dialog fills it, saved, and put into a statement.
  void ExpectValidStatement(int32_t type, _Recordset* source, const std::wstring& amount) {
    const XmlDefTypElementu* t = GetElementType(type);
    edit_test::FakeElementDlg dlg;
    CEsfXmlDialogAdapter adapter(t, &dlg, Plain());
    adapter.SetSourceRecordset(source);
    ShowAllPages(t, dlg, adapter);
    EsfFieldErrors errors;
    std::wstring saved;
    ASSERT_TRUE(adapter.SaveXml(errors, saved)) << adapter.LastErrorText();
    for (const EsfFieldError& e : errors) ADD_FAILURE() << e.m_nRowId << "/" << e.m_nColumn << ": " << e.m_strText;
    EXPECT_NE(std::wstring::npos, saved.find(amount)) << _com_util::ToUtf8(saved);
    ExpectValidInStatement(type, saved);
  }
};

void ExpectAmounts(_Recordset* rs, const std::vector<Checked>& checked) {
  for (const Checked& c : checked) {
    SCOPED_TRACE(c.idXmlDef);
    bool found = false;
    bool previousMatched = false;
    for (rs->MoveFirst(); !rs->GetadoEOF() && !found; rs->MoveNext()) {
      const _variant_t id = rs->GetCollect(L"IdXmlDef");
      if (c.idXmlDef == 0 ? previousMatched && id.vt == VT_NULL : id.vt == VT_I4 && id.lVal == c.idXmlDef) {
        found = true;
        EXPECT_EQ(c.current, Grosze(rs->GetCollect(L"W2")));
        EXPECT_EQ(c.previous, Grosze(rs->GetCollect(L"W1")));
      }
      previousMatched = id.vt == VT_I4 && id.lVal == 82;
    }
    EXPECT_TRUE(found);
  }
}

// By hand from ledger-2025.csv (grosze; the user row is the one after position 82).
TEST_F(BooksToFile, EachFinancialPartComputedFromTheLedgerMakesAValidStatement) {
  const struct {
    const wchar_t* definition;
    const std::vector<XmlDef>& root;
    std::vector<Checked> checked;
    const wchar_t* savedAmount;
  } parts[] = {
      {L"Bilans - jednostka inna",
       RootBilansJednostkaInna12(),
       {
           {1, 20033075, 12690000},   // total assets
           {89, 20033075, 12690000},  // total equity and liabilities
           {13, 3600000, 0},          // the van: 40 000 less 4 000 depreciation; none in 2024
           {82, 7619075, 7490000},    // cash: 2 600.00 in hand and 73 590.75 in the bank
           {0, 260000, 200000},       // the user row "Kasa" below it
           {64, 3594000, 0},          // receivables: 95 940.00 invoiced, 60 000.00 paid
           {100, 1394975, 1304100},   // the year's net profit
           {99, 1304100, 0},          // 2024's profit brought forward
           {132, 2000000, 0},         // the bank loan
       },
       L"200330.75"},
      {L"RZiS porównawczy - jednostka inna",
       RootRZiSPorJednostkaInna12(),
       {
           {48, 7800000, 5000000},  // sales: 70 000 goods and 8 000 services
           {54, 6030000, 3390000},  // operating costs
           {95, 1744975, 1610000},  // gross profit
           {98, 1394975, 1304100},  // net profit, as in the balance sheet
       },
       L"13949.75"},
      {L"Przepływy metodą pośrednią - jednostka inna",
       RootPrzeplywyPosrJednostkaInna12(),
       {
           {73, 2129075, 2490000},   // operating
           {96, -4000000, 0},        // investing: the van
           {113, 2000000, 0},        // financing: the loan
           {114, 129075, 2490000},   // the sections add up to the change in cash
           {117, 7490000, 5000000},  // cash at the start
           {118, 7619075, 7490000},  // and at the end, as in the balance sheet
       },
       L"21290.75"},
  };
  for (const auto& part : parts) {
    SCOPED_TRACE(_com_util::ToUtf8(part.definition));
    _RecordsetPtr rs = Compute(part.definition);
    ASSERT_TRUE(rs);
    ExpectAmounts(rs, part.checked);
    ExpectValidStatement(TypeOf(part.root), rs, part.savedAmount);
  }
}

}  // namespace
