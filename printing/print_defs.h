// Record types and tables of the print definitions: which XML element of a stored element feeds which
// column or row of a printout, for every statement kind and schema version. The tables are constant,
// built on first use and never changed; a builder that needs to change one works on its own copy.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// One field of the introduction printout. A record without a print field is structural: it only places
// its element on the path of the records after it.
struct PrintFieldDef {
  int32_t m_nLength;          // declared maximum text length; no builder reads it
  int32_t m_nLevel;           // depth in the element's XML, the root at 1
  std::wstring m_strElement;  // qualified name under the definition prefixes
  std::wstring m_strPrintField;
  bool m_bRepeat;       // the element may repeat; the texts of all occurrences are joined
  bool m_bItem;         // belongs to the repeated user-item element of a user-items tree
  uint8_t m_nTypeMask;  // bit n: counts for the introduction type 101 + n

  PrintFieldDef(int32_t level, std::wstring element, std::wstring printField, bool repeat, bool item, uint8_t typeMask,
                int32_t length)
      : m_nLength(length),
        m_nLevel(level),
        m_strElement(std::move(element)),
        m_strPrintField(std::move(printField)),
        m_bRepeat(repeat),
        m_bItem(item),
        m_nTypeMask(typeMask) {}
  PrintFieldDef(int32_t level, std::wstring element, std::wstring printField, uint8_t typeMask, int32_t length)
      : PrintFieldDef(level, std::move(element), std::move(printField), false, false, typeMask, length) {}
  // Structural.
  PrintFieldDef(int32_t level, std::wstring element, uint8_t typeMask)
      : PrintFieldDef(level, std::move(element), std::wstring(), false, false, typeMask, 1) {}
};

// One position of a financial-table or income-tax printout.
struct PrintPositionDef {
  int32_t m_nNumber;          // always 1; no builder reads it
  std::wstring m_strLabel;    // caption of the row; never printed on a list's root row
  std::wstring m_strElement;  // qualified name under the definition prefixes
  bool m_bUserPosition;       // captioned with the user's own name held in the element

  PrintPositionDef(std::wstring label, std::wstring element, bool userPosition)
      : m_nNumber(1), m_strLabel(std::move(label)), m_strElement(std::move(element)), m_bUserPosition(userPosition) {}
};

// The columns of the introduction's main recordset, in column order, each with its maximum length.
typedef std::vector<std::pair<std::wstring, int32_t>> PrintFieldLengthMap;

// ---- Introduction ----

// The bit of each introduction type in the type masks (type code 101 + n is bit n), and the groups of
// types that the tables address together.
inline constexpr uint8_t kPrintInna = 0x01;             // 101 Jednostka inna
inline constexpr uint8_t kPrintMala = 0x02;             // 102 Jednostka mała
inline constexpr uint8_t kPrintInnaOfMalaMikro = 0x04;  // 103 Jednostka inna, offered to mała and mikro
inline constexpr uint8_t kPrintMikro = 0x08;            // 104 Jednostka mikro
inline constexpr uint8_t kPrintOp = 0x10;               // 105 Jednostka organizacji pozarządowych
inline constexpr uint8_t kPrintInnaOfOp = 0x20;         // 106 Jednostka inna, offered to organizacje pozarządowe
// The Jednostka inna forms offered to the other kinds (0x24), and all Jednostka inna forms (0x25).
inline constexpr uint8_t kPrintInnaOffered = kPrintInnaOfMalaMikro | kPrintInnaOfOp;
inline constexpr uint8_t kPrintAnyInna = kPrintInna | kPrintInnaOffered;
// The forms of the smaller kinds' own: mała and mikro (0x0a), and with them organizacje (0x1a).
inline constexpr uint8_t kPrintMalaMikro = kPrintMala | kPrintMikro;
inline constexpr uint8_t kPrintMalaMikroOp = kPrintMalaMikro | kPrintOp;
// Every type but organizacje pozarządowe's own form (0x2f).
inline constexpr uint8_t kPrintAllButOp = kPrintAnyInna | kPrintMalaMikro;
// All six introduction types.
inline constexpr uint8_t kPrintAllTypes = 0xff;

