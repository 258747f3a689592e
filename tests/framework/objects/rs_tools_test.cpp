// Recordset tools: a kept position comes back after a walk; walks visit every row and field in order.
#include "framework/objects/rs_tools.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// An in-memory recordset with the fields a, b, c, d and n rows (a = 1..n).
_RecordsetPtr Rows(int n) {
  _RecordsetPtr rs;
  EXPECT_EQ(S_OK, rs.CreateInstance(CLSID_AdoRecordset));
  FieldsPtr fields = rs->GetFields();
  // Fields appended before Open, with no source or connection, make a recordset that lives in
  // memory only.
  for (const wchar_t* name : {L"a", L"b", L"c", L"d"}) fields->Append(name, adInteger, 4, adFldUnspecified);
  rs->Open(vtMissing, vtMissing, adOpenStatic, adLockBatchOptimistic, adCmdUnspecified);
  for (int i = 1; i <= n; ++i) {
    rs->AddNew();
    rs->PutCollect(_variant_t(L"a"), _variant_t(i));
    rs->Update();
  }
  return rs;
}

// An element that does not offer the Fields interface is recorded as -1, so a wrong element shows
// up in the compared list.
void CollectA(void* context, IDispatch* element, void*) {
  auto* seen = static_cast<std::vector<LONG>*>(context);
  FieldsPtr fields(element);
  seen->push_back(fields ? static_cast<LONG>(fields->GetItem(_variant_t(L"a"))->GetValue()) : -1);
}

// The context gathers the names while the argument counts the calls, which shows that the walk
// hands on both pointers.
void CollectName(void* context, IDispatch* element, void* argument) {
  FieldPtr field(element);
  static_cast<std::vector<std::wstring>*>(context)->push_back(std::wstring(field->GetName()));
  ++*static_cast<int*>(argument);
}

// The walk moves the recordset's own cursor, which is why callers keep a CRsPosition around it.
std::vector<LONG> WalkAll(_Recordset* rs) {
  std::vector<LONG> seen;
  Tools::RS::CRsFunctor functor{&CollectA, &seen, nullptr};
  Tools::RS::WalkRows(Tools::RS::RowsBegin(rs), Tools::RS::RowsEnd(rs), functor);
  return seen;
}

TEST(RsTools, APositionComesBackAfterAWalk) {
  _RecordsetPtr rs = Rows(5);
  rs->PutAbsolutePosition(3);
  {
    CRsPosition kept(rs);
    EXPECT_EQ((std::vector<LONG>{1, 2, 3, 4, 5}), WalkAll(rs));
    kept.Restore();
  }
  EXPECT_EQ(3, rs->GetAbsolutePosition());
  EXPECT_EQ(3, static_cast<LONG>(rs->GetCollect(_variant_t(L"a"))));

  // Past the last row there is no row number to keep, so the position kept is adPosEOF.
  rs->MoveLast();
  rs->MoveNext();
  {
    CRsPosition kept(rs);
    EXPECT_EQ(adPosEOF, kept.Kept());
    WalkAll(rs);
    // Moves off the end, so that Restore has to do the work itself.
    rs->MoveFirst();
    kept.Restore();
  }
  EXPECT_TRUE(rs->GetadoEOF());

  // With no rows there is nowhere to move, and Restore must leave the recordset as it is.
  _RecordsetPtr empty = Rows(0);
  CRsPosition kept(empty);
  kept.Restore();
  EXPECT_TRUE(empty->GetadoEOF() && empty->GetBOF());
  EXPECT_TRUE(WalkAll(empty).empty());
}

TEST(RsTools, AFieldWalkVisitsEveryFieldInOrder) {
  _RecordsetPtr rs = Rows(1);
  std::vector<std::wstring> names;
  int calls = 0;
  Tools::RS::CRsFunctor functor{&CollectName, &names, &calls};
  Tools::RS::CRsCollectionRange range(rs->GetFields());
  Tools::RS::WalkFields(range.Begin(), functor);
  EXPECT_EQ(4, calls);
  EXPECT_EQ((std::vector<std::wstring>{L"a", L"b", L"c", L"d"}), names);
  // Fields are numbered from 0 to 3, so the end is one past the last.
  EXPECT_EQ(4, range.End().Index());
}

}  // namespace
