// What SQLite refused, said in Polish for a person: its English is read for the names it carries (a table, a
// column, a constraint), never shown.
#pragma once

#include <string>

namespace esf_ado {

// One line for a person, a sentence that ends with what to do, from SQLite's result code (extended codes
// considered) and its own message (null or empty when there is none). file names the database in the sentences
// where which file matters (empty: none named). UTF-8.
std::string SqliteReason(int rc, const char* message, const std::string& file = std::string());

// SqliteReason of a query a person wrote (a pick list's, a filter's), the part after "Zapytanie nie powiodło się: ":
// what in the query is wrong and that it is the query to correct. Starts in lower case, no full stop.
std::string SqliteQueryReason(int rc, const char* message);

// The reason for a database another program holds, after a wait of waitedMs for it (0: the wait is not said).
std::string SqliteBusyReason(const std::string& file, int waitedMs);

}  // namespace esf_ado
