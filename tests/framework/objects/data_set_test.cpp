// The data sets of a business object: descriptors, temporary ids shared by all sets, links of new
// rows, and deleting rows with what hangs on them.
#include "tests/framework/objects/test_object.h"

namespace {

using esf_test::HostDbFixture;
using esf_test::Ref;
using esf_test::TestObject;
using esf_test::V;

// A sending row under its header, with its log rows under it.
VKT_RECORDSET_DESC kThreeLevels[] = {
    {0, VKT_SET_MAIN, 0, L"Header", L"es_SprawozdanieFinNaglowek", L"sfn_Id", L"", L"*", L"", 0, 0},
    {1, VKT_SET_DETAIL, 0, L"Wysylka", L"es_WysylkaElektroniczna", L"sfw_Id", L"sfw_IdNaglowka", L"*", L"", 0, 1},
    {2, VKT_SET_DETAIL, 1, L"WysylkaLog", L"es_WysylkaElektronicznaLog", L"sfwl_Id", L"sfwl_IdWysylki", L"*", L"", 0,
     1},
};
// The same, with the sending rows in a set whose deleted rows leave their log rows alone.
VKT_RECORDSET_DESC kKeptLog[] = {
    {0, VKT_SET_MAIN, 0, L"Header", L"es_SprawozdanieFinNaglowek", L"sfn_Id", L"", L"*", L"", 0, 0},
    {1, VKT_SET_DEPENDENT_KEEP, 0, L"Wysylka", L"es_WysylkaElektroniczna", L"sfw_Id", L"sfw_IdNaglowka", L"*", L"", 0,
     1},
    {2, VKT_SET_DETAIL, 1, L"WysylkaLog", L"es_WysylkaElektronicznaLog", L"sfwl_Id", L"sfwl_IdWysylki", L"*", L"", 0,
     1},
};
// An element whose row points at a host statement of its own (the link column is in the parent).
VKT_RECORDSET_DESC kParentPoints[] = {
    {0, VKT_SET_MAIN, 0, L"Eleme", L"es_SprawozdanieFinElement", L"sfe_Id", L"", L"*", L"", 0, 0},
    {1, VKT_SET_DEPENDENT, 0, L"Zrodlo", L"sf_Sprawozdanie", L"sf_Id", L"sfe_IdSprawozdania", L"*", L"", 0, 0},
};

class DataSets : public HostDbFixture {
 protected:
  // Counts the rows the object holds in memory for a set, by descriptor index. The tests set it
  // against Count, which takes a table name and sees only what Save has stored.
  LONG RowCount(TestObject* object, LONG set) { return object->Set(set)->GetRecordCount(); }
};

// Three objects cover the cases: the default one with two sets, one with a single set, and one
// with no descriptors at all.
TEST_F(DataSets, DescriptorsAndIndexesAreChecked) {
  Ref<TestObject> header(new TestObject());
  Ref<TestObject> element(new TestObject(esf_test::kElementSets, 1, 448));
  Ref<TestObject> bare(new TestObject(nullptr, 0));
  LONG count = 0;
  EXPECT_EQ(S_OK, header->GetDescriptorCount(&count));
  EXPECT_EQ(2, count);
  EXPECT_EQ(S_OK, element->GetDescriptorCount(&count));
  EXPECT_EQ(1, count);

  IDispatch* rs = nullptr;
  VKT_RECORDSET_DESC* desc = nullptr;
  // Without descriptors even index 0 answers E_FAIL. With them, an index outside the range answers
  // E_INVALIDARG, so for the two sets of the header 0 and 1 are valid while 2 and -1 are not.
  EXPECT_EQ(E_FAIL, bare->GetRecordset(0, &rs));
  EXPECT_EQ(E_FAIL, bare->AddDetailRow(0));
  EXPECT_EQ(E_FAIL, bare->GetDescriptor(0, &desc));
  EXPECT_EQ(E_INVALIDARG, header->GetRecordset(2, &rs));
  EXPECT_EQ(E_INVALIDARG, header->GetRecordset(-1, &rs));
  EXPECT_EQ(E_INVALIDARG, header->GetDescriptor(2, &desc));
  EXPECT_EQ(E_INVALIDARG, header->PutAuxRecordset(0, nullptr));
  ASSERT_EQ(S_OK, header->GetDescriptor(1, &desc));
  EXPECT_EQ(std::wstring(L"sfe_IdNaglowka"), desc->szLinkColumn);
  // Without an owner a set cannot be opened.
  EXPECT_EQ(E_POINTER, header->GetRecordset(0, &rs));
}

// One counter serves the whole object: New gives the main row -1, the two detail rows get -2 and
// -3, and GetNextNewId answers -4. A temporary id is therefore unique across the sets, not only
// within one.
TEST_F(DataSets, TemporaryIdsCountDownAcrossAllSetsAndDetailRowsTakeTheirMastersKey) {
  Ref<TestObject> header(new TestObject());
  ASSERT_EQ(S_OK, header->New(factory_, _variant_t()));
  EXPECT_EQ(-1, static_cast<LONG>(header->Set(0)->GetCollect(_variant_t(L"sfn_Id"))));
  _variant_t first, second;
  ASSERT_EQ(S_OK, header->AddDetailRowEx(1, &first));
  ASSERT_EQ(S_OK, header->AddDetailRowEx(1, &second));
  EXPECT_EQ(-2, first.lVal);
  EXPECT_EQ(-3, second.lVal);
  LONG next = 0;
  EXPECT_EQ(S_OK, header->GetNextNewId(&next));
  EXPECT_EQ(-4, next);
  // The detail row was given no link by the caller; the value is the header's temporary key,
  // filled in when the row was added.
  EXPECT_EQ(-1, static_cast<LONG>(header->Set(1)->GetCollect(_variant_t(L"sfe_IdNaglowka"))));
  EXPECT_EQ(E_FAIL, header->AddDetailRow(0));  // the main set is no detail set
  EXPECT_EQ(2, RowCount(header, 1));
}

TEST_F(DataSets, DeletingAMissingKeyFailsAndChangesNothing) {
  Ref<TestObject> header(new TestObject());
  ASSERT_EQ(S_OK, header->New(factory_, _variant_t()));
  // The failed call uses up no id: the row added next still gets -2, as the successful delete
  // below shows.
  EXPECT_EQ(E_FAIL, header->DeleteRow(1, V(-2)));  // empty set
  ASSERT_EQ(S_OK, header->AddDetailRow(1));
  EXPECT_EQ(E_FAIL, header->DeleteRow(1, V(77)));
  EXPECT_EQ(1, RowCount(header, 1));
  EXPECT_EQ(S_OK, header->DeleteRow(1, V(-2)));
  EXPECT_EQ(0, RowCount(header, 1));
}

// Builds two sendings, one with a single log row and one with two, so the counts after the delete
// tell which sending lost its rows.
TEST_F(DataSets, ADeletedRowTakesItsLinkedRowsWithItInMemoryAndInTheTable) {
  Ref<TestObject> header(new TestObject(kThreeLevels, 3));
  ASSERT_EQ(S_OK, header->New(factory_, _variant_t()));
  _variant_t kept, dropped;
  ASSERT_EQ(S_OK, header->AddDetailRowEx(1, &kept));
  // A new log row goes under the current sending, which is the one just added. The order of these
  // calls therefore decides the split: one log row for the first sending, two for the second.
  ASSERT_EQ(S_OK, header->AddDetailRow(2));
  ASSERT_EQ(S_OK, header->AddDetailRowEx(1, &dropped));
  ASSERT_EQ(S_OK, header->AddDetailRow(2));
  ASSERT_EQ(S_OK, header->AddDetailRow(2));
  EXPECT_EQ(3, RowCount(header, 2));
  ASSERT_EQ(S_OK, header->Save());
  EXPECT_EQ(2, Count(L"es_WysylkaElektroniczna"));
  EXPECT_EQ(3, Count(L"es_WysylkaElektronicznaLog"));

  // Save has replaced the temporary ids with keys from the table, so the ids returned by
  // AddDetailRowEx no longer find the rows. The key has to be read from the set again.
  ASSERT_EQ(S_OK, header->BeginEdit());
  _RecordsetPtr sendings = header->Set(1);
  // The last row is the second sending, the one with two log rows.
  sendings->MoveLast();
  const LONG storedDropped = static_cast<LONG>(sendings->GetCollect(_variant_t(L"sfw_Id")));
  ASSERT_EQ(S_OK, header->DeleteRow(1, V(storedDropped)));
  // Memory is checked before Save and the tables after it: of two sendings one is left, and of
  // three log rows only the one under the first sending.
  EXPECT_EQ(1, RowCount(header, 1));
  EXPECT_EQ(1, RowCount(header, 2));
  ASSERT_EQ(S_OK, header->Save());
  EXPECT_EQ(1, Count(L"es_WysylkaElektroniczna"));
  EXPECT_EQ(1, Count(L"es_WysylkaElektronicznaLog"));
  // The count of one alone would not show whose log row survived; this query proves it does not
  // belong to the deleted sending.
  EXPECT_EQ(0, static_cast<LONG>(Scalar(L"SELECT COUNT(*) FROM es_WysylkaElektronicznaLog WHERE sfwl_IdWysylki = " +
                                        std::to_wstring(storedDropped))));
  EXPECT_EQ(S_OK, header->EndEdit());
}

// Uses kKeptLog, where the sending set is VKT_SET_DEPENDENT_KEEP, so the delete that removed the
// log rows in the test above must leave them here.
TEST_F(DataSets, ARowOfASetOfKindThreeGoesAloneAndItsLinkIsTheOneGiven) {
  Ref<TestObject> header(new TestObject(kKeptLog, 3));
  ASSERT_EQ(S_OK, header->New(factory_, _variant_t()));
  _variant_t sending;
  // AddRowEx takes the link value from the caller. Here it is -1, the header's temporary key, and
  // it lands in sfw_IdNaglowka unchanged.
  ASSERT_EQ(S_OK, header->AddRowEx(1, V(-1), &sending));
  EXPECT_EQ(-1, static_cast<LONG>(header->Set(1)->GetCollect(_variant_t(L"sfw_IdNaglowka"))));
  ASSERT_EQ(S_OK, header->AddDetailRow(2));
  EXPECT_EQ(sending.lVal, static_cast<LONG>(header->Set(2)->GetCollect(_variant_t(L"sfwl_IdWysylki"))));
  // The log row stays in memory after this, although the sending its link names is gone.
  ASSERT_EQ(S_OK, header->DeleteRow(1, sending));
  EXPECT_EQ(0, RowCount(header, 1));
  EXPECT_EQ(1, RowCount(header, 2));
}

// The link runs the other way here: sfe_IdSprawozdania sits in the element row and has to follow
// the key of the dependent row, first the temporary one and then the stored one.
TEST_F(DataSets, AParentRowPointsAtItsNewRowUntilBothAreStored) {
  Ref<TestObject> element(new TestObject(kParentPoints, 2, 448));
  ASSERT_EQ(S_OK, element->New(factory_, _variant_t()));
  element->Set(0)->PutCollect(_variant_t(L"sfe_IdNaglowka"), V(1));
  _variant_t source;
  // The element already took -1, so the new row gets -2, and that id is written into the parent's
  // link column. The 0 passed as link does not end up there.
  ASSERT_EQ(S_OK, element->AddRowEx(1, V(0), &source));
  EXPECT_EQ(-2, source.lVal);
  element->Set(1)->PutCollect(_variant_t(L"sf_Nazwa"), _variant_t(L"Bilans 2019"));
  EXPECT_EQ(-2, static_cast<LONG>(element->Set(0)->GetCollect(_variant_t(L"sfe_IdSprawozdania"))));
  ASSERT_EQ(S_OK, element->Save());
  // The table assigns a positive key in place of -2. Both the stored element and the row still
  // held in memory must carry it, or the link would point at an id that exists nowhere.
  const LONG stored = static_cast<LONG>(Scalar(L"SELECT sf_Id FROM sf_Sprawozdanie"));
  EXPECT_GT(stored, 0);
  EXPECT_EQ(stored, static_cast<LONG>(Scalar(L"SELECT sfe_IdSprawozdania FROM es_SprawozdanieFinElement")));
  EXPECT_EQ(stored, static_cast<LONG>(element->Set(0)->GetCollect(_variant_t(L"sfe_IdSprawozdania"))));

  // Read back, the dependent set is found through the parent row's column.
  _variant_t id;
  EXPECT_EQ(S_OK, element->GetId(&id));
  Ref<TestObject> again(new TestObject(kParentPoints, 2, 448));
  ASSERT_EQ(S_OK, again->Load(factory_, id));
  EXPECT_EQ(std::wstring(L"Bilans 2019"),
            std::wstring(static_cast<_bstr_t>(again->Set(1)->GetCollect(_variant_t(L"sf_Nazwa")))));
}

TEST_F(DataSets, SwitchesTagsAndTheClassIdAreKept) {
  Ref<TestObject> object(new TestObject());
  LONG value = 0;
  EXPECT_EQ(S_OK, object->SetUserTagB(7));
  EXPECT_EQ(S_OK, object->GetUserTagB(&value));
  EXPECT_EQ(7, value);
  // A null output pointer is refused with different codes: E_POINTER for GetUserTagC, E_INVALIDARG
  // for GetUserTagA.
  EXPECT_EQ(E_POINTER, object->GetUserTagC(nullptr));
  EXPECT_EQ(E_INVALIDARG, object->GetUserTagA(nullptr));
  CLSID clsid{};
  EXPECT_EQ(S_OK, object->GetClassID(&clsid));
  EXPECT_EQ(esf_test::kTestClsid, clsid);
  EXPECT_EQ(S_OK, object->InterfaceSupportsErrorInfo(IID_IVktItem));
  // S_FALSE is a success code, so callers have to compare with S_OK; SUCCEEDED would take both
  // answers for yes.
  EXPECT_EQ(S_FALSE, object->InterfaceSupportsErrorInfo(IID_IVktDataSet));
  LONG id = 5;
  // The 5 set beforehand shows that the id is written as 0 even when the answer is S_FALSE.
  EXPECT_EQ(S_FALSE, object->GetItemId(&id));
  EXPECT_EQ(0, id);
  // The interfaces QueryInterface answers share one identity.
  IUnknown* a = nullptr;
  IUnknown* b = nullptr;
  ASSERT_EQ(S_OK, object->QueryInterface(IID_IVktItemView, reinterpret_cast<void**>(&a)));
  ASSERT_EQ(S_OK, a->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&b)));
  EXPECT_EQ(object->GetObjectUnknown(), b);
  a->Release();
  b->Release();
  IUnknown* c = nullptr;
  EXPECT_EQ(E_NOINTERFACE, object->QueryInterface(IID_IVktObjProperties, reinterpret_cast<void**>(&c)));
  EXPECT_EQ(nullptr, c);
}

}  // namespace
