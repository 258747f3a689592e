// A damaged database, named by what is damaged: the ADO layer's words for a query over a column that is not
// there, or a number that is text, are a code and no name.
#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

#include "host/data/host_database.h"
#include "platform/ado/ado.h"
#include "platform/com/comdef.h"

namespace esf::host {

std::string HostLayoutSql() {
  return std::string(HostSchemaSql()) + HostPartPiecesSchemaSql() + HostListSchemaSql() + HostLedgerSchemaSql() +
         HostDefinableSchemaSql() + HostRecordSchemaSql() + HostNumberingSchemaSql() + HostGridRowSchemaSql() +
         HostLedgerFileSchemaSql() + HostNumberingCounterSql() + HostLookupIndexSql();
}

namespace {

using Db = std::unique_ptr<sqlite3, decltype(&sqlite3_close)>;
using Statement = std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)>;

Statement Prepare(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) statement = nullptr;
  return Statement(statement, &sqlite3_finalize);
}

std::string Text(sqlite3_stmt* statement, int column) {
  const unsigned char* text = sqlite3_column_text(statement, column);
  return text ? reinterpret_cast<const char*>(text) : "";
}

// The columns of a table with their declared types, in order; none for a table that is not there. False
// when they could not be read: a table not read is not known to be missing.
[[nodiscard]] bool Columns(sqlite3* db, const std::string& table,
                           std::vector<std::pair<std::string, std::string>>* out) {
  out->clear();
  Statement info = Prepare(db, "SELECT name, type FROM pragma_table_info(?)");
  if (!info || sqlite3_bind_text(info.get(), 1, table.c_str(), -1, SQLITE_TRANSIENT) != SQLITE_OK) return false;
  int rc = SQLITE_ROW;
  while ((rc = sqlite3_step(info.get())) == SQLITE_ROW) out->emplace_back(Text(info.get(), 0), Text(info.get(), 1));
  return rc == SQLITE_DONE;
}

// A quoted name, for SQL made of the layout's own names.
std::string Quoted(const std::string& name) {
  std::string quoted = "\"";
  for (char c : name) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

}  // namespace

std::string HostLayoutDamage(const std::wstring& path) {
  // Opened as the connections open it: a file they read is read here too, and one this cannot read is
  // not known to be damaged.
  const AdoReadOpen how = AdoReadOpenOf(_com_util::ToUtf8(path));
  sqlite3* opened = nullptr;
  const int rc = sqlite3_open_v2(how.name.c_str(), &opened, how.flags, nullptr);
  Db file(opened, &sqlite3_close);
  if (rc != SQLITE_OK || sqlite3_busy_timeout(file.get(), 2000) != SQLITE_OK) return "";
  sqlite3* made = nullptr;
  const int madeRc = sqlite3_open(":memory:", &made);
  Db layout(made, &sqlite3_close);
  if (madeRc != SQLITE_OK ||
      sqlite3_exec(layout.get(), HostLayoutSql().c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
    return "";
  Statement tables = Prepare(layout.get(),
                             "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                             "'sqlite%' ORDER BY rowid");
  while (tables && sqlite3_step(tables.get()) == SQLITE_ROW) {
    const std::string table = Text(tables.get(), 0);
    std::vector<std::pair<std::string, std::string>> has, wanted;
    if (!Columns(file.get(), table, &has) || !Columns(layout.get(), table, &wanted)) return "";
    if (has.empty()) return "it has no table " + table;
    for (const auto& [column, type] : wanted) {
      bool found = false;
      for (const auto& c : has) found = found || sqlite3_stricmp(c.first.c_str(), column.c_str()) == 0;
      if (!found) return "it has no column " + column + " in table " + table;
      // The module reads its whole numbers and flags as numbers: text there is no value it can take.
      if (type != "INT" && type != "BIT") continue;
      Statement bad =
          Prepare(file.get(), "SELECT rowid, " + Quoted(column) + " FROM " + Quoted(table) + " WHERE typeof(" +
                                  Quoted(column) + ") NOT IN ('integer', 'null') LIMIT 1");
      if (bad && sqlite3_step(bad.get()) == SQLITE_ROW)
        return "column " + column + " of table " + table + " holds '" + Text(bad.get(), 1) + "' in row " +
               Text(bad.get(), 0) + ", where a whole number belongs";
    }
  }
  return "";
}

}  // namespace esf::host
