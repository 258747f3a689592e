// Every control a definable object's windows have, found from its definitions and its windows as they are
// shown (not listed here): the example contract's fields and its grids' columns, and the windows of positions
// that hold each kind of id. What nobody touched keeps every stored byte, whatever it holds; a value typed is
// what the database and the reopened window hold, or it is refused at its control and nothing is stored.
#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <vector>

#include "host/data/host_database.h"
#include "host/data/sql_util.h"
#include "tests/host/esf_command_fixture.h"

namespace {

// Positions whose windows hold each kind of id a position's column can: a pick list, a dictionary, a person,
// each beside a text, so that another field of the same window can be changed.
constexpr const char* kPositions =
    "object;POZ;Pozycje\n"
    "tab;Pozycje\n"
    "field;Wybory;16;Wybory:;;;3\n"
    "field;Slowniki;16;Słowniki:;;;4\n"
    "field;Osoby;16;Osoby:;;;5\n"
    "object;POZ.3;Wybór;3\n"
    "tab;Wybór\n"
    "field;Opis;0;Opis:;fopz_Tekst\n"
    "field;Kwota;1;Kwota:;fopz_Kwota\n"
    "field;Termin;3;Termin:;fopz_Data\n"
    "field;Wybor;4;Wybór:;fopz_Wybor;SELECT uz_Id, uz_Nazwa FROM pd_Uzytkownik WHERE {filtr}\n"
    "field;Znacznik;7;Znacznik;fopz_Znacznik\n"
    "object;POZ.4;Słownik;4\n"
    "tab;Słownik\n"
    "field;Slownik;19;Słownik:;fopz_Wybor;SELECT woj_Id, woj_Nazwa FROM sl_Wojewodztwo WHERE {filtr};1\n"
    "field;Opis;0;Opis:;fopz_Tekst\n"
    "object;POZ.5;Osoba;5\n"
    "tab;Osoba\n"
    "field;Osoba;20;Osoba:;fopz_Wybor;SELECT uz_Id, uz_Nazwa FROM pd_Uzytkownik WHERE {filtr}\n"
    "field;Opis;0;Opis:;fopz_Tekst\n";

// What a stored value is compared as: SQLite's own quoting of the bytes.
using Row = std::map<std::string, std::string>;

// A control of a window, as the definition places it: its page (tab index), its field window (1000 + index)
// and what it holds.
struct Control {
  int page = 0;
  int index = 0;
  int kind = 0;
  std::string label, column, sql, subtype;
  std::string Window() const { return std::to_string(1000 + index); }
  std::string Path() const { return Window() + "/1387"; }
};

// What a value typed into a control of a kind is: the step that types it, and the stored value it must be
// (SQL over the column as c) and the text its window shows again, or the start of its refusal.
struct Typed {
  std::string steps;
  std::string stored;  // SQL that is 1 when the column ($) holds it
  std::string shown;   // what the reopened window shows of it (a list: its chosen item's text; "": not checked)
  std::string refused;
};

class EsfObjectSweepTest : public EsfCommandTest {
 protected:
  void SetUp() override {
    EsfCommandTest::SetUp();
    for (const char* file : {"ledger-2025.csv", "objects.csv"})
      ASSERT_EQ(0, Run({"ledger", std::string(ESF_SOURCE_DIR) + "/examples/" + file})) << err_.str();
    const std::string positions = dir_ + "/pozycje.csv";
    std::ofstream(positions) << kPositions;
    ASSERT_EQ(0, Run({"ledger", positions})) << err_.str();
  }
  std::unique_ptr<esf::host::HostDatabase> Open() {
    std::unique_ptr<esf::host::HostDatabase> db;
    EXPECT_EQ(S_OK, esf::host::HostDatabase::Open(_com_util::FromUtf8(db_), &db));
    return db;
  }
  void Sql(const std::string& sql) { Open()->Plain()->Execute(_bstr_t(_com_util::FromUtf8(sql).c_str())); }
  std::string Value(const std::string& sql) {
    const _variant_t v = esf::host::QueryValue(Open()->Plain(), _com_util::FromUtf8(sql));
    _variant_t text;
    if (v.vt == VT_EMPTY || FAILED(VariantChangeType(&text, &v, 0, VT_BSTR))) return "<none>";
    return _com_util::ToUtf8(text.bstrVal);
  }
  // Every row of the table that the condition picks, every column quoted, in the order of the rows' ids.
  std::vector<Row> Rows(const std::string& table, const std::string& where) {
    auto db = Open();
    _RecordsetPtr info = esf::host::QueryRecords(db->Plain(), L"SELECT name FROM pragma_table_info(?)",
                                                 {_variant_t(_com_util::FromUtf8(table).c_str())});
    std::vector<std::string> columns;
    std::string select;
    for (; !info->GetadoEOF(); info->MoveNext()) {
      columns.push_back(_com_util::ToUtf8(_bstr_t(info->GetCollect(_variant_t(0L)))));
      select += (select.empty() ? "" : ", ") + ("quote(" + columns.back() + ")");
    }
    _RecordsetPtr rows = esf::host::QueryRecords(
        db->Plain(), _com_util::FromUtf8("SELECT " + select + " FROM " + table + " WHERE " + where + " ORDER BY 1"),
        {});
    std::vector<Row> out;
    for (; !rows->GetadoEOF(); rows->MoveNext()) {
      Row row;
      for (size_t c = 0; c < columns.size(); ++c)
        row[columns[c]] = _com_util::ToUtf8(_bstr_t(rows->GetCollect(_variant_t(long(c)))));
      out.push_back(row);
    }
    return out;
  }
  // All that object id holds: its row, its grids' rows and its positions.
  std::vector<Row> Stored(long id) {
    const std::string of = std::to_string(id);
    std::vector<Row> all = Rows("fo_Obiekt", "foo_Id = " + of);
    for (const Row& r : Rows("fo_Wiersz", "fow_IdObiektu = " + of)) all.push_back(r);
    for (const Row& r : Rows("fo_Pozycja", "fopz_IdObiektu = " + of)) all.push_back(r);
    return all;
  }
  // The value controls of a definition, from its pages and fields in the window's order.
  std::vector<Control> Controls(const std::string& code) {
    auto db = Open();
    _RecordsetPtr fields = esf::host::QueryRecords(
        db->Plain(),
        L"SELECT foz_Id, fop_Rodzaj, IFNULL(fop_Etykieta, ''), IFNULL(fop_Kolumna, ''), IFNULL(fop_Sql, ''), "
        L"IFNULL(fop_IdPodtypu, 0) FROM "
        L"fo_Pole JOIN fo_Zakladka ON foz_Id = fop_IdZakladki JOIN fo_Definicja ON fod_Id = fop_IdDefinicji WHERE "
        L"fod_Kod = ? ORDER BY foz_Lp, foz_Id, fop_Lp, fop_Id",
        {_variant_t(_com_util::FromUtf8(code).c_str())});
    std::vector<Control> out;
    long page = -1, previous = -1;
    int index = 0;
    for (; !fields->GetadoEOF(); fields->MoveNext()) {
      const long tab = esf::host::VariantToLong(fields->GetCollect(_variant_t(0L)));
      if (tab != previous) ++page, index = 0, previous = tab;
      Control c;
      c.page = int(page);
      c.index = index++;
      c.kind = int(esf::host::VariantToLong(fields->GetCollect(_variant_t(1L))));
      c.label = _com_util::ToUtf8(_bstr_t(fields->GetCollect(_variant_t(2L))));
      c.column = _com_util::ToUtf8(_bstr_t(fields->GetCollect(_variant_t(3L))));
      c.sql = _com_util::ToUtf8(_bstr_t(fields->GetCollect(_variant_t(4L))));
      c.subtype = std::to_string(esf::host::VariantToLong(fields->GetCollect(_variant_t(5L))));
      out.push_back(c);
    }
    return out;
  }
  // The rows (id, text) the control's SQL offers, filter open.
  std::vector<std::pair<std::string, std::string>> Offered(const Control& c) {
    std::string sql = c.sql;
    for (size_t at; (at = sql.find("{filtr}")) != std::string::npos;) sql.replace(at, 7, "1 = 1");
    std::vector<std::pair<std::string, std::string>> out;
    try {
      _RecordsetPtr rows = esf::host::QueryRecords(Open()->Plain(), _com_util::FromUtf8(sql + " LIMIT 2"), {});
      for (; !rows->GetadoEOF(); rows->MoveNext()) {
        const _variant_t text = rows->GetCollect(_variant_t(1L));
        if (text.vt == VT_NULL) continue;
        out.emplace_back(_com_util::ToUtf8(_bstr_t(rows->GetCollect(_variant_t(0L)))),
                         _com_util::ToUtf8(_bstr_t(text)));
      }
    } catch (const _com_error& e) {
      const _bstr_t why = e.Description();
      ADD_FAILURE() << sql << ": " << (why.length() ? _com_util::ToUtf8(static_cast<const wchar_t*>(why)) : "?");
    }
    return out;
  }
  // The characters the column holds (its NVARCHAR bound), 0 for another type.
  int Size(const std::string& table, const std::string& column) {
    const std::string type = Value("SELECT type FROM pragma_table_info('" + table + "') WHERE name = '" + column + "'");
    const size_t open = type.find('(');
    return open == std::string::npos ? 0 : std::stoi(type.substr(open + 1));
  }
  // The lines of a field window's value control in the window as written out: its page's field window on.
  static std::string FieldLines(const std::string& dump, int page, const std::string& window) {
    size_t at = 0;
    for (int p = 0; p <= page; ++p) at = dump.find("#32770 id=31000 ", at + 1);
    if (at == std::string::npos) return "";
    at = dump.find("#32770 id=" + window + " ", at);
    if (at == std::string::npos) return "";
    const size_t end = dump.find("#32770 id=", at + 1);
    return dump.substr(at, end == std::string::npos ? std::string::npos : end - at);
  }

