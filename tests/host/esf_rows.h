// The rows of a host database read as text, table by table, to compare one state of it with another; and
// the database copied, changed or tried for its write lock, through SQLite, as another process would.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

// Every table's rows, each row its values in text; the rows of a table in order.
using Rows = std::map<std::string, std::multiset<std::string>>;

// Columns left out: the list's layout, stored as its window closes whatever the command did.
inline const std::set<std::string> kLayout = {"vwcg_KonfiguracjaWidoku.vwcg_Data",
                                              "vwcg_KonfiguracjaWidoku.vwcg_FiltersData"};

// Columns in skipped ("table" or "table.column") are left out; those in byLength are read as their
// length alone (a signed document, whose signing time differs from run to run).
inline Rows ReadRows(const std::string& file, const std::set<std::string>& skipped,
                     const std::set<std::string>& byLength = {}) {
  Rows rows;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return {{"(cannot open)", {}}};
  }
  std::vector<std::string> tables;
  sqlite3_stmt* list = nullptr;
  // A session row is keyed by its connection's number, which runs in one process take on from each other.
  sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name <> 'pd_Sesja'", -1, &list,
                     nullptr);
  while (list && sqlite3_step(list) == SQLITE_ROW)
    tables.push_back(reinterpret_cast<const char*>(sqlite3_column_text(list, 0)));
  sqlite3_finalize(list);
  for (const std::string& table : tables) {
    if (skipped.count(table)) continue;
    sqlite3_stmt* query = nullptr;
    sqlite3_prepare_v2(db, ("SELECT * FROM \"" + table + "\"").c_str(), -1, &query, nullptr);
    std::multiset<std::string>& out = rows[table];
    while (query && sqlite3_step(query) == SQLITE_ROW) {
      // The numbering of a table left out goes with it.
      if (table == "sqlite_sequence" && skipped.count(reinterpret_cast<const char*>(sqlite3_column_text(query, 0))))
        continue;
      std::string row;
      for (int c = 0; c < sqlite3_column_count(query); ++c) {
        if (skipped.count(table + "." + sqlite3_column_name(query, c))) continue;
        const char* bytes = static_cast<const char*>(sqlite3_column_blob(query, c));
        const std::string value(bytes ? bytes : "", size_t(sqlite3_column_bytes(query, c)));
        // A long value by its length and hash, so that a changed row reads on one line.
        if (byLength.count(table + "." + sqlite3_column_name(query, c))) {
          row += sqlite3_column_type(query, c) == SQLITE_NULL ? "NULL|" : std::to_string(value.size()) + " bytes|";
          continue;
        }
        row += sqlite3_column_type(query, c) == SQLITE_NULL ? std::string("NULL")
               : value.size() > 40                          ? std::to_string(value.size()) + " bytes #" +
                                         std::to_string(std::hash<std::string>()(value) % 100000)
                                   : "'" + value + "'";
        row += "|";
      }
      out.insert(row);
    }
    sqlite3_finalize(query);
  }
  sqlite3_close(db);
  return rows;
}

// What differs between two readings, a table at a time ("" when nothing does).
inline std::string Difference(const Rows& before, const Rows& after) {
  std::string text;
  std::set<std::string> tables;
  for (const auto& t : before) tables.insert(t.first);
  for (const auto& t : after) tables.insert(t.first);
  for (const std::string& table : tables) {
    const auto b = before.find(table), a = after.find(table);
    const std::multiset<std::string> none;
    const auto& was = b == before.end() ? none : b->second;
    const auto& is = a == after.end() ? none : a->second;
    if (was == is) continue;
    text += table + ":";
    for (const std::string& row : was)
      if (!is.count(row)) text += "\n  - " + row.substr(0, 200);
    for (const std::string& row : is)
      if (!was.count(row)) text += "\n  + " + row.substr(0, 200);
    text += "\n";
  }
  return text;
}

// Whether another connection can take the write lock at once: no transaction was left open.
inline bool Writable(const std::string& file) {
  sqlite3* db = nullptr;
  bool ok = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
            sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
  if (ok) ok = sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(db);
  return ok;
}

// Runs sql on the database file.
inline void ExecSql(const std::string& file, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(SQLITE_OK, sqlite3_open(file.c_str(), &db));
  EXPECT_EQ(SQLITE_OK, sqlite3_exec(db, sql, nullptr, nullptr, nullptr)) << sql << ": " << sqlite3_errmsg(db);
  sqlite3_close(db);
}

// The rows of the lock table, one "(type, id, process)" each; empty when it holds none.
inline std::string LockRows(const std::string& file) {
  std::string rows;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return "(cannot open)";
  }
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT obtype, obid, processid FROM pel_blokada", -1, &st, nullptr) == SQLITE_OK)
    while (sqlite3_step(st) == SQLITE_ROW)
      rows += "(" + std::to_string(sqlite3_column_int(st, 0)) + ", " + std::to_string(sqlite3_column_int(st, 1)) +
              ", " + std::to_string(sqlite3_column_int(st, 2)) + ")";
  sqlite3_finalize(st);
  sqlite3_close(db);
  return rows;
}

// Copies one database into another through SQLite (never past it: the file is open in this process).
inline void CopyDatabase(const std::string& from, const std::string& to) {
  sqlite3 *source = nullptr, *target = nullptr;
  ASSERT_EQ(SQLITE_OK, sqlite3_open(from.c_str(), &source));
  ASSERT_EQ(SQLITE_OK, sqlite3_open(to.c_str(), &target));
  sqlite3_backup* backup = sqlite3_backup_init(target, "main", source, "main");
  ASSERT_NE(nullptr, backup) << sqlite3_errmsg(target);
  EXPECT_EQ(SQLITE_DONE, sqlite3_backup_step(backup, -1));
  EXPECT_EQ(SQLITE_OK, sqlite3_backup_finish(backup));
  sqlite3_close(source);
  sqlite3_close(target);
}
