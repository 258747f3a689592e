// The statement registry: schema versions, element types and statement definitions.
//
// Every list is constant data built on first use (function-local statics), so no list depends on the
// order in which translation units are initialised. Lists are read-only once built; look-ups take no lock.
//
// Three values are stored in the database and must never change meaning: the version key
// (sfn_WersjaTechniczna), the entity kind (sfn_Typ) and the index of an element type in
// XmlDefTypyElementow() (sfe_IdWersja). New element types may only be appended.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "definitions/xmldef.h"
#include "platform/com/com.h"

// Entity kinds (sfn_Typ).
enum TypJednostki : int32_t {
  TJ_INNA = 1,
  TJ_MALA = 2,
  TJ_MIKRO = 3,
  TJ_OP = 4,
};

// Parts of a statement (sfe_Rodzaj).
enum RodzajElementu : int32_t {
  RE_WPROWADZENIE = 0,
  RE_BILANS = 1,
  RE_RZIS = 2,
  RE_ZESTAWIENIE_ZMIAN = 3,
  RE_PRZEPLYWY = 4,
  RE_DODATKOWE_INFORMACJE = 5,
};

// Schema version keys (sfn_WersjaTechniczna).
constexpr int32_t ESF_WERSJA_1_0E = 1;
constexpr int32_t ESF_WERSJA_1_2 = 2;

// The grid control of a position page or a list page.
constexpr int32_t ESF_GRID_CONTROL = 26001;

// Element types of one schema version; the 1-2 twin of type i is i + ESF_TYPES_PER_VERSION.
constexpr int32_t ESF_TYPES_PER_VERSION = 31;

// ---- Schema versions -------------------------------------------------------------------------------
struct XmlDefWersja {
  int32_t m_nKey;
  std::string m_strName;  // "1-0E", "1-2"
  DATE m_dtValidFrom;     // midnight, inclusive
  DATE m_dtValidTo;       // midnight, exclusive

  bool IsValidOn(DATE d) const { return m_dtValidFrom <= d && d < m_dtValidTo; }
};

const std::vector<XmlDefWersja>& XmlDefWersje();
// The version with that key, or null.
const XmlDefWersja* FindWersja(int32_t key);
// The version valid on the date (the last in list order when several are); null when none is.
const XmlDefWersja* FindWersjaValidOn(DATE d);
// The version valid today by the process clock (EsfNow), or null.
const XmlDefWersja* GetCurrentWersja();

// ---- Element types ---------------------------------------------------------------------------------
struct XmlDefTypElementu {
  int32_t m_nPart;      // RodzajElementu 0..5
  int32_t m_nTypeCode;  // sf_EsfTypZrodla of the host statements that can be its source
  std::string m_strName;
  // The tree's builder: it builds the tree once, on the first call, and keeps it. Never null (the tree may be
  // empty while its tables are pending).
  typedef const std::vector<XmlDef>& (*Tree)();
  Tree m_root;

  const std::vector<XmlDef>& Root() const { return m_root(); }
};

// The 62 element types; the index is what an element row stores in sfe_IdWersja.
const std::vector<XmlDefTypElementu>& XmlDefTypyElementow();
// The type at that index, or null outside 0..61.
const XmlDefTypElementu* GetElementType(int32_t index);
// The index of a type record of XmlDefTypyElementow(), or -1 for any other pointer.
int32_t GetElementTypeIndex(const XmlDefTypElementu* type);

// ---- Statement definitions -------------------------------------------------------------------------
struct XmlDefCzesc {
  int32_t m_nPart;
  bool m_bMandatory;
  std::vector<int32_t> m_allowedTypes;  // indexes into XmlDefTypyElementow(), in the order offered
};

struct XmlDefSprawozdanie {
  int32_t m_nKind;                    // TypJednostki
  int32_t m_nVersion;                 // key of XmlDefWersje()
  int32_t m_nSystemCodeNumber;        // always 1: "(n)" of kodSystemowy, WariantSprawozdania, sfn_Wariant
  std::wstring m_strRootElement;      // "tns:JednostkaInna"
  std::wstring m_strPrefix;           // "jin", "jma", "jmi", "jop"
  std::wstring m_strKodSprawozdania;  // "SprFinJednostkaInnaWZlotych"
  std::wstring m_strWersjaSchemy;     // "1-0E", "1-2"
  std::wstring m_strKodSystemowy;     // "SFJINZ"
  DATE m_dtValidFrom;
  DATE m_dtValidTo;
  std::vector<int32_t> m_xsdResources;  // "XSD" resource ids, leaves first, the main schema last
  std::vector<XmlDefCzesc> m_parts;     // parts 0..5 in order
  std::wstring m_strSchemaLocation;     // xsi:schemaLocation of the document root
  const XmlDefPrefiksy* m_pPrefiksy;    // not owned; shared by every copy

  XmlDefSprawozdanie(int32_t kind, int32_t version, std::wstring rootElement, std::wstring prefix,
                     std::wstring kodSprawozdania, std::wstring wersjaSchemy, std::wstring kodSystemowy, DATE validFrom,
                     DATE validTo, std::vector<int32_t> xsdResources, std::vector<XmlDefCzesc> parts,
                     std::wstring schemaLocation, const XmlDefPrefiksy& prefiksy);

  const XmlDefPrefiksy& Prefiksy() const { return *m_pPrefiksy; }
  // The value of the kodSystemowy attribute: "%ls (%ld)" of the code and the number ("SFJINZ (1)").
  std::wstring KodSystemowyAttribute() const;
  // The part record of that part number, or null.
  const XmlDefCzesc* FindPart(int32_t part) const;
};

const std::vector<XmlDefSprawozdanie>& XmlDefSprawozdania();
// The first definition of that kind and version, or null.
const XmlDefSprawozdanie* FindDefinition(int32_t kind, int32_t version);
// The first definition whose code, number and schema version all equal the arguments (case-sensitive).
const XmlDefSprawozdanie* FindDefinitionByCode(const std::wstring& kodSystemowy, int32_t number,
                                               const std::wstring& wersjaSchemy);
// Copies of every definition of the kind, 1-0E first; empty when there is none.
std::vector<XmlDefSprawozdanie> GetDefinitionsOfKind(int32_t kind);

// "Wprowadzenie" ... "Dodatkowe informacje" for parts 0..5; empty for any other value.
std::string GetPartName(int32_t part);

// The distinct non-zero pages of a definition vector in the order of their first node: the element
// dialog's tabs. A null type gives none.
std::vector<int32_t> GetDefPages(const std::vector<XmlDef>& root);
std::vector<int32_t> GetDefPages(const XmlDefTypElementu* type);
// The first node on that page whose control is the grid control, or null.
const XmlDef* FindGridDef(const std::vector<XmlDef>& root, int32_t page);
const XmlDef* FindGridDef(const XmlDefTypElementu* type, int32_t page);
