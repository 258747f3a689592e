// Values kept in pieces in a table of their own (AdoPiecedColumn): writing, reading and comparing them a
// piece at a time.
#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/ado/ado.h"
#include "platform/ado/ado_internal.h"
#include "platform/com/variant_util.h"

namespace {

// Keeps one value of a row as numbered pieces in a side table, and reads or compares it without
// first building the whole value where that can be avoided. The readers first take the shape of
// the pieces from one aggregate query (OpenShape), which settles null, wrong type and wrong size
// cheaply, and then walk the pieces in order with EachPiece, which checks the numbering again row
// by row. No pieces stands for null, while one empty piece stands for an empty byte array. Writing
// deletes the old pieces and inserts the new ones as separate statements, so making the two one
// unit is up to a transaction of the caller. Table and column names go into the SQL as they stand
// in the layout; the key and the data are bound.
const wchar_t kSource[] = L"ADODB.Connection";

// Owns a prepared statement, so the many early returns need no cleanup of their own. Finalizing a
// null statement does nothing, which covers a failed prepare. Do not copy one: both copies would
// finalize the same statement.
struct Statement {
  sqlite3_stmt* stmt = nullptr;
  ~Statement() { sqlite3_finalize(stmt); }
};

// A failure of SQLite, as the connection's error.
[[nodiscard]] HRESULT SqlFailure(_Connection* connection, int rc) {
  // One text and one mapped HRESULT go to both places: the connection's noted error, together with
  // SQLite's own code, and the error information of the answer.
  const std::wstring text = ado::SqliteErrorOf(connection, rc);
  ado::NoteError(connection, ado::HrFromSqlite(rc), text, rc);
  return ado::Fail(ado::HrFromSqlite(rc), text, IID__Connection, kSource);
}

[[nodiscard]] HRESULT Damaged(const AdoPiecedColumn& layout, LONGLONG key) {
  return ado::Fail(ADO_E_PIECESDAMAGED,
                   L"The pieces of the value of " + std::wstring(layout.column) + L" of the row " +
                       std::to_wstring(key) + L" of " + layout.table + L" are damaged: one is missing.",
                   IID__Connection, kSource);
}

// *hr is written only when null is returned, so the caller sets it to S_OK beforehand.
sqlite3* Database(_Connection* connection, HRESULT* hr) {
  sqlite3* db = ado::DatabaseOf(connection);
  if (!db)
    *hr = ado::Fail(adErrInvalidConnection,
                    L"The connection cannot be used to perform this operation. It is either closed or invalid in "
                    L"this context.",
                    IID__Connection, kSource);
  return db;
}

// s must not hold a statement yet, since its pointer is overwritten. The UTF-8 text may be a local
// because SQLite keeps no pointer to it after preparing.
int Prepare(sqlite3* db, const std::wstring& sql, Statement& s) {
  const std::string text = ado::ToUtf8(sql);
  return ado::Prepare(db, text.c_str(), int(text.size()), 0, &s.stmt, nullptr);
}

// How the row's pieces stand: how many, whether they are numbered 0 to count - 1 and all bytes, and their
// bytes together (lengths are read without the pieces' content).
struct Shape {
  // The defaults describe a row without pieces: whole and bytes stay true at a count of 0, so
  // callers test count on its own.
  sqlite3_int64 count = 0;
  bool whole = true;
  bool bytes = true;
  sqlite3_int64 size = 0;
};

// Judges the numbering from count, minimum and maximum: pieces 0, 1, 3 give count 3 and maximum 3,
// not 2, so they are not whole. Numbers 0, 0, 2 would pass here; EachPiece finds those on the
// walk.
int ReadShape(sqlite3* db, const AdoPiecedColumn& layout, LONGLONG key, Shape& shape) {
  Statement s;
  const std::wstring d(layout.data), n(layout.number);
  // TOTAL gives 0.0 over no rows and does not fail on integer overflow as SUM can. The last sum
  // counts the pieces that are not blobs. For text, length counts characters, so size is a byte
  // count only while bytes is true.
  int rc = Prepare(db,
                   L"SELECT COUNT(*), MIN(" + n + L"), MAX(" + n + L"), TOTAL(length(" + d + L")), SUM(typeof(" + d +
                       L") <> 'blob') FROM " + layout.pieces + L" WHERE " + layout.owner + L" = ?",
                   s);
  if (rc != SQLITE_OK) return rc;
  if ((rc = sqlite3_bind_int64(s.stmt, 1, key)) != SQLITE_OK) return rc;
  rc = ado::Step(s.stmt);
  if (rc != SQLITE_ROW) return rc;
  shape.count = sqlite3_column_int64(s.stmt, 0);
  // Over no rows MIN and MAX are NULL, which the test below would take for a damaged numbering.
  if (shape.count > 0)
    shape.whole = sqlite3_column_type(s.stmt, 1) == SQLITE_INTEGER && sqlite3_column_int64(s.stmt, 1) == 0 &&
                  sqlite3_column_type(s.stmt, 2) == SQLITE_INTEGER &&
                  sqlite3_column_int64(s.stmt, 2) == shape.count - 1;
  shape.size = sqlite3_int64(sqlite3_column_double(s.stmt, 3));
  shape.bytes = sqlite3_column_int64(s.stmt, 4) == 0;
  return SQLITE_OK;
}

// The connection's database and how the row's pieces stand, or the failure as the caller answers it.
[[nodiscard]] HRESULT OpenShape(_Connection* connection, const AdoPiecedColumn& layout, LONGLONG key, sqlite3** db,
                                Shape& shape) {
  HRESULT hr = S_OK;
  *db = Database(connection, &hr);
  if (!*db) return hr;
  const int rc = ReadShape(*db, layout, key, shape);
  return rc == SQLITE_OK ? S_OK : SqlFailure(connection, rc);
}

// Runs use(stmt) over the row's pieces in order, each checked to carry the number it should; a gap
// answers false through *whole. The statement's columns: the number, the piece's data, then (bySize) its
// rowid and length, the data then NULL, so that the step does not read it.
template <class Use>
int EachPiece(sqlite3* db, const AdoPiecedColumn& layout, LONGLONG key, bool* whole, Use use, bool bySize = false) {
  // A walk can end early with SQLITE_OK, either at a wrong number or because use answered false.
  // The caller therefore checks *whole and whatever its own callback recorded, besides the code
  // returned.
  Statement s;
  // The rowid form needs a pieces table that has rowids, as opening a blob by rowid does too.
  const std::wstring data = bySize ? L"NULL, rowid, length(" + std::wstring(layout.data) + L")" : layout.data;
  int rc = Prepare(db,
                   L"SELECT " + std::wstring(layout.number) + L", " + data + L" FROM " + layout.pieces + L" WHERE " +
                       layout.owner + L" = ? ORDER BY " + layout.number,
                   s);
  if (rc != SQLITE_OK) return rc;
  if ((rc = sqlite3_bind_int64(s.stmt, 1, key)) != SQLITE_OK) return rc;
  *whole = true;
  // With the rows ordered by number, comparing with a running count finds gaps and duplicates
  // alike: 0, 0, 2 fails at the second row, where 1 is expected.
  for (sqlite3_int64 expected = 0; (rc = ado::Step(s.stmt)) == SQLITE_ROW; ++expected) {
    if (sqlite3_column_type(s.stmt, 0) != SQLITE_INTEGER || sqlite3_column_int64(s.stmt, 0) != expected) {
      *whole = false;
      return SQLITE_OK;
    }
    if (!use(s.stmt)) return SQLITE_OK;
  }
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

}  // namespace

[[nodiscard]] HRESULT AdoWritePieces(_Connection* connection, const AdoPiecedColumn& layout, LONGLONG key,
                                     const VARIANT& value) {
  HRESULT hr = S_OK;
  sqlite3* db = Database(connection, &hr);
  if (!db) return hr;
  // A piece size of 0 would keep the loop below from ever advancing.
  if (layout.pieceSize == 0 || layout.pieceSize > size_t(1) << 30) return E_INVALIDARG;
  const VARIANT* v = value.vt == (VT_BYREF | VT_VARIANT) && value.pvarVal ? value.pvarVal : &value;
  Statement drop, insert;
  // The old pieces go first, so that a shorter new value leaves no tail of the longer one and the
  // numbers can start at 0 again.
  int rc = Prepare(db, L"DELETE FROM " + std::wstring(layout.pieces) + L" WHERE " + layout.owner + L" = ?", drop);
  if (rc == SQLITE_OK) rc = sqlite3_bind_int64(drop.stmt, 1, key);
  if (rc == SQLITE_OK) {
    rc = ado::Step(drop.stmt);
    if (rc == SQLITE_DONE) rc = SQLITE_OK;
  }
  if (rc != SQLITE_OK) return SqlFailure(connection, rc);
  // Null is stored as the absence of pieces, which the delete has just brought about.
  if (v->vt == VT_NULL || v->vt == VT_EMPTY) return S_OK;
  rc = Prepare(db,
               L"INSERT INTO " + std::wstring(layout.pieces) + L" (" + layout.owner + L", " + layout.number + L", " +
                   layout.data + L") VALUES (?, ?, ?)",
               insert);
  if (rc != SQLITE_OK) return SqlFailure(connection, rc);
  // Runs the one compiled insert again for another piece: reset, bind the three parameters, step.
  // The data is bound by the caller's function because a blob and a plain value bind differently.
  const auto put = [&](sqlite3_int64 number, const auto& bind) {
    // A failed step was answered when it failed; the reset repeats its code.
    (void)sqlite3_reset(insert.stmt);
    int r = sqlite3_bind_int64(insert.stmt, 1, key);
    if (r == SQLITE_OK) r = sqlite3_bind_int64(insert.stmt, 2, number);
    if (r == SQLITE_OK) r = bind();
    if (r == SQLITE_OK) r = ado::Step(insert.stmt);
    return r == SQLITE_DONE ? SQLITE_OK : r;
  };
  const BYTE* data = nullptr;
  size_t size = 0;
  // Whatever is not a readable byte array goes in as the single piece 0 in its own type, which is
  // why the readers let a lone piece be something other than a blob.
  if (v->vt != (VT_ARRAY | VT_UI1) || FAILED(ReadByteArrayVariant(v, &data, &size))) {
    rc = put(0, [&] { return ado::BindValue(insert.stmt, 3, *v); });
    if (rc == SQLITE_MISMATCH) return DISP_E_TYPEMISMATCH;
    return rc == SQLITE_OK ? S_OK : SqlFailure(connection, rc);
  }
  // The piece is bound where it lies: the statement copies it once, into its record.
  static const BYTE kEmpty = 0;
  sqlite3_int64 number = 0;
  size_t at = 0;
  // The body runs at least once, so an empty array writes one empty piece and stays distinct from
  // null. With a piece size of 4, 10 bytes become pieces 0, 1 and 2 of 4, 4 and 2 bytes.
  do {
    const size_t n = std::min(layout.pieceSize, size - at);
    // A null pointer would bind SQL NULL instead of an empty blob, hence the address of kEmpty.
    // SQLITE_STATIC requires the bytes to stay in place while bound; the caller's value outlives
    // the statement.
    rc = put(number++, [&] { return sqlite3_bind_blob64(insert.stmt, 3, n ? data + at : &kEmpty, n, SQLITE_STATIC); });
    at += n;
  } while (rc == SQLITE_OK && at < size);
  return rc == SQLITE_OK ? S_OK : SqlFailure(connection, rc);
}

[[nodiscard]] HRESULT AdoReadPieces(_Connection* connection, const AdoPiecedColumn& layout, LONGLONG key,
                                    VARIANT* value) {
  if (!value) return E_POINTER;
  // *value must be an initialized VARIANT. It stays VT_NULL on a failure and for a row without
  // pieces.
  VariantClear(value);
  value->vt = VT_NULL;
  sqlite3* db = nullptr;
  Shape shape;
  if (const HRESULT hr = OpenShape(connection, layout, key, &db, shape); FAILED(hr)) return hr;
  int rc = SQLITE_OK;
  if (shape.count == 0) return S_OK;
  if (!shape.whole || (shape.count > 1 && !shape.bytes)) return Damaged(layout, key);
  // The result is built aside and handed over by plain assignment at the end, which moves its
  // ownership; that is why out is cleared on the failing paths alone.
  VARIANT out;
  VariantInit(&out);
  if (shape.count == 1) {
    bool whole = true;
    rc = EachPiece(db, layout, key, &whole, [&](sqlite3_stmt* s) {
      ado::ReadColumnAs(s, 1, VT_VARIANT, &out, nullptr);
      return true;
    });
  } else {
    // The array's element count is a ULONG, so a longer total would be cut short by the cast
    // below.
    if (uint64_t(shape.size) > std::numeric_limits<ULONG>::max()) return E_OUTOFMEMORY;
    out.parray = SafeArrayCreateVector(VT_UI1, 0, ULONG(shape.size));
    if (!out.parray) return E_OUTOFMEMORY;
    out.vt = VT_ARRAY | VT_UI1;
    BYTE* bytes = static_cast<BYTE*>(out.parray->pvData);
    size_t at = 0;
    bool whole = true, fits = true;
    rc = EachPiece(db, layout, key, &whole, [&](sqlite3_stmt* s) {
      const size_t n = size_t(sqlite3_column_bytes(s, 1));
      // Compared with the room left rather than as at + n, so the sum cannot overflow and the copy
      // stays inside the array.
      if (n > size_t(shape.size) - at) return fits = false;
      if (n) std::memcpy(bytes + at, sqlite3_column_blob(s, 1), n);
      at += n;
      return true;
    });
    // The shape and the pieces come from two queries. If the pieces changed in between, the sizes
    // disagree, and a half-filled array must not be handed out.
    if (rc == SQLITE_OK && (!whole || !fits || at != size_t(shape.size))) {
      VariantClear(&out);
      return Damaged(layout, key);
    }
  }
  if (rc != SQLITE_OK) {
    VariantClear(&out);
    return SqlFailure(connection, rc);
  }
  *value = out;
  return S_OK;
}

// Hands the bytes to use in runs, with the run's length and the total size; use answers false to
// stop, which still returns S_OK. S_FALSE means there is no value. A failure can come after some
// runs were delivered, so the caller must discard those.
[[nodiscard]] HRESULT AdoReadPieces(_Connection* connection, const AdoPiecedColumn& layout, LONGLONG key,
                                    const std::function<bool(const BYTE*, size_t, size_t)>& use) {
  if (!use) return E_INVALIDARG;
  sqlite3* db = nullptr;
  Shape shape;
  if (const HRESULT hr = OpenShape(connection, layout, key, &db, shape); FAILED(hr)) return hr;
  int rc = SQLITE_OK;
  if (shape.count == 0) return S_FALSE;
  if (!shape.whole) return Damaged(layout, key);
  if (!shape.bytes) return DISP_E_TYPEMISMATCH;
  const size_t total = size_t(shape.size);
  size_t at = 0;
  bool whole = true, fits = true;
  // A piece is read a run at a time through the row's blob: taken whole, a piece of a megabyte would be a
  // copy of its own beside whatever its reader makes of it.
  constexpr size_t kRun = size_t(64) << 10;
  std::vector<BYTE> run;
  const std::string table = ado::ToUtf8(layout.pieces), column = ado::ToUtf8(layout.data);
  int read = SQLITE_OK;
  rc = EachPiece(
      db, layout, key, &whole,
      [&](sqlite3_stmt* s) {
        const sqlite3_int64 rowid = sqlite3_column_int64(s, 2);
        const size_t n = size_t(sqlite3_column_int64(s, 3));
        if (n > total - at) return fits = false;
        at += n;
        if (n == 0) return true;
        sqlite3_blob* blob = nullptr;
        read = sqlite3_blob_open(db, "main", table.c_str(), column.c_str(), rowid, 0, &blob);
        // The length came from the walk's own row; a blob of another length would make the offsets
        // below wrong.
        if (read == SQLITE_OK && size_t(sqlite3_blob_bytes(blob)) != n) read = SQLITE_CORRUPT;
        run.resize(std::min(kRun, n));
        bool more = true;
        // A piece of 150000 bytes is read as runs of 65536, 65536 and 18928. The buffer keeps its
        // size, and m cuts the last run.
        for (size_t done = 0; read == SQLITE_OK && more && done < n; done += run.size()) {
          const size_t m = std::min(run.size(), n - done);
          read = sqlite3_blob_read(blob, run.data(), int(m), int(done));
          if (read == SQLITE_OK) more = use(run.data(), m, total);
        }
        sqlite3_blob_close(blob);
        return read == SQLITE_OK && more;
      },
      true);
  // A failed blob read ends the walk with SQLITE_OK, so its code is carried out through read.
  if (rc == SQLITE_OK) rc = read;
  if (rc != SQLITE_OK) return SqlFailure(connection, rc);
  if (!whole || !fits) return Damaged(layout, key);
  // An empty value yields no runs, so use is called once with a null pointer and zeros to tell it
  // apart from a missing value.
  if (total == 0) use(nullptr, 0, 0);
  return S_OK;
}

// Null equals a row without pieces, and an empty array equals one empty piece. A value other than
// bytes, or damaged pieces, answers "not equal" with S_OK rather than an error.
[[nodiscard]] HRESULT AdoPiecesEqual(_Connection* connection, const AdoPiecedColumn& layout, LONGLONG key,
                                     const VARIANT& value, bool* equal) {
  if (!equal) return E_POINTER;
  *equal = false;
  sqlite3* db = nullptr;
  Shape shape;
  if (const HRESULT hr = OpenShape(connection, layout, key, &db, shape); FAILED(hr)) return hr;
  const VARIANT* v = value.vt == (VT_BYREF | VT_VARIANT) && value.pvarVal ? value.pvarVal : &value;
  int rc = SQLITE_OK;
  if (v->vt == VT_NULL || v->vt == VT_EMPTY) {
    *equal = shape.count == 0;
    return S_OK;
  }
  const BYTE* data = nullptr;
  size_t size = 0;
  // The total length is compared here, so values of different sizes are told apart without reading
  // any content.
  if (v->vt != (VT_ARRAY | VT_UI1) || FAILED(ReadByteArrayVariant(v, &data, &size)) || shape.count == 0 ||
      !shape.whole || !shape.bytes || size_t(shape.size) != size)
    return S_OK;
  size_t at = 0;
  bool whole = true, same = true;
  rc = EachPiece(db, layout, key, &whole, [&](sqlite3_stmt* s) {
    const size_t n = size_t(sqlite3_column_bytes(s, 1));
    // The bound is tested before memcmp, which keeps the comparison within the caller's bytes.
    same = n <= size - at && (n == 0 || std::memcmp(sqlite3_column_blob(s, 1), data + at, n) == 0);
    at += n;
    return same;
  });
  if (rc != SQLITE_OK) return SqlFailure(connection, rc);
  *equal = whole && same && at == size;
  return S_OK;
}
