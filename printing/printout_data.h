// The printout data builders: they turn one element's parsed XML into the disconnected recordsets that
// the host's print object reads as report data sources. Values are the element texts as they stand,
// never parsed, formatted or shortened: a text longer than its field's usual size widens the field.
// Every element name of the print definitions is translated through the element's own prefix map
// before it is compared with a name of the document; document names are compared unchanged.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ado/ado.h"
#include "printing/print_defs.h"
#include "printing/print_xml.h"
#include "statement/xml_helpers.h"
#include "statement/xml_tree_io.h"

// The names on the way from a walk's start node down to the node being visited.
class PrintWalkState {
 public:
  void Push(const std::wstring& name) { names_.push_back(name); }
  // Nothing at depth 0.
  void Pop() {
    if (!names_.empty()) names_.pop_back();
  }
  // The index of the first name equal to name, or -1.
  int IndexOf(const std::wstring& name) const;
  // The names run together, with nothing between them.
  std::wstring JoinedPath() const;
  size_t Depth() const { return names_.size(); }

 private:
  std::vector<std::wstring> names_;
};

// Walks below this depth are not followed further.
inline constexpr size_t kPrintMaxDepth = 128;

// A new recordset object with a client-side cursor, for a printout's data source.
_RecordsetPtr NewPrintRecordset();
// The node at the dotted path below tree (the first child of each name), or null.
const wptree* PrintNodeAtPath(const wptree& tree, const std::wstring& path);

// n + 1 blanks before the name for n > 0; the name unchanged otherwise.
std::wstring IndentName(const std::wstring& name, int n);

// ---- financial tables and additional information (COM errors of the recordset are raised) ----

// "SF_main" of a balance sheet, profit and loss, changes in equity or cash flow: one row per position
// element below node (Nazwa, KwotaA, KwotaB, KwotaB1), in document order. The indentation offset (0 or
// 1) is taken off every row's indentation.
void BuildPositionsRecordset(const wptree& node, _Recordset* recordset, const XmlPrefixMap& prefixes,
                             const std::vector<PrintPositionDef>& positions, int indentOffset);
// "SF_main" of the additional information: one row per income-tax position below node, with the
// current-year and previous-year amounts and the legal basis found in its subtree, but in the elements that
// print as rows of their own (user positions, sub-positions, "Pozostale"). The long texts of a tree
// read from UTF-8 are given in large (xml_tree_io.h): those shown are decoded, the others never.
void BuildTaxPositionsRecordset(const wptree& node, _Recordset* recordset, const XmlPrefixMap& prefixes,
                                const std::vector<PrintPositionDef>& positions, const LargeTexts* large = nullptr);
// The same from the compact tree, whose texts are decoded only when shown.
void BuildTaxPositionsRecordset(const PrintXml::Node& node, _Recordset* recordset, const XmlPrefixMap& prefixes,
                                const std::vector<PrintPositionDef>& positions);
// "SF_opis": one row (Opis, Plik) per child of node named by the translated item element; large as above.
void BuildDescriptionsRecordset(_Recordset* recordset, const wptree& node, const XmlPrefixMap& prefixes,
                                const std::wstring& itemElement, const LargeTexts* large = nullptr);
void BuildDescriptionsRecordset(_Recordset* recordset, const PrintXml::Node& node, const XmlPrefixMap& prefixes,
                                const std::wstring& itemElement);

// ---- introduction (failures are caught: the recordsets stay usable) ----

// What an introduction printout had to leave out, one entry each, as a person reads it ("pole NIP");
// every entry is logged with its reason as it is added.
typedef std::vector<std::wstring> PrintLeftOut;

// "SF_main": one row holding the text of every entry of tree that counts for typeBits, in the columns of
// the print-field length list. A new recordset is put into slot. A column that cannot be filled is left
// Null, the others are still filled, and the column goes into leftOut.
void BuildIntroductionRecordset(const XmlPrefixMap& prefixes, _RecordsetPtr& slot, const wptree& root,
                                const std::vector<PrintFieldDef>& tree, uint8_t typeBits, PrintLeftOut& leftOut);
// "SF_userfields": one row per occurrence of the tree's user-item element, in document order; an
// open recordset without rows when there is none. What cannot be written goes into leftOut.
void BuildUserItemsRecordset(const wptree& root, _RecordsetPtr& slot, const XmlPrefixMap& prefixes,
                             const std::vector<PrintFieldDef>& tree, PrintLeftOut& leftOut);
// The one sentence of a print's result that says what the printout left out; empty for nothing.
std::wstring PrintLeftOutText(const PrintLeftOut& leftOut);
