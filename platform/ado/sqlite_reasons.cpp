/*
 * Maps SQLite result codes to Polish sentences and parses the English message only where the code
 * alone cannot say which table, column or function is meant. The low byte of the code picks the
 * branch, and the whole extended code is compared where a subcase needs its own words. Parsing
 * relies on fixed phrases, so a message worded otherwise ends in a more general sentence.
 * SqliteQueryReason tries its own wording for faults in the query text first, then reshapes what
 * SqliteReason returns. The file-size-limit case reads the thread's errno, so ask for the reason
 * before another call can change it.
 */
#include "platform/ado/sqlite_reasons.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/base/disk_reserve.h"

namespace esf_ado {
namespace {

// The text after prefix when message starts with it ("" otherwise, and found false).
std::string After(std::string_view message, std::string_view prefix, bool* found) {
  *found = message.substr(0, prefix.size()) == prefix;
  // The comparison above clamps to the message's length, so a message shorter than prefix is
  // simply not found. Once found, prefix.size() lies within the message and this substr cannot
  // throw.
  return *found ? std::string(message.substr(prefix.size())) : std::string();
}

// A name as SQLite quotes it ("x", 'x', [x], `x`) without its quotes.
std::string Bare(std::string name) {
  while (!name.empty() && name.back() == ' ') name.pop_back();
  // Trailing spaces are gone by now, so a closing quote is the last character. The size test keeps
  // a lone quote from counting as both ends of a pair. Only the outer pair goes: doubled quotes
  // inside the name stay doubled.
  if (name.size() >= 2 &&
      ((name.front() == '"' && name.back() == '"') || (name.front() == '\'' && name.back() == '\'') ||
       (name.front() == '[' && name.back() == ']') || (name.front() == '`' && name.back() == '`')))
    return name.substr(1, name.size() - 2);
  return name;
}

// "t.a, t.b" of a constraint's message: the table and its columns.
void TableColumns(const std::string& list, std::string* table, std::vector<std::string>* columns) {
  // For "t.a, t.b" (8 characters) the first comma is at 3, giving item "t.a" and from 5. The
  // second search finds none, so comma becomes 8, the item is "t.b", and from becomes 10, which
  // ends the loop.
  for (size_t from = 0; from < list.size();) {
    size_t comma = list.find(", ", from);
    if (comma == std::string::npos) comma = list.size();
    const std::string item = list.substr(from, comma - from);
    // The last dot separates the column, so a table name that itself holds dots stays whole.
    const size_t dot = item.rfind('.');
    if (dot == std::string::npos) {
      columns->push_back(Bare(item));
    } else {
      // A constraint belongs to one table, which SQLite repeats before each column, so the first
      // item's table is enough.
      if (table->empty()) *table = Bare(item.substr(0, dot));
      columns->push_back(Bare(item.substr(dot + 1)));
    }
    from = comma + 2;
  }
}

std::string Joined(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& name : names) out += (out.empty() ? "" : ", ") + name;
  return out;
}

// " \"FILE\"" to follow a noun, or nothing.
std::string Named(const std::string& file) { return file.empty() ? std::string() : " \"" + file + "\""; }

// What a refused constraint says: the table and column where SQLite names them.
std::string ConstraintReason(int rc, const std::string& message) {
  // The message is tried before the code because only it carries names. The switch below answers
  // when the text is absent or has none to give, as with foreign keys.
  bool found = false;
  std::string table;
  std::vector<std::string> columns;
  if (std::string list = After(message, "UNIQUE constraint failed: ", &found); found) {
    TableColumns(list, &table, &columns);
    // The ending follows the number of columns: one gives "w kolumnie a", two give "w kolumnach a,
    // b".
    return "Tabela " + table + " ma już wiersz o tej samej wartości w kolumn" + (columns.size() > 1 ? "ach " : "ie ") +
           Joined(columns) + ": podaj inną wartość.";
  }
  if (std::string list = After(message, "NOT NULL constraint failed: ", &found); found) {
    TableColumns(list, &table, &columns);
    return "Kolumna " + Joined(columns) + (table.empty() ? "" : " tabeli " + table) +
           " w bazie danych nie może być pusta: podaj wartość.";
  }
  // This text describes a condition, not a list of columns, so it is not split at commas or dots.
  if (std::string name = After(message, "CHECK constraint failed: ", &found); found)
    return "Wartość nie spełnia warunku \"" + Bare(name) + "\" bazy danych: popraw ją.";
  // The whole rc is compared here, not its low byte: SQLITE_CONSTRAINT_UNIQUE is 2067, that is 19
  // + 8 * 256. A caller that passes only the primary code 19 gets the default sentence.
  switch (rc) {
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_PRIMARYKEY:
    case SQLITE_CONSTRAINT_ROWID:
      return "Baza danych ma już wiersz o tej samej wartości: podaj inną wartość.";
    case SQLITE_CONSTRAINT_NOTNULL:
      return "Wartość, której baza danych wymaga, jest pusta: podaj ją.";
    case SQLITE_CONSTRAINT_CHECK:
      return "Wartość nie spełnia warunku bazy danych: popraw ją.";
    case SQLITE_CONSTRAINT_FOREIGNKEY:
      return "Zapis wskazuje wiersz, którego nie ma w bazie danych, albo usuwa wiersz wskazywany przez inne: odśwież "
             "dane i spróbuj ponownie.";
    default:
      return "Zapis naruszałby spójność danych w bazie: odśwież dane i spróbuj ponownie.";
  }
}

// The names a failed command's message carries, of a table, a column or a function it did not find.
struct Missing {
  // Null means that no phrase matched, and callers test this field, not name. The words are in the
  // genitive because they follow "nie ma", and "funkcji" is also compared by the callers to pick a
  // sentence, so change it in all places together.
  const char* what = nullptr;  // "tabeli", "kolumny", "funkcji"
  std::string name;
  std::string table;  // the table a column was looked for in, when SQLite names it
};

Missing MissingName(const std::string& message) {
  bool found = false;
  Missing out;
  // This name stays in scope for the whole else-if chain, and each later branch assigns it the
  // text after its own prefix.
  if (std::string name = After(message, "no such table: ", &found); found) {
    out.what = "tabeli";
    out.name = Bare(name);
  } else if (name = After(message, "no such column: ", &found); found) {
    out.what = "kolumny";
    // A qualified column such as "t.c" stays whole in name, and table stays empty.
    out.name = Bare(name);
  } else if (name = After(message, "no such function: ", &found); found) {
    out.what = "funkcji";
    out.name = Bare(name);
  } else if (name = After(message, "table ", &found); found) {
    // "table T has no column named C"
    if (const size_t at = name.find(" has no column named "); at != std::string::npos) {
      // After the prefix, "t has no column named c" splits into table "t" and name "c". Other
      // messages that start with "table ", such as "table t already exists", leave what null and
      // fall through to the later checks.
      out.what = "kolumny";
      out.table = Bare(name.substr(0, at));
      out.name = Bare(name.substr(at + std::strlen(" has no column named ")));
    }
  }
  return out;
}

// The text SQLite quotes in "near "X": syntax error" ("" when the message is no such).
std::string NearText(const std::string& message, bool* syntax) {
  bool found = false;
  std::string rest = After(message, "near ", &found);
  // The search runs from the end, so a quoted token that itself contains this phrase is not cut
  // short. For near "FORM": syntax error, rest starts at the quote, end is 6, and Bare leaves
  // FORM.
  const size_t end = rest.rfind(": syntax error");
  *syntax = found && end != std::string::npos;
  // An empty result alone does not tell a miss from an empty token, so callers must look at
  // syntax.
  return *syntax ? Bare(rest.substr(0, end)) : std::string();
}

// The mask accepts every extended I/O code, such as SQLITE_IOERR_WRITE (778, low byte 10). The
// code is tested first because errno means something only after a failed system call and may
// otherwise be left from earlier.
bool PastFileSizeLimit(int rc) { return (rc & 0xFF) == SQLITE_IOERR && errno == EFBIG; }

// A function the connection does not allow (loading an extension) is refused with SQLITE_ERROR, in the words of
// the authorizer's refusals.
bool NotAuthorized(int rc, const std::string& message) {
  // SQLITE_ERROR also covers syntax errors and missing names, so with that code the whole message
  // must match.
  return (rc & 0xFF) == SQLITE_AUTH || ((rc & 0xFF) == SQLITE_ERROR && message == "not authorized");
}

}  // namespace

