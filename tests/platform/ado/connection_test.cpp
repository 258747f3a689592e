#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <thread>

#include "platform/ado/ado_internal.h"
#include "platform/ado/ado_stored.h"
#include "platform/ado/ado_transaction.h"
#include "tests/platform/ado/fixture.h"

namespace {

class AdoConnection : public AdoTest {
 protected:
  // Opens a new connection on the text; the HRESULT and the description of a failure.
  HRESULT OpenWith(const std::wstring& text, std::wstring* description = nullptr,
                   ConnectModeEnum mode = adModeUnknown) {
    _ConnectionPtr c;
    EXPECT_EQ(c.CreateInstance(CLSID_AdoConnection), S_OK);
    EXPECT_EQ(S_OK, c->put_Mode(mode));
    _bstr_t t(text.c_str());
    const HRESULT hr = c->raw_Open(t, nullptr, nullptr, -1);
    if (FAILED(hr) && description) {
      IErrorInfo* info = nullptr;
      BSTR d = nullptr;
      if (GetErrorInfo(0, &info) == S_OK) {
        EXPECT_EQ(S_OK, info->GetDescription(&d));
        info->Release();
      }
      *description = d ? d : L"";
      SysFreeString(d);
    }
    return hr;
  }
  HRESULT Try(_Connection* c, const std::wstring& sql) {
    _bstr_t t(sql.c_str());
    return c->raw_Execute(t, nullptr, adExecuteNoRecords, nullptr);
  }
};

TEST_F(AdoConnection, BadFilesFailWithTheirNameAndCreateNothing) {
  std::wstring why;
  const std::wstring missing = (dir_ / "missing.db").wstring();
  EXPECT_EQ(OpenWith(L"Data Source=" + missing, &why), ADO_E_OPENFAILED);
  EXPECT_NE(why.find(missing), std::wstring::npos) << Utf8(why.c_str());
  EXPECT_FALSE(std::filesystem::exists(missing));

  const std::filesystem::path text = dir_ / "notes.txt";
  std::ofstream(text) << "this is not a database, only some text that is long enough to have a header";
  EXPECT_EQ(OpenWith(L"Data Source=" + text.wstring(), &why), ADO_E_OPENFAILED);
  EXPECT_NE(why.find(text.wstring()), std::wstring::npos) << Utf8(why.c_str());

  EXPECT_EQ(OpenWith(L"Data Source=" + dir_.wstring(), &why), ADO_E_OPENFAILED);
  EXPECT_EQ(OpenWith(L"Data Source=x.db;Colour=blue", &why), adErrInvalidArgument);
  EXPECT_NE(why.find(L"Colour"), std::wstring::npos);
  EXPECT_EQ(OpenWith(L"Data Source=", &why), ADO_E_OPENFAILED);

  EXPECT_EQ(OpenWith(L"Data Source=" + missing + L";Create=yes"), S_OK);
  EXPECT_TRUE(std::filesystem::exists(missing));
}

// A connection that cannot have its date function (which the rewritten GETDATE() calls) is not opened:
// every statement that asks for today's date would fail on it later.
TEST_F(AdoConnection, AConnectionWithoutItsDateFunctionIsNotOpened) {
  const std::wstring file = (dir_ / "dates.db").wstring();
  setenv("ESF_FAIL_AT", "sqlite3_create_function_v2", 1);
  std::wstring why;
  const HRESULT hr = OpenWith(L"Data Source=" + file + L";Create=yes", &why);
  unsetenv("ESF_FAIL_AT");
  EXPECT_EQ(ADO_E_OPENFAILED, hr);
  EXPECT_NE(why.find(file), std::wstring::npos) << Utf8(why.c_str());
  EXPECT_EQ(OpenWith(L"Data Source=" + file), S_OK);
}

TEST_F(AdoConnection, ReadModeRefusesWrites) {
  Exec(L"CREATE TABLE t (a INT)");
  _ConnectionPtr c;
  ASSERT_EQ(c.CreateInstance(CLSID_AdoConnection), S_OK);
  EXPECT_EQ(S_OK, c->put_Mode(adModeRead));
  c->Open(L"Data Source=" + path_);
  EXPECT_EQ(Try(c, L"INSERT INTO t VALUES (1)"), DB_SEC_E_PERMISSIONDENIED);
  EXPECT_EQ(Try(c, L"SELECT a FROM t"), S_OK);
}

TEST_F(AdoConnection, ExecuteCountsRowsAndReportsSqlErrors) {
  Exec(L"CREATE TABLE t (id INT PRIMARY KEY, name NVARCHAR(20) NOT NULL)");
  _variant_t affected;
  conn_->Execute(L"INSERT INTO t VALUES (1, 'a'); INSERT INTO t VALUES (2, 'b'), (3, 'c')", &affected,
                 adExecuteNoRecords);
  EXPECT_EQ(Int(affected), 3);
  _RecordsetPtr rs = conn_->Execute(L"SELECT count(*) AS n FROM t");
  EXPECT_EQ(Int(rs, L"n"), 3);
  EXPECT_EQ(rs->GetLockType(), adLockReadOnly);
  EXPECT_EQ(conn_->Execute(L"DELETE FROM t WHERE id = 99")->GetState(), adStateClosed);

  EXPECT_EQ(Try(conn_, L"SELEC * FROM t"), DB_E_ERRORSINCOMMAND);
  ErrorsPtr errors = conn_->GetErrors();
  ASSERT_EQ(errors->GetCount(), 1);
  EXPECT_EQ(errors->GetItem(0L)->GetNumber(), DB_E_ERRORSINCOMMAND);
  EXPECT_EQ(L"Polecenie dla bazy danych ma błąd składni przy \"SELEC\": popraw zapytanie.",
            std::wstring(errors->GetItem(0L)->GetDescription()));

  // A duplicate key: the SQL error code with the reason naming the table and column.
  EXPECT_EQ(Try(conn_, L"INSERT INTO t VALUES (1, 'again')"), DB_E_ERRORSINCOMMAND);
  EXPECT_EQ(L"Tabela t ma już wiersz o tej samej wartości w kolumnie id: podaj inną wartość.",
            std::wstring(conn_->GetErrors()->GetItem(0L)->GetDescription()));
  EXPECT_EQ(Try(conn_, L"INSERT INTO t VALUES (4, NULL)"), DB_E_INTEGRITYVIOLATION);
  EXPECT_EQ(Try(conn_, L"SELECT 1"), S_OK);
  EXPECT_EQ(conn_->GetErrors()->GetCount(), 0);

  // The throwing form raises the same code.
  EXPECT_EQ(Raised([&] { Exec(L"INSERT INTO t VALUES (2, 'dup')"); }), DB_E_ERRORSINCOMMAND);
}

TEST_F(AdoConnection, TransactionsNestAndRollBack) {
  Exec(L"CREATE TABLE t (a INT)");
  EXPECT_EQ(conn_->BeginTrans(), 1);
  Exec(L"INSERT INTO t VALUES (1)");
  EXPECT_EQ(conn_->BeginTrans(), 2);
  Exec(L"INSERT INTO t VALUES (2)");
  conn_->RollbackTrans();  // only the inner level
  Exec(L"INSERT INTO t VALUES (3)");
  EXPECT_EQ(conn_->BeginTrans(), 2);
  Exec(L"INSERT INTO t VALUES (4)");
  conn_->CommitTrans();
  conn_->CommitTrans();
  EXPECT_EQ(Column(Query(L"SELECT a FROM t ORDER BY a"), L"a"), (std::vector<LONG>{1, 3, 4}));

  conn_->BeginTrans();
  Exec(L"DELETE FROM t");
  conn_->RollbackTrans();
  EXPECT_EQ(Query(L"SELECT a FROM t")->GetRecordCount(), 3);

  EXPECT_EQ(conn_->raw_CommitTrans(), adErrNoTransaction);
  EXPECT_EQ(conn_->raw_RollbackTrans(), adErrNoTransaction);

  // Closing with an open transaction rolls it back.
  conn_->BeginTrans();
  Exec(L"DELETE FROM t");
  conn_->Close();
  conn_ = Connect();
  EXPECT_EQ(Query(L"SELECT a FROM t")->GetRecordCount(), 3);
}

// The record of rows committed holds what the transaction kept: rows of a savepoint rolled back are not
// in it when the transaction around them commits.
TEST_F(AdoConnection, RowsOfASavepointRolledBackAreNotRecordedAsCommitted) {
  Exec(L"CREATE TABLE t (a INT)");
  ado::RecordStoredRows(true);
  conn_->BeginTrans();
  Exec(L"INSERT INTO t VALUES (1)");
  conn_->BeginTrans();
  Exec(L"INSERT INTO t VALUES (2)");
  conn_->BeginTrans();
  Exec(L"INSERT INTO t VALUES (3)");
  conn_->CommitTrans();
  conn_->RollbackTrans();  // the second level, the third's row with it
  conn_->BeginTrans();
  Exec(L"INSERT INTO t VALUES (4)");
  conn_->CommitTrans();
  conn_->CommitTrans();
  std::vector<int64_t> recorded;
  for (const ado::StoredRow& row : ado::StoredRows())
    if (row.table == "t") recorded.push_back(row.rowid);
  ado::RecordStoredRows(false);
  EXPECT_EQ(Column(Query(L"SELECT a FROM t ORDER BY rowid"), L"a"), (std::vector<LONG>{1, 4}));
  EXPECT_EQ(recorded, (std::vector<int64_t>{1, 2}));  // the rows of 1 and 4, each once
}

// A transaction a failure stopped ends in a rollback that never replaces that failure's error information: not
// when the rollback is refused, and not with the rollback's own when the failure left none.
TEST_F(AdoConnection, ARollbackAfterAFailureKeepsThatFailureTold) {
  Exec(L"CREATE TABLE t (a INT)");
  const auto told = [] {
    IErrorInfo* info = nullptr;
    BSTR description = nullptr;
    if (GetErrorInfo(0, &info) == S_OK) {
      EXPECT_EQ(S_OK, info->GetDescription(&description));
      info->Release();
    }
    const std::wstring text = description ? description : L"<none>";
    SysFreeString(description);
    return text;
  };
  const struct {
    const char* name;
    bool open;
    const wchar_t* failure;  // nullptr: the failure left no error information
  } cases[] = {
      {"open, told", true, L"the work failed"},
      {"none open, told", false, L"the work failed"},
      {"none open, nothing told", false, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.open) {
      conn_->BeginTrans();
      Exec(L"INSERT INTO t VALUES (1)");
    }
    if (c.failure)
      (void)ComSetErrorInfo(E_FAIL, c.failure);  // the failure being told; its code is the caller's to return
    else
      SetErrorInfo(0, nullptr);
    AdoRollbackKeepingError(conn_);
    EXPECT_EQ(told(), c.failure ? c.failure : L"<none>");
    EXPECT_EQ(Query(L"SELECT a FROM t")->GetRecordCount(), 0);
  }
  EXPECT_EQ(conn_->raw_RollbackTrans(), adErrNoTransaction);
}

// The tests' countdown makes the nth database call fail as a failing disk would. Each kind of call it
// counts fails with that cause in its error (not what the connection last said) and leaves the rows as
// they were.
TEST_F(AdoConnection, ACallMadeToFailIsToldByItsCause) {
  Exec(L"CREATE TABLE t (k INTEGER PRIMARY KEY, v INT, data VARBINARY)");
  Exec(L"INSERT INTO t VALUES (1, 1, zeroblob(2))");
  const std::wstring update = L"UPDATE t SET v = v + 1";
  _variant_t bytes;
  const BYTE two[] = {7, 7};
  ASSERT_EQ(S_OK, MakeByteArrayVariant(two, sizeof two, &bytes));
  const struct {
    const char* call;
    std::function<HRESULT()> run;
  } cases[] = {
      {"prepare", [&] { return Try(conn_, L"UPDATE t SET v = v + 2"); }},
      // A text run before is compiled already: its first counted call is the step.
      {"step", [&] { return Try(conn_, update); }},
      {"commit",
       [&] {
         conn_->BeginTrans();
         ado::FailNthCall(0);
         Exec(update);
         ado::FailNthCall(1);
         const HRESULT hr = conn_->raw_CommitTrans();
         conn_->RollbackTrans();
         return hr;
       }},
      {"blob write", [&] { return AdoWriteBlob(conn_, L"t", L"data", 1, bytes); }},
  };
  Exec(update);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    ado::FailNthCall(1);
    const HRESULT hr = c.run();
    ado::FailNthCall(0);
    EXPECT_EQ(hr, E_FAIL);
    IErrorInfo* info = nullptr;
    BSTR description = nullptr;
    if (GetErrorInfo(0, &info) == S_OK) {
      EXPECT_EQ(S_OK, info->GetDescription(&description));
      info->Release();
    }
    EXPECT_EQ(std::wstring(description ? description : L""),
              L"Nie udało się odczytać lub zapisać pliku bazy danych \"" + path_ +
                  L"\" (błąd dysku): sprawdź dysk i "
                  L"spróbuj ponownie.");
    SysFreeString(description);
    EXPECT_EQ(Text(Query(L"SELECT v || ':' || hex(data) FROM t")->GetCollect(_variant_t(0L))), L"2:0000");
  }
}

