// Grid descriptors of the framework library: static tables of a list's columns (CPelColInfo), the list
// (CPelListInfo) and its data sets (CPelTableInfo), and the grid configuration built from them or from a
// recordset's fields (CMapCustGridCfg). Display formats and the value lists of list columns.
#pragma once

#include <string>
#include <vector>

#include "platform/ado/ado.h"
#include "platform/mfc/cstring.h"

// Display formats of columns (COleDateTime formats for dates; the others name a rendering).
extern const char szFormatDateLongYear[];               // "%Y-%m-%d"
extern const char szFormatDateLongYearHourMinuteSec[];  // "%Y-%m-%d %H:%M:%S"
extern const char szFormatCy0Dec[];                     // an amount without decimals
extern const char szFormatBoolTrueFalse[];              // a check box: "1" true, "0" false
// Value lists (szValueList): a yes/no status, and the parts of an e-statement by their number 0 to 5.
extern const char dorn_lpszStatusBoolNieTak[];
extern const char dorn_lpszStatusBoolPlusMinus[];
extern const char dorn_lpszEsfRodzajSprawozdania[];

// Column kinds and flags.
enum : UINT {
  PCI_KEY = 0x0001,       // read by the commands, never shown
  PCI_HIDDEN = 0x0002,    // not shown (the person may show it)
  PCI_EDITABLE = 0x0004,  // editable in an edit grid
  PCI_ICON = 0x0008,      // a status icon chosen by the value (szIcon, nImage, szShortCaption)
  PCI_CHECK = 0x0010,     // a check box
  PCI_RIGHT = 0x0020,     // right-aligned
};

// One column: the select expression is a field of a data set, or an SQL expression ("... AS Name");
// the grid's field is the alias (or the field name).
struct CPelColInfo {
  const char* szSelect;
  const char* szCaption;  // null: no heading (key columns)
  int nWidth;             // pixels; 0 with PCI_KEY
  UINT nFlags;
  const char* szFormat;        // display format, or null
  const char* szValueList;     // "text0\ntext1\n..." shown for the values 0, 1, ...; null: the value
  int nDataSet;                // index of the CPelTableInfo whose table holds the field (0: the main one)
  const char* szShortCaption;  // icon columns
  int nImage;                  // icon columns: the library's image
  const char* szIcon;          // icon columns: "cx=15\ncy=15\nval=0\n1"
};

struct CPelListInfo {
  const char* szName;   // the list's name (key of its stored configuration)
  const char* szTitle;  // caption of the list; null: none
};

// A data set: the first is the main table; a further set joins the main key by its link column.
struct CPelTableInfo {
  const char* szName;
  const char* szTable;  // null: a recordset held in memory (SetMainRecordset)
  const char* szKey;
  const char* szLink;  // a further set's column holding the main key; null for the main set
};

// The field name a select expression gives the recordset ("a.b" -> "b"; "x AS Y" -> "Y").
std::string PelFieldOfSelect(const char* select);

// One column of a grid configuration, in display order.
struct CCustColCfg {
  std::string field;    // recordset field name
  int fieldIndex = -1;  // recordset field index (-1: the recordset lacks it)
  std::string caption;
  int width = 100;
  bool visible = true;
  bool editable = false;
  UINT flags = 0;
  std::string format;
  std::string valueList;      // "\n"-separated texts by value
  int kind = 0;               // the column's kind (PCC_KIND_...; 0: by the field's value)
  std::string extension;      // the column's extension attribute (dorn_lpszFlagiExt for a flag column)
  std::string attributes;     // the cell control's attributes, "\n"-separated
  int controlWidth = 0;       // the cell control's width (0: the cell's)
  bool customized = false;    // set by the owner's customisation, not generated
  bool secondColumn = false;  // shown in the second column set
  bool summary = false;       // the summary marker: the column is summed in the summary row
};

// Column kinds: a date field as generated, a value list chosen from its texts, a check box, a date
// cell (edited as a date in the person's form).
constexpr int PCC_KIND_DATE = 2;
constexpr int PCC_KIND_LIST = 3;
constexpr int PCC_KIND_CHECK = 6;
constexpr int PCC_KIND_DATE_CELL = 12;

// The kind of a list's own-flag column and the extension attribute it takes.
constexpr int PCC_KIND_FLAG = 132;
extern const char dorn_lpszFlagiExt[];

class CMapCustGridCfg {
 public:
  std::string name;  // configuration name
  std::string title;
  bool allowMultiSelect = true;
  std::vector<CCustColCfg> columns;
  // The query the grid shows, when it is one of the person's (an SQL tab): its columns whose alias ends
  // with "_Suma" carry the summary marker. summaryRow: the grid has a summary row.
  std::string sql;
  bool summaryRow = false;
  void SetSql(const std::string& text);
  // One column per field of rs, in field order: caption = field name, width 100, visible; a date
  // field's column is of kind PCC_KIND_DATE.
  static void GenerateDefaultColumnsInfo(_Recordset* rs, CMapCustGridCfg& cfg);
  // The configuration of descriptors (columns in descriptor order).
  static void FromDescriptors(const CPelColInfo* cols, int count, CMapCustGridCfg& cfg);
  // Binds the columns to the recordset's fields by name (fieldIndex).
  void BindFields(_Recordset* rs);
  // The column index of a field, or -1.
  int FindField(const std::string& field) const;
};