std::string SqliteBusyReason(const std::string& file, int waitedMs) {
  return "Baza danych" + Named(file) + " jest zajęta przez inne stanowisko lub program" +
         (waitedMs > 0 ? " (czekano " + std::to_string(waitedMs) + " ms)" : std::string()) +
         ": spróbuj ponownie za chwilę.";
}

// The authorization test comes before the switch, because a refusal reported as SQLITE_ERROR would
// otherwise end in the general sentence. A case that breaks out of the switch goes on to the
// memory test and then to the catch-all at the end.
std::string SqliteReason(int rc, const char* text, const std::string& file) {
  // Constructing a std::string from a null pointer is undefined, so null becomes an empty message,
  // which matches none of the phrases.
  const std::string message = text ? text : "";
  if (NotAuthorized(rc, message))
    return "Baza danych nie dopuszcza tego polecenia: usuń z niego to, czego nie wolno w nim użyć.";
  switch (rc & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      // No wait time is known here, so 0 leaves it out of the sentence.
      return SqliteBusyReason(file, 0);
    case SQLITE_READONLY:
      // Only the extended code tells a moved or deleted file from one that cannot be written, and
      // the remedy differs: reopening instead of checking permissions.
      if (rc == SQLITE_READONLY_DBMOVED)
        return "Plik bazy danych" + Named(file) +
               " został przeniesiony lub usunięty w czasie pracy: otwórz bazę ponownie.";
      return "Baza danych" + Named(file) +
             " jest tylko do odczytu: sprawdź, czy wolno zapisywać jej plik i folder i czy dysk nie jest zamontowany "
             "tylko do odczytu.";
    case SQLITE_PERM:
      return "Brak dostępu do pliku bazy danych" + Named(file) + ": sprawdź prawa do pliku i jego folderu.";
    case SQLITE_FULL:
      NoteRefusedWrite();
      return NoRoomWords("baza danych" + Named(file));
    case SQLITE_IOERR:
      // A write past the process's file-size limit is said as the limit: the failed call's errno is the thread's.
      if (PastFileSizeLimit(rc)) {
        NoteRefusedWrite();
        return NoRoomWords("baza danych" + Named(file));
      }
      // This is a lack of memory reported under the I/O primary code. Leaving the switch takes it
      // to the memory sentence instead of blaming the disk.
      if (rc == SQLITE_IOERR_NOMEM) break;
      return "Nie udało się odczytać lub zapisać pliku bazy danych" + Named(file) +
             " (błąd dysku): sprawdź dysk i spróbuj ponownie.";
    case SQLITE_CORRUPT:
      return "Baza danych" + Named(file) + " jest uszkodzona: odtwórz ją z kopii zapasowej.";
    case SQLITE_NOTADB:
      return "Plik" + Named(file) + " nie jest bazą danych albo jest uszkodzony: wskaż plik bazy danych programu.";
    case SQLITE_CANTOPEN:
      return "Nie można otworzyć pliku bazy danych" + Named(file) +
             ": sprawdź, czy plik i jego folder istnieją i czy wolno je czytać i zapisywać.";
    case SQLITE_TOOBIG:
      return "Wartość jest za duża, by zapisać ją w bazie danych: skróć ją.";
    case SQLITE_CONSTRAINT:
      // rc goes on unmasked, since ConstraintReason needs the extended part.
      return ConstraintReason(rc, message);
    case SQLITE_MISMATCH:
      return "Wartość jest innego rodzaju, niż przyjmuje kolumna bazy danych: popraw ją.";
    case SQLITE_INTERRUPT:
      return "Polecenie bazy danych zostało przerwane: spróbuj ponownie.";
    case SQLITE_SCHEMA:
      return "Układ bazy danych zmienił się w czasie polecenia: spróbuj ponownie.";
    // SQLITE_ERROR is the generic code, so the message is the only clue: missing names first, then
    // syntax, then two exact texts. An unrecognised message breaks out to the catch-all.
    case SQLITE_ERROR: {
      if (const Missing missing = MissingName(message); missing.what) {
        // A missing function points to the query, so the file is not named. A missing table or
        // column may also mean that the wrong database was opened, which the next sentence allows
        // for.
        if (std::strcmp(missing.what, "funkcji") == 0)
          return "Baza danych nie zna funkcji " + missing.name + ": popraw zapytanie, które jej używa.";
        return std::string("W bazie danych") + Named(file) + " nie ma " + missing.what + " " + missing.name +
               (missing.table.empty() ? "" : " w tabeli " + missing.table) +
               ": wskaż bazę tego programu w jego bieżącej wersji albo popraw filtr lub zapytanie, które jej używa.";
      }
      bool syntax = false;
      if (const std::string near = NearText(message, &syntax); syntax)
        return "Polecenie dla bazy danych ma błąd składni przy \"" + near + "\": popraw zapytanie.";
      if (message == "incomplete input") return "Polecenie dla bazy danych jest niedokończone: popraw zapytanie.";
      if (message == "integer overflow")
        return "Wynik obliczenia w bazie danych przekracza zakres liczb całkowitych (64 bity): sprawdź wartości, z "
               "których jest liczony.";
      break;
    }
    default:
      break;
  }
  // SQLITE_NOMEM arrives through default. SQLITE_IOERR_NOMEM needs its own test because its low
  // byte is SQLITE_IOERR (3082 & 0xFF is 10).
  if ((rc & 0xFF) == SQLITE_NOMEM || rc == SQLITE_IOERR_NOMEM)
    return "Zabrakło pamięci na pracę z bazą danych" + Named(file) + ": zamknij inne programy i spróbuj ponownie.";
  return "Baza danych" + Named(file) +
         " nie wykonała polecenia: spróbuj ponownie, a gdy to się powtórzy, odtwórz bazę z kopii zapasowej.";
}

