/*
 * Checks the recordset from loading to writing back: field types, navigation, Find, Filter and
 * Sort, clones and copies, and edits under the writable lock types. Most tests fill a table
 * through Exec, open a recordset with Query and, where writing matters, read the table again
 * through a second Query, so that the cursor's own rows and the stored ones are told apart. An
 * edit runs from AddNew or PutCollect to Update; under adLockOptimistic that writes it, under
 * adLockBatchOptimistic it waits for UpdateBatch. Position, filter and pending edits carry over
 * from step to step within a test, so its steps cannot be reordered freely.
 */
#include <gtest/gtest.h>

#include <vector>

#include "tests/platform/ado/fixture.h"

namespace {

// Gives the tests a small tree table and a recordset built without any table. MakeTree is not part
// of the set-up: a test that needs the rows calls it before its first Query.
class AdoRecordset : public AdoTest {
 protected:
  // Tree-like rows as the in-memory trees hold them.
  void MakeTree() {
    // Rows 1 and 5 are roots, 2 and 3 are children of 1, and 4 is a child of 3. Position runs 1,
    // 2, 5, 4, 3 over the Ids, so sorting by it gives another order than the load. Only O'Brien
    // has a quote and a capital letter, which the tests of quoting and of case rely on.
    Exec(
        L"CREATE TABLE tree (Id INTEGER PRIMARY KEY, ParentId INT, Level INT, Position INT, Name NVARCHAR(40), "
        L"Wybrany BIT);"
        L"INSERT INTO tree VALUES (1, 0, 1, 1, 'root', 1), (2, 1, 2, 2, 'a', 0), (3, 1, 2, 5, 'O''Brien', 1),"
        L" (4, 3, 3, 4, 'c', 0), (5, 0, 1, 3, 'second', 1)");
  }
  // The fields have to be appended before Open, as an open recordset refuses new ones. Open gets
  // neither source nor connection, so the rows live in memory only and UpdateBatch has nowhere to
  // write. CreateInstance is checked with EXPECT because a gtest ASSERT cannot be used in a
  // function that returns a value.
  _RecordsetPtr Fabricated() {
    _RecordsetPtr rs;
    EXPECT_EQ(rs.CreateInstance(L"ADODB.Recordset"), S_OK);
    FieldsPtr f = rs->GetFields();
    f->Append(L"Id", adInteger, -1, adFldIsNullable);
    f->Append(L"Name", adVarChar, 5, adFldIsNullable);
    f->Append(L"Amount", adCurrency, -1, adFldIsNullable);
    f->Append(L"When", adDate, -1, adFldUpdatable);
    f->Append(L"Data", adLongVarBinary, -1, adFldIsNullable);
    rs->Open(vtMissing, vtMissing, adOpenStatic, adLockOptimistic, adOptionUnspecified);
    return rs;
  }
};

// A column's declared type decides the type of its field and values: REAL comes back as VT_R8 just
// like FLOAT. Only expr is declared without a type, and it takes the type of its value, 7, hence
// VT_I4.
TEST_F(AdoRecordset, DeclaredTypesDecideValueTypes) {
  Exec(
      L"CREATE TABLE types (k INTEGER PRIMARY KEY, i INT NOT NULL, b BIT, d DATETIME, m MONEY, nv NVARCHAR(30), "
      L"v VARCHAR(10), t TEXT, vb VARBINARY(100), img IMAGE, f FLOAT, r REAL, bi BIGINT, expr)");
  _CommandPtr cmd;
  ASSERT_EQ(cmd.CreateInstance(CLSID_AdoCommand), S_OK);
  cmd->PutRefActiveConnection(conn_);
  // Twelve placeholders for fourteen columns: k and expr are literals, so the parameters start at
  // i and end at bi.
  cmd->PutCommandText(L"INSERT INTO types VALUES (1, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 7)");
  DATE when;
  // A leap day two seconds before midnight: a slip in the calendar or in rounding would move it to
  // another day, and the range query below would miss it.
  ASSERT_TRUE(MakeOleDate(2020, 2, 29, 23, 59, 58, &when));
  // CY counts in ten-thousandths, so the integer is compared exactly, with no floating-point
  // rounding.
  CY amount;
  amount.int64 = 1234567;  // 123.4567
  const BYTE bytes[] = {0, 1, 2, 255};
  _variant_t blob;
  (void)MakeByteArrayVariant(bytes, sizeof bytes, &blob);
  // The parameters get empty names, so order alone ties a value to its placeholder; a new column
  // needs its value at the same place here. The last value, 2 to the power of 40, does not fit in
  // 32 bits and would be cut if it passed through VT_I4.
  const _variant_t values[] = {_variant_t(42),
                               _variant_t(true),
                               _variant_t(when, VT_DATE),
                               _variant_t(amount),
                               _variant_t(L"zażółć"),
                               _variant_t(L"abc"),
                               _variant_t(L"long text"),
                               blob,
                               blob,
                               _variant_t(2.5),
                               _variant_t(-1.25),
                               _variant_t(1LL << 40)};
  for (const _variant_t& v : values)
    cmd->GetParameters()->Append(cmd->CreateParameter(L"", adVariant, adParamInput, -1, v));
  cmd->Execute(nullptr, nullptr, adExecuteNoRecords);

  _RecordsetPtr rs = Query(L"SELECT * FROM types");
  struct Expect {
    const wchar_t* field;
    VARTYPE vt;
    DataTypeEnum type;
    LONG definedSize;
  };
  // The defined size is the declared length for NVARCHAR(30), VARCHAR(10) and VARBINARY(100), the
  // size in bytes for fixed types, and the largest LONG for TEXT and IMAGE, which declare no
  // length.
  const Expect expected[] = {
      {L"k", VT_I4, adInteger, 4},
      {L"i", VT_I4, adInteger, 4},
      {L"b", VT_BOOL, adBoolean, 2},
      {L"d", VT_DATE, adDate, 8},
      {L"m", VT_CY, adCurrency, 8},
      {L"nv", VT_BSTR, adVarWChar, 30},
      {L"v", VT_BSTR, adVarChar, 10},
      {L"t", VT_BSTR, adLongVarChar, 2147483647},
      {L"vb", VARTYPE(VT_ARRAY | VT_UI1), adVarBinary, 100},
      {L"img", VARTYPE(VT_ARRAY | VT_UI1), adLongVarBinary, 2147483647},
      {L"f", VT_R8, adDouble, 8},
      {L"r", VT_R8, adDouble, 8},
      {L"bi", VT_I8, adBigInt, 8},
      {L"expr", VT_I4, adInteger, 4},
  };
  FieldsPtr fields = rs->GetFields();
  ASSERT_EQ(fields->GetCount(), LONG(std::size(expected)));
  for (const Expect& e : expected) {
    FieldPtr f = fields->GetItem(e.field);
    EXPECT_EQ(f->GetValue().vt, e.vt) << Utf8(e.field);
    EXPECT_EQ(f->GetType(), e.type) << Utf8(e.field);
    EXPECT_EQ(f->GetDefinedSize(), e.definedSize) << Utf8(e.field);
  }
  EXPECT_EQ(Int(rs, L"i"), 42);
  EXPECT_EQ(rs->GetCollect(L"b").boolVal, VARIANT_TRUE);
  EXPECT_DOUBLE_EQ(rs->GetCollect(L"d").date, when);
  EXPECT_EQ(rs->GetCollect(L"m").cyVal.int64, 1234567);
  EXPECT_EQ(Text(rs, L"nv"), L"zażółć");
  EXPECT_EQ(rs->GetCollect(L"r").dblVal, -1.25);
  EXPECT_EQ(rs->GetCollect(L"bi").llVal, 1LL << 40);
  // Dates are stored as ISO text so that SQL compares them.
  EXPECT_EQ(Query(L"SELECT k FROM types WHERE d > '2020-02-29 23:00:00' AND d < '2020-03-01'")->GetRecordCount(), 1);

  EXPECT_EQ(fields->GetItem(L"i")->GetAttributes() & (adFldIsNullable | adFldMayBeNull), 0);
  // The updatable flag is set although this recordset, opened with Query's default lock, takes no
  // edits: the flag speaks of the column, not of the lock.
  EXPECT_EQ(fields->GetItem(L"nv")->GetAttributes() & (adFldIsNullable | adFldMayBeNull | adFldUpdatable),
            adFldIsNullable | adFldMayBeNull | adFldUpdatable);
  EXPECT_NE(fields->GetItem(L"k")->GetAttributes() & adFldKeyColumn, 0);
  EXPECT_EQ(std::wstring(fields->GetItem(2L)->GetName()), L"b");
  // The name is found without regard to case, and the size of a text is in characters: the six
  // letters count as 6, though they take 10 bytes in UTF-8 and 12 in UTF-16.
  EXPECT_EQ(fields->GetItem(L"NV")->GetActualSize(), 6);
}

TEST_F(AdoRecordset, NavigationAndItsErrors) {
  MakeTree();
  _RecordsetPtr rs = Query(L"SELECT * FROM tree ORDER BY Id");
  EXPECT_FALSE(rs->GetBOF());
  EXPECT_EQ(rs->GetRecordCount(), 5);
  EXPECT_EQ(rs->GetAbsolutePosition(), 1);
  // One step before the first row is allowed and parks the cursor at BOF. There a read raises, and
  // so does a further step the same way; the end of the rows behaves alike.
  rs->MovePrevious();
  EXPECT_TRUE(rs->GetBOF());
  EXPECT_EQ(rs->GetAbsolutePosition(), adPosBOF);
  EXPECT_EQ(Raised([&] { rs->GetCollect(L"Id"); }), adErrNoCurrentRecord);
  EXPECT_EQ(Raised([&] { rs->MovePrevious(); }), adErrNoCurrentRecord);
  rs->MoveLast();
  EXPECT_EQ(Int(rs, L"Id"), 5);
  rs->MoveNext();
  EXPECT_TRUE(rs->GetadoEOF());
  EXPECT_EQ(rs->GetAbsolutePosition(), adPosEOF);
  EXPECT_EQ(Raised([&] { rs->MoveNext(); }), adErrNoCurrentRecord);
  // Positions count from 1, and setting one brings the cursor back from EOF.
  rs->PutAbsolutePosition(3);
  EXPECT_EQ(Int(rs, L"Id"), 3);
  const _variant_t mark = rs->GetBookmark();
  EXPECT_EQ(mark.vt, VT_R8);
  // Two rows back from row 3 is row 1, so the bookmark has a real distance to cover when it is put
  // back.
  rs->Move(-2);
  EXPECT_EQ(Int(rs, L"Id"), 1);
  rs->PutBookmark(mark);
  EXPECT_EQ(Int(rs, L"Id"), 3);
  EXPECT_EQ(Raised([&] { rs->GetCollect(L"NoSuchField"); }), adErrItemNotFound);
  EXPECT_EQ(Raised([&] { rs->GetCollect(99L); }), adErrItemNotFound);
  EXPECT_EQ(Int(rs, L"Id"), 3);  // nothing moved
  // Query without a lock type gives a read-only recordset; the tests that edit have to pass one.
  EXPECT_EQ(Raised([&] { rs->PutCollect(L"Name", L"x"); }), adErrFeatureNotAvailable);

  _RecordsetPtr empty = Query(L"SELECT * FROM tree WHERE 1 = 0");
  EXPECT_TRUE(empty->GetBOF() && empty->GetadoEOF());
  EXPECT_EQ(empty->GetRecordCount(), 0);
  EXPECT_EQ(empty->GetFields()->GetItem(L"Level")->GetType(), adInteger);  // typed without rows
  // MoveFirst on an empty recordset does not raise, unlike the steps past BOF and EOF above; the
  // cursor just stays at EOF.
  empty->MoveFirst();
  EXPECT_TRUE(empty->GetadoEOF());

  Exec(L"INSERT INTO tree VALUES (6, 0, 1, 6, 'later', 0)");
  EXPECT_EQ(rs->GetRecordCount(), 5);  // rows stay as loaded
  // Requery runs the query again on the same object, which is how the row inserted above comes
  // into view.
  rs->Requery();
  EXPECT_EQ(rs->GetRecordCount(), 6);
  rs->Close();
  EXPECT_EQ(Raised([&] { rs->MoveFirst(); }), adErrObjectClosed);
}

TEST_F(AdoRecordset, FindSearchesFromTheCurrentRow) {
  MakeTree();
  _RecordsetPtr rs = Query(L"SELECT * FROM tree ORDER BY Id", adLockBatchOptimistic);
  // Without a skip the search begins with the current row itself, here row 1.
  rs->Find(L"Id = 3");
  EXPECT_EQ(Int(rs, L"Id"), 3);
  // The end of the subtree of row 3: the next row at its level or above, skipping the row itself.
  rs->Find(L"Level <= 2", 1, adSearchForward);
  // Row 4 has Level 3 and is passed over, row 5 has Level 1 and matches. Without the skip of 1 the
  // search would stop at row 3 itself, whose Level is 2.
  EXPECT_EQ(Int(rs, L"Id"), 5);
  rs->Find(L"Id = 2");  // behind the current row: not found
  EXPECT_TRUE(rs->GetadoEOF());
  // The failed search left the cursor at EOF, so it is put on a row before searching backward.
  // From row 5 the levels met are 1, 3 and 2, which ends at row 3.
  rs->MoveLast();
  rs->Find(L"Level=2", 0, adSearchBackward);
  EXPECT_EQ(Int(rs, L"Id"), 3);
  rs->MoveFirst();
  rs->Find(L"Name = 'o''brien'");  // texts compare without case
  EXPECT_EQ(Int(rs, L"Id"), 3);
  rs->MoveFirst();
  rs->Find(L"Name LIKE 'sec*'");
  EXPECT_EQ(Int(rs, L"Id"), 5);
  // An unknown field and a malformed criterion raise different errors, so a caller can tell a
  // wrong name from wrong syntax.
  EXPECT_EQ(Raised([&] { rs->Find(L"Nope = 1"); }), adErrItemNotFound);
  EXPECT_EQ(Raised([&] { rs->Find(L"Id = = 1"); }), adErrInvalidArgument);
  EXPECT_EQ(Raised([&] { rs->Find(L"Name = 'open"); }), adErrInvalidArgument);
}

TEST_F(AdoRecordset, FilterHidesRowsFromCountAndNavigation) {
  MakeTree();
  _RecordsetPtr rs = Query(L"SELECT * FROM tree ORDER BY Id", adLockBatchOptimistic);
  // Starts from the last row, so that landing on row 3 below is the filter's doing and not where
  // the cursor already stood.
  rs->MoveLast();
  rs->PutFilter(L"Level = 2 AND Position > 2");
  EXPECT_EQ(rs->GetRecordCount(), 1);
  EXPECT_EQ(Int(rs, L"Id"), 3);  // on the first visible row
  // The brackets matter: rows 2, 3 and 5 meet the first part and Wybrany drops row 2. With AND
  // binding first and no brackets, row 2 would stay.
  rs->PutFilter(L"(ParentId = 1 OR Id = 5) AND Wybrany = 1");
  EXPECT_EQ(Column(rs, L"Id"), (std::vector<LONG>{3, 5}));
  rs->MoveFirst();
  rs->Find(L"Id = 1");
  EXPECT_TRUE(rs->GetadoEOF());  // hidden rows are not found
  // Row 3 matches by its capital O alone, so LIKE ignores case as well.
  rs->PutFilter(L"Name LIKE '%o%'");
  EXPECT_EQ(Column(rs, L"Id"), (std::vector<LONG>{1, 3, 5}));
  // Comparing with NULL here asks whether there is a value. In SQL the same comparison is never
  // true and would leave no rows; here rows 2, 3 and 4 remain.
  rs->PutFilter(L"ParentId <> 0 AND Name <> NULL");
  EXPECT_EQ(rs->GetRecordCount(), 3);

  // The old filter is kept and put back, the empty text and adFilterNone clear it.
  const _variant_t old = rs->GetFilter();
  rs->PutFilter(L"Id = 4");
  EXPECT_EQ(rs->GetRecordCount(), 1);
  rs->PutFilter(old);
  EXPECT_EQ(rs->GetRecordCount(), 3);
  rs->PutFilter(L"");
  EXPECT_EQ(rs->GetRecordCount(), 5);
  rs->PutFilter(L"Id = 4");
  rs->PutFilter(_variant_t(0));
  EXPECT_EQ(rs->GetRecordCount(), 5);
  // With no filter set, GetFilter returns a number and not an empty text; code that keeps the old
  // filter should hold it as a variant.
  EXPECT_EQ(rs->GetFilter().vt, VT_I4);

  // A filter is checked in full before it replaces the current one, so a caller who catches the
  // error still has the view it had.
  EXPECT_EQ(Raised([&] { rs->PutFilter(L"Missing = 1"); }), adErrItemNotFound);
  EXPECT_EQ(Raised([&] { rs->PutFilter(L"Id = 1 AND"); }), adErrInvalidArgument);
  EXPECT_EQ(rs->GetRecordCount(), 5);  // a bad filter leaves the old one
}

TEST_F(AdoRecordset, SortOrdersTheView) {
  MakeTree();
  _RecordsetPtr rs = Query(L"SELECT * FROM tree", adLockBatchOptimistic);
  rs->PutSort(L"Position");
  EXPECT_EQ(Column(rs, L"Id"), (std::vector<LONG>{1, 2, 5, 4, 3}));
  rs->PutSort(L"Id DESC");
  EXPECT_EQ(Column(rs, L"Id"), (std::vector<LONG>{5, 4, 3, 2, 1}));
  // Level 1 holds rows 5 and 1 at positions 3 and 1, Level 2 rows 3 and 2 at positions 5 and 2,
  // Level 3 row 4. DESC applies to Position only, which gives 5, 1, 3, 2, 4.
  rs->PutSort(L"Level, Position DESC");
  EXPECT_EQ(Column(rs, L"Id"), (std::vector<LONG>{5, 1, 3, 2, 4}));
  // Filter and sort are independent: a new filter keeps the order, and clearing the sort further
  // down keeps the filter.
  rs->PutFilter(L"Level <= 2");
  EXPECT_EQ(Column(rs, L"Id"), (std::vector<LONG>{5, 1, 3, 2}));
  // Compared by character code, O'Brien would come before a and row 3 would lead.
  rs->PutSort(L"Name");  // texts ignore case
  EXPECT_EQ(Column(rs, L"Id"), (std::vector<LONG>{2, 3, 1, 5}));
  // An empty sort brings back the order in which the rows were loaded.
  rs->PutSort(L"");
  EXPECT_EQ(Column(rs, L"Id"), (std::vector<LONG>{1, 2, 3, 5}));
  EXPECT_EQ(Raised([&] { rs->PutSort(L"Nope DESC"); }), adErrItemNotFound);
}

TEST_F(AdoRecordset, ClonesShareRowsChangesAndDeletes) {
  MakeTree();
  _RecordsetPtr rs = Query(L"SELECT * FROM tree ORDER BY Id", adLockBatchOptimistic);
  // The filter is set before cloning to show that the clone takes over neither the filter nor the
  // position; the rows themselves are shared.
  rs->PutFilter(L"Level = 2");
  _RecordsetPtr clone = rs->Clone(adLockBatchOptimistic);
  EXPECT_EQ(clone->GetRecordCount(), 5);  // no filter on the clone
  EXPECT_EQ(Int(clone, L"Id"), 1);        // on its first row
  clone->Find(L"Id = 3");
  clone->PutCollect(L"Name", L"changed");
  clone->Update();
  rs->Find(L"Id = 3");
  EXPECT_EQ(Text(rs, L"Name"), L"changed");

  // A row deleted through the clone is gone for every cursor.
  rs->MoveFirst();
  EXPECT_EQ(Int(rs, L"Id"), 2);
  clone->MoveFirst();
  clone->Find(L"Id = 2");
  clone->Delete();
  EXPECT_EQ(rs->GetRecordCount(), 1);
  EXPECT_EQ(Raised([&] { rs->GetCollect(L"Id"); }), adErrNoCurrentRecord);  // it was rs's current row
  // The deleted row still marks the place, so the next move goes on to row 3 and not back to the
  // first row.
  rs->MoveNext();
  EXPECT_EQ(Int(rs, L"Id"), 3);
  EXPECT_EQ(clone->GetRecordCount(), 4);
  EXPECT_EQ(Column(clone, L"Id"), (std::vector<LONG>{1, 3, 4, 5}));
  _RecordsetPtr third = clone->Clone();
  EXPECT_EQ(third->GetRecordCount(), 4);

  // A row added through the original shows in the clone.
  rs->AddNew();
  rs->PutCollect(L"Id", 9);
  // Level 2 keeps the new row inside the filter of rs, which is needed for rs to find it again
  // below.
  rs->PutCollect(L"Level", 2);
  rs->Update();
  EXPECT_EQ(clone->GetRecordCount(), 5);
  clone->MoveFirst();
  clone->Find(L"Id = 9");
  EXPECT_FALSE(clone->GetadoEOF());
  // Bookmarks of one cursor find the row in the other.
  rs->MoveFirst();
  rs->Find(L"Id = 9");
  clone->PutBookmark(rs->GetBookmark());
  EXPECT_EQ(Int(clone, L"Id"), 9);

  // Deleting the current row leaves the cursor between rows: the next move goes on from there.
  clone->MoveFirst();
  // Row 1 goes here and row 2 went earlier, so the next row from this gap is 3.
  clone->Delete();
  EXPECT_FALSE(clone->GetBOF());
  EXPECT_EQ(clone->GetAbsolutePosition(), adPosUnknown);
  clone->MoveNext();
  EXPECT_EQ(Int(clone, L"Id"), 3);
  EXPECT_EQ(rs->GetRecordCount(), 2);  // rs filters Level = 2: rows 3 and 9
}

// A copy holds the rows as they stood, apart from later changes to either side: deleted rows left out,
// texts kept as read, bytes shared until the source's value changes. It is read-only and detached.
TEST_F(AdoRecordset, CopyOfRowsStandsApart) {
  MakeTree();
  Exec(L"CREATE TABLE blobs (Id INTEGER PRIMARY KEY, Data VARBINARY)");
  Exec(L"INSERT INTO blobs VALUES (1, x'0102'), (2, x'03')");
  _RecordsetPtr rs = Query(L"SELECT * FROM tree ORDER BY Id", adLockBatchOptimistic);
  rs->PutFilter(L"Level = 2");
  rs->Find(L"Id = 3");
  rs->Delete();
  _Recordset* raw = nullptr;
  ASSERT_EQ(AdoCopyRows(rs, &raw), S_OK);
  _RecordsetPtr copy(raw);
  // AdoCopyRows hands over a reference and the smart pointer takes one of its own, so the first is
  // released here; without that the copy would never be freed.
  raw->Release();
  // The filter of rs shows only row 2 by now, yet the copy has every row not deleted: it is taken
  // from the rows, not from the view.
  EXPECT_EQ(Column(copy, L"Id"), (std::vector<LONG>{1, 2, 4, 5}));
  EXPECT_EQ(copy->GetLockType(), adLockReadOnly);
  EXPECT_FALSE(copy->GetActiveConnection());
  copy->MoveFirst();
  rs->PutFilter(L"");
  rs->MoveFirst();
  rs->PutCollect(L"Name", L"changed");
  rs->Update();
  EXPECT_EQ(Text(copy, L"Name"), L"root");
  EXPECT_EQ(Raised([&] { copy->PutCollect(L"Name", L"x"); }), adErrFeatureNotAvailable);

  _RecordsetPtr blobs = Query(L"SELECT * FROM blobs ORDER BY Id", adLockBatchOptimistic);
  ASSERT_EQ(AdoCopyRows(blobs, &raw), S_OK);
  _RecordsetPtr blobCopy(raw);
  raw->Release();
  const BYTE other[] = {9};
  _variant_t changed;
  (void)MakeByteArrayVariant(other, sizeof other, &changed);
  // The cursor is on row 1, whose bytes are 01 02. The new value is one byte long, so both the
  // length and the second byte read from the copy would give away a value still shared.
  blobs->PutCollect(L"Data", changed);
  blobs->Update();
  const _variant_t kept = blobCopy->GetCollect(L"Data");
  const BYTE* data = nullptr;
  size_t size = 0;
  ASSERT_EQ(ReadByteArrayVariant(&kept, &data, &size), S_OK);
  ASSERT_EQ(size, 2u);
  EXPECT_EQ(data[1], 2);

  _RecordsetPtr closed;
  ASSERT_EQ(closed.CreateInstance(L"ADODB.Recordset"), S_OK);
  // raw still holds the address from the copy before, so the null below shows that a failing call
  // clears the result.
  EXPECT_EQ(AdoCopyRows(closed, &raw), adErrObjectClosed);
  EXPECT_EQ(raw, nullptr);
}

TEST_F(AdoRecordset, UpdateBatchWritesBackByKey) {
  MakeTree();
  // ParentId is left out of the query on purpose: the update must write only columns it has read
  // and leave the others as they are.
  _RecordsetPtr rs = Query(L"SELECT Id, Name, Level FROM tree ORDER BY Id", adLockBatchOptimistic);
  rs->Find(L"Id = 2");
  rs->PutCollect(L"Name", L"renamed");
  EXPECT_EQ(Text(rs->GetFields()->GetItem(L"Name")->GetOriginalValue()), L"a");
  // The edit of row 2 has no Update of its own; moving off the row ends it and keeps it pending
  // for the batch.
  rs->MoveNext();
  rs->Delete();
  rs->AddNew();
  rs->PutCollect(L"Name", L"new");
  rs->PutCollect(L"Level", 7);
  rs->Update();
  // Nothing is written before the batch update.
  EXPECT_EQ(Query(L"SELECT * FROM tree")->GetRecordCount(), 5);
  // The new row was given no Id, and it has none until the batch writes it and the number comes
  // back, one above the highest, 5.
  EXPECT_EQ(rs->GetCollect(L"Id").vt, VT_NULL);
  rs->UpdateBatch();
  EXPECT_EQ(Int(rs, L"Id"), 6);  // the database numbered the new row

  _RecordsetPtr check = Query(L"SELECT * FROM tree ORDER BY Id");
  EXPECT_EQ(Column(check, L"Id"), (std::vector<LONG>{1, 2, 4, 5, 6}));
  check->MoveFirst();
  check->Find(L"Id = 2");
  EXPECT_EQ(Text(check, L"Name"), L"renamed");
  EXPECT_EQ(Int(check, L"ParentId"), 1);  // columns not selected stay
  check->MoveLast();
  EXPECT_EQ(Text(check, L"Name"), L"new");
  EXPECT_EQ(Int(check, L"Level"), 7);

  // A batch that fails writes nothing and keeps its rows pending.
  rs->MoveFirst();
  // This change is valid by itself. It shares a batch with a row whose Id is taken, so finding
  // root in the table afterwards shows that the whole batch was undone.
  rs->PutCollect(L"Name", L"first");
  rs->AddNew();
  rs->PutCollect(L"Id", 4);  // taken
  rs->Update();
  EXPECT_EQ(Raised([&] { rs->UpdateBatch(); }), DB_E_ERRORSINCOMMAND);
  check = Query(L"SELECT * FROM tree WHERE Id = 1");
  EXPECT_EQ(Text(check, L"Name"), L"root");
  // The refused row is still the last one. Correcting its Id and sending the batch again writes
  // both pending changes, with nothing entered anew.
  rs->MoveLast();
  rs->PutCollect(L"Id", 8);
  rs->UpdateBatch();
  check = Query(L"SELECT * FROM tree ORDER BY Id");
  EXPECT_EQ(Column(check, L"Id"), (std::vector<LONG>{1, 2, 4, 5, 6, 8}));
  check->MoveFirst();
  EXPECT_EQ(Text(check, L"Name"), L"first");

  // A row changed in the table meanwhile is not overwritten blindly.
  rs->MoveFirst();
  Exec(L"DELETE FROM tree WHERE Id = 1");
  rs->PutCollect(L"Name", L"late");
  // The update looks for its row by key and finds none, and that is reported instead of passing as
  // success.
  EXPECT_EQ(Raised([&] { rs->UpdateBatch(); }), DB_E_CONCURRENCYVIOLATION);
  // Drops the pending edit and brings back the value last written, first, not the one first
  // loaded.
  rs->CancelBatch();
  EXPECT_EQ(Text(rs, L"Name"), L"first");

  // Detached, a recordset keeps its changes until a connection is given back.
  rs->PutRefActiveConnection(nullptr);
  rs->Find(L"Id = 2");
  rs->PutCollect(L"Name", L"offline");
  // The failed call loses nothing: the same pending edit is written once the connection is back.
  EXPECT_EQ(Raised([&] { rs->UpdateBatch(); }), adErrInvalidConnection);
  rs->PutRefActiveConnection(conn_);
  rs->UpdateBatch();
  check = Query(L"SELECT Name FROM tree WHERE Id = 2");
  EXPECT_EQ(Text(check, L"Name"), L"offline");

  // Inside the caller's transaction the batch is part of it.
  conn_->BeginTrans();
  // The batch must join the open transaction and not commit on its own, or the rollback would
  // leave this name in the table.
  rs->PutCollect(L"Name", L"in transaction");
  rs->UpdateBatch();
  conn_->RollbackTrans();
  EXPECT_EQ(Text(Query(L"SELECT Name FROM tree WHERE Id = 2"), L"Name"), L"offline");
}

TEST_F(AdoRecordset, OptimisticRecordsetWritesEachUpdate) {
  Exec(
      L"CREATE TABLE cfg (vwcg_Section NVARCHAR(50), vwcg_User INT, vwcg_Data IMAGE, "
      L"PRIMARY KEY (vwcg_Section, vwcg_User))");
  _RecordsetPtr rs = Query(L"SELECT * FROM cfg WHERE vwcg_Section = 'grid' AND vwcg_User = 3", adLockOptimistic);
  ASSERT_TRUE(rs->GetBOF() && rs->GetadoEOF());
  rs->AddNew();
  rs->PutCollect(L"vwcg_Section", L"grid");
  rs->PutCollect(L"vwcg_User", 3);
  // Under this lock Update alone writes the row, with no UpdateBatch.
  rs->Update();
  EXPECT_EQ(Query(L"SELECT * FROM cfg")->GetRecordCount(), 1);
  // vwcg_User is part of the key and of the query's condition. The row can still be written under
  // its new key, and it stays in the recordset though it no longer matches the condition.
  rs->PutCollect(L"vwcg_User", 4);
  rs->MoveFirst();  // a move ends the edit: written at once
  EXPECT_EQ(Int(Query(L"SELECT vwcg_User FROM cfg"), L"vwcg_User"), 4);
  rs->Delete();
  EXPECT_EQ(Query(L"SELECT * FROM cfg")->GetRecordCount(), 0);

  // Rows of no one table cannot be written: the update fails instead of being kept back silently.
  rs = Query(L"SELECT 'grid' AS vwcg_Section, 5 AS vwcg_User", adLockOptimistic);
  rs->PutCollect(L"vwcg_User", 6);
  EXPECT_EQ(Raised([&] { rs->Update(); }), E_FAIL);
  // The failed Update leaves the edit in place, so it has to be cancelled before the loaded value,
  // 5, shows again.
  rs->CancelUpdate();
  EXPECT_EQ(Int(rs, L"vwcg_User"), 5);
}

// A table made again with another key is written with its new key: a
// new row takes the table's row id only while the key is that one column (-1: none taken).
TEST_F(AdoRecordset, KeyColumnsFollowTheTablesSchema) {
  const auto added = [&] {
    // The condition matches no row and serves only to get the columns. The query text is the same
    // for both tables, so key columns remembered from the first one would show in the second
    // result.
    _RecordsetPtr rs = Query(L"SELECT a, b, note FROM keyed WHERE 1 = 0", adLockOptimistic);
    rs->AddNew();
    rs->PutCollect(L"b", 2);
    rs->PutCollect(L"note", L"x");
    rs->Update();
    const _variant_t a = rs->GetCollect(L"a");
    return a.vt == VT_NULL ? -1L : long(a);
  };
  Exec(L"CREATE TABLE keyed (a INTEGER PRIMARY KEY, b INT, note NVARCHAR(10))");
  EXPECT_EQ(added(), 1);
  Exec(L"DROP TABLE keyed");
  // With a key of two columns, a is an ordinary column that nothing fills, so it stays null and
  // the lambda gives -1.
  Exec(L"CREATE TABLE keyed (a INT, b INT, note NVARCHAR(10), PRIMARY KEY (a, b))");
  EXPECT_EQ(added(), -1);
}

TEST_F(AdoRecordset, BinaryValuesRoundTrip) {
  Exec(L"CREATE TABLE files (id INTEGER PRIMARY KEY, body VARBINARY, note NVARCHAR(10))");
  std::vector<BYTE> data(70000);
  // The pattern repeats every 256 bytes, and 40000 is no multiple of that: the second chunk starts
  // with 192, the first with 0, so chunks joined in the wrong order would be noticed.
  for (size_t i = 0; i < data.size(); ++i) data[i] = BYTE(i * 7);
  // This byte would be 35. A zero near the start would cut the value short if it were handled as
  // text.
  data[5] = 0;
  _RecordsetPtr rs = Query(L"SELECT * FROM files", adLockBatchOptimistic);
  rs->AddNew();
  _variant_t first, second;
  (void)MakeByteArrayVariant(data.data(), 40000, &first);
  (void)MakeByteArrayVariant(data.data() + 40000, data.size() - 40000, &second);
  FieldPtr body = rs->GetFields()->GetItem(L"body");
  // Chunks add up on the field of the row being edited: 40000 bytes, then the other 30000.
  body->AppendChunk(first);
  body->AppendChunk(second);
  // Starting another row ends the edit of the first without an Update, and the UpdateBatch below
  // likewise takes in the row still being edited.
  rs->AddNew();
  _variant_t empty;
  (void)MakeByteArrayVariant(nullptr, 0, &empty);
  // An empty byte array is a value and not null: it has to come back as an array of size 0.
  rs->PutCollect(L"body", empty);
  rs->UpdateBatch();

  rs = Query(L"SELECT * FROM files ORDER BY id");
  _variant_t back = rs->GetCollect(L"body");
  ASSERT_EQ(back.vt, VT_ARRAY | VT_UI1);
  const BYTE* got = nullptr;
  size_t size = 0;
  ASSERT_EQ(ReadByteArrayVariant(&back, &got, &size), S_OK);
  ASSERT_EQ(size, data.size());
  EXPECT_TRUE(std::equal(data.begin(), data.end(), got));
  EXPECT_EQ(rs->GetFields()->GetItem(L"body")->GetActualSize(), LONG(data.size()));
  // A plain VARIANT does not free what it holds, so it is cleared by hand, and only after the
  // bytes have been compared.
  VARIANT chunk;
  ASSERT_EQ(rs->GetFields()->GetItem(L"body")->raw_GetChunk(10, &chunk), S_OK);
  ASSERT_EQ(ReadByteArrayVariant(&chunk, &got, &size), S_OK);
  EXPECT_EQ(size, 10u);
  EXPECT_EQ(got[1], data[1]);
  VariantClear(&chunk);
  rs->MoveNext();
  back = rs->GetCollect(L"body");
  ASSERT_EQ(back.vt, VT_ARRAY | VT_UI1);
  EXPECT_EQ(rs->GetFields()->GetItem(L"body")->GetActualSize(), 0);
  // Text does not go into a binary field.
  rs = Query(L"SELECT * FROM files", adLockBatchOptimistic);
  EXPECT_EQ(Raised([&] { rs->PutCollect(L"body", L"text"); }), DB_E_ERRORSOCCURRED);
}

TEST_F(AdoRecordset, RecordsetBuiltFieldByField) {
  _RecordsetPtr rs = Fabricated();
  EXPECT_EQ(rs->GetFields()->GetCount(), 5);
  EXPECT_TRUE(rs->GetBOF() && rs->GetadoEOF());
  rs->AddNew();
  rs->PutCollect(L"Id", L"12");  // converted to the field's type
  EXPECT_EQ(rs->GetCollect(L"Id").vt, VT_I4);
  EXPECT_EQ(Raised([&] { rs->PutCollect(L"Id", L"letters"); }), DB_E_ERRORSOCCURRED);
  EXPECT_EQ(Int(rs, L"Id"), 12);  // the bad value changed nothing
  // Name was appended with a size of 5: short just fits, while a longer text is refused and not
  // cut.
  EXPECT_EQ(Raised([&] { rs->PutCollect(L"Name", L"too long"); }), DB_E_ERRORSOCCURRED);
  rs->PutCollect(L"Name", L"short");
  rs->PutCollect(L"Amount", 2.5);
  EXPECT_EQ(rs->GetCollect(L"Amount").vt, VT_CY);
  rs->PutCollect(L"When", AdoNull());
  rs->Update();
  rs->AddNew();
  rs->PutCollect(L"Id", 13);
  // Cancelling a row that was never updated removes it and puts the cursor back on the row before,
  // 12.
  rs->CancelUpdate();
  EXPECT_EQ(rs->GetRecordCount(), 1);
  EXPECT_EQ(Int(rs, L"Id"), 12);
  EXPECT_EQ(Raised([&] { rs->UpdateBatch(); }), adErrInvalidConnection);

  _RecordsetPtr again;
  ASSERT_EQ(again.CreateInstance(CLSID_AdoRecordset), S_OK);
  again->GetFields()->Append(L"Id", adInteger, -1, adFldUnspecified);
  // Field names are unique without regard to case, as they are looked up, so ID collides with Id
  // even with another type.
  EXPECT_EQ(Raised([&] { again->GetFields()->Append(L"ID", adVarChar, 10, 0); }), adErrObjectInCollection);
  again->Open(vtMissing, vtMissing, adOpenUnspecified, adLockUnspecified, -1);
  // Opened without a lock type, a recordset built by hand takes batch edits, unlike one from
  // Query.
  EXPECT_EQ(again->GetLockType(), adLockBatchOptimistic);
  EXPECT_EQ(Raised([&] { again->GetFields()->Append(L"Late", adInteger, -1, 0); }), adErrObjectOpen);
  again->AddNew(L"Id", 5);
  again->Update();
  EXPECT_EQ(Int(again, L"Id"), 5);
}

// Rows, values and texts are kept in blocks that start small and grow: every count of rows across the blocks'
// bounds, texts longer than a block, rows wider than the first block and rows added to a shared store keep
// what was read and are found again by their bookmarks.
class AdoRecordsetBlocks : public AdoRecordset {
 protected:
  void SetUp() override {
    AdoRecordset::SetUp();
    // The recursive query numbers 4200 rows. A Note is the number, a colon and a run of x cut from
    // 40000 of them, which is enough for the longest, 20000.
    Exec(
        L"CREATE TABLE many (Id INTEGER PRIMARY KEY, Note NVARCHAR(30000));"
        L"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4200) "
        L"INSERT INTO many SELECT i, i || ':' || substr(replace(hex(zeroblob(20000)), '0', 'x'), 1, "
        L"CASE WHEN i % 97 = 0 THEN 20000 WHEN i % 5 = 0 THEN 3000 ELSE i % 40 END) FROM n");
  }
  // Mirrors the CASE in SetUp and has to change with it, the order of the tests included: 485
  // divides by both 97 and 5 and gets 20000, 40 gets 3000, and 41 gives one x.
  static std::wstring Note(LONG i) {
    const size_t length = i % 97 == 0 ? 20000 : i % 5 == 0 ? 3000 : size_t(i % 40);
    return std::to_wstring(i) + L":" + std::wstring(length, L'x');
  }
};

TEST_F(AdoRecordsetBlocks, EveryCountOfRowsKeepsItsValues) {
  // The counts lie just below, on and just above powers of two such as 32 and 2048, where an error
  // of one at a block's edge would show, and end with the full table.
  for (LONG count : {1, 31, 32, 33, 64, 65, 100, 2047, 2048, 2049, 4097, 4200}) {
    SCOPED_TRACE(count);
    _RecordsetPtr rs = Query(L"SELECT * FROM many WHERE Id <= " + std::to_wstring(count) + L" ORDER BY Id");
    ASSERT_EQ(rs->GetRecordCount(), count);
    _variant_t middle;
    // Wrong rows are counted and checked once, so that a broken block gives one failure and not
    // thousands.
    LONG bad = 0;
    for (LONG i = 1; !rs->GetadoEOF(); ++i, rs->MoveNext()) {
      if (Int(rs, L"Id") != i || Text(rs, L"Note") != Note(i)) ++bad;
      // The middle row is 1 for a count of 1 and 1025 for 2049. Its bookmark is taken on the way
      // and used after the cursor has gone through all the rows.
      if (i == (count + 1) / 2) middle = rs->GetBookmark();
    }
    EXPECT_EQ(bad, 0);
    rs->PutBookmark(middle);
    EXPECT_EQ(Int(rs, L"Id"), (count + 1) / 2);
    rs->MoveLast();
    EXPECT_EQ(Text(rs, L"Note"), Note(count));
  }
}

TEST_F(AdoRecordsetBlocks, RowsWiderThanTheFirstBlock) {
  std::wstring columns = L"Id";
  // Adds 59 computed columns, each the Id plus its own number, so a value read from a neighbouring
  // column or row differs from the one expected.
  for (int c = 1; c < 60; ++c) columns += L", Id + " + std::to_wstring(c) + L" AS c" + std::to_wstring(c);
  _RecordsetPtr rs = Query(L"SELECT " + columns + L", Note FROM many WHERE Id <= 70 ORDER BY Id");
  ASSERT_EQ(rs->GetRecordCount(), 70);
  LONG bad = 0;
  for (LONG i = 1; !rs->GetadoEOF(); ++i, rs->MoveNext())
    if (Int(rs, L"Id") != i || Int(rs, L"c59") != i + 59 || Text(rs, L"Note") != Note(i)) ++bad;
  EXPECT_EQ(bad, 0);
}

TEST_F(AdoRecordsetBlocks, RowsAddedToASharedStoreLeaveTheOthersInPlace) {
  _RecordsetPtr rs = Query(L"SELECT * FROM many WHERE Id <= 20 ORDER BY Id", adLockBatchOptimistic);
  _RecordsetPtr clone = rs->Clone(adLockBatchOptimistic);
  clone->Find(L"Id = 14");
  const _variant_t mark = clone->GetBookmark();
  // The store grows from 20 rows to 2100 while the clone stands on row 14; neither its current row
  // nor the bookmark taken before may be disturbed.
  for (LONG i = 21; i <= 2100; ++i) {
    rs->AddNew();
    rs->PutCollect(L"Id", i);
    rs->PutCollect(L"Note", Note(i).c_str());
    rs->Update();
  }
  EXPECT_EQ(Text(clone, L"Note"), Note(14));  // the clone's current row, read again
  ASSERT_EQ(clone->GetRecordCount(), 2100);
  LONG bad = 0;
  clone->MoveFirst();
  for (LONG i = 1; !clone->GetadoEOF(); ++i, clone->MoveNext())
    if (Int(clone, L"Id") != i || Text(clone, L"Note") != Note(i)) ++bad;
  EXPECT_EQ(bad, 0);
  clone->PutBookmark(mark);
  EXPECT_EQ(Int(clone, L"Id"), 14);
}

}  // namespace
