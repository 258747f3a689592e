#include "host/data/host_database.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/data/sql_util.h"
#include "interfaces/stored_parts.h"
#include "platform/ado/sqlite_reasons.h"
#include "platform/base/clock.h"
#include "platform/base/disk_reserve.h"
#include "platform/com/comdef.h"

namespace esf::host {
namespace {

using _com_util::FromUtf8;
using _com_util::ToUtf8;

// A lock row's delete writes a few pages of 16 KiB to the database's log.
constexpr size_t kLockReleaseRoom = 256 * 1024;

// Why SQLite refused, for a person (Polish, one sentence): its own words are read for the names they carry.
std::string Why(sqlite3* db, int rc, const std::string& file = std::string()) {
  if (db && rc == SQLITE_OK) rc = sqlite3_extended_errcode(db);
  const bool own = db && (sqlite3_extended_errcode(db) == rc || sqlite3_errcode(db) == rc);
  return esf_ado::SqliteReason(rc, own ? sqlite3_errmsg(db) : nullptr, file);
}

[[nodiscard]] HRESULT Fail(HRESULT hr, const std::wstring& text, std::wstring* message) {
  if (message) *message = text;
  return ComSetErrorInfo(hr, text.c_str());
}

uint32_t BigEndian32(const unsigned char* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// Reads the first bytes of a database file through SQLite's own file layer, never with a plain open():
// on POSIX the close() of any descriptor of a file drops every lock this process holds on it, so a
// plain read of the header beside a live connection would silently release that connection's lock
// and let another process checkpoint and remove the log under it. SQLite shares one record per file
// among its connections and keeps a descriptor open while another connection holds a lock. Nothing
// is parsed or written: the file may be no database at all. The count read, or -1 with the reason.
ssize_t ReadFileHeader(const std::string& file, unsigned char* header, size_t size, std::string* error) {
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_file* handle = nullptr;
  if (rc == SQLITE_OK) rc = sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &handle);
  ssize_t got = -1;
  if (rc == SQLITE_OK && handle && handle->pMethods) {
    sqlite3_int64 length = 0;
    rc = handle->pMethods->xFileSize(handle, &length);
    if (rc == SQLITE_OK) {
      const int want = int(std::min<sqlite3_int64>(length, sqlite3_int64(size)));
      rc = want > 0 ? handle->pMethods->xRead(handle, header, want, 0) : SQLITE_OK;
      if (rc == SQLITE_OK) got = want;
    }
  }
  if (got < 0) *error = rc != SQLITE_OK ? Why(db, rc, file) : "the file has no handle.";
  sqlite3_close(db);
  return got;
}

// A connection string carries the path between separators; a path that holds one would name
// another file (or another option), so such paths are refused.
bool PathFitsConnectionString(const std::wstring& path) {
  return !path.empty() && path.find(L';') == std::wstring::npos && path.find(L'=') == std::wstring::npos;
}

void RemoveFileSet(const std::string& file) {
  unlink(file.c_str());
  unlink((file + "-wal").c_str());
  unlink((file + "-shm").c_str());
  unlink((file + "-journal").c_str());
}

std::string DateText(DATE date) {
  SYSTEMTIME st{};
  VariantTimeToSystemTime(date, &st);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d 00:00:00", st.wYear, st.wMonth, st.wDay);
  return text;
}

// Runs the script on a fresh file; false with the reason on failure.
[[nodiscard]] bool BuildSchema(sqlite3* db, std::string* error) {
  auto exec = [&](const std::string& sql) {
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) return true;
    *error = Why(db, rc);
    return false;
  };
  // The year of today is the current fiscal year of a new database.
  SYSTEMTIME today{};
  VariantTimeToSystemTime(EsfToday(), &today);
  const int year = today.wYear;
  std::string firstYear = "INSERT INTO pd_RokObrotowy (robr_Nazwa, robr_DataOd, robr_DataDo, robr_Biezacy) VALUES ('" +
                          std::to_string(year) + "', '" + DateText(EsfDate(year, 1, 1)) + "', '" +
                          DateText(EsfDate(year, 12, 31)) + "', 1);";
  // Pages of 16 KiB: a stored part runs to megabytes (twice its file, as UTF-16), and every page of it is a
  // frame of the log, written twice and checkpointed; the small tables lose little.
  return exec("PRAGMA page_size=16384;") && exec("PRAGMA journal_mode=WAL;") &&
         exec(std::string("BEGIN;") + HostLayoutSql() + firstYear +
              "PRAGMA application_id=" + std::to_string(int32_t(kHostApplicationId)) +
              ";PRAGMA user_version=" + std::to_string(kHostSchemaVersion) + ";COMMIT;");
}

// The description of the thread's error information (the last failed ADO call).
std::wstring LastErrorText() {
  IErrorInfo* info = nullptr;
  if (GetErrorInfo(0, &info) != S_OK || !info) return L"unknown error";
  BSTR text = nullptr;
  (void)info->GetDescription(&text);  // no description leaves text null: "unknown error" below
  std::wstring out = text ? std::wstring(text, SysStringLen(text)) : std::wstring(L"unknown error");
  SysFreeString(text);
  // Put it back: the caller's caller may still want it.
  SetErrorInfo(0, info);
  info->Release();
  return out;
}

// Moves every part out of its element row into its pieces, byte for byte: a part is read from the row a
// piece at a time (blob I/O), not whole; a value of another type than bytes becomes one piece as it is.
[[nodiscard]] bool MovePartsIntoPieces(sqlite3* db, std::string* error) {
  const auto failed = [&](int rc) {
    *error = Why(db, rc);
    return false;
  };
  sqlite3_stmt* parts = nullptr;
  sqlite3_stmt* insert = nullptr;
  sqlite3_stmt* copy = nullptr;
  int rc = sqlite3_prepare_v2(
      db, "SELECT sfe_Id, typeof(sfe_XML) = 'blob' FROM es_SprawozdanieFinElement WHERE typeof(sfe_XML) <> 'null'", -1,
      &parts, nullptr);
  const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> heldParts(parts, sqlite3_finalize);
  if (rc == SQLITE_OK)
    rc = sqlite3_prepare_v2(
        db, "INSERT INTO es_SprawozdanieFinElementXml (sfex_IdElementu, sfex_Numer, sfex_Dane) VALUES (?, ?, ?)", -1,
        &insert, nullptr);
  const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> heldInsert(insert, sqlite3_finalize);
  if (rc == SQLITE_OK)
    rc = sqlite3_prepare_v2(db,
                            "INSERT INTO es_SprawozdanieFinElementXml (sfex_IdElementu, sfex_Numer, sfex_Dane) "
                            "SELECT sfe_Id, 0, sfe_XML FROM es_SprawozdanieFinElement WHERE sfe_Id = ?",
                            -1, &copy, nullptr);
  const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> heldCopy(copy, sqlite3_finalize);
  if (rc != SQLITE_OK) return failed(rc);
  const size_t pieceSize = kStoredPartPieces.pieceSize;
  std::vector<unsigned char> piece;
  while ((rc = sqlite3_step(parts)) == SQLITE_ROW) {
    const sqlite3_int64 id = sqlite3_column_int64(parts, 0);
    if (!sqlite3_column_int(parts, 1)) {
      // A failed step was answered when it failed; the reset repeats its code.
      (void)sqlite3_reset(copy);
      if ((rc = sqlite3_bind_int64(copy, 1, id)) != SQLITE_OK) return failed(rc);
      if ((rc = sqlite3_step(copy)) != SQLITE_DONE) return failed(rc);
      continue;
    }
    sqlite3_blob* blob = nullptr;
    rc = sqlite3_blob_open(db, "main", "es_SprawozdanieFinElement", "sfe_XML", id, 0, &blob);
    const size_t size = rc == SQLITE_OK ? size_t(sqlite3_blob_bytes(blob)) : 0;
    sqlite3_int64 number = 0;
    size_t at = 0;
    while (rc == SQLITE_OK && (at < size || number == 0)) {
      const size_t n = std::min(pieceSize, size - at);
      piece.resize(n);
      if (n) rc = sqlite3_blob_read(blob, piece.data(), int(n), int(at));
      if (rc != SQLITE_OK) break;
      // A failed step was answered when it failed; the reset repeats its code.
      (void)sqlite3_reset(insert);
      rc = sqlite3_bind_int64(insert, 1, id);
      if (rc == SQLITE_OK) rc = sqlite3_bind_int64(insert, 2, number++);
      if (rc == SQLITE_OK)
        rc = sqlite3_bind_blob64(insert, 3, n ? piece.data() : static_cast<const void*>(""), n, SQLITE_STATIC);
      if (rc != SQLITE_OK) break;
      rc = sqlite3_step(insert);
      if (rc == SQLITE_DONE) rc = SQLITE_OK;
      at += n;
    }
    const int closed = sqlite3_blob_close(blob);
    if (rc == SQLITE_OK) rc = closed;
    if (rc != SQLITE_OK) return failed(rc);
  }
  return rc == SQLITE_DONE || failed(rc);
}

// The first schema whose steps to the current one only remake indexes (the lookups') and add the approval's
// digest, which the module takes as none where its column is missing: every table is read as the current schema
// has it.
constexpr int kIndexesOnlyFrom = 14;

// The steps from each older schema to the next one.
[[nodiscard]] bool UpgradeStep(sqlite3* db, int from, const std::function<bool(const char*)>& exec,
                               std::string* error) {
  switch (from) {
    case 1:  // lock rows gained the columns that name their process
      return exec(
          "ALTER TABLE pel_blokada ADD COLUMN processid INT NULL;"
          "ALTER TABLE pel_blokada ADD COLUMN processmark NVARCHAR(200) NULL;");
    case 2:  // the list services' tables
      return exec(HostListSchemaSql());
    case 3:  // the ledger and the positions of host statement definitions
      return exec(HostLedgerSchemaSql());
    case 4:  // definable objects
      return exec(HostDefinableSchemaSql());
    case 5:  // the records of the lookup fields
      return exec(HostRecordSchemaSql());
    case 6:  // numbering formats
      return exec(HostNumberingSchemaSql());
    case 7:  // the digest of a package on its way, recorded before it is sent
      return exec("ALTER TABLE es_WysylkaElektroniczna ADD COLUMN sfw_SkrotWysylki NVARCHAR(64) NULL;");
    case 8:  // the rows of editable list grids
      return exec(HostGridRowSchemaSql());
    case 9:  // a part's XML in pieces of its own
      return exec(HostPartPiecesSchemaSql()) && MovePartsIntoPieces(db, error) &&
             exec("ALTER TABLE es_SprawozdanieFinElement DROP COLUMN sfe_XML;");
    case 10:  // the ledger files loaded
      return exec(HostLedgerFileSchemaSql());
    case 11:  // the counters of numbering formats
      return exec(HostNumberingCounterSql());
    case 12:  // the package on its way, kept with its digest before it is sent
      return exec("ALTER TABLE es_WysylkaElektroniczna ADD COLUMN sfw_PaczkaWysylana VARBINARY NULL;");
    case 13:  // the lease of a lock row; a row of before gets one lease (two minutes) from now
      return exec(
          "ALTER TABLE pel_blokada ADD COLUMN leaseend INT NULL;"
          "UPDATE pel_blokada SET leaseend = CAST(strftime('%s', 'now') AS INT) + 120;");
    case 14:  // the indexes the lookups search by
      return exec(HostLookupIndexSql());
    case 15:  // the lookups' indexes fold the Polish letters too
      return exec(HostLookupIndexRenewSql());
    case 16:  // the digest of the document an approval validated
      return exec("ALTER TABLE es_SprawozdanieFinNaglowek ADD COLUMN sfn_SkrotZatwierdzony NVARCHAR(64) NULL;");
    default:
      return false;
  }
}

// Brings a database of an older schema to the current one in one transaction, step by step. Another
// process may be doing the same: the version is read again under the write lock, and a failed step
// leaves the file at the version it had.
[[nodiscard]] bool UpgradeSchema(const std::string& file, std::string* error, bool* readOnly) {
  *readOnly = false;
  sqlite3* db = nullptr;
  if (const int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr); rc != SQLITE_OK) {
    *error = Why(db, rc, file);
    sqlite3_close(db);
    return false;
  }
  if (const int rc = sqlite3_busy_timeout(db, int(HostBusyTimeoutMs())); rc != SQLITE_OK) {
    *error = Why(db, rc, file);
    sqlite3_close(db);
    return false;
  }
  auto exec = [&](const char* sql) {
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) return true;
    *error = Why(db, rc, file);
    return false;
  };
  int version = -1;
  bool ok = exec("BEGIN IMMEDIATE;");
  if (ok) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
      version = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    if (version >= 1 && version < kHostSchemaVersion) {
      for (int from = version; ok && from < kHostSchemaVersion; ++from) ok = UpgradeStep(db, from, exec, error);
      ok = ok && exec(("PRAGMA user_version=" + std::to_string(kHostSchemaVersion) + ";").c_str());
    }
    ok = ok && exec("COMMIT;");
    if (!ok) sqlite3_exec(db, "ROLLBACK;", nullptr, nullptr, nullptr);
  }
  if (!ok) *readOnly = sqlite3_db_readonly(db, "main") == 1 || (sqlite3_errcode(db) & 0xff) == SQLITE_READONLY;
  sqlite3_close(db);
  return ok;
}

}  // namespace