std::string SqliteQueryReason(int rc, const char* text) {
  const std::string message = text ? text : "";
  // These sentences repeat the cases of SqliteReason in the form the query caller needs, so a new
  // phrase recognised in one usually belongs in the other.
  if ((rc & 0xFF) == SQLITE_ERROR) {
    if (const Missing missing = MissingName(message); missing.what) {
      if (std::strcmp(missing.what, "funkcji") == 0)
        return "baza danych nie zna funkcji " + missing.name + ", której używa zapytanie; popraw zapytanie";
      return std::string("w bazie danych nie ma ") + missing.what + " " + missing.name +
             (missing.table.empty() ? "" : " w tabeli " + missing.table) + ", której używa zapytanie; popraw zapytanie";
    }
    bool syntax = false;
    if (const std::string near = NearText(message, &syntax); syntax)
      return "błąd składni zapytania przy \"" + near + "\"; popraw zapytanie";
    if (message == "incomplete input") return "zapytanie jest niedokończone; popraw je";
    if (message == "integer overflow")
      return "wynik obliczenia przekracza zakres liczb całkowitych (64 bity); popraw zapytanie albo wartości, z "
             "których liczy";
    // rfind with position 0 can match only at the start, which makes it a prefix test.
    // SqliteReason has no such case and would give its general sentence.
    if (const std::string prefix = "ambiguous column name: "; message.rfind(prefix, 0) == 0)
      return "nazwa kolumny " + Bare(message.substr(prefix.size())) +
             " pasuje do kilku tabel; poprzedź ją w zapytaniu nazwą tabeli";
  }
  // The text "not authorized" matches none of the phrases above, so both forms of refusal arrive
  // here. The test must precede the fallback, which would word the refusal for a command and not
  // for a query.
  if (NotAuthorized(rc, message))
    return "zapytanie używa działania, którego baza danych tu nie dopuszcza (np. zmiany danych lub wczytania "
           "rozszerzenia); usuń je z zapytania";
  // Whatever else stopped it is no fault of the query: said as the database's own state.
  std::string reason = SqliteReason(rc, text);
  // The full stop and the capital go so that the text can follow a colon: "Baza danych ...
  // chwilę." becomes "baza danych ... chwilę".
  if (!reason.empty() && reason.back() == '.') reason.pop_back();
  // Every such sentence starts with a letter of ASCII.
  if (!reason.empty() && reason[0] >= 'A' && reason[0] <= 'Z') reason[0] = char(reason[0] - 'A' + 'a');
  return reason;
}

}  // namespace esf_ado
