/*
 * Builds a grid's column configuration, either from column descriptors or from the fields of a
 * recordset, and ties the columns to recordset fields by name. Both builders empty the column list
 * first, so earlier bindings and changes to columns are lost. Columns made from descriptors have
 * no field position until BindFields runs against the recordset; those made from a recordset get
 * theirs at once. Field names are compared without regard to case.
 */
#include "morfalon/grid_info.h"

#include <cctype>

#include "platform/base/text_util.h"
#include "platform/com/comdef.h"

const char szFormatDateLongYear[] = "%Y-%m-%d";
const char szFormatDateLongYearHourMinuteSec[] = "%Y-%m-%d %H:%M:%S";
const char szFormatCy0Dec[] = "cy0";
const char szFormatBoolTrueFalse[] = "bool";
const char dorn_lpszFlagiExt[] = "flagi";
const char dorn_lpszStatusBoolNieTak[] = "Nie\nTak";
const char dorn_lpszStatusBoolPlusMinus[] = "-\n+";
const char dorn_lpszEsfRodzajSprawozdania[] =
    "Wprowadzenie\nBilans\nRZiS\nZestawienie zmian\nRachunek przepływów\nDodatkowe informacje";

namespace {
// The casts matter: tolower is undefined for negative char values, which bytes of UTF-8 letters
// can be.
bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}
}  // namespace

// Gets the field name a select expression yields: "SUM(d.Kwota) AS Razem" gives Razem, "d.Nazwa"
// gives Nazwa, and "COUNT(d.Id)" stays whole, since its dot lies inside an expression. Null gives
// an empty name.
std::string PelFieldOfSelect(const char* select) {
  std::string s = Trim(select ? select : "");
  std::string upper = s;
  for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
  size_t as = upper.rfind(" AS ");
  if (as != std::string::npos) return Trim(s.substr(as + 4));
  size_t dot = s.rfind('.');
  bool simple = s.find_first_of(" ()'") == std::string::npos;
  return simple && dot != std::string::npos ? s.substr(dot + 1) : s;
}

void CMapCustGridCfg::GenerateDefaultColumnsInfo(_Recordset* rs, CMapCustGridCfg& cfg) {
  cfg.columns.clear();
  FieldsPtr fields;
  LONG count = 0;
  if (!rs || FAILED(rs->get_Fields(&fields)) || FAILED(fields->get_Count(&count))) return;
  for (LONG i = 0; i < count; ++i) {
    CCustColCfg c;
    c.field = _com_util::ToUtf8(static_cast<const wchar_t*>(fields->GetItem(i)->GetName()));
    c.fieldIndex = int(i);
    const DataTypeEnum type = fields->GetItem(i)->GetType();
    if (type == adDate || type == adDBTimeStamp) c.kind = PCC_KIND_DATE;
    c.caption = c.field;
    c.editable = true;
    cfg.columns.push_back(c);
  }
  // The columns are new, so their summary marks have to be set again.
  if (!cfg.sql.empty()) cfg.SetSql(cfg.sql);
}

// Marks come from the field names, not from the text: Kwota_Suma is marked, while a field named
// just _suma is not, as something must precede the ending.
void CMapCustGridCfg::SetSql(const std::string& text) {
  sql = text;
  static const std::string kMarker = "_suma";
  for (CCustColCfg& c : columns) {
    std::string lower;
    for (char ch : c.field) lower += char(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
    c.summary =
        lower.size() > kMarker.size() && lower.compare(lower.size() - kMarker.size(), kMarker.size(), kMarker) == 0;
  }
}

void CMapCustGridCfg::FromDescriptors(const CPelColInfo* cols, int count, CMapCustGridCfg& cfg) {
  cfg.columns.clear();
  for (int i = 0; cols && i < count; ++i) {
    const CPelColInfo& d = cols[i];
    CCustColCfg c;
    c.field = PelFieldOfSelect(d.szSelect);
    c.caption = d.szCaption ? d.szCaption : "";
    c.width = d.nWidth;
    c.flags = d.nFlags;
    // A key column stays hidden even with a caption, and so does a column whose caption is null.
    c.visible = !(d.nFlags & (PCI_KEY | PCI_HIDDEN)) && d.szCaption;
    c.editable = (d.nFlags & PCI_EDITABLE) != 0;
    c.format = d.szFormat ? d.szFormat : "";
    c.valueList = d.szValueList ? d.szValueList : "";
    cfg.columns.push_back(c);
  }
}

// Run it again whenever the recordset's fields change. A column without a matching field gets -1,
// as do all columns when the recordset is null; of equal names the first field wins.
void CMapCustGridCfg::BindFields(_Recordset* rs) {
  std::vector<std::string> names;
  FieldsPtr fields;
  LONG count = 0;
  if (rs && SUCCEEDED(rs->get_Fields(&fields)) && SUCCEEDED(fields->get_Count(&count)))
    for (LONG i = 0; i < count; ++i)
      names.push_back(_com_util::ToUtf8(static_cast<const wchar_t*>(fields->GetItem(i)->GetName())));
  for (CCustColCfg& c : columns) {
    c.fieldIndex = -1;
    for (size_t i = 0; i < names.size(); ++i)
      if (SameName(names[i], c.field)) {
        c.fieldIndex = int(i);
        break;
      }
  }
}

// Returns the position in columns, not the recordset's field index.
int CMapCustGridCfg::FindField(const std::string& field) const {
  for (size_t i = 0; i < columns.size(); ++i)
    if (SameName(columns[i].field, field)) return int(i);
  return -1;
}