// The bit of an introduction type code 101 to 106 in the type masks; 0 for any other code.
uint8_t IntroductionTypeBit(int32_t typeCode);
// The introduction tree of a schema version id (1 "1-0E", 2 "1-2"); null for any other id.
const std::vector<PrintFieldDef>* IntroductionPrintTree(int32_t versionId);
// The user-items tree of an introduction type code 101 to 106, whatever the version; null otherwise.
const std::vector<PrintFieldDef>* UserItemsPrintTree(int32_t typeCode);
// The 41 columns of the introduction printout.
const PrintFieldLengthMap& GetPrintFieldLengthMap();

// ---- Positions ----

// Roots that no list's first record gives: the Jednostka inna forms inside documents of other kinds,
// and the equity part of a Jednostka inna document.
inline constexpr wchar_t PrintRootBilansJednostkaInna[] = L"tns:BilansJednostkaInna";
inline constexpr wchar_t PrintRootRZiSJednostkaInna[] = L"tns:RZiSJednostkaInna";
inline constexpr wchar_t PrintRootZestZmianWKapitale[] = L"tns:ZestZmianWKapitale";
inline constexpr wchar_t PrintRootRachPrzeplywowJednostkaInna[] = L"tns:RachPrzeplywowJednostkaInna";

// Caption of the rows that stand for the user's own positions.
inline constexpr wchar_t kPrintUserRowLabel[] = L"Pozycja użytkownika";

// The financial-table lists: a root row, the position rows, the user rows.
const std::vector<PrintPositionDef>& PrintPositionsBilansInna();
const std::vector<PrintPositionDef>& PrintPositionsBilansMala();
const std::vector<PrintPositionDef>& PrintPositionsBilansMikro();
const std::vector<PrintPositionDef>& PrintPositionsBilansOp();
const std::vector<PrintPositionDef>& PrintPositionsRZiSKalkInna();
const std::vector<PrintPositionDef>& PrintPositionsRZiSPorInna();
const std::vector<PrintPositionDef>& PrintPositionsRZiSKalkMala();
const std::vector<PrintPositionDef>& PrintPositionsRZiSPorMala();
const std::vector<PrintPositionDef>& PrintPositionsRZiSMikro();
const std::vector<PrintPositionDef>& PrintPositionsRZiSOp();
const std::vector<PrintPositionDef>& PrintPositionsZestZmianInna();
const std::vector<PrintPositionDef>& PrintPositionsPrzeplywyBezpInna();
const std::vector<PrintPositionDef>& PrintPositionsPrzeplywyPosrInna();

// The income-tax lists of the additional information, one per schema version; no root row.
const std::vector<PrintPositionDef>& PrintPositionsPodatek10E();
const std::vector<PrintPositionDef>& PrintPositionsPodatek12();
// The income-tax list of a schema version id (1 "1-0E", 2 "1-2"), for every kind; null for any other id.
const std::vector<PrintPositionDef>* GetTaxPositionTree(int32_t versionId);

// The list of a financial-table element type and the path of the part's root in a document of the
// statement kind (1 Jednostka inna, 2 mała, 3 mikro, 4 organizacja pozarządowa).
struct PrintPositionSelection {
  const std::vector<PrintPositionDef>* positions = nullptr;  // null: the type code has no list
  std::wstring root;
};
// Parts 1, 2 and 4 by their type codes (201 to 204, 301 to 306, 501 and 502); part 3 whatever its code.
// A code that is not one of the part's, another part, or a kind outside 1 to 4 gives no list.
PrintPositionSelection SelectPrintPositions(int32_t part, int32_t typeCode, int32_t kind);
