#include "host/ledger/ledger_objects.h"

#include <cwctype>
#include <iterator>

#include "host/data/sql_util.h"
#include "host/ledger/ledger_books.h"
#include "host/ledger/ledger_csv.h"
#include "platform/ado/ado.h"
#include "platform/com/comdef.h"
#include "platform/com/variant_util.h"

namespace esf::host::ledger {
namespace {

using _com_util::ToUtf8;

// What a value column holds, and so which kinds may keep their value in it.
enum class ColumnType { kNone, kText, kMoney, kDate, kId, kFlag };

struct ValueColumn {
  const wchar_t* name;
  ColumnType type;
};

// The value columns of an object (fo_Obiekt) and of a subtype's position (fo_Pozycja).
constexpr ValueColumn kObjectColumns[] = {
    {L"foo_Tekst", ColumnType::kText}, {L"foo_Kwota", ColumnType::kMoney},   {L"foo_Kwota2", ColumnType::kMoney},
    {L"foo_Data", ColumnType::kDate},  {L"foo_Wybor", ColumnType::kId},      {L"foo_Znacznik", ColumnType::kFlag},
    {L"foo_Numer", ColumnType::kText}, {L"foo_Kontrahent", ColumnType::kId}, {L"foo_Towar", ColumnType::kId},
    {L"foo_Konto", ColumnType::kId},   {L"foo_Pracownik", ColumnType::kId},  {L"foo_Dokument", ColumnType::kId},
    {L"foo_Slownik", ColumnType::kId}, {L"foo_Osoba", ColumnType::kId},      {L"foo_Parametr", ColumnType::kText},
};
constexpr ValueColumn kPositionColumns[] = {
    {L"fopz_Tekst", ColumnType::kText}, {L"fopz_Kwota", ColumnType::kMoney},   {L"fopz_Data", ColumnType::kDate},
    {L"fopz_Wybor", ColumnType::kId},   {L"fopz_Znacznik", ColumnType::kFlag},
};

// The column a field of the kind keeps its value in (kNone: the kind has no value of its own).
ColumnType KindColumn(LONG kind) {
  switch (kind) {
    case 0:  // text
    case 9:  // number
      return ColumnType::kText;
    case 1:
    case 2:
      return ColumnType::kMoney;
    case 3:
      return ColumnType::kDate;
    case 7:
      return ColumnType::kFlag;
    case 4:   // pick list
    case 10:  // lookups: contractor, goods, account, employee
    case 11:
    case 12:
    case 13:
    case 18:  // document
    case 19:  // dictionary
    case 20:  // person
      return ColumnType::kId;
    default:  // labels, link, lists and grids
      return ColumnType::kNone;
  }
}

const char* TypeName(ColumnType type) {
  switch (type) {
    case ColumnType::kText:
      return "a text";
    case ColumnType::kMoney:
      return "an amount";
    case ColumnType::kDate:
      return "a date";
    case ColumnType::kId:
      return "an id";
    case ColumnType::kFlag:
      return "a flag";
    default:
      return "no";
  }
}

// The kinds whose SQL is a select of (id, text) rows the field offers: a list needs it to have rows.
bool KindSelects(LONG kind) { return KindColumn(kind) == ColumnType::kId || kind == 14; }

// Why the SQL of a field is not one read-only SELECT on the books' database, as the object's window will
// run it (its "{filtr}" a condition); empty when it is one.
std::string ReadOnlyRefusal(_Connection* cn, std::wstring sql) {
  static const std::wstring placeholder = L"{filtr}";
  for (size_t at = sql.find(placeholder); at != std::wstring::npos; at = sql.find(placeholder, at))
    sql.replace(at, placeholder.size(), L"1 = 1");
  if (AdoCheckReadOnlySelect(cn, sql) == S_OK) return {};
  IErrorInfo* info = nullptr;
  std::string why = "it is not one read-only SELECT";
  if (GetErrorInfo(0, &info) == S_OK && info) {
    BSTR text = nullptr;
    if (SUCCEEDED(info->GetDescription(&text)) && text && SysStringLen(text)) why = ToUtf8(text);
    SysFreeString(text);
    info->Release();
  }
  return why;
}

// How many columns the rows of a read-only SELECT have (0 when that cannot be told without running it whole):
// a list shows the second of them for the first, and a select of one column would fail only once shown.
LONG SelectColumns(_Connection* cn, std::wstring sql) {
  static const std::wstring placeholder = L"{filtr}";
  for (size_t at = sql.find(placeholder); at != std::wstring::npos; at = sql.find(placeholder, at))
    sql.replace(at, placeholder.size(), L"1 = 1");
  while (!sql.empty() && (std::iswspace(sql.back()) || sql.back() == L';')) sql.pop_back();
  try {
    _RecordsetPtr rs = QueryRecords(cn, L"SELECT * FROM (" + sql + L") LIMIT 0");
    return rs ? rs->GetFields()->GetCount() : 0;
  } catch (const _com_error&) {
    // A select that fails only when it runs is told in its field's tip by the window, as before.
    return 0;
  }
}

const ValueColumn* FindColumn(bool position, const std::wstring& name) {
  const ValueColumn* first = position ? std::begin(kPositionColumns) : std::begin(kObjectColumns);
  const ValueColumn* last = position ? std::end(kPositionColumns) : std::end(kObjectColumns);
  for (const ValueColumn* c = first; c != last; ++c)
    if (name == c->name) return c;
  return nullptr;
}

}  // namespace

void ObjectDefinitionRecords::ReadExisting() {
  _RecordsetPtr rs = QueryRecords(cn_, L"SELECT fod_Kod, fod_IdPodtypu FROM fo_Definicja");
  for (; rs->GetState() == adStateOpen && !rs->GetadoEOF(); rs->MoveNext()) {
    codes_.insert(VariantText(rs->GetCollect(_variant_t(LONG(0)))));
    if (const LONG subtype = VariantToLong(rs->GetCollect(_variant_t(LONG(1))))) subtypes_.insert(subtype);
  }
  rs = QueryRecords(cn_, L"SELECT fon_Id, fon_Nazwa FROM fo_FormatNumeracji");
  for (; rs->GetState() == adStateOpen && !rs->GetadoEOF(); rs->MoveNext())
    numberings_[VariantText(rs->GetCollect(_variant_t(LONG(1))))] = VariantToLong(rs->GetCollect(_variant_t(LONG(0))));
}

void ObjectDefinitionRecords::Numbering(int line, const std::vector<std::wstring>& f) {
  if (f.size() != 3) {
    Error(line, "wrong number of fields (numbering;NAME;PATTERN)");
    return;
  }
  if (f[1].empty() || f[1].size() > 100 || f[2].empty() || f[2].size() > 100) {
    Error(line, "the name and the pattern are 1 to 100 characters");
    return;
  }
  if (f[2].find(L"{nr}") == std::wstring::npos) {
    Error(line, "the pattern has no place for the number ({nr})");
    return;
  }
  if (numberings_.count(f[1])) {
    Error(line, "the numbering format '" + ToUtf8(f[1]) + "' exists already");
    return;
  }
  ExecuteSql(cn_, L"INSERT INTO fo_FormatNumeracji (fon_Nazwa, fon_Wzor) VALUES (?, ?)",
             {_variant_t(f[1].c_str()), _variant_t(f[2].c_str())});
  numberings_[f[1]] = LastId(cn_);
}

void ObjectDefinitionRecords::Object(int line, const std::vector<std::wstring>& f) {
  definition_ = 0;  // tabs and fields after a refused object are refused with it
  definitionLine_ = line;
  if (f.size() < 3 || f.size() > 5) {
    Error(line, "wrong number of fields (object;CODE;TITLE[;SUBTYPE_ID[;NUMBERING]])");
    return;
  }
  bool ok = true;
  if (f[1].empty() || f[1].size() > 20) {
    Error(line, "the code is 1 to 20 characters");
    ok = false;
  }
  if (f[2].size() > 100) {
    Error(line, "the title longer than 100 characters");
    ok = false;
  }
  LONG subtype = 0;
  if (f.size() >= 4 && !f[3].empty() && !ParseWholeNumber<LONG>(f[3], 1, 999999, &subtype)) {
    Error(line, "the subtype id is a whole number from 1");
    ok = false;
  }
  LONG numbering = -1;
  if (f.size() == 5 && !f[4].empty()) {
    auto named = numberings_.find(f[4]);
    if (named == numberings_.end()) {
      Error(line, "no numbering format '" + ToUtf8(f[4]) + "' is defined before");
      ok = false;
    } else {
      numbering = named->second;
    }
  }
  if (!ok) return;
  if (codes_.count(f[1])) {
    Error(line, "the object definition '" + ToUtf8(f[1]) + "' exists already");
    return;
  }
  if (subtype && subtypes_.count(subtype)) {
    Error(line, "subtype " + std::to_string(subtype) + " has a definition already");
    return;
  }
  ExecuteSql(cn_,
             L"INSERT INTO fo_Definicja (fod_Kod, fod_Tytul, fod_IdPodtypu, fod_FormatNumeracji) VALUES (?, ?, ?, ?)",
             {_variant_t(f[1].c_str()), TextOrNull(f[2]), _variant_t(subtype), _variant_t(numbering)});
  codes_.insert(f[1]);
  if (subtype) subtypes_.insert(subtype);
  definition_ = LastId(cn_);
  definitionSubtype_ = subtype;
  tab_ = tabCount_ = fieldCount_ = 0;
  fieldNames_.clear();
  columnFields_.clear();
  ++definitions;
}

void ObjectDefinitionRecords::Tab(int line, const std::vector<std::wstring>& f) {
  if (f.size() != 2) {
    Error(line, "wrong number of fields (tab;NAME)");
    return;
  }
  if (!definition_) {
    Error(line, definitionLine_ ? "the object of this tab was refused" : "a tab before any object");
    return;
  }
  if (f[1].empty() || f[1].size() > 100) {
    Error(line, "the tab's name is 1 to 100 characters");
    tab_ = 0;
    return;
  }
  ExecuteSql(cn_, L"INSERT INTO fo_Zakladka (foz_IdDefinicji, foz_Lp, foz_Nazwa) VALUES (?, ?, ?)",
             {_variant_t(definition_), _variant_t(LONG(++tabCount_)), _variant_t(f[1].c_str())});
  tab_ = LastId(cn_);
  ++tabs;
}

void ObjectDefinitionRecords::Field(int line, const std::vector<std::wstring>& f) {
  if (f.size() < 4 || f.size() > 8) {
    Error(line, "wrong number of fields (field;NAME;KIND;LABEL[;COLUMN[;SQL[;ID[;required]]]])");
    return;
  }
  if (!definition_) {
    Error(line, definitionLine_ ? "the object of this field was refused" : "a field before any object");
    return;
  }
  if (!tab_) {
    // A field on no tab page is not shown, and so never filled in.
    Error(line, "a field before any tab of its object");
    return;
  }
  const auto at = [&](size_t i) -> const std::wstring& {
    static const std::wstring none;
    return i < f.size() ? f[i] : none;
  };
  const std::wstring &name = f[1], &label = f[3], &column = at(4), &sql = at(5), &idText = at(6), &flag = at(7);
  bool ok = true;
  if (name.empty() || name.size() > 50) {
    Error(line, "the field's name is 1 to 50 characters");
    ok = false;
  } else if (fieldNames_.count(name)) {
    Error(line, "the object has a field '" + ToUtf8(name) + "' already");
    ok = false;
  }
  LONG kind = 0;
  if (!ParseWholeNumber<LONG>(f[2], 0, 20, &kind)) {
    Error(line, "the kind is a number from 0 to 20");
    return;
  }
  const bool label5 = kind == 5 || kind == 6;
  if (label.size() > (label5 ? 200u : 100u)) {
    Error(line, std::string("the label longer than ") + (label5 ? "200" : "100") + " characters");
    ok = false;
  }
  if (label5 && label.empty()) {
    Error(line, "a label field needs its text");
    ok = false;
  }
  // A number is the object's, given by its definition's format and checked unique among the objects: a
  // position has none of its own, and nothing would keep two positions from holding the same one.
  if (kind == 9 && definitionSubtype_) {
    Error(line, "a number field (kind 9) belongs to an object, not to a subtype's positions");
    ok = false;
  }
  // The value column: one of the table's that holds the kind's values.
  const ColumnType needs = KindColumn(kind);
  const wchar_t* valueColumn = nullptr;
  if (needs == ColumnType::kNone) {
    if (!column.empty()) {
      Error(line, "a field of kind " + std::to_string(kind) + " keeps no value in a column");
      ok = false;
    }
  } else {
    const ValueColumn* found = FindColumn(definitionSubtype_ != 0, column);
    if (!found) {
      Error(line, "'" + ToUtf8(column) + "' is not a value column of " +
                      (definitionSubtype_ ? "fo_Pozycja (a subtype's positions)" : "fo_Obiekt"));
      ok = false;
    } else if (found->type != needs) {
      Error(line, "a field of kind " + std::to_string(kind) + " keeps " + TypeName(needs) + ", '" + ToUtf8(column) +
                      "' holds " + TypeName(found->type));
      ok = false;
    } else if (auto held = columnFields_.find(found->name); held != columnFields_.end()) {
      // Saved together, one of the two would store its unchanged value over what was typed into the other.
      Error(line, "the column '" + ToUtf8(found->name) + "' keeps the field '" + ToUtf8(held->second) +
                      "' already: each field keeps its value in a column of its own");
      ok = false;
    } else {
      valueColumn = found->name;
    }
  }
  // The SQL: the select of a list or lookup, the address of a link, an editable grid's rows on another
  // object; the module runs it as the definition's own.
  if (sql.size() > 2000) {
    Error(line, "the SQL longer than 2000 characters");
    ok = false;
  } else if (KindSelects(kind) || kind == 15) {
    if (sql.empty() && kind != 15) {
      Error(line, "a field of kind " + std::to_string(kind) + " needs a select of (id, text) rows: SELECT ...");
      ok = false;
    } else if (const std::string why = sql.empty() ? std::string() : ReadOnlyRefusal(cn_, sql); !why.empty()) {
      // The window runs the text whole: what follows the first statement would run with it.
      Error(line, "a field of kind " + std::to_string(kind) +
                      " needs a select of (id, text) rows, one read-only SELECT: " + why);
      ok = false;
    } else if (const LONG columns = kind == 15 || sql.empty() ? 0 : SelectColumns(cn_, sql); columns == 1) {
      Error(line, "a field of kind " + std::to_string(kind) +
                      " needs a select of (id, text) rows: its SELECT gives one column, the id and the text are two");
      ok = false;
    }
  } else if (kind == 8) {
    if (sql.empty()) {
      Error(line, "a link field needs its address in the SQL field");
      ok = false;
    }
  } else if (!sql.empty()) {
    Error(line, "a field of kind " + std::to_string(kind) + " has no SQL");
    ok = false;
  }
  // The id: a subtype grid's subtype, a dictionary field's dictionary.
  LONG id = 0;
  if (kind == 16 || kind == 17) {
    if (!ParseWholeNumber<LONG>(idText, 1, 999999, &id)) {
      Error(line, "a subtype grid needs the id of its subtype (a whole number from 1)");
      ok = false;
    } else if (id == definitionSubtype_) {
      Error(line, "a subtype grid cannot show the positions of its own subtype");
      ok = false;
    }
  } else if (kind == 19) {
    if (!idText.empty() && !ParseWholeNumber<LONG>(idText, 1, 999999, &id)) {
      Error(line, "the dictionary id is a whole number from 1");
      ok = false;
    }
  } else if (!idText.empty()) {
    Error(line, "a field of kind " + std::to_string(kind) + " takes no id");
    ok = false;
  }
  if (!flag.empty() && flag != L"required") {
    Error(line, "'required' or nothing expected after the id");
    ok = false;
  } else if (!flag.empty() && needs == ColumnType::kNone) {
    Error(line, "a field of kind " + std::to_string(kind) + " has no value to require");
    ok = false;
  }
  if (!ok) return;
  fieldNames_.insert(name);
  if (valueColumn) columnFields_[valueColumn] = name;
  if (kind == 16 || kind == 17) neededSubtypes_[line] = id;
  ExecuteSql(cn_,
             L"INSERT INTO fo_Pole (fop_IdDefinicji, fop_IdZakladki, fop_Lp, fop_Nazwa, fop_Rodzaj, fop_Etykieta, "
             L"fop_Tekst, fop_Kolumna, fop_Sql, fop_Wymagane, fop_IdSlownika, fop_IdPodtypu) "
             L"VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
             {_variant_t(definition_), _variant_t(tab_), _variant_t(LONG(++fieldCount_)), _variant_t(name.c_str()),
              _variant_t(kind), label5 ? NullValue() : TextOrNull(label), label5 ? TextOrNull(label) : NullValue(),
              TextOrNull(column), TextOrNull(sql), _variant_t(LONG(flag.empty() ? 0 : 1)),
              _variant_t(kind == 19 ? id : LONG(0)), _variant_t(kind == 19 ? LONG(0) : id)});
  ++fields;
}

void ObjectDefinitionRecords::Finish() {
  for (const auto& [line, subtype] : neededSubtypes_)
    if (!subtypes_.count(subtype))
      Error(line, "subtype " + std::to_string(subtype) + " has no definition (object;CODE;TITLE;" +
                      std::to_string(subtype) + ")");
}

}  // namespace esf::host::ledger