  // The values typed into a control of the kind and what becomes of each.
  std::vector<Typed> TypedValues(const Control& c, const std::string& table) {
    const std::string set = "set=" + c.Path() + "=";
    std::vector<Typed> out;
    switch (c.kind) {
      case 0:
      case 9: {
        const int size = Size(table, c.column);
        const std::string full(size_t(size), 'x');
        out = {{set + "Umowa najmu", "$ = 'Umowa najmu'", "\"Umowa najmu\"", ""},
               {set + "  z odstępami  ", "$ = '  z odstępami  '", "\"  z odstępami  \"", ""},
               {set + full, "$ = '" + full + "'", "\"" + full + "\"", ""},
               {set + full + "y", "", "", "Tekst może mieć najwyżej " + std::to_string(size) + " znaków"},
               {set, "IFNULL($, '') = ''", "\"\"", ""}};
        break;
      }
      case 1:
      case 2:
        out = {{set + "1 200\\,50", "$ = 1200.5", "\"1200.5\"", ""},
               {set + "-0\\,5", "$ = -0.5", "\"-0.5\"", ""},
               {set + "12345678901234\\,5", "$ = 12345678901234.5", "\"12345678901234.5\"", ""},
               {set + "123456789012345\\,5", "", "", "Kwota"},
               {set + "abc", "", "", "Wpisz kwotę"},
               {set, "$ IS NULL", "\"\"", ""}};
        break;
      case 3:
        out = {{set + "2025-01-30", "date($) = '2025-01-30'", "\"2025-01-30\"", ""},
               {set + "30.01.2025", "date($) = '2025-01-30'", "\"2025-01-30\"", ""},
               {set + "0100-01-01", "date($) = '0100-01-01'", "\"0100-01-01\"", ""},
               {set + "9999-12-31", "date($) = '9999-12-31'", "\"9999-12-31\"", ""},
               {set + "0099-12-31", "", "", "0100"},
               {set + "2025-02-30", "", "", "2025-02-30"},
               {set, "$ IS NULL", "\"\"", ""}};
        break;
      case 7:
        out = {{"check=" + c.Path(), "$ = 1", " checked", ""}, {"uncheck=" + c.Path(), "$ = 0", " unchecked", ""}};
        break;
      case 4:
      case 19:
      case 20:
        for (const auto& [id, text] : Offered(c))
          out.push_back({"pick=" + c.Path() + "=" + text, "$ = " + id, text, ""});
        break;
      case 10:
      case 11:
      case 12:
      case 13:
      case 18:
        for (const auto& [id, text] : Offered(c))
          out.push_back({set + text + ",select=" + c.Window() + "/32337=0", "$ = " + id, "", ""});
        out.push_back({set + "żadna taka pozycja", "", "", "nie jest całym tekstem jednej pozycji"});
        break;
      default:
        break;
    }
    return out;
  }
};

// What differs between two readings of the same rows, a column to a line; "" when nothing does.
std::string Changes(const std::vector<Row>& before, const std::vector<Row>& after) {
  if (before.size() != after.size())
    return std::to_string(before.size()) + " rows, then " + std::to_string(after.size()) + "\n";
  std::string out;
  for (size_t r = 0; r < before.size(); ++r)
    for (const auto& [column, value] : before[r])
      if (after[r].count(column) == 0 || after[r].at(column) != value)
        out += column + ": " + value + " -> " + (after[r].count(column) ? after[r].at(column) : "?") + "\n";
  return out;
}

// A value of each kind that its control cannot show or its rule would refuse, left by an older version or by SQL.
std::string OddValue(int kind, int size, int variant) {
  switch (kind) {
    case 0:
    case 9:
      return variant ? "'\t" + std::string(size_t(size) + 40, 'z') + " '"
                     : "' " + std::string(size_t(size) + 1, 'o') + "'";
    case 1:
    case 2:
      return variant ? "'kwota?'" : "12345678901234567.5";
    case 3:
      return variant ? "'nie data'" : "'0050-06-30'";
    case 7:
      return variant ? "'x'" : "5";
    default:  // an id no row of the field's has
      return variant ? "'abc'" : "987654";
  }
}

const char *const kObject = "31021", *const kPosition = "31020";

// Each field of the contract typed while every other holds what its control cannot show or its rule refuses:
// those keep every byte, the grids' rows and the positions too, whichever of two such sets they hold.
TEST_F(EsfObjectSweepTest, WhatNobodyTouchedKeepsEveryStoredByte) {
  const std::vector<Control> controls = Controls("UMOWA");
  ASSERT_GT(controls.size(), 20u);
  for (int variant : {0, 1}) {
    SCOPED_TRACE("odd values " + std::to_string(variant));
    Sql("DELETE FROM fo_Obiekt; DELETE FROM fo_Wiersz; DELETE FROM fo_Pozycja");
    ASSERT_EQ(0, Run({"object", "new", "UMOWA", "--dialog", "31020:set=1000/1387=2025-01-30,ok", "--dialog",
                      "31021:select=12320=0,set=1000/1387=Umowa,cell=1007/1387=1:1,type=1007/1387=w,key=enter,"
                      "select=12320=2,click=1000/1410,cell=1001/1387=1:1,type=1001/1387=z,key=enter,ok"}))
        << err_.str();
    const long id = std::stol(Value("SELECT MAX(foo_Id) FROM fo_Obiekt"));
    std::string odd;
    for (const Control& c : controls)
      if (!c.column.empty())
        odd += (odd.empty() ? "" : ", ") + c.column + " = " + OddValue(c.kind, Size("fo_Obiekt", c.column), variant);
    Sql("UPDATE fo_Obiekt SET " + odd);
    Sql("UPDATE fo_Wiersz SET fow_Tekst = " + OddValue(0, 200, variant) + ", fow_Kwota = " + OddValue(1, 0, variant) +
        ", fow_Data = " + OddValue(3, 0, variant) + ", fow_Znacznik = " + OddValue(7, 0, variant));
    Sql("UPDATE fo_Pozycja SET fopz_Tekst = " + OddValue(0, 200, variant) +
        ", fopz_Kwota = " + OddValue(1, 0, variant) + ", fopz_Data = " + OddValue(3, 0, variant) +
        ", fopz_Wybor = " + OddValue(4, 0, variant) + ", fopz_Znacznik = " + OddValue(7, 0, variant));
    for (const Control& c : controls) {
      std::vector<Typed> values = TypedValues(c, "fo_Obiekt");
      // A value it takes (a lookup over books without such records has none).
      values.erase(std::remove_if(values.begin(), values.end(), [](const Typed& t) { return !t.refused.empty(); }),
                   values.end());
      if (values.empty()) continue;
      SCOPED_TRACE(c.label);
      std::vector<Row> before = Stored(id);
      // A box ticked already and ticked again is no change: what counts is what the others keep.
      const int rc =
          Run({"object", "edit", std::to_string(id), "--dialog",
               std::string(kObject) + ":select=12320=" + std::to_string(c.page) + "," + values.front().steps + ",ok"});
      ASSERT_TRUE(rc == 0 || err_.str().find("nothing changed") != std::string::npos) << out_.str() << err_.str();
      std::vector<Row> after = Stored(id);
      ASSERT_EQ(before.size(), after.size());
      // Only the typed column changed.
      before[0].erase(c.column), after[0].erase(c.column);
      EXPECT_EQ("", Changes(before, after));
    }
  }
}

// Each window of the positions: OK unchanged keeps every byte of a position holding what its controls cannot
// show, and each field typed keeps the others.
TEST_F(EsfObjectSweepTest, APositionsWindowKeepsWhatNobodyTouched) {
  const std::vector<Control> grids = Controls("POZ");
  ASSERT_EQ(grids.size(), 3u);
  ASSERT_EQ(0, Run({"object", "new", "POZ", "--dialog", "31021:ok"})) << err_.str();
  const long id = std::stol(Value("SELECT MAX(foo_Id) FROM fo_Obiekt"));
  for (const Control& grid : grids) {
    const std::string& subtype = grid.subtype;
    const std::vector<Control> fields = Controls("POZ." + subtype);
    ASSERT_FALSE(fields.empty()) << grid.label;
    // The position of row 1, opened by the list's "Zmień".
    const std::string open = std::string(kObject) + ":cell=" + grid.Path() + "=1:1,click=" + grid.Window() + "/1405,ok";
    for (int variant : {0, 1}) {
      std::string odd;
      for (const Control& f : fields)
        odd += ", " + f.column + " = " + OddValue(f.kind, Size("fo_Pozycja", f.column), variant);
      Sql("DELETE FROM fo_Pozycja; INSERT INTO fo_Pozycja (fopz_IdObiektu, fopz_IdPodtypu, fopz_Lp) VALUES (" +
          std::to_string(id) + ", " + subtype + ", 1)");
      Sql("UPDATE fo_Pozycja SET fopz_Lp = 1" + odd);
      SCOPED_TRACE(grid.label + " " + std::to_string(variant));
      const std::vector<Row> before = Stored(id);
      (void)Run({"object", "edit", std::to_string(id), "--dialog", std::string(kPosition) + ":ok", "--dialog", open});
      EXPECT_EQ("", Changes(before, Stored(id))) << out_.str() << err_.str();
      for (const Control& f : fields) {
        std::vector<Typed> values = TypedValues(f, "fo_Pozycja");
        values.erase(std::remove_if(values.begin(), values.end(), [](const Typed& t) { return !t.refused.empty(); }),
                     values.end());
        if (values.empty()) continue;
        SCOPED_TRACE(f.label);
        std::vector<Row> was = Stored(id);
        const int rc = Run({"object", "edit", std::to_string(id), "--dialog",
                            std::string(kPosition) + ":" + values.front().steps + ",ok", "--dialog", open});
        ASSERT_TRUE(rc == 0 || err_.str().find("nothing changed") != std::string::npos) << out_.str() << err_.str();
        std::vector<Row> now = Stored(id);
        ASSERT_EQ(was.size(), now.size());
        // The position's row, after the object's: only the typed column changed.
        was.back().erase(f.column), now.back().erase(f.column);
        EXPECT_EQ("", Changes(was, now));
      }
    }
    // Each value of each field's table typed into the position's window: the position's row holds it, or the
    // window's OK is refused at the field and nothing is stored.
    for (const Control& f : fields)
      for (const Typed& t : TypedValues(f, "fo_Pozycja")) {
        SCOPED_TRACE(f.label + ": " + t.steps);
        const std::vector<Row> was = Stored(id);
        const int rc = Run({"object", "edit", std::to_string(id), "--dialog",
                            std::string(kPosition) + ":" + t.steps + ",ok", "--dialog", open});
        if (!t.refused.empty()) {
          EXPECT_EQ(1, rc);
          EXPECT_NE(std::string::npos, (out_.str() + err_.str()).find(t.refused)) << out_.str() << err_.str();
          EXPECT_EQ("", Changes(was, Stored(id)));
          continue;
        }
        EXPECT_TRUE(rc == 0 || err_.str().find("nothing changed") != std::string::npos) << out_.str() << err_.str();
        std::string predicate = t.stored;
        for (size_t at; (at = predicate.find('$')) != std::string::npos;) predicate.replace(at, 1, f.column);
        EXPECT_EQ("1", Value("SELECT " + predicate + " FROM fo_Pozycja WHERE fopz_IdObiektu = " + std::to_string(id)))
            << predicate;
      }
  }
}

// Each field of the contract and each column of its grids takes each value of its kind's table: stored and shown
// again as typed, or refused at its control with nothing stored.
TEST_F(EsfObjectSweepTest, WhatIsTypedIsStoredAndShownOrRefusedAtItsControl) {
  ASSERT_EQ(0, Run({"object", "new", "UMOWA", "--dialog",
                    "31021:select=12320=0,set=1000/1387=Umowa,cell=1007/1387=1:1,type=1007/1387=w,key=enter,"
                    "select=12320=2,cell=1001/1387=1:1,type=1001/1387=z,key=enter,ok"}))
      << err_.str();
  const std::string id = Value("SELECT MAX(foo_Id) FROM fo_Obiekt");
  // Typed by the steps into the control on its page, OK: the column (read) holds it and the window shows it
  // again, or the OK is refused at the control with nothing stored.
  int typed = 0, shown = 0;
  const auto check = [&](const Control& c, const Typed& t, const std::string& steps, const std::string& read) {
    SCOPED_TRACE(c.label + ": " + steps);
    ++typed;
    const std::string page = std::string(kObject) + ":select=12320=" + std::to_string(c.page) + ",";
    const std::vector<Row> before = Stored(std::stol(id));
    const int rc = Run({"object", "edit", id, "--dialog", page + steps + ",ok"});
    if (!t.refused.empty()) {
      EXPECT_EQ(1, rc);
      EXPECT_NE(std::string::npos, err_.str().find("Nie zapisano pola " + c.label.substr(0, c.label.find(':'))))
          << err_.str();
      EXPECT_NE(std::string::npos, err_.str().find(t.refused)) << err_.str();
      EXPECT_EQ("", Changes(before, Stored(std::stol(id))));
      return;
    }
    // Typed as it was stored already, the value is no change.
    EXPECT_TRUE(rc == 0 || err_.str().find("nothing changed") != std::string::npos) << out_.str() << err_.str();
    std::string predicate = t.stored;
    for (size_t at; (at = predicate.find('$')) != std::string::npos;) predicate.replace(at, 1, read);
    EXPECT_EQ("1", Value("SELECT " + predicate +
                         " FROM fo_Obiekt, (SELECT * FROM fo_Wiersz LIMIT 1) AS w, "
                         "(SELECT * FROM fo_Pozycja WHERE fopz_IdPodtypu = 2 LIMIT 1) AS p WHERE foo_Id = " +
                         id))
        << predicate;
    if (t.shown.empty()) return;
    (void)Run({"object", "edit", id, "--dialog", page + "cancel"});
    const std::string lines = FieldLines(out_.str(), c.page, c.Window());
    ++shown;
    if (c.kind == 4 || c.kind == 19 || c.kind == 20) {
      const size_t chosen = lines.find("* ");
      ASSERT_NE(std::string::npos, chosen) << lines;
      EXPECT_NE(std::string::npos, lines.substr(chosen, lines.find('\n', chosen) - chosen).find(t.shown)) << lines;
    } else {
      EXPECT_NE(std::string::npos, lines.find((c.kind == 7 ? "" : "id=1387 ") + t.shown + "\n")) << lines;
    }
  };
  for (const Control& c : Controls("UMOWA")) {
    if (!c.column.empty()) {
      for (const Typed& t : TypedValues(c, "fo_Obiekt")) check(c, t, t.steps, c.column);
      continue;
    }
    if (c.kind != 15 && c.kind != 17) continue;
    // The grid's columns as its window shows them, each typed into row 1 by the rule of its column.
    (void)Run({"object", "edit", id, "--dialog",
               std::string(kObject) + ":select=12320=" + std::to_string(c.page) + ",cancel"});
    const std::string lines = FieldLines(out_.str(), c.page, c.Window());
    const size_t head = lines.find("columns: ");
    ASSERT_NE(std::string::npos, head) << lines;
    std::istringstream captions(lines.substr(head + 9, lines.find('\n', head) - head - 9));
    const bool positions = c.kind == 17;
    int col = 0;
    for (std::string caption; std::getline(captions, caption, '|');) {
      ++col;
      while (!caption.empty() && caption.back() == ' ') caption.pop_back();
      while (!caption.empty() && caption.front() == ' ') caption.erase(0, 1);
      // A list grid's column is its row's (fow_ and the caption), a position's the field its subtype shows there.
      Control cell = c;
      const std::string table = positions ? "fo_Pozycja" : "fo_Wiersz";
      if (positions) {
        for (const Control& f : Controls(Value("SELECT fod_Kod FROM fo_Definicja WHERE fod_IdPodtypu = " + c.subtype)))
          if (f.label.substr(0, f.label.find(':')) == caption.substr(0, caption.find(':')))
            cell.kind = f.kind, cell.column = f.column;
        ASSERT_FALSE(cell.column.empty()) << caption;
      } else {
        cell.column = "fow_" + caption;
        const std::string type =
            Value("SELECT type FROM pragma_table_info('" + table + "') WHERE name = '" + cell.column + "'");
        cell.kind = type == "MONEY" ? 1 : type == "DATETIME" ? 3 : type == "BIT" ? 7 : 0;
      }
      const std::string column = (positions ? "p." : "w.") + cell.column;
      const std::string at = "cell=" + c.Path() + "=1:" + std::to_string(col) + ",type=" + c.Path() + "=";
      for (Typed t : TypedValues(cell, table)) {
        t.steps = cell.kind == 7 ? (t.stored == "$ = 1" ? "tak" : "nie") : t.steps.substr(t.steps.find("/1387=") + 6);
        t.shown.clear();  // a grid's cell is read back from its row
        check(c, t, at + t.steps + ",key=enter", column);
      }
    }
  }
  // Every field of the contract's kinds and every column of its two editable grids took its table.
  EXPECT_GE(typed, 60);
  EXPECT_GE(shown, 25);
}

// The row for new rows of each editable grid: Delete there stores nothing. A whole row chosen and Delete deletes
// that row or position; in a list of positions its container's menu does (the Part's delete), and Delete on the
// chosen row too.
TEST_F(EsfObjectSweepTest, DeleteInTheRowForNewRowsStoresNothingAndAChosenRowIsDeleted) {
  ASSERT_EQ(0, Run({"object", "new", "UMOWA", "--dialog", "31020:set=1000/1387=2025-01-30,ok", "--dialog",
                    "31020:set=1000/1387=2025-02-28,ok", "--dialog",
                    "31021:select=12320=0,set=1000/1387=Umowa,cell=1007/1387=1:1,type=1007/1387=a,key=enter,"
                    "cell=1007/1387=2:1,type=1007/1387=b,key=enter,select=12320=2,click=1000/1410,click=1000/1410,"
                    "cell=1001/1387=1:1,type=1001/1387=x,key=enter,cell=1001/1387=2:1,type=1001/1387=y,key=enter,ok"}))
      << err_.str();
  const std::string id = Value("SELECT MAX(foo_Id) FROM fo_Obiekt");
  const auto texts = [&] {
    return Value(
        "SELECT group_concat(t, ' ') FROM (SELECT fow_Tekst AS t FROM fo_Wiersz UNION ALL SELECT "
        "IFNULL(fopz_Tekst, date(fopz_Data)) FROM fo_Pozycja ORDER BY 1)");
  };
  ASSERT_EQ("2025-01-30 2025-02-28 a b x y", texts());
  std::vector<Control> grids;
  for (const Control& c : Controls("UMOWA"))
    if (c.kind >= 15 && c.kind <= 17) grids.push_back(c);
  ASSERT_EQ(grids.size(), 3u);
  for (const Control& g : grids) {
    SCOPED_TRACE(g.label);
    const std::string page = std::string(kObject) + ":select=12320=" + std::to_string(g.page) + ",";
    if (g.kind != 16) {
      // The row after the two is the row for new rows: each Delete there, and OK, stores nothing.
      EXPECT_EQ(1,
                Run({"object", "edit", id, "--dialog",
                     page + "cell=" + g.Path() + "=3:1,key=delete,key=delete,cell=" + g.Path() + "=3:1,key=delete,ok"}))
          << out_.str() << err_.str();
      EXPECT_EQ("2025-01-30 2025-02-28 a b x y", texts());
    }
  }
  // Row 1 chosen whole and Delete, in each grid: gone with the object's save.
  for (const Control& g : grids) {
    SCOPED_TRACE(g.label);
    const std::string page = std::string(kObject) + ":select=12320=" + std::to_string(g.page) + ",";
    EXPECT_EQ(0, Run({"object", "edit", id, "--dialog", page + "rows=" + g.Path() + "=1,key=delete,ok"}))
        << out_.str() << err_.str();
  }
  EXPECT_EQ("2025-02-28 b y", texts());
  // The list's container menu deletes the current position, and adds one in its window.
  const Control& list = grids[1];
  ASSERT_EQ(16, list.kind);
  const std::string page = std::string(kObject) + ":select=12320=" + std::to_string(list.page) + ",";
  EXPECT_EQ(
      0, Run({"object", "edit", id, "--dialog", "31020:set=1000/1387=2025-03-31,ok", "--dialog",
              page + "cell=" + list.Path() + "=1:1,menu=" + list.Path() + "=13344,menu=" + list.Path() + "=13312,ok"}))
      << out_.str() << err_.str();
  EXPECT_EQ("2025-03-31 b y", texts());
}

}  // namespace