namespace {
std::atomic<LONG> g_busyTimeoutMs{kHostBusyTimeoutMs};
}  // namespace

LONG HostBusyTimeoutMs() { return g_busyTimeoutMs.load(); }
void SetHostBusyTimeoutForTests(LONG ms) { g_busyTimeoutMs = ms > 0 ? ms : kHostBusyTimeoutMs; }

std::wstring OpenFailureText(const std::wstring& path, HRESULT hr, const std::wstring& reason) {
  if (hr == DB_E_ABORTLIMITREACHED)
    return L"Baza danych \"" + path + L"\" jest zajęta przez inną operację. Spróbuj ponownie.";
  if (hr == STG_E_MEDIUMFULL) return FromUtf8(NoRoomWords("baza danych \"" + ToUtf8(path) + "\""));
  return L"Cannot open the database \"" + path + L"\": " + reason;
}

std::wstring DefaultHostDatabasePath() {
  std::string base;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/')
    base = xdg;
  else if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
    base = home;
    base += "/.local/share";
  } else {
    return L"";
  }
  base += "/esf/esf.db";
  return FromUtf8(base);
}

[[nodiscard]] HRESULT CreateHostDatabase(const std::wstring& path, std::wstring* message) {
  if (!PathFitsConnectionString(path))
    return Fail(HOSTDB_E_BADPATH, L"Cannot use the database path \"" + path + L"\" (empty, or holds ';' or '=').",
                message);
  const std::string file = ToUtf8(path);
  struct stat st {};
  if (lstat(file.c_str(), &st) == 0)
    return Fail(HOSTDB_E_EXISTS, L"The file \"" + path + L"\" exists already; it was left unchanged.", message);

  // Built beside the target under another name and linked into place at the end, so that a failure
  // leaves nothing and a file that appears meanwhile is never overwritten.
  const std::string temp = file + ".new-" + std::to_string(getpid());
  RemoveFileSet(temp);
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(temp.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  std::string error;
  bool built = rc == SQLITE_OK && BuildSchema(db, &error);
  if (rc != SQLITE_OK) error = Why(db, rc);
  // The schema lies in the log until it is copied into the file: a file linked into place without it would be
  // malformed, and closing copies it silently where the disk has no room.
  if (built) {
    int logged = 0, copied = 0;
    rc = sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, &logged, &copied);
    if (rc != SQLITE_OK || logged != copied) {
      built = false;
      error = rc == SQLITE_OK ? "the new file could not take its schema." : Why(db, rc);
    }
  }
  if (sqlite3_close(db) != SQLITE_OK && built) {
    built = false;
    error = "the new file could not be closed.";
  }
  if (!built) {
    RemoveFileSet(temp);
    return Fail(HOSTDB_E_CREATE, L"Cannot create the database \"" + path + L"\": " + FromUtf8(error), message);
  }
  if (link(temp.c_str(), file.c_str()) != 0) {
    const int err = errno;
    RemoveFileSet(temp);
    if (err == EEXIST)
      return Fail(HOSTDB_E_EXISTS, L"The file \"" + path + L"\" exists already; it was left unchanged.", message);
    return Fail(HOSTDB_E_CREATE, L"Cannot create the database \"" + path + L"\": " + FromUtf8(std::strerror(err)),
                message);
  }
  RemoveFileSet(temp);
  if (message) message->clear();
  return S_OK;
}