// Bytes written in place into a stored blob of their size; any other size, row or column fails and
// leaves the value as it was.
TEST_F(AdoConnection, BlobsAreWrittenInPlace) {
  Exec(L"CREATE TABLE b (k INTEGER PRIMARY KEY, data VARBINARY)");
  Exec(L"INSERT INTO b VALUES (1, zeroblob(3))");
  const BYTE three[] = {1, 2, 3}, two[] = {9, 9};
  _variant_t bytes, shorter;
  (void)MakeByteArrayVariant(three, sizeof three, &bytes);
  (void)MakeByteArrayVariant(two, sizeof two, &shorter);
  const auto stored = [this] { return Text(Query(L"SELECT hex(data) FROM b")->GetCollect(_variant_t(0L))); };
  EXPECT_EQ(AdoWriteBlob(conn_, L"b", L"data", 1, bytes), S_OK);
  EXPECT_EQ(stored(), L"010203");
  EXPECT_TRUE(FAILED(AdoWriteBlob(conn_, L"b", L"data", 1, shorter)));
  EXPECT_TRUE(FAILED(AdoWriteBlob(conn_, L"b", L"data", 2, bytes)));
  EXPECT_TRUE(FAILED(AdoWriteBlob(conn_, L"b", L"other", 1, bytes)));
  EXPECT_EQ(AdoWriteBlob(conn_, L"b", L"data", 1, _variant_t(L"text")), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(stored(), L"010203");
  conn_->Close();
  EXPECT_EQ(AdoWriteBlob(conn_, L"b", L"data", 1, bytes), adErrInvalidConnection);
  conn_ = Connect();
}

// A stored blob is read in pieces of the size asked for, in order, until the reader stops; an empty one
// gives one call without bytes; another row, column or type fails.
TEST_F(AdoConnection, BlobsAreReadInPieces) {
  Exec(L"CREATE TABLE b (k INTEGER PRIMARY KEY, data VARBINARY)");
  Exec(L"INSERT INTO b VALUES (1, x'0102030405'), (2, x''), (3, NULL)");
  struct Case {
    LONGLONG row;
    size_t piece, stopAfter;
    std::vector<std::vector<BYTE>> pieces;
  };
  const std::vector<Case> cases{
      {1, 2, 9, {{1, 2}, {3, 4}, {5}}},
      {1, 8, 9, {{1, 2, 3, 4, 5}}},
      {1, 2, 1, {{1, 2}}},
      {2, 4, 9, {{}}},
  };
  for (const Case& c : cases) {
    std::vector<std::vector<BYTE>> read;
    EXPECT_EQ(S_OK, AdoReadBlob(conn_, L"b", L"data", c.row, c.piece, [&](const BYTE* data, size_t size, size_t) {
                read.emplace_back(data, data + size);
                return read.size() < c.stopAfter;
              }));
    EXPECT_EQ(c.pieces, read) << c.row << " " << c.piece;
  }
  const auto none = [](const BYTE*, size_t, size_t) { return true; };
  EXPECT_TRUE(FAILED(AdoReadBlob(conn_, L"b", L"data", 3, 4, none)));
  EXPECT_TRUE(FAILED(AdoReadBlob(conn_, L"b", L"data", 4, 4, none)));
  EXPECT_TRUE(FAILED(AdoReadBlob(conn_, L"b", L"other", 1, 4, none)));
  EXPECT_EQ(E_INVALIDARG, AdoReadBlob(conn_, L"b", L"data", 1, 0, none));
  conn_->Close();
  EXPECT_EQ(AdoReadBlob(conn_, L"b", L"data", 1, 4, none), adErrInvalidConnection);
  conn_ = Connect();
}

// A stored blob is compared with bytes block by block: a difference in any block, or another length, is
// not equal, whatever the block it falls in.
TEST_F(AdoConnection, ABlobIsComparedWithBytesInEveryBlock) {
  Exec(L"CREATE TABLE b (k INTEGER PRIMARY KEY, data VARBINARY)");
  std::vector<BYTE> stored(200 * 1024 + 7);
  for (size_t i = 0; i < stored.size(); ++i) stored[i] = BYTE(i * 31 + 7);
  const auto bytes = [](const std::vector<BYTE>& b) {
    _variant_t v;
    (void)MakeByteArrayVariant(b.data(), b.size(), &v);
    return v;
  };
  Exec(L"INSERT INTO b VALUES (1, zeroblob(" + std::to_wstring(stored.size()) + L"))");
  ASSERT_EQ(S_OK, AdoWriteBlob(conn_, L"b", L"data", 1, bytes(stored)));
  const auto changedAt = [&](size_t at) {
    std::vector<BYTE> b = stored;
    b[at] ^= 1;
    return b;
  };
  const struct {
    const char* what;
    std::vector<BYTE> value;
    bool equal;
  } cases[] = {
      {"the same", stored, true},
      {"first byte", changedAt(0), false},
      {"last byte of a block", changedAt(64 * 1024 - 1), false},
      {"first of the next", changedAt(64 * 1024), false},
      {"last byte", changedAt(stored.size() - 1), false},
      {"one byte short", std::vector<BYTE>(stored.begin(), stored.end() - 1), false},
  };
  for (const auto& c : cases) {
    bool equal = !c.equal;
    EXPECT_EQ(S_OK, AdoBlobEquals(conn_, L"b", L"data", 1, bytes(c.value), &equal)) << c.what;
    EXPECT_EQ(c.equal, equal) << c.what;
  }
}

// A value kept in pieces: written a piece a statement (a shorter value leaves none of the longer one's
// pieces behind), read whole and a piece at a time in order, compared; NULL is no piece, anything but
// bytes one piece of itself.
TEST_F(AdoConnection, ValuesAreKeptInPieces) {
  Exec(L"CREATE TABLE r (k INTEGER PRIMARY KEY, a INT)");
  Exec(L"CREATE TABLE p (owner INT, n INT, data VARBINARY, PRIMARY KEY (owner, n))");
  const AdoPiecedColumn layout{L"r", L"k", L"v", L"p", L"owner", L"n", L"data", 2};
  const auto value = [](std::vector<BYTE> b) {
    _variant_t v;
    (void)MakeByteArrayVariant(b.data(), b.size(), &v);
    return v;
  };
  const auto pieces = [this](LONGLONG key) {
    return Text(Query(L"SELECT group_concat(n || ':' || hex(data), ' ') FROM (SELECT * FROM p WHERE owner = " +
                      std::to_wstring(key) + L" ORDER BY n)")
                    ->GetCollect(_variant_t(0L)));
  };
  ASSERT_EQ(S_OK, AdoWritePieces(conn_, layout, 1, value({1, 2, 3, 4, 5})));
  EXPECT_EQ(L"0:0102 1:0304 2:05", pieces(1));
  std::vector<std::vector<BYTE>> read;
  size_t total = 0;
  EXPECT_EQ(S_OK, AdoReadPieces(conn_, layout, 1, [&](const BYTE* data, size_t size, size_t all) {
              read.emplace_back(data, data + size);
              total = all;
              return true;
            }));
  EXPECT_EQ((std::vector<std::vector<BYTE>>{{1, 2}, {3, 4}, {5}}), read);
  EXPECT_EQ(5u, total);
  _variant_t whole;
  ASSERT_EQ(S_OK, AdoReadPieces(conn_, layout, 1, &whole));
  bool equal = false;
  EXPECT_EQ(S_OK, AdoPiecesEqual(conn_, layout, 1, whole, &equal));
  EXPECT_TRUE(equal);
  EXPECT_EQ(S_OK, AdoPiecesEqual(conn_, layout, 1, value({1, 2, 3, 4, 6}), &equal));
  EXPECT_FALSE(equal);
  EXPECT_EQ(S_OK, AdoPiecesEqual(conn_, layout, 1, value({1, 2, 3, 4}), &equal));
  EXPECT_FALSE(equal);

  // A piece longer than a run comes in runs, which together are the piece.
  AdoPiecedColumn wide = layout;
  wide.pieceSize = 150 * 1024;
  std::vector<BYTE> large(200 * 1024 + 3);
  for (size_t i = 0; i < large.size(); ++i) large[i] = BYTE(i % 251);
  ASSERT_EQ(S_OK, AdoWritePieces(conn_, wide, 2, value(large)));
  std::vector<size_t> runs;
  std::vector<BYTE> again;
  EXPECT_EQ(S_OK, AdoReadPieces(conn_, wide, 2, [&](const BYTE* data, size_t size, size_t all) {
              runs.push_back(size);
              again.insert(again.end(), data, data + size);
              return all == large.size();
            }));
  EXPECT_EQ((std::vector<size_t>{64 * 1024, 64 * 1024, 22 * 1024, 50 * 1024 + 3}), runs);
  EXPECT_EQ(large, again);
  size_t calls = 0;
  EXPECT_EQ(S_OK, AdoReadPieces(conn_, wide, 2, [&](const BYTE*, size_t, size_t) { return ++calls < 2; }));
  EXPECT_EQ(2u, calls);
  ASSERT_EQ(S_OK, AdoWritePieces(conn_, wide, 2, _variant_t()));

  ASSERT_EQ(S_OK, AdoWritePieces(conn_, layout, 1, value({7})));
  EXPECT_EQ(L"0:07", pieces(1));
  ASSERT_EQ(S_OK, AdoWritePieces(conn_, layout, 1, value({})));
  EXPECT_EQ(L"0:", pieces(1));
  ASSERT_EQ(S_OK, AdoWritePieces(conn_, layout, 1, _variant_t(L"tekst")));
  ASSERT_EQ(S_OK, AdoReadPieces(conn_, layout, 1, &whole));
  EXPECT_EQ(_variant_t(L"tekst"), whole);
  const auto none = [](const BYTE*, size_t, size_t) { return true; };
  EXPECT_EQ(DISP_E_TYPEMISMATCH, AdoReadPieces(conn_, layout, 1, none));
  _variant_t null;
  null.vt = VT_NULL;
  ASSERT_EQ(S_OK, AdoWritePieces(conn_, layout, 1, null));
  EXPECT_EQ(0, Query(L"SELECT COUNT(*) FROM p")->GetCollect(_variant_t(0L)).lVal);
  EXPECT_EQ(S_FALSE, AdoReadPieces(conn_, layout, 1, none));
  ASSERT_EQ(S_OK, AdoReadPieces(conn_, layout, 1, &whole));
  EXPECT_EQ(VT_NULL, whole.vt);
  EXPECT_EQ(S_OK, AdoPiecesEqual(conn_, layout, 1, null, &equal));
  EXPECT_TRUE(equal);
}

// The host hands out several connections on one file: a writer holding its transaction makes the
// others' writes fail after the busy time-out, while reads go on. The time-out is the connection's own: each
// refusal waits it (a busy machine only lengthens a wait) and names it; the clock bounds only a hang.
TEST_F(AdoConnection, LockedDatabaseFailsWithinTheBusyTimeout) {
  Exec(L"CREATE TABLE t (a INT)");
  Exec(L"INSERT INTO t VALUES (1)");
  _ConnectionPtr other = Connect(false, 300);
  conn_->BeginTrans();
  Exec(L"INSERT INTO t VALUES (2)");

  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Try(other, L"INSERT INTO t VALUES (3)"), DB_E_ABORTLIMITREACHED);
  LONG level = -1;
  EXPECT_EQ(other->raw_BeginTrans(&level), DB_E_ABORTLIMITREACHED);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_GE(elapsed, std::chrono::milliseconds(2 * 300));
  EXPECT_LT(elapsed, std::chrono::seconds(60));
  const std::wstring description(other->GetErrors()->GetItem(0L)->GetDescription());
  EXPECT_NE(description.find(path_), std::wstring::npos);
  EXPECT_NE(description.find(L"jest zajęta przez inne stanowisko lub program (czekano 300 ms)"), std::wstring::npos)
      << _com_util::ToUtf8(description);
  ASSERT_EQ(other->get_TransactionLevel(&level), S_OK);
  EXPECT_EQ(level, 0);

  // Readers see the committed state only.
  EXPECT_EQ(Query(L"SELECT a FROM t", adLockReadOnly, other)->GetRecordCount(), 1);
  conn_->CommitTrans();
  EXPECT_EQ(Try(other, L"INSERT INTO t VALUES (3)"), S_OK);
  EXPECT_EQ(Query(L"SELECT a FROM t")->GetRecordCount(), 3);
}

