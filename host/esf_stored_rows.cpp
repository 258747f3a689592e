// The rows a command stored, read from those this process committed while it ran.
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "host/data/sql_util.h"
#include "host/esf_service_internal.h"
#include "platform/ado/ado_stored.h"
#include "platform/com/runtime.h"

namespace esf_service {

namespace {

constexpr char kSendingTable[] = "es_WysylkaElektroniczna";
// What the statement's row shows of its sending, and whether the row holds nothing yet. A file's column is
// asked for its length, never its value: SQLite tells that from the row's header, where `IS NULL` would read
// the megabytes of a signed statement or a package at every commit.
constexpr char kShownSql[] =
    "quote(sfw_NrReferencyjny) || '|' || quote(sfw_WyslanyData) || '|' || quote(sfw_UpoData) || '|' || "
    "quote(sfw_UpoZrodlo) || '|' || quote(sfw_Status) || '|' || quote(length(sfw_XMLPodpisany)) || '|' || "
    "quote(length(sfw_Upo)) || '|' || quote(length(sfw_PaczkaZip))";
constexpr char kBareSql[] =
    "COALESCE(sfw_NrReferencyjny, '') = '' AND sfw_WyslanyData IS NULL AND length(sfw_Upo) IS NULL AND sfw_UpoData "
    "IS NULL AND sfw_UpoZrodlo IS NULL AND COALESCE(sfw_Status, 0) = 0 AND length(sfw_XMLPodpisany) IS NULL AND "
    "length(sfw_PaczkaZip) IS NULL AND sfw_SkrotWysylki IS NULL AND length(sfw_PaczkaWysylana) IS NULL";

// A sending row as this process's commit left it, "statement#digest#shown#bare", read by the database layer.
std::string CommittedSql() {
  return std::string("sfw_IdNaglowka || '#' || quote(sfw_SkrotWysylki) || '#' || ") + kShownSql + " || '#' || (" +
         kBareSql + ")";
}

// A statement's row and its parts' rows as text, to tell a row written again as it was (a window confirmed with
// nothing changed) from one changed. The parts' XML lies in pieces apart: a piece written is always counted.
constexpr char kHeaderTable[] = "es_SprawozdanieFinNaglowek", kPartTable[] = "es_SprawozdanieFinElement";
constexpr char kHeaderSql[] =
    "quote(sfn_Typ) || '|' || quote(sfn_Wariant) || '|' || quote(sfn_WersjaTechniczna) || '|' || "
    "quote(sfn_WersjaSchemy) || '|' || quote(sfn_Nazwa) || '|' || quote(sfn_IdRoku) || '|' || quote(sfn_OkresOd) || "
    "'|' || quote(sfn_OkresDo) || '|' || quote(sfn_DataZatwierdzenia) || '|' || quote(sfn_Zatwierdzony) || '|' || "
    "quote(sfn_Wyeksportowany) || '|' || quote(sfn_Importowany) || '|' || quote(sfn_WybraneRodzaje) || '|' || "
    "quote(sfn_MiejsceSkladania)";
constexpr char kPartSql[] =
    "quote(sfe_IdNaglowka) || '|' || quote(sfe_IdWersja) || '|' || quote(sfe_Rodzaj) || '|' || "
    "quote(sfe_Zatwierdzony) || '|' || quote(sfe_IdSprawozdania)";

// The rows of the statement (0: of every statement) of the table, each as the expression reads it.
std::map<int64_t, std::string> ReadRowTexts(esf::host::HostDatabase& db, const char* table, const char* expression,
                                            const char* statementColumn, long statement) {
  std::map<int64_t, std::string> rows;
  _RecordsetPtr rs = esf::host::QueryRecords(
      db.Plain(),
      _com_util::FromUtf8(std::string("SELECT rowid AS RowNumber, ") + expression + " AS Text FROM " + table +
                          " WHERE ? = 0 OR " + statementColumn + " = ?"),
      {_variant_t(LONG(statement)), _variant_t(LONG(statement))});
  for (; !rs->GetadoEOF(); rs->MoveNext()) {
    const _variant_t text = rs->GetCollect(_variant_t(L"Text"));
    rows[esf::host::VariantToLong(rs->GetCollect(_variant_t(L"RowNumber")))] =
        text.vt == VT_BSTR ? _com_util::ToUtf8(text.bstrVal) : std::string();
  }
  return rows;
}

SendingRows ReadSendingRows(esf::host::HostDatabase& db, long statement) {
  SendingRows rows;
  _RecordsetPtr rs = esf::host::QueryRecords(
      db.Plain(),
      _com_util::FromUtf8(std::string("SELECT sfw_Id, sfw_IdNaglowka, ") + kShownSql +
                          " AS Shown, quote(sfw_SkrotWysylki) AS Skrot, " + kBareSql + " AS Bare FROM " +
                          kSendingTable + " WHERE ? = 0 OR sfw_IdNaglowka = ?"),
      {_variant_t(LONG(statement)), _variant_t(LONG(statement))});
  for (; !rs->GetadoEOF(); rs->MoveNext()) {
    const _variant_t shown = rs->GetCollect(_variant_t(L"Shown")), digest = rs->GetCollect(_variant_t(L"Skrot"));
    rows[esf::host::VariantToLong(rs->GetCollect(_variant_t(L"sfw_Id")))] = {
        esf::host::VariantToLong(rs->GetCollect(_variant_t(L"sfw_IdNaglowka"))),
        shown.vt == VT_BSTR ? _com_util::ToUtf8(shown.bstrVal) : std::string(),
        digest.vt == VT_BSTR ? _com_util::ToUtf8(digest.bstrVal) : std::string(),
        esf::host::VariantToLong(rs->GetCollect(_variant_t(L"Bare"))) != 0};
  }
  return rows;
}

// The lines of the sending logs (of one statement, or of every one with 0), each with its statement.
std::map<int64_t, long> ReadLogLines(esf::host::HostDatabase& db, long statement) {
  std::map<int64_t, long> lines;
  _RecordsetPtr rs = esf::host::QueryRecords(
      db.Plain(),
      L"SELECT sfwl_Id, sfw_IdNaglowka FROM es_WysylkaElektronicznaLog JOIN es_WysylkaElektroniczna ON sfw_Id = "
      L"sfwl_IdWysylki WHERE ? = 0 OR sfw_IdNaglowka = ?",
      {_variant_t(LONG(statement)), _variant_t(LONG(statement))});
  for (; !rs->GetadoEOF(); rs->MoveNext())
    lines[esf::host::VariantToLong(rs->GetCollect(_variant_t(L"sfwl_Id")))] =
        esf::host::VariantToLong(rs->GetCollect(_variant_t(L"sfw_IdNaglowka")));
  return lines;
}

}  // namespace

StoredRecorder::StoredRecorder(esf::host::HostDatabase& db, long statement) : db_(db), statement_(statement) {
  sending_ = ReadSendingRows(db_, statement_);
  logLines_ = ReadLogLines(db_, statement_);
  headers_ = ReadRowTexts(db_, kHeaderTable, kHeaderSql, "sfn_Id", statement_);
  parts_ = ReadRowTexts(db_, kPartTable, kPartSql, "sfe_IdNaglowka", statement_);
  ado::WatchStoredRowContent(kSendingTable, CommittedSql());
  ado::WatchStoredRowContent(kHeaderTable, kHeaderSql);
  ado::WatchStoredRowContent(kPartTable, kPartSql);
  ado::RecordStoredRows(true);
}

StoredRecorder::~StoredRecorder() {
  ado::RecordStoredRows(false);
  ado::WatchStoredRowContent(kSendingTable, "");
  ado::WatchStoredRowContent(kHeaderTable, "");
  ado::WatchStoredRowContent(kPartTable, "");
}

Stored StoredRecorder::Read() const {
  Stored stored;
  const std::vector<ado::StoredRow> rows = ado::StoredRows();
  SendingRows sendingNow;
  bool sendingRead = false;
  std::map<int64_t, SendingRow> sendingLeft;  // a sending row as this process's last commit left it
  // A part's rows, found by the part's row or one of its pieces.
  const auto part = [&](const wchar_t* sql, int64_t rowid) {
    try {
      _RecordsetPtr rs = esf::host::QueryRecords(db_.Plain(), sql, {_variant_t(LONG(rowid))});
      if (rs->GetadoEOF()) {
        stored.unsure = true;  // a part deleted: its statement is not known now
        return;
      }
      const LONG kind = esf::host::VariantToLong(rs->GetCollect(_variant_t(L"sfe_Rodzaj")));
      stored.statements[esf::host::VariantToLong(rs->GetCollect(_variant_t(L"sfe_IdNaglowka")))] |=
          kind >= 0 && kind < 32 ? 1L << kind : 0;
    } catch (const _com_error&) {
      stored.unsure = true;
    }
  };
  // A row written again as the command found it stored nothing new (unless a commit of the command in between
  // had changed it).
  std::map<std::pair<std::string, int64_t>, std::string> left;
  const auto asFound = [&](const ado::StoredRow& row, const std::map<int64_t, std::string>& found) {
    if (row.kind != ado::StoredRow::kUpdated || row.after.empty()) return false;
    const auto before = left.find({row.table, row.rowid});
    const auto was = found.find(row.rowid);
    const bool same =
        before != left.end() ? before->second == row.after : was != found.end() && was->second == row.after;
    left[{row.table, row.rowid}] = row.after;
    return same;
  };
  for (const ado::StoredRow& row : rows) {
    if ((row.table == kHeaderTable && asFound(row, headers_)) || (row.table == kPartTable && asFound(row, parts_))) {
      continue;
    } else if (row.table == "es_SprawozdanieFinNaglowek") {
      stored.statements[long(row.rowid)];
      if (row.kind == ado::StoredRow::kInserted) stored.made = long(row.rowid);
    } else if (row.table == "es_SprawozdanieFinElement") {
      part(L"SELECT sfe_IdNaglowka, sfe_Rodzaj FROM es_SprawozdanieFinElement WHERE sfe_Id = ?", row.rowid);
    } else if (row.table == "es_SprawozdanieFinElementXml") {
      part(
          L"SELECT sfe_IdNaglowka, sfe_Rodzaj FROM es_SprawozdanieFinElementXml JOIN es_SprawozdanieFinElement "
          L"ON sfe_Id = sfex_IdElementu WHERE es_SprawozdanieFinElementXml.rowid = ?",
          row.rowid);
    } else if (row.table == kSendingTable && row.kind != ado::StoredRow::kDeleted && !row.after.empty()) {
      // Judged by what each commit of this process left, against what the one before it left: another
      // workstation's sending stored meanwhile (its lock taken over) is not this command's.
      const size_t first = row.after.find('#'), second = row.after.find('#', first + 1), last = row.after.rfind('#');
      if (first == std::string::npos || second == std::string::npos || last == second) {
        stored.unsure = true;
        continue;
      }
      SendingRow now{std::atol(row.after.c_str()), row.after.substr(second + 1, last - second - 1),
                     row.after.substr(first + 1, second - first - 1), row.after.substr(last + 1) == "1"};
      const auto before = sendingLeft.find(row.rowid);
      const auto was = sending_.find(row.rowid);
      // Against the command's own earlier commit, what it shows changed; against the row as the command found it,
      // a row stored again as it was counts (a receipt imported once more), while the package recorded before it
      // goes, alone, does not, nor a row made by opening the window, holding nothing yet.
      const bool ours = before != sendingLeft.end() ? before->second.shown != now.shown
                        : was != sending_.end() ? !(was->second.shown == now.shown && was->second.digest != now.digest)
                                                : !now.bare;
      if (ours) stored.statements[now.statement];
      sendingLeft[row.rowid] = std::move(now);
    } else if (row.table == kSendingTable) {
      if (!sendingRead) {
        try {
          sendingNow = ReadSendingRows(db_, statement_);
          sendingRead = true;
        } catch (const _com_error&) {
          stored.unsure = true;
          continue;
        }
      }
      // A row stored again as it was counts (a receipt imported once more): the module stored it.
      const SendingRows& now = sendingNow;
      const auto was = sending_.find(row.rowid), is = now.find(row.rowid);
      const bool digestOnly = was != sending_.end() && is != now.end() && was->second.shown == is->second.shown &&
                              was->second.digest != is->second.digest;
      // A sending row made by opening its window, holding nothing yet: the statement shows no sending as before.
      const bool bare = was == sending_.end() && is != now.end() && is->second.bare;
      if (!digestOnly && !bare)
        stored.statements[is != now.end() ? is->second.statement : was != sending_.end() ? was->second.statement : 0];
    }
    // A line of a sending's log deleted ("Usuń log"): what the person asked of the sending window. A line
    // written is only what a command noted of what it did.
    else if (row.table == "es_WysylkaElektronicznaLog" && row.kind == ado::StoredRow::kDeleted) {
      if (const auto line = logLines_.find(row.rowid); line != logLines_.end()) stored.statements[line->second];
    } else if (row.table == "es_WysylkaElektronicznaLog" && row.kind == ado::StoredRow::kInserted) {
      stored.logLines.insert(row.rowid);
    }
    // The rest is no result of a statement's command: the lines the sending's log was given, the locks a
    // save takes and gives back, the list's layout, the session.
  }
  stored.statements.erase(0);
  return stored;
}

}  // namespace esf_service
