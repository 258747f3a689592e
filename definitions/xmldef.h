// Record types of the element-definition data: the constant trees that say which XML elements a part
// of a statement has, where each is edited and where its first values come from.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

typedef unsigned short VARTYPE;

enum EsfSourceKind : int32_t {
  ESF_SRC_TYPED = 0,
  ESF_SRC_CONST = 1,
  ESF_SRC_LIST = 2,
  ESF_SRC_DICT = 3,
  ESF_SRC_PKD = 4,
  ESF_SRC_ITEMS = 5,
  ESF_SRC_AMOUNTS = 6,
  ESF_SRC_LONGTEXT = 7,
};

struct XmlDefTabela;

// One row of a definition table, each value by its name. What a row leaves out is none: no page, control or
// condition, no value of its own (VT_NULL), typed, no host field, optional, no query, table or message.
struct XmlDefRow {
  int32_t level = 0;
  std::wstring element{};
  int32_t page = 0;
  int32_t control = 0;
  int32_t condition = 0;  // the check box whose state switches the element on
  VARTYPE vt = 1;         // VT_NULL
  int32_t source = ESF_SRC_TYPED;
  std::wstring hostField{};
  bool required = false;
  std::wstring query{};
  std::wstring keyColumn{};
  std::wstring displayColumn{};
  const XmlDefTabela* table = nullptr;  // not owned
  std::string message{};                // 8-bit text
};

// One XML element of a part and how it is edited.
struct XmlDef {
  int32_t m_nLevel;
  int32_t m_nPageId;
  int32_t m_nControlId;
  int32_t m_nCondControlId;
  VARTYPE m_vt;
  int32_t m_nSource;
  std::wstring m_strElement;
  std::wstring m_strHostField;
  bool m_bRequired;
  std::wstring m_strQuery;
  std::wstring m_strKeyColumn;
  std::wstring m_strDisplayColumn;
  const XmlDefTabela* m_pTable;  // not owned
  std::string m_strMessage;      // 8-bit text

  explicit XmlDef(XmlDefRow row)
      : m_nLevel(row.level),
        m_nPageId(row.page),
        m_nControlId(row.control),
        m_nCondControlId(row.condition),
        m_vt(row.vt),
        m_nSource(row.source),
        m_strElement(std::move(row.element)),
        m_strHostField(std::move(row.hostField)),
        m_bRequired(row.required),
        m_strQuery(std::move(row.query)),
        m_strKeyColumn(std::move(row.keyColumn)),
        m_strDisplayColumn(std::move(row.displayColumn)),
        m_pTable(row.table),
        m_strMessage(std::move(row.message)) {}
};

// One position (row) of a financial table.
struct XmlDefPozycja {
  int32_t m_nId;
  int16_t m_nValueCellKind;
  std::wstring m_strLabel;
  std::wstring m_strElement;
  bool m_bMandatory;
  std::vector<int32_t> m_children;
  uint32_t m_nEditableColumns;
  bool m_bUserPosition;
  bool m_bNestedValues;
  bool m_bHasValues;
  // The position this one stands in for in the schema's choice between them (0: none). A tree offers the first
  // alternative; another one is shown, and kept, where the stored part holds it instead.
  int32_t m_nAlternativeOf = 0;

  XmlDefPozycja(int32_t id, int16_t valueCellKind, std::wstring label, std::wstring element, bool mandatory,
                uint32_t editableColumns, bool userPosition, bool nestedValues, bool hasValues,
                std::vector<int32_t> children)
      : m_nId(id),
        m_nValueCellKind(valueCellKind),
        m_strLabel(std::move(label)),
        m_strElement(std::move(element)),
        m_bMandatory(mandatory),
        m_children(std::move(children)),
        m_nEditableColumns(editableColumns),
        m_bUserPosition(userPosition),
        m_bNestedValues(nestedValues),
        m_bHasValues(hasValues) {}
};

// Column types of XmlDefKolumna.
enum EsfColumnType : int32_t {
  ESF_COL_AMOUNT = 1,
  ESF_COL_TEXT = 2,
  ESF_COL_FILE = 3,
  ESF_COL_THOUSANDS = 4,
  ESF_COL_TITLE = 10,
  ESF_COL_TAG = 11,
  ESF_COL_VALUE = 12,
};

// One column of a column set, each value by its name. What a column leaves out is none: its path is its
// element, no source column, optional, written to the XML.
struct XmlDefKolumnaRow {
  int32_t type = ESF_COL_TEXT;
  std::wstring caption{};
  std::wstring element{};
  std::wstring path{};          // where the value stands under a row's element, its parts joined by '.'
  std::wstring sourceColumn{};  // the column of the host's source data its first value comes from
  bool required = false;
  bool inXml = true;  // false for a column kept only in the list (an attachment's local path)
};

// One column of a position grid or of a list.
struct XmlDefKolumna {
  int32_t m_nType;
  std::wstring m_strCaption;
  std::wstring m_strElement;
  std::wstring m_strPath;
  std::wstring m_strSourceColumn;
  bool m_bRequired;
  bool m_bInXml;

  explicit XmlDefKolumna(XmlDefKolumnaRow row)
      : m_nType(row.type),
        m_strCaption(std::move(row.caption)),
        m_strElement(std::move(row.element)),
        m_strPath(std::move(row.path)),
        m_strSourceColumn(std::move(row.sourceColumn)),
        m_bRequired(row.required),
        m_bInXml(row.inXml) {
    if (m_strPath.empty()) m_strPath = m_strElement;
  }
};

// A position tree paired with its column set; owns neither.
struct XmlDefTabela {
  const std::vector<XmlDefPozycja>& m_positions;
  const std::vector<XmlDefKolumna>& m_columns;
};

// Namespace URI -> prefix of one statement kind and version.
typedef std::map<std::wstring, std::wstring> XmlDefPrefiksy;

// Children of tree[index]: the following nodes one level deeper, up to the first node whose level is
// not greater than the node's own.
std::vector<size_t> XmlDefChildren(const std::vector<XmlDef>& tree, size_t index);
// The position with the given id, or null when the vector lacks it.
const XmlDefPozycja* FindPozycja(const std::vector<XmlDefPozycja>& positions, int32_t id);