TEST_F(AdoConnection, ClosedConnectionRefusesWork) {
  conn_->Close();
  EXPECT_EQ(conn_->GetState(), adStateClosed);
  EXPECT_EQ(Try(conn_, L"SELECT 1"), adErrInvalidConnection);
  EXPECT_EQ(conn_->raw_Close(), adErrObjectClosed);
  EXPECT_EQ(Raised([&] { Query(L"SELECT 1"); }), adErrInvalidConnection);
}

TEST(AdoClasses, ProgIdsAndClassIds) {
  CLSID id;
  EXPECT_TRUE(AdoClassFromProgId(L"ADODB.Recordset", &id));
  EXPECT_EQ(id, MakeGuid("00000535-0000-0010-8000-00AA006D2EA4"));
  EXPECT_TRUE(AdoClassFromProgId(L"adodb.command.6.0", &id));
  EXPECT_EQ(id, CLSID_AdoCommand);
  EXPECT_FALSE(AdoClassFromProgId(L"ADODB.Stream", &id));
  void* p = nullptr;
  EXPECT_EQ(AdoCreateInstance(L"ADODB.Nothing", IID_IUnknown, &p), CLASS_E_CLASSNOTAVAILABLE);
  _RecordsetPtr rs;
  ASSERT_EQ(rs.CreateInstance(L"ADODB.Recordset"), S_OK);
  // The recordset travels as IDispatch and comes back by QueryInterface.
  IDispatch* disp = nullptr;
  ASSERT_EQ(rs->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&disp)), S_OK);
  _RecordsetPtr back(static_cast<IUnknown*>(disp));
  disp->Release();
  EXPECT_TRUE(back == rs.GetInterfacePtr());
  _ConnectionPtr none(static_cast<IUnknown*>(rs.GetInterfacePtr()));
  EXPECT_FALSE(none);
}

}  // namespace

