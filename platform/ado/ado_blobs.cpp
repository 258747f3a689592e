// Large values in place: a blob of a table's row written, compared and read a piece at a time, without a
// second copy of it in memory.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/ado/ado_connection_impl.h"

namespace {
// Opens the blob of the table's row with that rowid and runs use(blob) on it, which answers an SQLite
// result code; a failure is the connection's error.
template <class Use>
[[nodiscard]] HRESULT WithOpenBlob(ado::ConnectionImpl* conn, const std::wstring& table, const std::wstring& column,
                                   LONGLONG rowid, bool write, Use use) {
  // Stays null when the open fails, which sqlite3_blob_close accepts as a no-op, so a single close
  // serves both outcomes.
  sqlite3_blob* blob = nullptr;
  int rc = sqlite3_blob_open(conn->db(), "main", ado::ToUtf8(table).c_str(), ado::ToUtf8(column).c_str(), rowid,
                             write ? 1 : 0, &blob);
  if (rc == SQLITE_OK) rc = use(blob);
  const int closed = sqlite3_blob_close(blob);
  // The first failure wins: the close's code counts when the open and use both succeeded. It must
  // still be looked at, because closing a written blob outside a transaction commits, and that
  // commit can fail.
  if (rc == SQLITE_OK) rc = closed;
  if (rc == SQLITE_OK) return S_OK;
  // The text is fetched once and goes to two places: the connection's own error list and the COM
  // error information that the caller's _com_error is built from.
  const std::wstring text = conn->SqliteError(rc);
  conn->errors().items.push_back({ado::HrFromSqlite(rc), text, ado::kConnectionSource, rc});
  return ado::Fail(ado::HrFromSqlite(rc), text, IID__Connection, ado::kConnectionSource);
}

// Null both for a connection that is not this library's and for one that has no open database, so
// callers need a single test before they use db().
ado::ConnectionImpl* BlobConnection(_Connection* connection) {
  ado::ConnectionImpl* conn = ado::ConnectionOf(connection);
  return conn && conn->db() ? conn : nullptr;
}

[[nodiscard]] HRESULT NoBlobConnection() {
  return ado::Fail(adErrInvalidConnection,
                   L"The connection cannot be used to perform this operation. It is either closed or invalid in "
                   L"this context.",
                   IID__Connection, ado::kConnectionSource);
}

// The same for the bytes (VT_ARRAY | VT_UI1) of the caller: use(blob, data, size).
template <class Use>
[[nodiscard]] HRESULT WithBlob(_Connection* connection, const std::wstring& table, const std::wstring& column,
                               LONGLONG rowid, const VARIANT& bytes, bool write, const wchar_t* badBytes, Use use) {
  ado::ConnectionImpl* conn = BlobConnection(connection);
  if (!conn) return NoBlobConnection();
  const BYTE* data = nullptr;
  size_t size = 0;
  // The bytes are unpacked before the blob is opened, so a value of the wrong type fails with
  // badBytes as its description and the database is not touched.
  const HRESULT hr = ReadByteArrayVariant(&bytes, &data, &size);
  if (FAILED(hr)) return ado::Fail(hr, badBytes, IID__Connection, ado::kConnectionSource);
  return WithOpenBlob(conn, table, column, rowid, write, [&](sqlite3_blob* blob) { return use(blob, data, size); });
}
}  // namespace

[[nodiscard]] HRESULT AdoWriteBlob(_Connection* connection, const std::wstring& table, const std::wstring& column,
                                   LONGLONG rowid, const VARIANT& bytes) {
  return WithBlob(connection, table, column, rowid, bytes, true, L"A blob is written from bytes.",
                  [](sqlite3_blob* blob, const BYTE* data, size_t size) {
                    // Incremental blob writing cannot change a value's length, so a stored value
                    // of another size is refused before a byte is written.
                    if (size_t(sqlite3_blob_bytes(blob)) != size) return SQLITE_MISMATCH;
                    // SQLite takes lengths and offsets as int. Pieces of 1 GiB keep each length
                    // within that, and the offsets fit because size equals sqlite3_blob_bytes,
                    // itself an int.
                    constexpr size_t kChunk = size_t(1) << 30;
                    int rc = SQLITE_OK;
                    for (size_t at = 0; rc == SQLITE_OK && at < size; at += kChunk)
                      rc = ado::BlobWrite(blob, data + at, int(std::min(kChunk, size - at)), int(at));
                    return rc;
                  });
}

[[nodiscard]] HRESULT AdoBlobEquals(_Connection* connection, const std::wstring& table, const std::wstring& column,
                                    LONGLONG rowid, const VARIANT& bytes, bool* equal) {
  // The answer is false from the start, so a failure, a different size or an early mismatch can
  // simply return.
  if (!equal) return E_POINTER;
  *equal = false;
  return WithBlob(connection, table, column, rowid, bytes, false, L"A blob is compared with bytes.",
                  [equal](sqlite3_blob* blob, const BYTE* data, size_t size) {
                    // A different length is an answer, not an error: the call succeeds with equal
                    // left false.
                    if (size_t(sqlite3_blob_bytes(blob)) != size) return SQLITE_OK;
                    // A block at a time: a whole signed statement read beside the one held would double it.
                    constexpr size_t kChunk = size_t(64) << 10;
                    // For 150,000 bytes the blocks are 65,536, 65,536 and 18,928. An empty value
                    // gets an empty buffer, skips the loop and compares equal.
                    std::vector<BYTE> piece(std::min(kChunk, size));
                    for (size_t at = 0; at < size; at += kChunk) {
                      const size_t n = std::min(kChunk, size - at);
                      const int rc = sqlite3_blob_read(blob, piece.data(), int(n), int(at));
                      if (rc != SQLITE_OK) return rc;
                      if (std::memcmp(piece.data(), data + at, n) != 0) return SQLITE_OK;
                    }
                    *equal = true;
                    return SQLITE_OK;
                  });
}

[[nodiscard]] HRESULT AdoReadBlob(_Connection* connection, const std::wstring& table, const std::wstring& column,
                                  LONGLONG rowid, size_t pieceSize,
                                  const std::function<bool(const BYTE*, size_t, size_t)>& use) {
  ado::ConnectionImpl* conn = BlobConnection(connection);
  if (!conn) return NoBlobConnection();
  // The upper bound keeps each piece's length within the int that sqlite3_blob_read takes; a zero
  // size would leave the loop below standing still.
  if (pieceSize == 0 || pieceSize > size_t(1) << 30 || !use) return E_INVALIDARG;
  return WithOpenBlob(conn, table, column, rowid, false, [&](sqlite3_blob* blob) {
    const size_t size = size_t(sqlite3_blob_bytes(blob));
    // One buffer is refilled for each piece, so the data given to use holds good during that call
    // alone; a caller that wants it later must copy it. Ten bytes with a pieceSize of 4 arrive as
    // 4, 4 and 2, each with total 10.
    std::vector<BYTE> piece(std::min(pieceSize, size));
    for (size_t at = 0; at < size; at += pieceSize) {
      const size_t n = std::min(pieceSize, size - at);
      const int rc = sqlite3_blob_read(blob, piece.data(), int(n), int(at));
      if (rc != SQLITE_OK) return rc;
      // A stop asked for by use counts as success, so the HRESULT does not tell a caller whether
      // the value was read to its end.
      if (!use(piece.data(), n, size)) return SQLITE_OK;
    }
    if (size == 0) use(nullptr, 0, 0);
    return SQLITE_OK;
  });
}
