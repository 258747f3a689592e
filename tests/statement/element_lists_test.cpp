// The element-kinds list of a header and the small queries about its elements and its dispatch.
#include "statement/element_lists.h"

#include "framework/objects/error_info.h"
#include "platform/ado/ado_internal.h"
#include "tests/statement/header_fixture.h"

namespace {

using stmt_test::StatementTest;

// One row of the kinds recordset as plain values, so that a whole list can be compared with a
// single ==, which covers all eight fields. An empty text and a NULL stay apart: the first is L"",
// the second L"<null>".
struct KindRow {
  bool chosen, mandatory, computed, approved;
  LONG part;
  std::wstring typeName;
  std::wstring source;  // "<null>" for NULL
  LONG element;         // 0 for NULL
  bool operator==(const KindRow&) const = default;
};

std::wstring Text(const _variant_t& v) {
  if (v.vt == VT_NULL || v.vt == VT_EMPTY) return L"<null>";
  return std::wstring(v.bstrVal, SysStringLen(v.bstrVal));
}

std::vector<KindRow> Rows(_Recordset* rs) {
  std::vector<KindRow> rows;
  // BOF and EOF are both set only when there are no rows. MoveFirst on such a recordset is an
  // error in ADO, so the empty list is answered before the loop.
  if (rs->GetBOF() && rs->GetadoEOF()) return rows;
  for (rs->MoveFirst(); !rs->GetadoEOF(); rs->MoveNext()) {
    auto b = [&](const wchar_t* f) { return rs->GetCollect(_variant_t(f)).boolVal != VARIANT_FALSE; };
    const _variant_t element = rs->GetCollect(_variant_t(kKindIdElementu));
    // The fields must follow the order of KindRow, because the row is built by position. An
    // element id of a type other than VT_I4, NULL among them, reads as 0.
    rows.push_back({b(kKindWybrany), b(kKindObowiazkowy), b(kKindWyliczony), b(kKindZatwierdzony),
                    rs->GetCollect(_variant_t(kKindRodzaj)).lVal, Text(rs->GetCollect(_variant_t(kKindNazwaTypu))),
                    Text(rs->GetCollect(_variant_t(kKindZrodlo))), element.vt == VT_I4 ? element.lVal : 0});
  }
  return rows;
}

std::vector<bool> Chosen(_Recordset* rs) {
  std::vector<bool> out;
  for (const KindRow& r : Rows(rs)) out.push_back(r.chosen);
  return out;
}

std::wstring TypeName(LONG index) { return _com_util::FromUtf8(GetElementType(index)->m_strName); }

class ElementListsTest : public StatementTest {
 protected:
  // The id is taken by LastId straight after the INSERT; another insert in between would make it
  // the id of the wrong row.
  LONG InsertSource(const wchar_t* name) {
    esf::host::ExecuteSql(Plain(), L"INSERT INTO sf_Sprawozdanie (sf_Nazwa, sf_EsfTypZrodla) VALUES (?, 201)",
                          {_variant_t(name)});
    return LastId();
  }
};

TEST_F(ElementListsTest, ThePartsOfADefinitionAndWhichAreChosen) {
  _RecordsetPtr rs;
  ASSERT_EQ(S_OK, CCoSprawozdanieFinHeader::CreateElementKindsRs(TJ_INNA, ESF_WERSJA_1_2, 0, rs));
  // Nothing chosen yet: the mandatory parts are proposed.
  EXPECT_EQ((std::vector<bool>{true, true, true, false, false, true}), Chosen(rs));
  const std::vector<KindRow> rows = Rows(rs);
  for (LONG part = 0; part < 6; ++part) {
    // The chosen flag is copied from the row itself, since the check above has settled it. What is
    // compared here is the rest: parts 3 and 4 are optional, and with no elements passed in, no
    // row is computed, approved or named.
    const KindRow expected{rows[part].chosen, part != 3 && part != 4, false, false, part, L"", L"", 0};
    EXPECT_EQ(expected, rows[part]);
  }
  // The last number is a bit mask with one bit for each part. 5 is binary 101, so only parts 0 and
  // 2 come back chosen.
  ASSERT_EQ(S_OK, CCoSprawozdanieFinHeader::CreateElementKindsRs(TJ_INNA, ESF_WERSJA_1_0E, 5, rs));
  EXPECT_EQ((std::vector<bool>{true, false, true, false, false, false}), Chosen(rs));

  // A kind or version of 0 and a kind of -1 still succeed and give an open recordset without rows,
  // which callers can walk as usual. Kind 7 below is a failure instead.
  for (auto [kind, version] : {std::pair<LONG, LONG>{0, 2}, {1, 0}, {-1, 1}}) {
    ASSERT_EQ(S_OK, CCoSprawozdanieFinHeader::CreateElementKindsRs(kind, version, 0, rs));
    EXPECT_EQ(adStateOpen, rs->GetState());
    EXPECT_TRUE(Rows(rs).empty());
  }
  EXPECT_EQ(E_FAIL, CCoSprawozdanieFinHeader::CreateElementKindsRs(7, 1, 0, rs));
}

TEST_F(ElementListsTest, FilledFromTheDatabaseAndFromTheObject) {
  // 0x27 is binary 100111: parts 0, 1, 2 and 5 are chosen, 3 and 4 are not, which gives the first
  // column of the expected rows.
  const LONG header = InsertHeader(L"Listy", TJ_INNA, ESF_WERSJA_1_2, EsfDate(2020, 12, 31), false, 0x27);
  const LONG source = InsertSource(L"Bilans 2020");
  const LONG intro = InsertElement(header, 31, 0, true);
  InsertElement(header, 32, 1, false, _variant_t(source));
  InsertElement(header, 33, 2, false);
  const LONG later = InsertElement(header, 34, 2, true);  // the same part again: the later row wins
  // An element turns the computed flag on and brings its own approval, type name, source name and
  // id. Part 5 is chosen but has no element, so it stays uncomputed with empty texts and id 0. The
  // id intro + 1 relies on the second element being inserted right after the first.
  const std::vector<KindRow> expected = {
      {true, true, true, true, 0, TypeName(31), L"<null>", intro},
      {true, true, true, false, 1, TypeName(32), L"Bilans 2020", intro + 1},
      {true, true, true, true, 2, TypeName(34), L"<null>", later},
      {false, false, false, false, 3, L"", L"", 0},
      {false, false, false, false, 4, L"", L"", 0},
      {true, true, false, false, 5, L"", L"", 0},
  };

  _RecordsetPtr rs;
  ASSERT_EQ(S_OK, CCoSprawozdanieFinHeader::LoadElementList(header, TJ_INNA, ESF_WERSJA_1_2, 0x27, rs));
  EXPECT_EQ(expected, Rows(rs));

  auto h = LoadHeader(header);
  // The object takes no kind, version or mask as arguments. It has to find them in the header it
  // loaded and arrive at the same rows as the static call above.
  ASSERT_EQ(S_OK, h->LoadElementKinds(rs));
  EXPECT_EQ(expected, Rows(rs));

  // An element of a type the list of element types does not hold.
  InsertElement(header, 99, 5, false);
  EXPECT_EQ(E_FAIL, CCoSprawozdanieFinHeader::LoadElementList(header, TJ_INNA, ESF_WERSJA_1_2, 0x27, rs));
  // A header without definition lists nothing and finds no row for its elements.
  EXPECT_TRUE(FAILED(CCoSprawozdanieFinHeader::LoadElementList(header, 0, 0, 0, rs)));
}

TEST_F(ElementListsTest, QueriesAboutAHeader) {
  const LONG header = InsertHeader(L"Zapytania", TJ_INNA, ESF_WERSJA_1_0E);
  InsertElement(header, 1, 1);
  // Pointers are compared, so both lookups must give the same definition entry and not merely an
  // equal one. An id without a header gives null.
  EXPECT_EQ(FindDefinition(TJ_INNA, ESF_WERSJA_1_0E), CCoSprawozdanieFinHeader::GetTypeAndVersion(header));
  EXPECT_EQ(nullptr, CCoSprawozdanieFinHeader::GetTypeAndVersion(header + 100));

  bool has = false;
  EXPECT_EQ(S_OK, CCoSprawozdanieFinHeader::HasElementOfPart(header, 1, &has));
  EXPECT_TRUE(has);
  EXPECT_EQ(S_OK, CCoSprawozdanieFinHeader::HasElementOfPart(header, 2, &has));
  EXPECT_FALSE(has);
  // A header that does not exist counts as one without the part: S_OK and false, not an error.
  EXPECT_EQ(S_OK, CCoSprawozdanieFinHeader::HasElementOfPart(header + 100, 1, &has));
  EXPECT_FALSE(has);
  // A read that fails says so; it never answers that the part is there (or is not).
  ado::FailNthCall(1);
  // The result is kept in a variable so that the failure switch is set back to 0 before the checks
  // run.
  const HRESULT failed = CCoSprawozdanieFinHeader::HasElementOfPart(header, 2, &has);
  ado::FailNthCall(0);
  EXPECT_TRUE(FAILED(failed));
  EXPECT_NE(L"", TakeErrorDescription());
}

TEST_F(ElementListsTest, DispatchStatus) {
  const LONG header = InsertHeader(L"Wysyłka");
  auto h = LoadHeader(header);
  LONG status = -1;
  EXPECT_EQ(S_OK, h->GetDispatchStatus(&status));
  EXPECT_EQ(0, status);  // no dispatch row
  InsertDispatch(header, 3);
  EXPECT_EQ(S_OK, h->GetDispatchStatus(&status));
  EXPECT_EQ(3, status);

  // A new header has no dispatch, whatever rows exist for its temporary id.
  auto fresh = NewHeader();
  LONG freshId = 0;
  ASSERT_EQ(S_OK, fresh->GetFieldLong(L"sfn_Id", &freshId));
  // The row is stored under the very id the unsaved header carries, so a plain lookup by id would
  // find status 2. The expected 0 shows that the header's being new decides first.
  InsertDispatch(freshId, 2);
  EXPECT_EQ(S_OK, fresh->GetDispatchStatus(&status));
  EXPECT_EQ(0, status);

  // A database failure is not taken for "not signed".
  Plain()->Execute(L"ALTER TABLE es_WysylkaElektroniczna RENAME TO es_Inna");
  status = -1;
  EXPECT_TRUE(FAILED(h->GetDispatchStatus(&status)));
}

TEST_F(ElementListsTest, DeletingADispatch) {
  const LONG header = InsertHeader(L"Bez wysyłki");
  auto h = LoadHeader(header);
  EXPECT_EQ(S_OK, h->DeleteDispatches());  // nothing to delete

  const LONG other = InsertHeader(L"Inna");
  // A dispatch of another header has to survive, which shows that the deletion is limited to the
  // header it is called on.
  const LONG kept = InsertDispatch(other, 1);
  const LONG dispatch = InsertDispatch(header, 1);
  EXPECT_EQ(S_OK, h->DeleteDispatches());
  EXPECT_EQ(0, CountWhere(L"es_WysylkaElektroniczna", L"sfw_Id", dispatch));
  EXPECT_EQ(0, CountWhere(L"es_WysylkaElektronicznaLog", L"sfwl_IdWysylki", dispatch));
  EXPECT_EQ(1, CountWhere(L"es_WysylkaElektroniczna", L"sfw_Id", kept));

  // The dispatch object's refusal is answered, not swallowed.
  InsertDispatch(header, 1);
  // The flag is a static member, so it also reaches the dispatch object that DeleteDispatches
  // makes for itself and the test never holds.
  stmt_test::FakeDispatch::canDelete = E_ACCESSDENIED;
  EXPECT_TRUE(FAILED(h->DeleteDispatches()));
  EXPECT_EQ(1, CountWhere(L"es_WysylkaElektroniczna", L"sfw_IdNaglowka", header));
}

}  // namespace