namespace {

// A text run again runs on what the database holds then: new rows, new values bound, a changed table, and
// no read left open between runs to hold another connection's checkpoint back.
TEST_F(AdoConnection, TextsRunAgainSeeTheDatabaseAsItIsThen) {
  Exec(L"CREATE TABLE t (a INT)");
  const std::wstring count = L"SELECT count(*) AS n FROM t";
  EXPECT_EQ(Int(Query(count), L"n"), 0);
  Exec(L"INSERT INTO t VALUES (1)");
  EXPECT_EQ(Int(Query(count), L"n"), 1);

  _CommandPtr cmd;
  ASSERT_EQ(cmd.CreateInstance(CLSID_AdoCommand), S_OK);
  cmd->PutRefActiveConnection(conn_);
  cmd->PutCommandText(L"SELECT a FROM t WHERE a >= ?");
  cmd->GetParameters()->Append(cmd->CreateParameter(L"p", adInteger, adParamInput, 4, 0));
  EXPECT_EQ(cmd->Execute(nullptr, nullptr, adCmdText)->GetRecordCount(), 1);
  cmd->GetParameters()->GetItem(L"p")->PutValue(2);
  EXPECT_EQ(cmd->Execute(nullptr, nullptr, adCmdText)->GetRecordCount(), 0);

  const std::wstring all = L"SELECT * FROM t";
  EXPECT_EQ(Query(all)->GetFields()->GetCount(), 1);
  Exec(L"ALTER TABLE t ADD COLUMN b INT");
  EXPECT_EQ(Query(all)->GetFields()->GetCount(), 2);

  _ConnectionPtr other = Connect();
  _RecordsetPtr busy = Query(L"PRAGMA wal_checkpoint(TRUNCATE)", adLockReadOnly, other);
  EXPECT_EQ(Int(busy->GetCollect(0L)), 0);
}

// Before a step that needs megabytes, the connections this thread opened give back the pages they keep;
// what they read next is the same, and a connection of another thread keeps its own.
TEST_F(AdoConnection, ReleasingCachedPagesLeavesWhatIsReadAndOtherThreadsAlone) {
  Exec(L"CREATE TABLE t (b BLOB)");
  Exec(L"INSERT INTO t VALUES (randomblob(1048576))");
  const std::wstring read = L"SELECT hex(b) AS h FROM t";
  const auto cached = [](_Connection* c) {
    int used = 0, highest = 0;
    EXPECT_EQ(SQLITE_OK, sqlite3_db_status(ado::DatabaseOf(c), SQLITE_DBSTATUS_CACHE_USED, &used, &highest, 0));
    return used;
  };
  const std::wstring before = Text(Query(read)->GetCollect(L"h"));
  ASSERT_EQ(before.size(), 2u * 1048576);
  EXPECT_GT(cached(conn_), 256 << 10);

  int otherBefore = 0, otherAfter = 0;
  std::thread other([&] {
    _ConnectionPtr c = Connect();
    EXPECT_EQ(Text(Query(read, adLockReadOnly, c)->GetCollect(L"h")), before);
    otherBefore = cached(c);
    AdoReleaseCachedPages();  // this thread's: its own connection's pages go
    otherAfter = cached(c);
  });
  other.join();
  EXPECT_GT(otherBefore, 256 << 10);
  EXPECT_LT(otherAfter, 64 << 10);
  EXPECT_GT(cached(conn_), 256 << 10);  // the other thread's release left this one's

  AdoReleaseCachedPages();
  EXPECT_LT(cached(conn_), 64 << 10);
  EXPECT_EQ(Text(Query(read)->GetCollect(L"h")), before);
}

}  // namespace
