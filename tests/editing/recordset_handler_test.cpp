// The position tree and item list recordsets: ids, positions and levels after every structural change,
// the rows made with all positions, and the cells filled when a row is made.
#include "editing/recordset_handler.h"

#include <gtest/gtest.h>

#include "tests/editing/binding_tables.h"

namespace edit_test {
namespace {

const XmlDefPozycja& Pos(int32_t id) { return *FindPozycja(TestPositions(), id); }

// "Id:Position:IdXmlDef:ParentId:Level" of every row in display order.
std::vector<std::wstring> Rows(CRecordsetHandler& h) {
  std::vector<std::wstring> out;
  _RecordsetPtr rs = h.GetRecordset();
  if (!rs->GetRecordCount()) return out;
  for (rs->MoveFirst(); !rs->GetadoEOF(); rs->MoveNext()) {
    std::wstring row;
    for (const wchar_t* f : {kRsId, kRsPosition, kRsIdXmlDef, kRsParentId, kRsLevel})
      row += (row.empty() ? L"" : L":") + std::to_wstring(long(rs->GetCollect(f)));
    out.push_back(row);
  }
  return out;
}

_variant_t Cell(CRecordsetHandler& h, int32_t id, const wchar_t* field) {
  return h.GetRecordsetAtRow(id)->GetCollect(field);
}

TEST(RecordsetHandler, AllPositionsInPreOrderWithoutUserRows) {
  CRecordsetHandler h(true, &kTestTable);
  EXPECT_EQ(Rows(h), (std::vector<std::wstring>{L"1:1:1:0:1", L"2:2:11:1:2", L"3:3:2:0:1", L"4:4:3:0:1"}));
  // The fields: the bookkeeping first, then one per column that has one, named by its element.
  FieldsPtr fields = h.GetRecordset()->GetFields();
  std::vector<std::wstring> names;
  for (LONG i = 0; i < fields->GetCount(); ++i) names.push_back(std::wstring(fields->GetItem(i)->GetName()));
  EXPECT_EQ(names, (std::vector<std::wstring>{L"Id", L"Position", L"IdXmlDef", L"ParentId", L"Level", L"UserPos",
                                              L"Tytul", L"Tag", L"dtsf:KwotaA", L"dtsf:KwotaB"}));
}

TEST(RecordsetHandler, AddingShiftsTheRowsBelowAndAppendingShiftsNothing) {
  CRecordsetHandler h(false, &kTestTable);
  const int32_t first = h.AppendPositionRow(0, &Pos(3), false, false);
  EXPECT_EQ(Rows(h), (std::vector<std::wstring>{L"1:1:3:0:1"}));
  for (int i = 0; i < 4; ++i) h.AppendPositionRow(0, &Pos(3), false, false);
  // Position 3 of five rows: the rows at 3, 4 and 5 move to 4, 5 and 6.
  const int32_t inserted = h.AddPositionRow(3, 0, &Pos(1000), false, false);
  EXPECT_EQ(inserted, 6);
  EXPECT_EQ(Rows(h), (std::vector<std::wstring>{L"1:1:3:0:1", L"2:2:3:0:1", L"6:3:1000:0:1", L"3:4:3:0:1", L"4:5:3:0:1",
                                                L"5:6:3:0:1"}));
  h.AddPositionRow(7, first, &Pos(11), false, false);
  EXPECT_EQ(Rows(h).back(), L"7:7:11:1:2");
  // A parent that no row has leaves the row at the top level.
  h.AppendPositionRow(99, &Pos(11), false, false);
  EXPECT_EQ(Rows(h).back(), L"8:8:11:99:1");
}

TEST(RecordsetHandler, ChildrenFollowAnInsertedRow) {
  CRecordsetHandler h(true, &kTestTable);
  h.AddPositionRow(1, 0, &Pos(1), true, true);
  EXPECT_EQ(Rows(h), (std::vector<std::wstring>{L"5:1:1:0:1", L"6:2:11:5:2", L"1:3:1:0:1", L"2:4:11:1:2", L"3:5:2:0:1",
                                                L"4:6:3:0:1"}));
}

TEST(RecordsetHandler, DeletingASubtreeClosesTheGap) {
  CRecordsetHandler h(true, &kTestTable);
  const int32_t user = h.AddPositionRow(3, 2, &Pos(1000), false, false);  // under A1: level 3
  h.AddPositionRow(4, user, &Pos(1000), false, false);                    // level 4
  EXPECT_EQ(Rows(h)[3], L"6:4:1000:5:4");
  EXPECT_FALSE(h.DeleteSubtree(42));
  EXPECT_EQ(Rows(h).size(), 6u);
  EXPECT_TRUE(h.DeleteSubtree(1));  // A, A1 and the two user rows below
  EXPECT_EQ(Rows(h), (std::vector<std::wstring>{L"3:1:2:0:1", L"4:2:3:0:1"}));
  EXPECT_EQ(h.AppendPositionRow(0, &Pos(2), false, false), 5);  // the highest Id left + 1
}

TEST(RecordsetHandler, CellsOfANewRow) {
  CRecordsetHandler h(false, &kTestTable);
  const int32_t plain = h.AppendPositionRow(0, &Pos(1), false, false);
  const int32_t defaults = h.AppendPositionRow(0, &Pos(1), true, false);
  const int32_t deep =
      h.AppendPositionRow(h.AppendPositionRow(defaults, &Pos(11), true, false), &Pos(1000), true, false);
  // Title and tag always; the required amount only with defaults, the optional one never.
  EXPECT_EQ(std::wstring(_bstr_t(Cell(h, plain, L"Tytul"))), L"A");
  EXPECT_EQ(std::wstring(_bstr_t(Cell(h, plain, L"Tag"))), L"<dtsf:A>");
  EXPECT_EQ(Cell(h, plain, L"dtsf:KwotaA").vt, VT_NULL);
  EXPECT_EQ(Cell(h, defaults, L"dtsf:KwotaA").vt, VT_CY);
  EXPECT_EQ(Cell(h, defaults, L"dtsf:KwotaB").vt, VT_NULL);
  EXPECT_EQ(std::wstring(_bstr_t(Cell(h, deep, L"Tytul"))), L"      Pozycja użytkownika");
  EXPECT_TRUE(bool(Cell(h, deep, kRsUserPos)));

  // A required amount outside the row's mask stays empty even with defaults.
  static const std::vector<XmlDefPozycja> masked{
      pozycje::Pozycja(0, L"", L"tns:T", true, false, {5}),
      XmlDefPozycja(5, 1, L"E", L"dtsf:E", true, 0x1, false, false, true, {})};
  static const XmlDefTabela table{masked, TestColumns()};
  CRecordsetHandler m(true, &table);
  EXPECT_EQ(Cell(m, 1, L"dtsf:KwotaA").vt, VT_NULL);
}

TEST(RecordsetHandler, PositionOfARow) {
  CRecordsetHandler h(true, &kTestTable);
  EXPECT_EQ(h.GetRowPosition(0), &TestPositions()[0]);
  EXPECT_EQ(h.GetRowPosition(2), &Pos(11));
  EXPECT_EQ(h.GetRowPosition(9), nullptr);
  _RecordsetPtr rs = h.GetRecordsetAtRow(3);
  _variant_t none;
  none.vt = VT_NULL;
  rs->PutCollect(kRsIdXmlDef, none);
  rs->Update();
  EXPECT_EQ(h.GetRowPosition(3), nullptr);
  EXPECT_EQ(long(h.GetRecordsetAtRow(-1)->GetCollect(kRsId)), 4);
}

TEST(RecordsetHandler, ReplacedRecordsetIsTheHoldersFromThenOn) {
  CRecordsetHandler h(true, &kTestTable);
  CRecordsetHandler other(false, &kTestTable);
  other.AppendPositionRow(0, &Pos(2), false, false);
  h.ReplaceRecordset(other.GetRecordset());
  EXPECT_EQ(h.AppendPositionRow(0, &Pos(3), false, false), 2);
  EXPECT_EQ(Rows(other).size(), 2u);  // the rows are shared
  try {
    h.ReplaceRecordset(nullptr);
    ADD_FAILURE();
  } catch (const _com_error& e) {
    EXPECT_EQ(e.Error(), E_POINTER);
  }
}

TEST(ListHandler, IdsStayDenseFromOne) {
  const XmlDef& node = TestNodes()[10];
  CListHandler list(&node);
  EXPECT_EQ(list.AppendRow(), 1);
  for (int i = 0; i < 3; ++i) list.AppendRow();
  _RecordsetPtr rs = list.GetRecordsetAtRow(3);
  rs->PutCollect(L"dtsf:Opis", _variant_t(L"trzeci"));
  rs->Update();
  EXPECT_TRUE(list.DeleteRow(2));
  EXPECT_FALSE(list.DeleteRow(9));
  rs = list.GetRecordsetAtRow(2);
  EXPECT_EQ(std::wstring(_bstr_t(rs->GetCollect(L"dtsf:Opis"))), L"trzeci");
  EXPECT_EQ(long(list.GetRecordsetAtRow(-1)->GetCollect(kRsId)), 3);
  EXPECT_EQ(list.AddRowAt(1), 1);
  EXPECT_EQ(std::wstring(_bstr_t(list.GetRecordsetAtRow(3)->GetCollect(L"dtsf:Opis"))), L"trzeci");
  // The text columns start empty, the file column without bytes.
  EXPECT_EQ(std::wstring(_bstr_t(list.GetRecordsetAtRow(1)->GetCollect(L"dtsf:Opis"))), L"");
  EXPECT_EQ(list.GetRecordsetAtRow(1)->GetCollect(L"dtsf:Plik.dtsf:Zawartosc").vt, VT_NULL);
}

}  // namespace
}  // namespace edit_test