namespace {

// The first folder on the way to file that this user may not enter (search); the file's own folder when
// none is found so.
std::string ClosedFolderOn(const std::string& file) {
  for (size_t slash = file.find('/', 1); slash != std::string::npos; slash = file.find('/', slash + 1)) {
    const std::string folder = file.substr(0, slash);
    if (access(folder.c_str(), X_OK) != 0 && errno == EACCES) return folder;
  }
  const size_t slash = file.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash);
}

}  // namespace

[[nodiscard]] HRESULT CheckHostDatabase(const std::wstring& path, std::wstring* message) {
  if (!PathFitsConnectionString(path))
    return Fail(HOSTDB_E_BADPATH, L"Cannot use the database path \"" + path + L"\" (empty, or holds ';' or '=').",
                message);
  const std::string file = ToUtf8(path);
  struct stat st {};
  if (stat(file.c_str(), &st) != 0) {
    // A folder on the way that this user may not enter hides whether the file is there.
    if (errno == EACCES)
      return Fail(HOSTDB_E_NOACCESS,
                  L"The database \"" + path + L"\" cannot be reached: this user may not enter the folder \"" +
                      FromUtf8(ClosedFolderOn(file)) + L"\".",
                  message);
    return Fail(HOSTDB_E_NOTFOUND, L"The database file \"" + path + L"\" does not exist.", message);
  }
  if (!S_ISREG(st.st_mode)) return Fail(HOSTDB_E_NOTDATABASE, L"\"" + path + L"\" is not a database file.", message);

  unsigned char header[100] = {};
  std::string readError;
  const ssize_t got = ReadFileHeader(file, header, sizeof header, &readError);
  if (got < 0)
    return Fail(HOSTDB_E_NOTDATABASE, L"The database file \"" + path + L"\" cannot be read: " + FromUtf8(readError),
                message);
  if (got < ssize_t(sizeof header) || std::memcmp(header, "SQLite format 3", 16) != 0)
    return Fail(HOSTDB_E_NOTDATABASE, L"\"" + path + L"\" is not a database.", message);
  if (BigEndian32(header + 68) != kHostApplicationId)
    return Fail(HOSTDB_E_FOREIGN, L"\"" + path + L"\" is not a database of this program; it was left unchanged.",
                message);
  const int version = int(int32_t(BigEndian32(header + 60)));
  if (version >= 1 && version < kHostSchemaVersion) {
    std::string error;
    bool readOnly = false;
    // What is left to bring a database that cannot be written from here on only remakes indexes: its tables
    // are the current ones, read as they stand, and whatever would change them is refused as on any database
    // that cannot be written.
    const bool upgraded = UpgradeSchema(file, &error, &readOnly);
    if (!upgraded && readOnly && version >= kIndexesOnlyFrom) {
      if (message) message->clear();
      return S_OK;
    }
    if (!upgraded)
      return Fail(HOSTDB_E_OLDSCHEMA,
                  L"The database \"" + path + L"\" has the older schema version " + std::to_wstring(version) +
                      L" and could not be brought to version " + std::to_wstring(kHostSchemaVersion) + L": " +
                      _com_util::FromUtf8(error),
                  message);
    if (message) message->clear();
    return S_OK;
  }
  if (version < kHostSchemaVersion)
    return Fail(HOSTDB_E_OLDSCHEMA,
                L"The database \"" + path + L"\" has the older schema version " + std::to_wstring(version) +
                    L"; this program needs version " + std::to_wstring(kHostSchemaVersion) + L".",
                message);
  if (version > kHostSchemaVersion)
    return Fail(HOSTDB_E_NEWSCHEMA,
                L"The database \"" + path + L"\" has the newer schema version " + std::to_wstring(version) +
                    L"; this program knows version " + std::to_wstring(kHostSchemaVersion) + L".",
                message);
  if (message) message->clear();
  return S_OK;
}

