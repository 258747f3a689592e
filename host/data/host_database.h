// The host's database: one SQLite file made by the host's schema script. Creating a file, checking a
// file before it is opened (a missing file, a file that is no database, a database of another program
// or of another schema version is refused with a message naming the file, and nothing is written to
// it), and the host's connections to it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ado/ado.h"

namespace esf::host {

// Schema version of the file this program makes and accepts, kept in the file's user_version.
// 2: lock rows record their process; 3: the list services' user-interface definitions, SQL extensions
// and view configurations; 4: the ledger and the positions of host statement definitions; 5: definable
// objects (definitions, tab pages, fields, objects, positions); 6: contractors, goods, employees and
// documents; 7: numbering formats; 8: a sending row records the digest of a package on its way; 9: the
// rows of editable list grids of definable objects; 10: a part's XML in pieces of its own, out of its
// element row; 11: the ledger files loaded; 12: the counters of numbering formats; 13: the package on its
// way; 14: lock rows hold the end of their lease; 15: the
// indexes the lookups search by; 16: those indexes fold the Polish letters too; 17: a statement's row keeps
// the digest of the document its approval validated.
constexpr int kHostSchemaVersion = 17;
// Marks a file as this host's database (the file's application_id).
constexpr uint32_t kHostApplicationId = 0x45534631;  // "ESF1"
// Busy time-out of every host connection: a database held by another writer fails after this, never hangs.
constexpr LONG kHostBusyTimeoutMs = 3000;
// The busy time-out of connections opened from now on (kHostBusyTimeoutMs unless a test shortened it).
LONG HostBusyTimeoutMs();
// Lets a test wait less for a busy database; 0 or less puts kHostBusyTimeoutMs back.
void SetHostBusyTimeoutForTests(LONG ms);

// Results of the checks (each also leaves COM error information with the message).
constexpr HRESULT HOSTDB_E_NOTFOUND = HR(0x80030002);     // STG_E_FILENOTFOUND
constexpr HRESULT HOSTDB_E_NOTDATABASE = HR(0x8004FD01);  // not an SQLite database
constexpr HRESULT HOSTDB_E_FOREIGN = HR(0x8004FD02);      // a database, but not this host's
constexpr HRESULT HOSTDB_E_OLDSCHEMA = HR(0x8004FD03);    // this host's, of an older schema
constexpr HRESULT HOSTDB_E_NEWSCHEMA = HR(0x8004FD04);    // this host's, of a newer schema
constexpr HRESULT HOSTDB_E_EXISTS = HR(0x8004FD05);       // create: the file exists already
constexpr HRESULT HOSTDB_E_BADPATH = HR(0x8004FD06);      // a path the connection string cannot carry
constexpr HRESULT HOSTDB_E_CREATE = HR(0x8004FD07);       // create: the file could not be made
constexpr HRESULT HOSTDB_E_NOACCESS = HR(0x8004FD08);     // a folder on the way may not be entered

// The schema script (module tables, host tables, first rows).
const char* HostSchemaSql();
// The tables that schema 3 added (user-interface definitions, SQL extensions, view configurations) with
// the statement list's module rows; a new file runs it after HostSchemaSql, an upgrade from 2 alone.
const char* HostListSchemaSql();
// The table of the parts' pieces and the trigger that deletes an element's pieces with it; a new file runs
// it after HostSchemaSql, an upgrade from 9 before it moves the parts into it.
const char* HostPartPiecesSchemaSql();
// The tables that schema 4 added (chart of accounts, opening balances, postings, positions of host
// statement definitions); a new file runs it last, an upgrade from 3 alone.
const char* HostLedgerSchemaSql();
// The definitions of definable objects (tab pages, fields of every kind, subtypes), their objects and
// positions; a new file runs it after HostLedgerSchemaSql, an upgrade from 4 alone.
const char* HostDefinableSchemaSql();
// The records the lookup fields of definable objects pick; a new file runs it last, an upgrade from 5 alone.
const char* HostRecordSchemaSql();
// The numbering formats that definable objects number by; a new file runs it last, an upgrade from 6
// alone.
const char* HostNumberingSchemaSql();
// The counter of each numbering format (the last number taken), added to the table above.
const char* HostNumberingCounterSql();
// The rows of the editable list grids of definable objects; a new file runs it last, an upgrade from 8
// alone.
const char* HostGridRowSchemaSql();
// The ledger files loaded, by their content's digest; a new file runs it last, an upgrade from 10 alone.
const char* HostLedgerFileSchemaSql();
// The indexes on the texts the host's lookups search by their beginning, without regard to case; a new file
// runs it last, an upgrade from 14 alone.
const char* HostLookupIndexSql();
// Those indexes as schema 15 made them dropped and made again; an upgrade from 15.
const char* HostLookupIndexRenewSql();

// Every part of the above in the order a new file runs them: the current layout.
std::string HostLayoutSql();
// What of the current layout the database file at path lacks, or holds where a number belongs, named for a
// person ("it has no column sfn_Nazwa in table es_SprawozdanieFinNaglowek"); empty when nothing is, or
// when the file cannot be read at all (its open says why).
std::string HostLayoutDamage(const std::wstring& path);

// Registers the host's stored procedures (spFlaguj, spZdejmijFlage, spDopiszKomentarz) with the ADO
// layer; HostDatabase::Open does it.
void RegisterHostProcedures();

// The file esf uses when no --db is given: $XDG_DATA_HOME/esf/esf.db, else ~/.local/share/esf/esf.db;
// empty when neither is an absolute path (a database is never made in whatever folder esf runs in).
std::wstring DefaultHostDatabasePath();

// Makes a new database file at path. An existing file (of any kind) is left alone and refused; a
// failure leaves no file behind. message (optional) receives the text for the user.
[[nodiscard]] HRESULT CreateHostDatabase(const std::wstring& path, std::wstring* message = nullptr);

// Checks that path is this host's database of the current schema, without opening it for writing.
[[nodiscard]] HRESULT CheckHostDatabase(const std::wstring& path, std::wstring* message = nullptr);

// The text for a person of a failed open: a busy database (another process held it for writing longer
// than the busy time-out) asks to try again; any other failure names the database layer's reason (in Polish).
std::wstring OpenFailureText(const std::wstring& path, HRESULT hr, const std::wstring& reason);

// Opens one ADO connection to a checked database (WAL mode, bounded busy time-out).
[[nodiscard]] HRESULT OpenHostConnection(const std::wstring& path, _Connection** connection,
                                         std::wstring* message = nullptr);

// The host's connections to one database: the plain connection (saves, deletes and their
// transactions), the lock connection (object locks, never inside a save's transaction), the read
// connection and the second connection. The plain one is opened with the database, the others on
// first use (null, with COM error information, when that fails). Every connection has its row in
// pd_Sesja.
class HostDatabase {
 public:
  // Checks the file and opens the four connections.
  [[nodiscard]] static HRESULT Open(const std::wstring& path, std::unique_ptr<HostDatabase>* out,
                                    std::wstring* message = nullptr);
  ~HostDatabase();
  HostDatabase(const HostDatabase&) = delete;
  HostDatabase& operator=(const HostDatabase&) = delete;

  const std::wstring& Path() const { return path_; }
  _Connection* Plain() const { return plain_; }
  _Connection* Lock() { return Connection(lock_); }
  _Connection* Read() { return Connection(read_); }
  _Connection* Second() { return Connection(second_); }
  // Why the last connection opened on first use could not be opened (its error information went to
  // the thread when it failed); S_OK when none failed.
  [[nodiscard]] HRESULT OpenFailure() const { return openFailure_; }

  // Writes (or rewrites) the session row of a connection: its @@SPID, the logged-on user and the
  // accounting lock date. The host calls it for every further connection it hands out.
  [[nodiscard]] HRESULT RegisterSession(_Connection* connection);
  // Rewrites the session rows of the open connections (after the user or the lock date changed).
  [[nodiscard]] HRESULT RefreshSessions();

 private:
  HostDatabase() = default;
  _Connection* Connection(_ConnectionPtr& slot);
  std::wstring path_;
  _ConnectionPtr plain_, lock_, read_, second_;
  HRESULT openFailure_ = S_OK;
};

}  // namespace esf::host
