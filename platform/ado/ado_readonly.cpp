#include <cctype>
#include <cstring>

#include "platform/ado/ado_internal.h"

namespace {

// Skips blanks and SQL comments.
const char* SkipSpace(const char* p) {
  for (;;) {
    while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
    if (p[0] == '-' && p[1] == '-') {
      while (*p && *p != '\n') ++p;
    } else if (p[0] == '/' && p[1] == '*') {
      const char* end = std::strstr(p + 2, "*/");
      p = end ? end + 2 : p + std::strlen(p);
    } else {
      return p;
    }
  }
}

bool StartsWithWord(const char* p, const char* word) {
  const size_t n = std::strlen(word);
  for (size_t i = 0; i < n; ++i)
    if (std::toupper(static_cast<unsigned char>(p[i])) != word[i]) return false;
  return !std::isalnum(static_cast<unsigned char>(p[n])) && p[n] != '_';
}

}  // namespace

HRESULT AdoCheckReadOnlySelect(_Connection* connection, const std::wstring& sql) {
  sqlite3* db = ado::DatabaseOf(connection);
  if (!db) return E_POINTER;
  const std::string text = ado::Rewrite(sql, 0).sql;
  const char* start = SkipSpace(text.c_str());
  if (!StartsWithWord(start, "SELECT") && !StartsWithWord(start, "WITH"))
    return ado::Fail(E_ACCESSDENIED, L"Only a SELECT may run here.", IID__Connection, L"ADODB.Connection");
  sqlite3_stmt* stmt = nullptr;
  const char* tail = nullptr;
  int rc = sqlite3_prepare_v2(db, start, -1, &stmt, &tail);
  if (rc != SQLITE_OK) {
    std::wstring message = ado::FromUtf8(sqlite3_errmsg(db), std::strlen(sqlite3_errmsg(db)));
    sqlite3_finalize(stmt);
    return ado::Fail(ado::HrFromSqlite(rc), message, IID__Connection, L"ADODB.Connection");
  }
  const bool readOnly = stmt && sqlite3_stmt_readonly(stmt);
  sqlite3_finalize(stmt);
  if (!readOnly || (tail && *SkipSpace(tail)))
    return ado::Fail(E_ACCESSDENIED, L"Only one read-only SELECT may run here.", IID__Connection, L"ADODB.Connection");
  return S_OK;
}