[[nodiscard]] HRESULT OpenHostConnection(const std::wstring& path, _Connection** connection, std::wstring* message) {
  if (!connection) return E_POINTER;
  *connection = nullptr;
  HRESULT hr = CheckHostDatabase(path, message);
  if (FAILED(hr)) return hr;
  _ConnectionPtr cn;
  hr = cn.CreateInstance(CLSID_AdoConnection);
  if (FAILED(hr)) return Fail(hr, L"Cannot open the database \"" + path + L"\".", message);
  const std::wstring cs =
      L"Data Source=" + path + L";Busy Timeout=" + std::to_wstring(HostBusyTimeoutMs()) + L";Create=no";
  BSTR text = SysAllocString(cs.c_str());
  hr = cn->raw_Open(text, nullptr, nullptr, -1);
  SysFreeString(text);
  if (FAILED(hr)) return Fail(hr, OpenFailureText(path, hr, LastErrorText()), message);
  *connection = cn.Detach();
  return S_OK;
}

HRESULT HostDatabase::Open(const std::wstring& path, std::unique_ptr<HostDatabase>* out, std::wstring* message) {
  if (!out) return E_POINTER;
  out->reset();
  RegisterHostProcedures();
  std::unique_ptr<HostDatabase> db(new HostDatabase());
  db->path_ = path;
  HRESULT hr = OpenHostConnection(path, &db->plain_, message);
  if (FAILED(hr)) return hr;
  hr = db->RefreshSessions();
  if (FAILED(hr)) return Fail(hr, OpenFailureText(path, hr, LastErrorText()), message);
  // Room for giving back the lock rows the command takes, should the disk fill up meanwhile; a disk that
  // has none now goes without (a lock that cannot go is then said on the error output).
  (void)HoldDiskReserve(std::filesystem::path(ToUtf8(path)).parent_path().string(), kLockReleaseRoom);
  *out = std::move(db);
  return S_OK;
}

HostDatabase::~HostDatabase() = default;

_Connection* HostDatabase::Connection(_ConnectionPtr& slot) {
  if (slot) return slot;
  _ConnectionPtr opened;
  HRESULT hr = OpenHostConnection(path_, &opened);
  if (SUCCEEDED(hr)) hr = RegisterSession(opened);
  if (FAILED(hr)) {
    openFailure_ = hr;
    return nullptr;
  }
  // Lock rows live as long as their process: one that a power failure takes back is one whose holder is
  // gone, so their writes do not wait for the disk (the log stays whole; the next full commit syncs them).
  // By address of the slots themselves: the smart pointer's own & releases what it holds.
  if (std::addressof(slot) == std::addressof(lock_)) {
    try {
      ExecuteSql(opened, L"PRAGMA synchronous=NORMAL", {});
    } catch (const _com_error& e) {
      openFailure_ = e.Error();
      return nullptr;
    }
  }
  slot = opened;
  return slot;
}

HRESULT HostDatabase::RegisterSession(_Connection* connection) {
  if (!connection) return E_POINTER;
  bool relaxed = false;  // the plain connection's commits do not wait for the disk
  try {
    LONG spid = 0;
    AdoCheck(connection->get_Spid(&spid), connection, IID__Connection);
    // A row that says what this one would is left as it is: a command that only reads then never waits
    // for the write lock, which another program may hold as long as it likes.
    if (VariantToLong(QueryValue(plain_,
                                 L"SELECT COUNT(*) FROM pd_Sesja WHERE ss_spid = ? AND ss_IdUzytkownika IS (SELECT "
                                 L"MIN(uz_Id) FROM pd_Uzytkownik WHERE uz_Zalogowany = 1) AND ss_data_blokady_rach IS "
                                 L"(SELECT bl_BlokadaKlv FROM bl_Blokada ORDER BY bl_Id LIMIT 1)",
                                 {_variant_t(spid)})) == 1)
      return S_OK;
    // A session row is the connection's for as long as it is open: written on its own, it does not wait for
    // the disk. Inside a transaction of the plain connection it is part of that (whose safety level cannot
    // change meanwhile).
    LONG level = 0;
    AdoCheck(plain_->get_TransactionLevel(&level), plain_, IID__Connection);
    if (level == 0) ExecuteSql(plain_, L"PRAGMA synchronous=NORMAL", {});
    relaxed = level == 0;
    // Nor, written on its own, does it wait for another program's write lock: a command that only reads
    // must not, and one that writes waits at its own writes.
    const _variant_t busyMs = level == 0 ? QueryValue(plain_, L"PRAGMA busy_timeout") : _variant_t();
    if (level == 0) ExecuteSql(plain_, L"PRAGMA busy_timeout=0", {});
    const auto restore = [&] {
      if (level != 0) return;
      ExecuteSql(plain_, L"PRAGMA busy_timeout=" + std::to_wstring(VariantToLong(busyMs)), {});
      ExecuteSql(plain_, L"PRAGMA synchronous=FULL", {});
      relaxed = false;
    };
    try {
      ExecuteSql(plain_,
                 L"INSERT OR REPLACE INTO pd_Sesja (ss_spid, ss_IdUzytkownika, ss_data_blokady_rach) SELECT ?, "
                 L"(SELECT MIN(uz_Id) FROM pd_Uzytkownik WHERE uz_Zalogowany = 1), "
                 L"(SELECT bl_BlokadaKlv FROM bl_Blokada ORDER BY bl_Id LIMIT 1)",
                 {_variant_t(spid)});
    } catch (const _com_error& e) {
      restore();
      // The write lock is another's: this connection reads without a row of its own, as below.
      if (e.Error() == DB_E_ABORTLIMITREACHED && level == 0) return S_OK;
      throw;
    }
    restore();
    return S_OK;
  } catch (const _com_error& e) {
    // A database nobody may write (a read-only mount, an immutable file) or whose disk is full is read
    // without a row of its own: what would write to it is refused when it is tried, with that reason. Not
    // where the plain connection's commits were left without their wait for the disk.
    if (!relaxed && (e.Error() == DB_SEC_E_PERMISSIONDENIED || e.Error() == STG_E_MEDIUMFULL)) return S_OK;
    const _bstr_t text = e.Description();
    return ComSetErrorInfo(e.Error(), text.length() ? static_cast<const wchar_t*>(text) : L"");
  }
}

HRESULT HostDatabase::RefreshSessions() {
  for (_Connection* cn :
       {plain_.GetInterfacePtr(), lock_.GetInterfacePtr(), read_.GetInterfacePtr(), second_.GetInterfacePtr()}) {
    if (!cn) continue;
    HRESULT hr = RegisterSession(cn);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

}  // namespace esf::host
